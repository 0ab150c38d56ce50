/*
 * Drives scanners through SANE and keeps the scanned pages in one multi-page TIFF file. A caller
 * gets a layer from the factory function, initialises it and lists the devices; the list fixes the
 * numbers that an acquisition takes. Acquiring opens the device, reads raw frames into page
 * records and hands each one to a callback on the calling thread, while a cancel may come from
 * another thread through an atomic flag and a handle guarded by a mutex. The TIFF functions hold
 * no state of their own: appending opens the file, adds one directory and closes it again.
 */
#include "xfScannerLayer.h"

#include "xfText.h"
#include "xfTrace.h"

#include <sane/sane.h>
#include <sane/saneopts.h>
#include <tiffio.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// What one page may hold: bounds on what a device reports before it sizes a buffer.
constexpr std::size_t kMaxPageBytes = std::size_t{1} << 28;
// Together with the check that a line holds all its pixels, this keeps the per-line byte counts
// far inside an int.
constexpr int kMaxBytesPerLine = 1 << 20;
// Ends the page loop even when a feeder never reports that it is empty.
constexpr int kMaxPages = 1000;
// How long a read that found nothing waits for the device before it looks at the cancel again.
constexpr int kPollMilliseconds = 100;
constexpr std::size_t kMaxScanners = 256;
constexpr int kDefaultDpi = 72;

// A null pointer becomes an empty text, so missing vendor or model names need no check by the
// caller.
std::wstring Wide(const char* text) {
    return text != nullptr ? xfFromUtf8(text) : std::wstring();
}

std::wstring SaneText(SANE_Status status) {
    return Wide(sane_strstatus(status));
}

// SANE, the scanner library of the desktop.
class xfSaneScanners : public xfScannerLayer {
public:
    xfSaneScanners() = default;
    ~xfSaneScanners() override {
        // sane_exit pairs with a successful sane_init only, so a layer that never started SANE
        // leaves it alone.
        if (m_initialised) {
            sane_exit();
        }
    }
    xfSaneScanners(const xfSaneScanners&) = delete;
    xfSaneScanners& operator=(const xfSaneScanners&) = delete;

    bool Initialise() override {
        // sane_init runs once per layer; later calls return the remembered outcome, a failure
        // included.
        if (!m_asked) {
            m_asked = true;
            SANE_Int version = 0;
            const SANE_Status status = sane_init(&version, nullptr);
            m_initialised = status == SANE_STATUS_GOOD;
            if (!m_initialised) {
                xfTraceFormat(L"xfSaneScanners: SANE does not start: %s", SaneText(status));
            }
        }
        return m_initialised;
    }

    // Fills the names and m_devices in step, so a position in the returned list is the index
    // AcquirePages expects. Calling it again renumbers the scanners.
    std::vector<std::wstring> ListScanners() override {
        std::vector<std::wstring> names;
        m_devices.clear();
        if (!m_initialised) {
            return names;
        }
        const SANE_Device** list = nullptr;
        // SANE_FALSE asks for network devices as well as those attached locally.
        if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr) {
            return names;
        }
        for (std::size_t i = 0; list[i] != nullptr && i < kMaxScanners; ++i) {
            const SANE_Device& device = *list[i];
            // A device without a name cannot be opened, so it is left out of both lists and their
            // positions still match.
            if (device.name == nullptr) {
                continue;
            }
            m_devices.emplace_back(device.name);
            std::wstring shown = Wide(device.vendor);
            const std::wstring model = Wide(device.model);
            // Vendor "A", model "B" and name "c:1" give "A B (c:1)"; without a vendor it is "B
            // (c:1)", and with neither just "(c:1)". The device name tells two scanners of the
            // same model apart.
            shown += shown.empty() || model.empty() ? model : L" " + model;
            shown += (shown.empty() ? L"" : L" ") + std::wstring(L"(") + Wide(device.name) + L")";
            names.push_back(shown);
        }
        return names;
    }

    // Opens the device, reads its feeder and resolution settings once, then loops over ReadPage.
    // It returns 0 when the layer is not initialised, the index is outside the last list or the
    // device does not open.
    int AcquirePages(int index, const std::function<bool(const xfScannedPage&)>& page) override {
        m_cancel = false;
        if (!m_initialised || index < 0 || static_cast<std::size_t>(index) >= m_devices.size()) {
            return 0;
        }
        SANE_Handle handle = nullptr;
        const SANE_Status opened = sane_open(m_devices[static_cast<std::size_t>(index)].c_str(), &handle);
        if (opened != SANE_STATUS_GOOD || handle == nullptr) {
            xfTraceFormat(L"xfSaneScanners: %s does not open: %s",
                          Wide(m_devices[static_cast<std::size_t>(index)].c_str()), SaneText(opened));
            return 0;
        }
        {
            // From here on Cancel can reach the device; before this it can only raise the flag.
            const std::lock_guard lock(m_mutex);
            m_handle = handle;
        }
        const bool feeder = HasDocumentFeeder(handle);
        const int dpi = Resolution(handle);
        int pages = 0;
        while (!m_cancel && pages < kMaxPages) {
            xfScannedPage scanned;
            if (!ReadPage(handle, dpi, scanned)) {
                break;
            }
            // Counted before the callback runs, so a page that the callback refuses is still part
            // of the result.
            ++pages;
            if (!page(scanned) || !feeder) {
                break;
            }
        }
        // SANE wants sane_cancel after the last page as well, not only on an abort, to bring the
        // device back to idle.
        sane_cancel(handle);
        {
            // The handle is withdrawn under the lock before it is closed, so a Cancel on another
            // thread cannot pass a closed handle to SANE.
            const std::lock_guard lock(m_mutex);
            m_handle = nullptr;
        }
        sane_close(handle);
        return pages;
    }

    void Cancel() override {
        // Raised before sane_cancel, so the acquiring thread finds the flag set once its read is
        // interrupted.
        m_cancel = true;
        const std::lock_guard lock(m_mutex);
        if (m_handle != nullptr) {
            sane_cancel(m_handle);
        }
    }

private:
    // The option of that name, its number; -1 when the device has none.
    static int FindOption(SANE_Handle handle, const char* name) {
        // Option 0 of every SANE device holds the number of options, itself included, which is why
        // the search starts at 1. The cap of 4096 bounds the loop whatever count the device
        // reports.
        SANE_Int count = 0;
        if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) {
            return -1;
        }
        for (SANE_Int i = 1; i < std::min<SANE_Int>(count, 4096); ++i) {
            const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
            if (option != nullptr && option->name != nullptr && std::strcmp(option->name, name) == 0) {
                return i;
            }
        }
        return -1;
    }

    // A source naming a document feeder gives pages until it is empty.
    static bool HasDocumentFeeder(SANE_Handle handle) {
        const int n = FindOption(handle, SANE_NAME_SCAN_SOURCE);
        const SANE_Option_Descriptor* option = n > 0 ? sane_get_option_descriptor(handle, n) : nullptr;
        if (option == nullptr || option->type != SANE_TYPE_STRING || option->size <= 0 ||
            option->size > 4096) {
            return false;
        }
        // The extra zero byte keeps the text terminated even if the device fills the whole option
        // size.
        std::vector<char> value(static_cast<std::size_t>(option->size) + 1, '\0');
        if (sane_control_option(handle, n, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
            SANE_STATUS_GOOD) {
            return false;
        }
        // Upper case makes the match ignore case: "ADF Duplex" and "Automatic Document Feeder"
        // both count, "Flatbed" does not.
        const std::wstring source = xfAsciiUpper(Wide(value.data()));
        return source.find(L"ADF") != std::wstring::npos || source.find(L"FEEDER") != std::wstring::npos;
    }

    static int Resolution(SANE_Handle handle) {
        const int n = FindOption(handle, SANE_NAME_SCAN_RESOLUTION);
        const SANE_Option_Descriptor* option = n > 0 ? sane_get_option_descriptor(handle, n) : nullptr;
        SANE_Word value = 0;
        // The size must be exactly one word, because the value is written into a single SANE_Word;
        // an option holding an array would overrun it.
        if (option == nullptr || option->size != static_cast<SANE_Int>(sizeof(SANE_Word)) ||
            sane_control_option(handle, n, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) {
            return kDefaultDpi;
        }
        // Resolution may come as an integer or as SANE's 16.16 fixed-point number: a fixed
        // 19660800 is 300 dpi.
        const double dpi = option->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : static_cast<double>(value);
        // Rounds to the nearest whole number, 299.7 becoming 300; values outside 1 to 100000 fall
        // back to the default.
        return dpi >= 1 && dpi <= 100000 ? static_cast<int>(dpi + 0.5) : kDefaultDpi;
    }

    // One page of grey or colour; false when none came (the feeder is empty, a fault, a cancel).
    bool ReadPage(SANE_Handle handle, int dpi, xfScannedPage& page) {
        const SANE_Status started = sane_start(handle);
        if (started != SANE_STATUS_GOOD) {
            // An empty feeder and a cancel are ordinary ends of an acquisition, so neither is
            // traced.
            if (started != SANE_STATUS_NO_DOCS && started != SANE_STATUS_CANCELLED) {
                xfTraceFormat(L"xfSaneScanners: the scan does not start: %s", SaneText(started));
            }
            return false;
        }
        SANE_Parameters p{};
        if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD) {
            return false;
        }
        // Only frames that carry the whole image are taken; devices that send red, green and blue
        // as separate frames are refused here.
        const bool grey = p.format == SANE_FRAME_GRAY;
        const bool colour = p.format == SANE_FRAME_RGB;
        const bool depthKnown = p.depth == 8 || p.depth == 16 || (p.depth == 1 && grey);
        if ((!grey && !colour) || !depthKnown || p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
            p.bytes_per_line > kMaxBytesPerLine) {
            xfTrace(L"xfSaneScanners: a page in a form the client does not keep");
            return false;
        }
        const int samples = colour ? 3 : 1;
        // Bytes a line needs, rounded up: 2481 pixels of 1 bit need (2481 + 7) / 8 = 311. A
        // shorter line is refused, since the row copies below would read past its end. The 64-bit
        // type keeps the product from overflowing.
        const long long needed = (static_cast<long long>(p.pixels_per_line) * samples * p.depth + 7) / 8;
        if (needed > p.bytes_per_line) {
            return false;
        }
        std::vector<unsigned char> data;
        // SANE reports -1 lines when the length is not known beforehand; then nothing is reserved
        // and the buffer grows with the data.
        if (p.lines > 0) {
            const auto expected =
                static_cast<std::size_t>(p.lines) * static_cast<std::size_t>(p.bytes_per_line);
            if (expected > kMaxPageBytes) {
                return false;
            }
            data.reserve(expected);
        }
        // Reads that do not block, where the backend allows them, so a cancel is seen within a poll's wait
        // even when a page never comes: the dialog's end waits for this thread.
        SANE_Int fd = -1;
        // Polling needs both non-blocking mode and a descriptor to wait on; if either is missing,
        // the device is put back to blocking reads.
        const bool polled = sane_set_io_mode(handle, SANE_TRUE) == SANE_STATUS_GOOD &&
                            sane_get_select_fd(handle, &fd) == SANE_STATUS_GOOD && fd >= 0;
        if (!polled) {
            sane_set_io_mode(handle, SANE_FALSE);
        }
        std::vector<SANE_Byte> buffer(64 * 1024);
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status status =
                sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
            // End of data is tested before the cancel flag, so a page that has arrived completely
            // is kept even if a cancel came meanwhile.
            if (status == SANE_STATUS_EOF) {
                break;
            }
            if (status != SANE_STATUS_GOOD || m_cancel) {
                return false;
            }
            // In non-blocking mode a good status with no bytes means nothing has arrived yet.
            // Whether poll times out or wakes, the next step is another read followed by the
            // cancel test.
            if (length == 0 && polled) {
                pollfd ready{fd, POLLIN, 0};
                poll(&ready, 1, kPollMilliseconds);
                continue;
            }
            // The size is checked before the insert, so a device that sends more than it announced
            // cannot grow the page beyond the limit.
            if (length < 0 || static_cast<std::size_t>(length) > buffer.size() ||
                data.size() + static_cast<std::size_t>(length) > kMaxPageBytes) {
                return false;
            }
            data.insert(data.end(), buffer.begin(), buffer.begin() + length);
        }
        // The height comes from the bytes received, not from the announced lines: 1050 bytes at
        // 100 a line give 10 rows, and the incomplete last one is dropped.
        const int lines = static_cast<int>(data.size() / static_cast<std::size_t>(p.bytes_per_line));
        if (lines <= 0) {
            return false;
        }
        page.width = p.pixels_per_line;
        page.height = lines;
        page.samples = samples;
        page.dpi = dpi;
        if (p.depth == 16) {
            // Eight bits a sample are kept: the high byte of each (samples come in the machine's order).
            page.bits = 8;
            // The output rows are packed, one byte a sample, without the padding the device's
            // lines may have.
            page.bytesPerLine = p.pixels_per_line * samples;
            page.pixels.resize(static_cast<std::size_t>(page.bytesPerLine) * static_cast<std::size_t>(lines));
            for (int y = 0; y < lines; ++y) {
                const unsigned char* in = data.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
                unsigned char* out = page.pixels.data() + static_cast<std::size_t>(y) * page.bytesPerLine;
                for (int x = 0; x < page.bytesPerLine; ++x) {
                    std::uint16_t sample = 0;
                    // Copied rather than read through a cast pointer, since an odd line length
                    // leaves samples unaligned. A sample of 0xABCD is kept as 0xAB.
                    std::memcpy(&sample, in + 2 * x, 2);
                    out[x] = static_cast<unsigned char>(sample >> 8);
                }
            }
        } else {
            page.bits = p.depth;
            page.bytesPerLine = p.bytes_per_line;
            // Cuts off an incomplete last row, so the buffer holds exactly height times
            // bytesPerLine.
            data.resize(static_cast<std::size_t>(lines) * static_cast<std::size_t>(p.bytes_per_line));
            page.pixels = std::move(data);
        }
        return true;
    }

    bool m_asked = false;
    bool m_initialised = false;
    // SANE names in list order, copied because the library's own list is valid only until the next
    // sane_get_devices or sane_exit.
    std::vector<std::string> m_devices;
    std::atomic<bool> m_cancel{false};
    // Guards m_handle, which the acquiring thread sets and clears while Cancel uses it from
    // another.
    std::mutex m_mutex;
    SANE_Handle m_handle = nullptr;
};

// A local static is built on first use, so the factory can be set during another file's static
// initialisation.
xfScannerLayerFactory& Factory() {
    static xfScannerLayerFactory factory;
    return factory;
}

} // namespace

void xfSetScannerLayerFactory(xfScannerLayerFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<xfScannerLayer> xfCreateScannerLayer() {
    if (Factory()) {
        return Factory()();
    }
    return std::make_unique<xfSaneScanners>();
}

// Validates the page before touching the file, so a refused page neither creates nor changes it.
// Accepted are 8-bit grey or colour and 1-bit single-sample pages whose rows and buffer are large
// enough for their dimensions.
bool xfAppendTiffPage(const std::filesystem::path& file, const xfScannedPage& page) {
    const bool bilevel = page.bits == 1 && page.samples == 1;
    if ((page.bits != 8 && !bilevel) || (page.samples != 1 && page.samples != 3) || page.width <= 0 ||
        page.height <= 0 ||
        page.bytesPerLine < (static_cast<long long>(page.width) * page.samples * page.bits + 7) / 8 ||
        page.pixels.size() <
            static_cast<std::size_t>(page.bytesPerLine) * static_cast<std::size_t>(page.height)) {
        return false;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    // An existing file is opened for appending, because "w" would truncate it and lose its earlier
    // pages.
    TIFF* tiff = TIFFOpen(file.c_str(), exists ? "a" : "w");
    if (tiff == nullptr) {
        return false;
    }
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(page.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(page.samples));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A set bit is black in 1-bit pages, hence MINISWHITE; in 8-bit grey 0 is black, hence
    // MINISBLACK.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 page.samples == 3 ? PHOTOMETRIC_RGB
                 : bilevel         ? PHOTOMETRIC_MINISWHITE
                                   : PHOTOMETRIC_MINISBLACK);
    // CCITT Group 4 encodes only bilevel images, so grey and colour pages use LZW.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    // libtiff derives the default strip from the scanline size, so width, bits and samples have to
    // be set before this.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (page.dpi > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(page.dpi));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(page.dpi));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    bool written = true;
    // TIFFWriteScanline takes a writable buffer, so each row goes through a copy and the caller's
    // page stays untouched.
    std::vector<unsigned char> row(static_cast<std::size_t>(page.bytesPerLine));
    for (int y = 0; y < page.height && written; ++y) {
        std::memcpy(row.data(), page.pixels.data() + static_cast<std::size_t>(y) * page.bytesPerLine,
                    row.size());
        written = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // Completes this page's directory; it is skipped after a failed row, and the file is closed
    // either way.
    written = written && TIFFWriteDirectory(tiff) == 1;
    TIFFClose(tiff);
    return written;
}

// Counts TIFF directories, which equals pages because each append writes one directory per page.
int xfCountTiffPages(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return 0;
    }
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (tiff == nullptr) {
        return 0;
    }
    const auto pages = static_cast<int>(TIFFNumberOfDirectories(tiff));
    TIFFClose(tiff);
    return pages;
}
