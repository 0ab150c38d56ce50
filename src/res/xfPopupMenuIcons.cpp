#include "xfPopupMenuIcons.h"

#include <QPixmap>
#include <QString>

#include <array>

// The pictures live in this static library: the resource is registered by name (at global scope, where
// the resource compiler defines its function).
static void InitPopupResources() {
    Q_INIT_RESOURCE(popup);
}

const QPixmap& xfPopupMenuIcon(std::wstring_view name) {
    static constexpr std::array<std::wstring_view, 6> kNames = {L"#Minf", L"#8000", L"#0350",
                                                                L"#0351", L"#0352", L"#0353"};
    static const std::array<QPixmap, kNames.size()> icons = [] {
        InitPopupResources();
        std::array<QPixmap, kNames.size()> loaded;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            // The resource names leave out the leading "#".
            const std::wstring_view bare = kNames[i].substr(1);
            loaded[i] = QPixmap(QStringLiteral(":/popup/") +
                                    QString::fromWCharArray(bare.data(), static_cast<int>(bare.size())),
                                "XPM");
        }
        return loaded;
    }();
    static const QPixmap none;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return icons[i];
        }
    }
    return none;
}
