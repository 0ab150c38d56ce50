#include "xfScannerControl.h"

#include "xfFileHelpers.h"
#include "xfTrace.h"

xfScannerControl::xfScannerControl(std::unique_ptr<xfScannerLayer> layer) : m_layer(std::move(layer)) {
    m_ready = m_layer != nullptr && m_layer->Initialise();
    if (m_ready) {
        m_names = m_layer->ListScanners();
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

bool xfScannerControl::Acquire() {
    if (m_acquiring || !m_ready || m_selected < 0 || m_output.empty()) {
        return false;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_cancel = false;
    m_acquiring = true;
    m_thread = std::thread([this, scanner = m_selected, file = GetAcquiredFile()] { Run(scanner, file); });
    return true;
}

void xfScannerControl::Run(int scanner, std::wstring file) {
    const std::filesystem::path target = xfToPath(file);
    m_layer->AcquirePages(scanner, [this, &target](const xfScannedPage& page) {
        if (m_cancel) {
            return false;
        }
        if (!xfAppendTiffPage(target, page)) {
            xfTraceFormat(L"xfScannerControl: a page could not be added to %s", xfFromPath(target));
            return false;
        }
        const int pages = ++m_pages;
        if (m_listener) {
            m_listener(pages);
        }
        return !m_cancel;
    });
    m_acquiring = false;
    if (m_listener) {
        m_listener(m_pages);
    }
}

void xfScannerControl::Cancel() {
    if (!m_thread.joinable()) {
        return;
    }
    if (m_acquiring) {
        m_cancel = true;
        if (m_layer != nullptr) {
            m_layer->Cancel();
        }
    }
    m_thread.join();
}
