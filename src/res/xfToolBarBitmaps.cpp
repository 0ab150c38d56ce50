#include "xfToolBarBitmaps.h"

#include <QImage>
#include <QString>

#include <array>

namespace {

constexpr std::array<int, 15> kCommands = {9026, 9025,  9118, 57635, 57634, 57637, 57607, 9053,
                                           9094, 9052, 9054, 9102,  9105,  9104,  9103};

} // namespace

// The pictures live in this static library: the resource is registered by name (at global scope, where
// the resource compiler defines its function).
static void InitToolBarResources() {
    Q_INIT_RESOURCE(toolbar);
}

const QImage& xfToolBarImage(int commandId) {
    static const std::array<QImage, kCommands.size()> images = [] {
        InitToolBarResources();
        std::array<QImage, kCommands.size()> read;
        for (std::size_t i = 0; i < kCommands.size(); ++i) {
            read[i] = QImage(QStringLiteral(":/toolbar/%1").arg(kCommands[i]), "XPM")
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return read;
    }();
    static const QImage none;
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (kCommands[i] == commandId) {
            return images[i];
        }
    }
    return none;
}
