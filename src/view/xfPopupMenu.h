#pragma once
// The owner-drawn context menu of the form views, field controls and grids. Its owner-drawn entries carry
// an xfPopupMenuItemInfo (text, a value list drawn as an icon strip, an icon) and are measured and drawn
// here, by a style that sits on this menu alone: 16 pixels high and 7 pixels a character plus 7 wide, or the
// text's own width in the menu's font plus 7 where that is wider (the menu adds the check mark's width, as
// the system's menus do), the menu colour (the highlight when selected), the strip over the whole entry or
// else the icon at its top-left corner in 12 by 12 pixels, and the text 16 pixels in. Plain actions of the
// same menu keep the look of every other menu. Each entry's data is its command id, as for every popup menu
// of the client.
#include <QMenu>
#include <QMetaType>
#include <QPixmap>

#include <memory>
#include <string>

class QFontMetrics;
class QPainter;
class QStyleOption;
class xfPopupMenuStyle;

// What an owner-drawn entry shows.
struct xfPopupMenuItemInfo {
    std::wstring text;
    // A value list drawn as an icon strip in the entry's place; empty for a plain entry.
    std::wstring graph;
    // Null for none.
    QPixmap icon;
};
// An entry's record, kept by its action for as long as the action lives.
using xfPopupMenuItemRecord = std::shared_ptr<const xfPopupMenuItemInfo>;
Q_DECLARE_METATYPE(xfPopupMenuItemRecord)

class xfPopupMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 16;
    static constexpr int kCharWidth = 7;
    static constexpr int kTextIndent = 16;
    static constexpr int kIconSize = 12;
    // What the menu adds to a measured entry's width for its check mark, as the system's menus do.
    static constexpr int kCheckMarkWidth = 12;
    // The least width of the menu's frame, inside which every entry is laid out.
    static constexpr int kFrameWidth = 1;

    explicit xfPopupMenu(QWidget* parent = nullptr);
    xfPopupMenu(const QString& title, QWidget* parent);
    ~xfPopupMenu() override;
    xfPopupMenu(const xfPopupMenu&) = delete;
    xfPopupMenu& operator=(const xfPopupMenu&) = delete;

    // Appends an owner-drawn entry whose data is the command id.
    QAction* AppendItem(int id, const xfPopupMenuItemInfo& info);
    // Appends a submenu that is itself an owner-drawn popup menu.
    xfPopupMenu* AppendPopup(const QString& title);

    // The record of an owner-drawn entry; nullptr for a plain action.
    [[nodiscard]] static const xfPopupMenuItemInfo* GetItemInfo(const QAction* action);
    // The size of an owner-drawn entry by its count of characters; the menu lays it out kCheckMarkWidth
    // wider.
    [[nodiscard]] static QSize MeasureItem(const xfPopupMenuItemInfo& info);
    // The size of an owner-drawn entry whose text is drawn with these metrics: as above, widened to the
    // text's own width with the same margin where the font's letters take more than kCharWidth.
    [[nodiscard]] static QSize MeasureItem(const xfPopupMenuItemInfo& info, const QFontMetrics& metrics);
    // Draws an owner-drawn entry into its rectangle.
    void DrawItem(QPainter& painter, const QRect& rect, const xfPopupMenuItemInfo& info, bool selected) const;

protected:
    // The style is asked about the entry last described here.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    friend class xfPopupMenuStyle;
    [[nodiscard]] const xfPopupMenuItemInfo* StyledItem(const QStyleOption* option) const;

    xfPopupMenuStyle* m_style = nullptr;
    mutable const QAction* m_styled = nullptr;
};

// Adds an entry to any popup menu: with an icon name, on an xfPopupMenu, an owner-drawn entry with that
// icon (xfPopupMenuIcon); otherwise a plain action. Its data is the command id.
QAction* xfAddPopupMenuItem(QMenu& menu, int id, const std::wstring& text, const std::wstring& icon);
