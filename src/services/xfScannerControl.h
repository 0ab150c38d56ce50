#pragma once
// The scanner control of the scanner dialog: the scanners of the scanner layer, the one chosen, and the
// acquisition, which runs on a worker thread of its own and appends every page to one multi-page TIFF
// file (the output file followed by ".TIF"). A second acquisition appends to the same file. The page
// count is told to a listener after every page and when an acquisition ends.
#include "xfScannerLayer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class xfScannerControl {
public:
    // Takes the layer (none: a control that is never ready) and asks it to get ready.
    explicit xfScannerControl(std::unique_ptr<xfScannerLayer> layer);
    // Cancels a running acquisition and waits for its thread.
    ~xfScannerControl();
    xfScannerControl(const xfScannerControl&) = delete;
    xfScannerControl& operator=(const xfScannerControl&) = delete;

    // Whether the scanner layer is ready; when not, no scanner is listed.
    [[nodiscard]] bool IsReady() const { return m_ready; }
    [[nodiscard]] int GetScannerCount() const { return static_cast<int>(m_names.size()); }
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
    [[nodiscard]] int GetPageCount() const { return m_pages; }
    // Whether an acquisition runs.
    [[nodiscard]] bool IsAcquiring() const { return m_acquiring; }
    // Ends a running acquisition and waits for its thread.
    void Cancel();
    // Told the page count on the acquisition's thread, after each page and at the acquisition's end.
    void SetPageListener(std::function<void(int)> listener) { m_listener = std::move(listener); }

private:
    void Run(int scanner, std::wstring file);

    std::unique_ptr<xfScannerLayer> m_layer;
    bool m_ready = false;
    std::vector<std::wstring> m_names;
    int m_selected = -1;
    std::wstring m_output;
    std::atomic<int> m_pages{0};
    std::atomic<bool> m_acquiring{false};
    std::atomic<bool> m_cancel{false};
    std::function<void(int)> m_listener;
    std::thread m_thread;
};
