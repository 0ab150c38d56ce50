#pragma once
// The scanners of the computer as the scanner dialog sees them: a small interface over the scanner
// library (SANE here), so that tests can put a device list of their own in its place, and the one
// multi-page TIFF file the acquired pages go into.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One acquired page: `height` rows of `bytesPerLine` bytes, grey (1 sample) or colour (3 samples) of 8
// bits, or black and white of 1 bit (a set bit is black).
struct xfScannedPage {
    int width = 0;
    int height = 0;
    int samples = 1;
    int bits = 8;
    int bytesPerLine = 0;
    int dpi = 0;
    std::vector<unsigned char> pixels;
};

class xfScannerLayer {
public:
    virtual ~xfScannerLayer() = default;
    // Makes the scanner library ready; false when it cannot serve at all. Asking again answers the same.
    virtual bool Initialise() = 0;
    // The names of the scanners, in the library's order.
    [[nodiscard]] virtual std::vector<std::wstring> ListScanners() = 0;
    // Acquires from scanner n (of the list) on the calling thread, handing each page to `page` as it
    // arrives; a document feeder gives its pages until it is empty, any other scanner one page. Stops
    // when `page` answers false or Cancel is called. The number of pages handed over.
    virtual int AcquirePages(int index, const std::function<bool(const xfScannedPage&)>& page) = 0;
    // From another thread: ends a running acquisition as soon as the scanner lets it.
    virtual void Cancel() = 0;
};

// The scanner library; tests put their own layer here (an empty factory restores the library).
using xfScannerLayerFactory = std::function<std::unique_ptr<xfScannerLayer>()>;
void xfSetScannerLayerFactory(xfScannerLayerFactory factory);
[[nodiscard]] std::unique_ptr<xfScannerLayer> xfCreateScannerLayer();

// Appends the page to the TIFF file as its last page (the file is made when missing); false when the
// page is not one a TIFF file can hold or the file cannot be written.
bool xfAppendTiffPage(const std::filesystem::path& file, const xfScannedPage& page);
// The pages of a TIFF file; 0 when it is none.
[[nodiscard]] int xfCountTiffPages(const std::filesystem::path& file);
