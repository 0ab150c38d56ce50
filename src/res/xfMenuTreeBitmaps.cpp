/*
 * Cuts the menu tree's icons out of one strip and loads the tab's icon, turning pure red
 * transparent in both. Each getter builds its icons on the first call and then returns references
 * to the same static objects. QPixmap needs a running QGuiApplication, so neither may be called
 * before that exists.
 */
#include "xfMenuTreeBitmaps.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <array>

namespace {

constexpr int kImageSize = 16;
constexpr QRgb kTransparentColour = 0xFFFF0000;

QPixmap Transparent(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(kTransparentColour, Qt::MaskInColor)));
    return pixmap;
}

} // namespace

// The pictures live in this static library: the resource is registered by name (at global scope, where
// the resource compiler defines its function).
static void InitMenuResources() {
    Q_INIT_RESOURCE(menu);
}

const QIcon& xfMenuTreeIcon(int image) {
    static const std::array<QIcon, kMenuTreeImageCount + 1> icons = [] {
        InitMenuResources();
        std::array<QIcon, kMenuTreeImageCount + 1> made;
        // RGB32 pixels read with alpha FF, as the exact comparison with kTransparentColour
        // requires.
        const QImage strip = QImage(QStringLiteral(":/menu/MENU_TREE"), "XPM").convertToFormat(QImage::Format_RGB32);
        // The width check leaves null icons for cells the strip does not fully cover, all of them
        // if it failed to load.
        for (int i = 0; i < kMenuTreeImageCount && (i + 1) * kImageSize <= strip.width(); ++i) {
            made[static_cast<std::size_t>(i)] =
                QIcon(Transparent(strip.copy(i * kImageSize, 0, kImageSize, kImageSize)));
        }
        return made;
    }();
    const bool inside = image >= 0 && image < kMenuTreeImageCount;
    // The extra last slot is never filled and serves as the null icon.
    return icons[static_cast<std::size_t>(inside ? image : kMenuTreeImageCount)];
}

const QIcon& xfMenuTabIcon() {
    static const QIcon icon = [] {
        InitMenuResources();
        return QIcon(Transparent(
            QImage(QStringLiteral(":/menu/MENU_TAB"), "XPM").convertToFormat(QImage::Format_RGB32)));
    }();
    return icon;
}
