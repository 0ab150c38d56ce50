#pragma once
// Message boxes asked for by code that has no windows of its own. The core
// asks through this interface; the user interface installs the real boxes.
// Until then the default handler traces the question and gives the box's
// default answer. Tests install xfScriptedMessageBox.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The button sets and answers keep the values the host-side texts and the
// rest of the program were written against.
enum class xfMsgButtons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class xfMsgIcon { None, Error, Question, Warning, Information };
enum xfMsgAnswer : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct xfMessageBoxRequest {
    unsigned messageId = 0; // string-table id of the text, 0 for a text of its own
    std::wstring text;
    std::wstring caption;
    xfMsgButtons buttons = xfMsgButtons::Ok;
    xfMsgIcon icon = xfMsgIcon::None;
    int defaultButton = 0; // index of the default button within the set
};

// The answer of button `index` of a set (0 is the first); the first button
// when the index is out of range.
[[nodiscard]] int xfButtonAnswer(xfMsgButtons buttons, int index);

// The index of the button that declines a question: No where the set has one, else Cancel, else the first.
[[nodiscard]] int xfDeclineButton(xfMsgButtons buttons);

class xfMessageBoxHandler {
public:
    virtual ~xfMessageBoxHandler() = default;
    virtual int Show(const xfMessageBoxRequest& request) = 0;
};

// Traces the box and answers with its default button.
class xfTracingMessageBox final : public xfMessageBoxHandler {
public:
    int Show(const xfMessageBoxRequest& request) override;
};

// Answers from a script, in order, and records every box it was shown; with
// the script used up it answers the default button.
class xfScriptedMessageBox final : public xfMessageBoxHandler {
public:
    int Show(const xfMessageBoxRequest& request) override;
    void Script(std::initializer_list<int> answers);
    [[nodiscard]] std::vector<xfMessageBoxRequest> Shown() const;
    [[nodiscard]] std::vector<unsigned> ShownIds() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<xfMessageBoxRequest> m_shown;
};

// The handler in force (not owned); nullptr restores the tracing default.
void xfSetMessageBoxHandler(xfMessageBoxHandler* handler);
[[nodiscard]] xfMessageBoxHandler& xfGetMessageBoxHandler();

int xfMessageBox(const xfMessageBoxRequest& request);
int xfMessageBox(const std::wstring& text, const std::wstring& caption = L"",
                 xfMsgButtons buttons = xfMsgButtons::Ok, xfMsgIcon icon = xfMsgIcon::None);

// A question the host's data raises (its error's offer of the job log, a password about to expire, a program
// or a call it asks for): shown with the declining button as the default, so that an Enter the user typed
// ahead for the screen never agrees to it. The answer.
int xfAskHostQuestion(xfMessageBoxRequest request);

// Installs a handler for the lifetime of a scope.
class xfScopedMessageBox {
public:
    explicit xfScopedMessageBox(xfMessageBoxHandler& h) { xfSetMessageBoxHandler(&h); }
    ~xfScopedMessageBox() { xfSetMessageBoxHandler(nullptr); }
    xfScopedMessageBox(const xfScopedMessageBox&) = delete;
    xfScopedMessageBox& operator=(const xfScopedMessageBox&) = delete;
};
