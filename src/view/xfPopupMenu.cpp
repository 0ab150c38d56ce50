#include "xfPopupMenu.h"

#include "xfDrawingAndFormatting.h"
#include "xfPopupMenuIcons.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

constexpr const char* kItemInfo = "popupItemInfo";

} // namespace

// Measures and draws the menu's owner-drawn entries; everything else is the application style's.
class xfPopupMenuStyle final : public QProxyStyle {
public:
    explicit xfPopupMenuStyle(const xfPopupMenu& menu) : m_menu(menu) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem && widget == &m_menu) {
            if (const xfPopupMenuItemInfo* info = m_menu.StyledItem(option)) {
                return xfPopupMenu::MeasureItem(*info, m_menu.fontMetrics()) +
                       QSize(xfPopupMenu::kCheckMarkWidth, 0);
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem && widget == &m_menu && painter != nullptr) {
            if (const xfPopupMenuItemInfo* info = m_menu.StyledItem(option)) {
                m_menu.DrawItem(*painter, option->rect, *info, (option->state & State_Selected) != 0);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // The entries lie inside the menu's frame: a style that draws its frame as part of the menu's panel
    // and gives it no width would have the owner-drawn entries, which fill their whole rectangle, cover it.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_MenuPanelWidth && widget == &m_menu) {
            return std::max(value, xfPopupMenu::kFrameWidth);
        }
        return value;
    }

private:
    const xfPopupMenu& m_menu;
};

xfPopupMenu::xfPopupMenu(QWidget* parent) : QMenu(parent) {
    m_style = new xfPopupMenuStyle(*this);
    // The style goes with the menu; the menu never shares it.
    m_style->setParent(this);
    setStyle(m_style);
}

xfPopupMenu::xfPopupMenu(const QString& title, QWidget* parent) : xfPopupMenu(parent) {
    setTitle(title);
}

xfPopupMenu::~xfPopupMenu() {
    // Back to the application style before the menu's own goes with its children.
    setStyle(nullptr);
}

QAction* xfPopupMenu::AppendItem(int id, const xfPopupMenuItemInfo& info) {
    QAction* action = addAction(QString::fromStdWString(info.text));
    action->setData(id);
    action->setProperty(kItemInfo, QVariant::fromValue(std::make_shared<const xfPopupMenuItemInfo>(info)));
    return action;
}

xfPopupMenu* xfPopupMenu::AppendPopup(const QString& title) {
    auto* popup = new xfPopupMenu(title, this);
    addMenu(popup);
    return popup;
}

const xfPopupMenuItemInfo* xfPopupMenu::GetItemInfo(const QAction* action) {
    if (action == nullptr) {
        return nullptr;
    }
    // The action's property holds the record for as long as the action lives.
    return action->property(kItemInfo).value<xfPopupMenuItemRecord>().get();
}

QSize xfPopupMenu::MeasureItem(const xfPopupMenuItemInfo& info) {
    return {kCharWidth * static_cast<int>(info.text.size()) + kCharWidth, kItemHeight};
}

QSize xfPopupMenu::MeasureItem(const xfPopupMenuItemInfo& info, const QFontMetrics& metrics) {
    QSize size = MeasureItem(info);
    // Capitals, "%" and "W" are wider than the count allows and would be cut at the entry's edge; narrow
    // letters keep the count's width, so a menu that showed its texts whole keeps its size.
    const int textWidth = metrics.horizontalAdvance(QString::fromStdWString(info.text));
    size.setWidth(std::max(size.width(), textWidth + kCharWidth));
    return size;
}

void xfPopupMenu::DrawItem(QPainter& painter, const QRect& rect, const xfPopupMenuItemInfo& info,
                           bool selected) const {
    painter.save();
    const QPalette& colours = palette();
    painter.fillRect(rect, selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Window));
    painter.setPen(selected ? colours.color(QPalette::HighlightedText) : QColor(Qt::black));
    if (!info.graph.empty()) {
        if (xfDrawingAndFormatting* resources = xfGetDrawingAndFormatting()) {
            resources->DrawValueGraph(info.graph, rect.left(), rect.top(), rect.right(), rect.bottom(),
                                      painter);
        }
    } else if (!info.icon.isNull()) {
        painter.drawPixmap(QRect(rect.left(), rect.top(), kIconSize, kIconSize), info.icon);
    }
    painter.setFont(font());
    painter.drawText(rect.adjusted(kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                     QString::fromStdWString(info.text));
    painter.restore();
}

void xfPopupMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    m_styled = action;
}

const xfPopupMenuItemInfo* xfPopupMenu::StyledItem(const QStyleOption* option) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (item == nullptr || item->menuItemType != QStyleOptionMenuItem::Normal || m_styled == nullptr ||
        !actions().contains(const_cast<QAction*>(m_styled))) {
        return nullptr;
    }
    return GetItemInfo(m_styled);
}

QAction* xfAddPopupMenuItem(QMenu& menu, int id, const std::wstring& text, const std::wstring& icon) {
    if (auto* popup = qobject_cast<xfPopupMenu*>(&menu); popup != nullptr && !icon.empty()) {
        return popup->AppendItem(id, {text, {}, xfPopupMenuIcon(icon)});
    }
    QAction* action = menu.addAction(QString::fromStdWString(text));
    action->setData(id);
    return action;
}
