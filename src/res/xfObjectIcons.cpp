#include "xfObjectIcons.h"

#include "xfObjectURL.h"

#include <QImage>
#include <QString>

#include <array>

namespace {

constexpr std::array<long, 3> kIds = {xfObjectURL::kIconExec, xfObjectURL::kIconHostImage, xfObjectURL::kIconObject};

} // namespace

// The pictures live in this static library: the resource is registered by name (at global scope, where
// the resource compiler defines its function).
static void InitObjectResources() {
    Q_INIT_RESOURCE(object);
}

const QImage& xfObjectIconImage(long id) {
    static const QImage none;
    static const std::array<QImage, kIds.size()> images = [] {
        InitObjectResources();
        std::array<QImage, kIds.size()> read;
        for (std::size_t i = 0; i < kIds.size(); ++i) {
            read[i] = QImage(QStringLiteral(":/object/") + QString::number(kIds[i]), "XPM")
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return read;
    }();
    for (std::size_t i = 0; i < kIds.size(); ++i) {
        if (kIds[i] == id) {
            return images[i];
        }
    }
    return none;
}
