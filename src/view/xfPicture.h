#pragma once
// One picture file drawn fitted into a rectangle: picture fields and the workbook window's background.
// Files are decoded by Qt's image readers (BMP/DIB, GIF, JPEG, ICO, TIFF and whatever plug-ins the system
// has); a format without a reader, such as PCX, and a file that does not decode draw nothing. Decoded
// pictures are kept per path and modification time, so a field repainted many times decodes its file once
// and a file rewritten in place is decoded again; what the cache keeps is limited in decoded bytes.
//
// A picture held for a screen is charged to the screen's budget before it is decoded (its size read from
// the file's header): a picture the budget cannot hold is not decoded and draws nothing, as a picture that
// does not decode, and its bytes go back to the budget when the picture is let go.
#include "xfPictureBudget.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <filesystem>
#include <memory>

class QPainter;

class xfPicture {
public:
    // A file larger than this is never read.
    static constexpr std::uintmax_t kMaxFileBytes = 64ULL * 1024 * 1024;
    // What a reader may allocate for one decoded picture, in MiB, and the largest side it may have.
    static constexpr int kAllocationLimitMb = 256;
    static constexpr int kMaxSide = 16384;
    // Decoded pictures kept at most (their bytes together within the limits' cacheBytes).
    static constexpr std::size_t kCacheEntries = 32;

    xfPicture() = default;
    ~xfPicture();
    xfPicture(const xfPicture&) = delete;
    xfPicture& operator=(const xfPicture&) = delete;

    // The budget the picture is charged to while it is held (a screen's, shared by its picture fields);
    // none for pictures no screen holds. A new budget lets the current picture go.
    void SetBudget(std::shared_ptr<xfPictureBudget> budget);
    // Lets the picture go; its bytes go back to the budget.
    void Release();
    // Loads the file, releasing the picture loaded before; true when it decoded (within the budget).
    bool Load(const std::filesystem::path& path);
    // Loads the file decoded straight to that size (its proportions not kept), past the cache: a picture
    // drawn at one size for good is neither decoded at full size nor kept at it. True when it decoded.
    bool LoadScaled(const std::filesystem::path& path, QSize size);
    [[nodiscard]] bool IsLoaded() const { return !m_image.isNull(); }
    [[nodiscard]] const QImage& GetImage() const { return m_image; }
    // Draws the loaded picture scaled into the rectangle (x, y, width, height). The scaled copy is kept, so
    // a field repainted at the same size scales its picture once.
    void Render(QPainter& painter, int x, int y, int width, int height);
    // Loads the file and draws it fitted into the rectangle: a picture smaller on both axes at its own
    // size, centred on white; a larger one scaled down, keeping its proportions, by the smaller of the two
    // ratios and centred on the other axis. True when drawn.
    bool DrawFile(QPainter& painter, const QRect& rect, const std::filesystem::path& path);
    // Where a picture of that size goes in the rectangle, and whether the rectangle is filled white first.
    [[nodiscard]] static QRect FitRect(const QSize& picture, const QRect& rect, bool& fillWhite);
    // The decoded picture of a file from the cache, decoding it when the cache has no copy of this
    // modification time; a null image when the file is missing, too large or not a picture. With a budget,
    // the picture's bytes are taken from it first (`charged` receives them); a picture whose size its
    // header does not tell, or that the budget cannot hold, is not decoded: a null image, nothing taken.
    [[nodiscard]] static QImage Decode(const std::filesystem::path& path, xfPictureBudget* budget = nullptr,
                                       std::uint64_t* charged = nullptr);
    // The decoded bytes the cache keeps, for the tests.
    [[nodiscard]] static std::uint64_t GetCachedBytes();
    // How many files were decoded (the cache answers the others), for the tests.
    [[nodiscard]] static int GetDecodeCount();
    static void ClearCache();

private:
    std::shared_ptr<xfPictureBudget> m_budget;
    std::uint64_t m_charged = 0;
    QImage m_image;
    QImage m_scaled;
    qint64 m_scaledFrom = 0;
};
