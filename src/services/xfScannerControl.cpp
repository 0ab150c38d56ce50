#include "xfScannerControl.h"

#include "xfFileHelpers.h"
#include "xfTrace.h"

xfScannerControl::xfScannerControl(std::unique_ptr<xfScannerLayer> layer) {
    m_state->layer = std::move(layer);
    m_ready = m_state->layer != nullptr && m_state->layer->Initialise();
    if (m_ready) {
        m_names = m_state->layer->ListScanners();
    }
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
    if (m_state->acquiring || !m_ready || m_selected < 0 || m_output.empty()) {
        return false;
    }
    if (m_thread.joinable() && !WaitForThread()) {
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

bool xfScannerControl::WaitForThread() {
    std::unique_lock lock(m_state->mutex);
    if (!m_state->ended.wait_for(lock, m_cancelWait, [this] { return !m_state->running; })) {
        // The scanner holds the thread: it keeps its share of the state and ends when the scanner lets
        // it, telling nobody.
        m_state->listener = nullptr;
        lock.unlock();
        xfTrace(L"xfScannerControl: the scanner did not end its acquisition; it is left to end on its own");
        m_thread.detach();
        // The control keeps its count but no longer acquires: the scanner is still the thread's.
        const int pages = m_state->pages;
        m_state = std::make_shared<State>();
        m_state->pages = pages;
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
    WaitForThread();
}
