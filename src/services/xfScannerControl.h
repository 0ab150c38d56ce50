#pragma once
// The scanner control of the scanner dialog: the scanners of the scanner layer, the one chosen, and the
// acquisition, which runs on a worker thread of its own and appends every page to one multi-page TIFF
// file (the output file followed by ".TIF"). A second acquisition appends to the same file. The page
// count is told to a listener after every page and when an acquisition ends.
//
// The thread shares what it uses with the control, never the control itself: a scanner that does not
// answer a cancel cannot hold the dialog's end, since the control then leaves the thread to end on its own,
// told nothing more.
#include "xfScannerLayer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class xfScannerControl {
public:
    // Takes the layer (none: a control that is never ready); StartListing reads the scanners.
    explicit xfScannerControl(std::unique_ptr<xfScannerLayer> layer);
    // Cancels a running acquisition and waits for its thread (at most the cancel wait).
    ~xfScannerControl();
    xfScannerControl(const xfScannerControl&) = delete;
    xfScannerControl& operator=(const xfScannerControl&) = delete;

    // Asks the layer to get ready and reads its scanners on a worker thread, since a scanner library may
    // look for its scanners for long: `listed` is told on that thread once the list is read. Until then
    // the control is not ready and acquires nothing; Cancel does not wait for the list.
    void StartListing(std::function<void()> listed);
    // Whether the scanners have been read (ready or not).
    [[nodiscard]] bool IsListed() const { return m_state->listed; }
    // Whether the scanner layer is ready; when not, no scanner is listed.
    [[nodiscard]] bool IsReady() const { return m_state->listed && m_ready; }
    [[nodiscard]] int GetScannerCount() const { return IsReady() ? static_cast<int>(m_names.size()) : 0; }
    // The name of scanner n; empty for a number outside the list.
    [[nodiscard]] std::wstring GetScannerName(int n) const;
    // Scanner n for the next acquisition (-1 or a number outside the list: none). True when listed.
    bool SelectScanner(int n);
    // The output file of the acquisition; the pages go to this path followed by ".TIF".
    void SetOutputFile(const std::wstring& path) { m_output = path; }
    [[nodiscard]] std::wstring GetAcquiredFile() const { return m_output + L".TIF"; }
    // Starts acquiring from the chosen scanner; false (nothing started) without a scanner, without an
    // output file or while an acquisition runs.
    bool Acquire();
    // Pages acquired so far, in every acquisition of the control.
    [[nodiscard]] int GetPageCount() const { return m_state->pages; }
    // Whether an acquisition runs.
    [[nodiscard]] bool IsAcquiring() const { return m_state->acquiring; }
    // Ends a running acquisition and waits for its thread, at most the cancel wait; a thread still running
    // then is left to end on its own and tells the listener nothing more.
    void Cancel();
    // Told the page count on the acquisition's thread, after each page and at the acquisition's end.
    void SetPageListener(std::function<void(int)> listener);
    // How long Cancel waits for a scanner to end its acquisition.
    void SetCancelWait(std::chrono::milliseconds wait) { m_cancelWait = wait; }

private:
    // What the acquisition's thread uses: it keeps its own share, so it may outlive the control.
    struct State {
        std::shared_ptr<xfScannerLayer> layer;
        std::atomic<int> pages{0};
        std::atomic<bool> acquiring{false};
        std::atomic<bool> cancel{false};
        // The scanners have been read: what the list gave is in the control from then on.
        std::atomic<bool> listed{false};
        std::atomic<bool> listing{false};
        std::mutex mutex;
        std::condition_variable ended;
        bool running = false;
        std::function<void(int)> listener;
        std::function<void()> listedListener;
        // The control left the thread running and no longer hears from it.
        bool abandoned = false;
        void Tell(int pages);
    };
    static void Run(const std::shared_ptr<State>& state, int scanner, const std::wstring& file);
    // Waits for the thread to end, at most `wait`: true when it ended (it is joined), false when it was
    // left running.
    bool WaitForThread(std::chrono::milliseconds wait);

    std::shared_ptr<State> m_state = std::make_shared<State>();
    bool m_ready = false;
    std::vector<std::wstring> m_names;
    int m_selected = -1;
    std::wstring m_output;
    std::thread m_thread;
    std::chrono::milliseconds m_cancelWait{5000};
};
