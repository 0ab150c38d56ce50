#include "xfScannerControl.h"

#include "xfFileHelpers.h"
#include "xfTrace.h"

xfScannerControl::xfScannerControl(std::unique_ptr<xfScannerLayer> layer) {
    m_state->layer = std::move(layer);
}

void xfScannerControl::StartListing(std::function<void()> listed) {
    if (m_state->listed || m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->running = true;
        m_state->listedListener = std::move(listed);
    }
    m_state->listing = true;
    // The thread writes the list before it says it is there; the control reads it only after that.
    m_thread = std::thread([this, state = m_state] {
        const bool ready = state->layer != nullptr && state->layer->Initialise();
        std::vector<std::wstring> names = ready ? state->layer->ListScanners() : std::vector<std::wstring>();
        const std::lock_guard lock(state->mutex);
        // Still this control's: a control that leaves the thread running marks it under the same lock.
        if (!state->abandoned) {
            m_ready = ready;
            m_names = std::move(names);
            state->listed = true;
            if (state->listedListener) {
                state->listedListener();
            }
        }
        state->listing = false;
        state->running = false;
        state->ended.notify_all();
    });
}

xfScannerControl::~xfScannerControl() {
    Cancel();
}

std::wstring xfScannerControl::GetScannerName(int n) const {
    return n >= 0 && n < GetScannerCount() ? m_names[static_cast<std::size_t>(n)] : std::wstring();
}

bool xfScannerControl::SelectScanner(int n) {
    m_selected = n >= 0 && n < GetScannerCount() ? n : -1;
    return m_selected >= 0;
}

void xfScannerControl::SetPageListener(std::function<void(int)> listener) {
    const std::lock_guard lock(m_state->mutex);
    m_state->listener = std::move(listener);
}

void xfScannerControl::State::Tell(int count) {
    // Under the lock: once Cancel has taken the listener away, no call into its owner is still running.
    const std::lock_guard lock(mutex);
    if (listener) {
        listener(count);
    }
}

bool xfScannerControl::Acquire() {
    if (m_state->acquiring || !IsReady() || m_selected < 0 || m_output.empty()) {
        return false;
    }
    if (m_thread.joinable() && !WaitForThread(m_cancelWait)) {
        return false;
    }
    m_state->cancel = false;
    m_state->acquiring = true;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->running = true;
    }
    m_thread = std::thread(&xfScannerControl::Run, m_state, m_selected, GetAcquiredFile());
    return true;
}

void xfScannerControl::Run(const std::shared_ptr<State>& state, int scanner, const std::wstring& file) {
    const std::filesystem::path target = xfToPath(file);
    state->layer->AcquirePages(scanner, [&state, &target](const xfScannedPage& page) {
        if (state->cancel) {
            return false;
        }
        if (!xfAppendTiffPage(target, page)) {
            xfTraceFormat(L"xfScannerControl: a page could not be added to %s", xfFromPath(target));
            return false;
        }
        state->Tell(++state->pages);
        return !state->cancel;
    });
    state->acquiring = false;
    state->Tell(state->pages);
    {
        const std::lock_guard lock(state->mutex);
        state->running = false;
    }
    state->ended.notify_all();
}

bool xfScannerControl::WaitForThread(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_state->mutex);
    if (!m_state->ended.wait_for(lock, wait, [this] { return !m_state->running; })) {
        // The scanner holds the thread: it keeps its share of the state and ends when the scanner lets
        // it, telling nobody.
        m_state->listener = nullptr;
        m_state->listedListener = nullptr;
        m_state->abandoned = true;
        lock.unlock();
        xfTrace(L"xfScannerControl: the scanner did not end its acquisition; it is left to end on its own");
        m_thread.detach();
        // The control keeps its count but no longer acquires: the scanner is still the thread's.
        const int pages = m_state->pages;
        m_state = std::make_shared<State>();
        m_state->pages = pages;
        m_state->listed = true;
        m_ready = false;
        return false;
    }
    lock.unlock();
    m_thread.join();
    return true;
}

void xfScannerControl::Cancel() {
    if (!m_thread.joinable()) {
        return;
    }
    if (m_state->acquiring) {
        m_state->cancel = true;
        if (m_state->layer != nullptr) {
            m_state->layer->Cancel();
        }
    }
    // A list being read cannot be cancelled: it is left to end on its own at once.
    WaitForThread(m_state->listing ? std::chrono::milliseconds(0) : m_cancelWait);
}
