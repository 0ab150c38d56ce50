#include "xfPictureBudget.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

xfPictureLimits g_limits = kDefaultPictureLimits;

std::uint32_t Byte(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t BigEndian16(std::string_view bytes, std::size_t at) {
    return (Byte(bytes, at) << 8) | Byte(bytes, at + 1);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
    return (BigEndian16(bytes, at) << 16) | BigEndian16(bytes, at + 2);
}

std::uint32_t LittleEndian16(std::string_view bytes, std::size_t at) {
    return Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
}

std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at) {
    return LittleEndian16(bytes, at) | (LittleEndian16(bytes, at + 2) << 16);
}

std::optional<xfPictureSize> Sized(std::uint32_t width, std::uint32_t height,
                                   std::uint32_t bytesPerPixel = 4) {
    if (width == 0 || height == 0) {
        return std::nullopt;
    }
    return xfPictureSize{width, height, bytesPerPixel};
}

// The signature, then the first chunk, which must be the image header.
std::optional<xfPictureSize> PngSize(std::string_view bytes) {
    if (bytes.size() < 25 || bytes.substr(12, 4) != "IHDR") {
        return std::nullopt;
    }
    return Sized(BigEndian32(bytes, 16), BigEndian32(bytes, 20), Byte(bytes, 24) == 16 ? 8 : 4);
}

// The logical screen, grown to the first image when that lies beyond it (a reader draws the image whole).
std::optional<xfPictureSize> GifSize(std::string_view bytes) {
    if (bytes.size() < 13) {
        return std::nullopt;
    }
    std::uint32_t width = LittleEndian16(bytes, 6);
    std::uint32_t height = LittleEndian16(bytes, 8);
    std::size_t at = 13;
    if ((Byte(bytes, 10) & 0x80) != 0) {
        at += 3u * (2u << (Byte(bytes, 10) & 7));
    }
    while (at < bytes.size()) {
        const std::uint32_t block = Byte(bytes, at);
        if (block == 0x2C) {
            if (at + 9 > bytes.size()) {
                break;
            }
            width = std::max(width, LittleEndian16(bytes, at + 1) + LittleEndian16(bytes, at + 5));
            height = std::max(height, LittleEndian16(bytes, at + 3) + LittleEndian16(bytes, at + 7));
            break;
        }
        if (block != 0x21 || at + 2 >= bytes.size()) {
            break;
        }
        // An extension: its label, then sub-blocks up to an empty one.
        at += 2;
        while (at < bytes.size() && Byte(bytes, at) != 0) {
            at += 1 + Byte(bytes, at);
        }
        ++at;
    }
    return Sized(width, height);
}

// The first start-of-frame segment names the size; the segments before it are skipped by their lengths.
std::optional<xfPictureSize> JpegSize(std::string_view bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (Byte(bytes, at) != 0xFF) {
            return std::nullopt;
        }
        const std::uint32_t marker = Byte(bytes, at + 1);
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // no length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return std::nullopt; // the picture ended, or its data began, without a frame
        }
        const std::uint32_t length = BigEndian16(bytes, at + 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 9 > bytes.size()) {
                return std::nullopt;
            }
            return Sized(BigEndian16(bytes, at + 7), BigEndian16(bytes, at + 5));
        }
        if (length < 2) {
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// The information header after the file header: the old core header of 12 bytes with 16-bit sides, the
// others with 32-bit sides (a negative height is a picture stored top down).
std::optional<xfPictureSize> BmpSize(std::string_view bytes) {
    if (bytes.size() < 26) {
        return std::nullopt;
    }
    const std::uint32_t header = LittleEndian32(bytes, 14);
    if (header == 12) {
        return Sized(LittleEndian16(bytes, 18), LittleEndian16(bytes, 20));
    }
    const auto width = static_cast<std::int32_t>(LittleEndian32(bytes, 18));
    const auto height = static_cast<std::int32_t>(LittleEndian32(bytes, 22));
    if (width <= 0 || height == std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    return Sized(static_cast<std::uint32_t>(width),
                 static_cast<std::uint32_t>(height < 0 ? -height : height));
}

} // namespace

std::optional<xfPictureSize> xfReadPictureHeaderSize(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) {
        return PngSize(bytes);
    }
    if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")) {
        return GifSize(bytes);
    }
    if (bytes.size() >= 3 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xD8 && Byte(bytes, 2) == 0xFF) {
        return JpegSize(bytes);
    }
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") {
        return BmpSize(bytes);
    }
    return std::nullopt;
}

std::uint64_t xfDecodedPictureBytes(const xfPictureSize& size) {
    // Each factor fits in 32 bits: the first product cannot overflow, the second is checked.
    const std::uint64_t pixels = static_cast<std::uint64_t>(size.width) * size.height;
    const std::uint64_t perPixel = std::max<std::uint32_t>(size.bytesPerPixel, 1);
    if (pixels > std::numeric_limits<std::uint64_t>::max() / perPixel) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return pixels * perPixel;
}

xfPictureLimits xfGetPictureLimits() {
    return g_limits;
}

void xfSetPictureLimits(const xfPictureLimits& limits) {
    g_limits = limits;
}

bool xfPictureBudget::Take(std::uint64_t bytes) {
    if (bytes > m_limit || m_used > m_limit - bytes) {
        return false;
    }
    m_used += bytes;
    return true;
}

void xfPictureBudget::Give(std::uint64_t bytes) {
    m_used -= std::min(bytes, m_used);
}
