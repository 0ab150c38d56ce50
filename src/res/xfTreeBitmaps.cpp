/*
 * Maps tree bitmap values to resource names and to images, and tells which of them stretch. The
 * enumeration value is the index into both the name table and the image table, so their order must
 * stay in step with it. Images are read together on the first request and shared by reference
 * afterwards.
 */
#include "xfTreeBitmaps.h"

#include <QImage>
#include <QString>

#include <array>

namespace {

// Slot 0 has no picture; its empty name and null image also answer for values out of range.
constexpr std::array<const char*, 12> kNames = {
    "",           "FOLDER_PLUS", "FOLDER_MINUS", "FOLDER_SUM", "TEE_CONN2",  "ANGLE_CONN2",
    "FOLDER_CLOSE", "FOLDER_OPEN", "TEE_CONN3",   "ANGLE_CONN3", "VERT_CONN1", "HORZ_CONN",
};

} // namespace

// The pictures live in this static library: the resource is registered by name (at global scope, where
// the resource compiler defines its function).
static void InitTreeResources() {
    Q_INIT_RESOURCE(tree);
}

const char* xfTreeBitmapName(xfTreeBitmap bitmap) {
    // A negative value would turn into a huge index here, so the one upper check covers both ends.
    const auto i = static_cast<std::size_t>(bitmap);
    return i < kNames.size() ? kNames[i] : "";
}

const QImage& xfTreeBitmapImage(xfTreeBitmap bitmap) {
    static const std::array<QImage, kNames.size()> images = [] {
        InitTreeResources();
        std::array<QImage, kNames.size()> read;
        // Starts at 1 so that slot 0 stays a null image.
        for (std::size_t i = 1; i < kNames.size(); ++i) {
            read[i] = QImage(QStringLiteral(":/tree/") + QString::fromLatin1(kNames[i]), "XPM")
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return read;
    }();
    const auto i = static_cast<std::size_t>(bitmap);
    return images[i < images.size() ? i : 0];
}

bool xfTreeBitmapStretches(xfTreeBitmap bitmap) {
    switch (bitmap) {
    case xfTreeBitmap::TeeConn2:
    case xfTreeBitmap::AngleConn2:
    case xfTreeBitmap::TeeConn3:
    case xfTreeBitmap::AngleConn3:
    case xfTreeBitmap::VertConn1:
        return true;
    default:
        return false;
    }
}
