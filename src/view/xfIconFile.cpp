/*
 * Reads an icon file in two separate steps. Parsing walks the directory and copies out each
 * image's stored bytes, replacing the directory's measures with the bitmap header's own when the
 * image is not a PNG stream. Decoding later takes one such bitmap, works out where palette, colour
 * rows and mask rows lie, and writes one ARGB value per pixel. Reading from a path only loads the
 * bytes and hands them to the parser. No state is kept between calls, and the parser delivers
 * either every image of the file or none.
 */
#include "xfIconFile.h"

#include <fstream>

namespace {

// Sizes in bytes: the file header, one directory entry, and the smallest bitmap header accepted (a
// BITMAPINFOHEADER).
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kBitmapHeaderSize = 40;
constexpr int kMaxIconSide = 256;

// Little-endian, put together byte by byte, so the fields need no alignment: 01 00 gives 1.
std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; a top byte of 0x80 or more shifted by 24 as a plain int
// would not fit.
std::uint32_t DWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsPng(const std::uint8_t* p, std::size_t size) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < sizeof signature) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof signature; ++i) {
        if (p[i] != signature[i]) {
            return false;
        }
    }
    return true;
}

// Bytes of one row of `bits` bits per pixel, padded to 4 bytes.
std::size_t RowBytes(int width, int bits) {
    // Rounds the bits up to whole 32-bit units: 17 pixels of 24 bits are 408 bits, so 13 units or
    // 52 bytes.
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

} // namespace

bool xfParseIconFile(const std::vector<std::uint8_t>& bytes, std::vector<xfIconImage>& images) {
    images.clear();
    if (bytes.size() < kHeaderSize || bytes.size() > kMaxIconFileSize) {
        return false;
    }
    const std::uint8_t* file = bytes.data();
    if (Word(file) != 0 || Word(file + 2) != 1) {
        return false;
    }
    const std::size_t count = Word(file + 4);
    // The whole directory must fit before any entry is read: two images need 6 + 2 * 16 = 38
    // bytes.
    if (count == 0 || kHeaderSize + count * kEntrySize > bytes.size()) {
        return false;
    }
    // Collected aside, so that a bad entry after good ones leaves the caller's list empty.
    std::vector<xfIconImage> found;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = file + kHeaderSize + i * kEntrySize;
        // Held in 64 bits because the sum of two 32-bit values could wrap: 0xFFFFFFF0 + 0x20 would
        // come out as 0x10 and pass the check below.
        const std::uint64_t size = DWord(entry + 8);
        const std::uint64_t offset = DWord(entry + 12);
        if (size == 0 || offset + size > bytes.size()) {
            return false;
        }
        xfIconImage image;
        image.width = entry[0] == 0 ? kMaxIconSide : entry[0];
        image.height = entry[1] == 0 ? kMaxIconSide : entry[1];
        image.bitCount = Word(entry + 6);
        image.data.assign(file + offset, file + offset + size);
        image.png = IsPng(image.data.data(), image.data.size());
        if (!image.png) {
            // The bitmap's own header decides its size: the stored height holds the image and its mask.
            if (image.data.size() < kBitmapHeaderSize || DWord(image.data.data()) < kBitmapHeaderSize) {
                return false;
            }
            const auto width = static_cast<std::int32_t>(DWord(image.data.data() + 4));
            const auto height = static_cast<std::int32_t>(DWord(image.data.data() + 8));
            // A height below 2 would leave no image row once halved, and a negative one (rows
            // stored top first) is refused because the decoder reads rows bottom first. A stored
            // 64 gives a 32-pixel image.
            if (width <= 0 || width > kMaxIconSide || height <= 0 || height / 2 > kMaxIconSide ||
                height < 2) {
                return false;
            }
            image.width = width;
            image.height = height / 2;
            image.bitCount = Word(image.data.data() + 14);
        }
        found.push_back(std::move(image));
    }
    images = std::move(found);
    return true;
}

bool xfReadIconFile(const std::filesystem::path& path, std::vector<xfIconImage>& images) {
    images.clear();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Checked before the buffer is allocated, so an oversized file costs no memory. An empty file
    // passes here and is refused by the parser.
    if (error || size > kMaxIconFileSize) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return false;
    }
    return xfParseIconFile(bytes, images);
}

bool xfDecodeIconBitmap(const xfIconImage& image, std::vector<std::uint32_t>& pixels) {
    pixels.clear();
    const std::vector<std::uint8_t>& d = image.data;
    // The image is a plain struct anyone can fill, so its measures are checked again here; the
    // limit on the sides also keeps the size sums below small.
    if (image.png || d.size() < kBitmapHeaderSize || image.width <= 0 || image.width > kMaxIconSide ||
        image.height <= 0 || image.height > kMaxIconSide) {
        return false;
    }
    const std::uint32_t headerSize = DWord(d.data());
    const int bits = Word(d.data() + 14);
    const std::uint32_t compression = DWord(d.data() + 16);
    if (compression != 0 || headerSize > d.size() ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        return false;
    }
    std::size_t paletteSize = 0;
    if (bits <= 8) {
        // A stored colour count of 0 means the full palette, 16 colours at 4 bits. A smaller count
        // is kept as it is, a larger one is refused.
        const std::uint32_t used = DWord(d.data() + 32);
        paletteSize = used == 0 ? (std::size_t{1} << bits) : used;
        if (paletteSize > (std::size_t{1} << bits)) {
            return false;
        }
    }
    const int w = image.width;
    const int h = image.height;
    const std::size_t palette = headerSize;
    // Palette, colour rows and mask rows follow the header without gaps. For 32 × 32 at 4 bits
    // with a 40-byte header and 16 colours, the colour rows start at 40 + 64 = 104, the mask at
    // 104 + 32 * 16 = 616, and the data ends at 616 + 32 * 4 = 744.
    const std::size_t colourRows = palette + paletteSize * 4;
    const std::size_t colourStride = RowBytes(w, bits);
    const std::size_t maskRows = colourRows + colourStride * static_cast<std::size_t>(h);
    const std::size_t maskStride = RowBytes(w, 1);
    if (maskRows > d.size()) {
        return false;
    }
    // Some icons leave the mask out; every pixel is then opaque (or carries its own alpha).
    const bool hasMask = maskRows + maskStride * static_cast<std::size_t>(h) <= d.size();
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom first.
        const std::uint8_t* row = d.data() + colourRows + colourStride * static_cast<std::size_t>(h - 1 - y);
        const std::uint8_t* mask = d.data() + maskRows + maskStride * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            std::uint32_t argb = 0;
            if (bits == 32) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                argb = (static_cast<std::uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
            } else if (bits == 24) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
                argb = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
                // The leftmost pixel sits in the highest bits of its byte: at 4 bits, x = 0 shifts
                // by 4 and x = 1 by 0.
                const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
                const std::size_t index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
                // A short palette leaves some indexes without a colour; reading on would take row
                // bytes for colours.
                if (index >= paletteSize) {
                    return false;
                }
                // Palette entries are stored blue, green, red; the fourth byte is ignored and the
                // colour made opaque.
                const std::uint8_t* p = d.data() + palette + index * 4;
                argb = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
            }
            // A set mask bit wins over the pixel's own alpha and clears its colour too.
            if (hasMask && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0) {
                argb = 0;
            } else if (bits == 32 && (argb >> 24) == 0 && !hasMask) {
                argb |= 0xFF000000u;
            }
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                argb;
        }
    }
    return true;
}
