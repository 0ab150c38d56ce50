#include "xfStatusBitmaps.h"

#include <QImage>
#include <QString>

#include <array>

namespace {

constexpr std::array<std::wstring_view, 5> kNames = {
    L"ARROW_UP", L"ARROW_DOWN", L"ARROW_UP_INACTIVE", L"ARROW_DOWN_INACTIVE", L"IBM_ISERIES",
};

} // namespace

// The pictures live in this static library: the resource is registered by name (at global scope, where
// the resource compiler defines its function).
static void InitStatusResources() {
    Q_INIT_RESOURCE(status);
}

const QImage& xfStatusBitmapImage(std::wstring_view name) {
    static const std::array<QImage, kNames.size()> images = [] {
        InitStatusResources();
        std::array<QImage, kNames.size()> read;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            const QString path =
                QStringLiteral(":/status/") +
                QString::fromWCharArray(kNames[i].data(), static_cast<qsizetype>(kNames[i].size()));
            read[i] = QImage(path, "XPM").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return read;
    }();
    static const QImage none;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return images[i];
        }
    }
    return none;
}
