#include "xfGridIcons.h"

#include <QPixmap>
#include <QString>

// The pictures live in this static library: the resource is registered by name (at global scope, where
// the resource compiler defines its function).
static void InitGridResources() {
    Q_INIT_RESOURCE(grid);
}

const QPixmap& xfGridIcon(int id) {
    struct Icons {
        QPixmap none;
        QPixmap excel;
        QPixmap end;
        QPixmap more;
    };
    static const Icons icons = [] {
        InitGridResources();
        return Icons{QPixmap(), QPixmap(QStringLiteral(":/grid/2212"), "XPM"),
                     QPixmap(QStringLiteral(":/grid/2236"), "XPM"), QPixmap(QStringLiteral(":/grid/2237"), "XPM")};
    }();
    switch (id) {
    case kIconExcelExport:
        return icons.excel;
    case kIconEndMark:
        return icons.end;
    case kIconMoreMark:
        return icons.more;
    default:
        return icons.none;
    }
}
