#pragma once
// One picture file drawn fitted into a rectangle: picture fields and the workbook window's background.
// Files are decoded by Qt's image readers (BMP/DIB, GIF, JPEG, ICO, TIFF and whatever plug-ins the system
// has); a format without a reader, such as PCX, and a file that does not decode draw nothing. Decoded
// pictures are kept per path and modification time, so a field repainted many times decodes its file once
// and a file rewritten in place is decoded again.
#include <QImage>
#include <QRect>

#include <cstdint>
#include <filesystem>

class QPainter;

class xfPicture {
public:
    // A file larger than this is never read.
    static constexpr std::uintmax_t kMaxFileBytes = 64ULL * 1024 * 1024;
    // What a reader may allocate for one decoded picture, in MiB, and the largest side it may have.
    static constexpr int kAllocationLimitMb = 256;
    static constexpr int kMaxSide = 16384;
    // Decoded pictures kept at most.
    static constexpr std::size_t kCacheEntries = 32;

    // Loads the file, releasing the picture loaded before; true when it decoded.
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
    // modification time; a null image when the file is missing, too large or not a picture.
    [[nodiscard]] static QImage Decode(const std::filesystem::path& path);
    // How many files were decoded (the cache answers the others), for the tests.
    [[nodiscard]] static int GetDecodeCount();
    static void ClearCache();

private:
    QImage m_image;
    QImage m_scaled;
    qint64 m_scaledFrom = 0;
};
