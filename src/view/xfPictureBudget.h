#pragma once
// What decoded pictures may cost. A picture's decoded size is known from its header long before it is
// decoded: the header gives the width, the height and the depth, the pixels take the rest. Whatever decodes
// pictures for a screen (its picture fields together) or for one document (the pictures of a web archive)
// charges each picture against one budget before decoding it; a picture the budget cannot hold is not
// decoded and shows as missing, and the rest of the screen or page shows. Decoded pictures kept for later
// paints stay under a limit of their own.
//
// Free of the user-interface toolkit: the header readers and the budget are fuzzed on their own.
#include <cstdint>
#include <optional>
#include <string_view>

// The size a picture header announces, and what one decoded pixel takes.
struct xfPictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 4, or 8 for a picture with 16 bits a channel (decoded at that depth).
    std::uint32_t bytesPerPixel = 4;
};

// The size in the header of a PNG, GIF, JPEG or BMP picture; none for other bytes, a header cut short or a
// picture of no pixels.
[[nodiscard]] std::optional<xfPictureSize> xfReadPictureHeaderSize(std::string_view bytes);

// What a decoded picture of that size takes; saturates instead of overflowing.
[[nodiscard]] std::uint64_t xfDecodedPictureBytes(const xfPictureSize& size);

// The limits, in decoded bytes, of what one screen's picture fields hold together, of what one document's
// pictures take together, and of the pictures kept decoded for later paints.
struct xfPictureLimits {
    std::uint64_t screenBytes;
    std::uint64_t documentBytes;
    std::uint64_t cacheBytes;
};
// A screen or a document holds at least the largest picture one reader may decode (256 MiB), and the
// cache keeps it.
inline constexpr xfPictureLimits kDefaultPictureLimits{256ULL << 20, 256ULL << 20, 256ULL << 20};

// The limits in force: every budget and the cache read them here, and only here. The tests lower them.
[[nodiscard]] xfPictureLimits xfGetPictureLimits();
void xfSetPictureLimits(const xfPictureLimits& limits);

// One budget of decoded bytes. A holder takes what a picture costs before decoding it and gives it back
// when it lets the picture go.
class xfPictureBudget {
public:
    explicit xfPictureBudget(std::uint64_t limitBytes) : m_limit(limitBytes) {}

    // Takes the bytes when they fit in what is left; false, taking nothing, when they do not.
    [[nodiscard]] bool Take(std::uint64_t bytes);
    // Gives back bytes taken before (never more than is taken).
    void Give(std::uint64_t bytes);
    [[nodiscard]] std::uint64_t GetUsedBytes() const { return m_used; }
    [[nodiscard]] std::uint64_t GetLimitBytes() const { return m_limit; }

private:
    std::uint64_t m_limit;
    std::uint64_t m_used = 0;
};
