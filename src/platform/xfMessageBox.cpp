/*
 * Routes message box requests to the handler in force, which is the installed one or else the
 * tracing default. Buttons are named by their index within a set, and xfButtonAnswer turns an
 * index into the answer code the caller gets. The scripted handler keeps its answers and its
 * record of boxes under one mutex, so boxes may be shown from several threads.
 */
#include "xfMessageBox.h"

#include "xfPlatformTrace.h"

#include <atomic>

namespace {

xfTracingMessageBox g_tracing;
std::atomic<xfMessageBoxHandler*> g_handler{nullptr};

} // namespace

int xfButtonAnswer(xfMsgButtons buttons, int index) {
    // The rows stand in the numeric order of xfMsgButtons, which indexes them directly: a new set
    // needs its row at the same place.
    static const std::vector<int> sets[] = {
        {IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL},
    };
    const auto& set = sets[static_cast<int>(buttons)];
    if (index < 0 || index >= static_cast<int>(set.size())) {
        index = 0;
    }
    return set[index];
}

int xfDeclineButton(xfMsgButtons buttons) {
    int cancel = -1;
    for (int index = 0;; ++index) {
        const int answer = xfButtonAnswer(buttons, index);
        // An index past the end answers like the first button, which ends the loop: for OkCancel,
        // index 2 gives IDOK again and Cancel's index 1 is returned.
        if (index > 0 && answer == xfButtonAnswer(buttons, 0)) {
            break; // past the last button of the set
        }
        if (answer == IDNO) {
            return index;
        }
        if (answer == IDCANCEL && cancel < 0) {
            cancel = index;
        }
    }
    return cancel < 0 ? 0 : cancel;
}

int xfAskHostQuestion(xfMessageBoxRequest request) {
    // Whatever default the caller chose is overwritten.
    request.defaultButton = xfDeclineButton(request.buttons);
    return xfMessageBox(request);
}

int xfTracingMessageBox::Show(const xfMessageBoxRequest& r) {
    const int answer = xfButtonAnswer(r.buttons, r.defaultButton);
    xfPlatformTrace(L"MessageBox " + std::to_wstring(r.messageId) + L" [" + r.caption + L"] " + r.text +
                    L" -> " + std::to_wstring(answer));
    return answer;
}

int xfScriptedMessageBox::Show(const xfMessageBoxRequest& request) {
    std::lock_guard lock(m_mutex);
    // Recorded before answering, so boxes beyond the script are recorded too.
    m_shown.push_back(request);
    if (m_answers.empty()) {
        return xfButtonAnswer(request.buttons, request.defaultButton);
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void xfScriptedMessageBox::Script(std::initializer_list<int> answers) {
    std::lock_guard lock(m_mutex);
    // Appended: answers still waiting from an earlier call come first.
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

std::vector<xfMessageBoxRequest> xfScriptedMessageBox::Shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

std::vector<unsigned> xfScriptedMessageBox::ShownIds() const {
    std::lock_guard lock(m_mutex);
    std::vector<unsigned> ids;
    for (const auto& r : m_shown) {
        ids.push_back(r.messageId);
    }
    return ids;
}

void xfSetMessageBoxHandler(xfMessageBoxHandler* handler) { g_handler.store(handler); }

xfMessageBoxHandler& xfGetMessageBoxHandler() {
    xfMessageBoxHandler* h = g_handler.load();
    return h ? *h : g_tracing;
}

int xfMessageBox(const xfMessageBoxRequest& request) { return xfGetMessageBoxHandler().Show(request); }

int xfMessageBox(const std::wstring& text, const std::wstring& caption, xfMsgButtons buttons, xfMsgIcon icon) {
    xfMessageBoxRequest r;
    r.text = text;
    r.caption = caption;
    r.buttons = buttons;
    r.icon = icon;
    return xfMessageBox(r);
}
