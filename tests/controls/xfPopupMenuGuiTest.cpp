// The owner-drawn popup menu: its entries measured by their text, drawn with the icon at the top-left
// corner or the value graph in its place, the text 16 pixels in and the highlight on the selected entry;
// the entries with an icon of a field's menu (help topic, put values) owner-drawn on the field's real
// right-click menu, with plain entries and plain menus left as they were.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "kvScreenshot.h"
#include "xfAttribute.h"
#include "xfEditControl.h"
#include "xfFieldMenu.h"
#include "xfFieldServices.h"
#include "xfPopupMenu.h"
#include "xfPopupMenuIcons.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

QPixmap Solid(QColor colour) {
    QPixmap icon(xfPopupMenu::kIconSize, xfPopupMenu::kIconSize);
    icon.fill(colour);
    return icon;
}

// Whether any pixel of the rectangle has the colour.
bool Has(const QImage& image, const QRect& rect, QColor colour) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

// Whether every pixel of the rectangle has the colour.
bool All(const QImage& image, const QRect& rect, QColor colour) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, y).rgb() != colour.rgb()) {
                return false;
            }
        }
    }
    return true;
}

TEST(xfPopupMenu, AnEntryMeasuresSevenPixelsACharacterPlusSevenBySixteen) {
    const struct {
        const wchar_t* text;
        QSize size;
    } cases[] = {
        {L"", {7, 16}}, {L"W", {14, 16}}, {L"0123456789", {77, 16}}, {L"Gerarchizzazioni", {119, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        EXPECT_EQ(xfPopupMenu::MeasureItem({c.text, {}, {}}), c.size);
        // The menu lays its one entry out at the size measured in its font, with room for a check mark.
        xfPopupMenu menu;
        QAction* item = menu.AppendItem(1, {c.text, {}, {}});
        menu.adjustSize();
        EXPECT_EQ(menu.actionGeometry(item).size(),
                  xfPopupMenu::MeasureItem({c.text, {}, {}}, menu.fontMetrics()) +
                      QSize(xfPopupMenu::kCheckMarkWidth, 0));
    }
}

// The dark pixels of the entry drawn into a rectangle of that width at the left of a far wider image: the
// text is cut when some of them are missing next to a wider rectangle.
int Ink(const xfPopupMenu& menu, const xfPopupMenuItemInfo& info, int width) {
    QImage image(4 * width, xfPopupMenu::kItemHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    menu.DrawItem(painter, QRect(0, 0, width, xfPopupMenu::kItemHeight), info, false);
    painter.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

// Capitals, "%" and "W" are wider in the menu's font than 7 pixels a character: the entry takes the
// text's own width, and a text the count leaves room for keeps the count's width.
TEST(xfPopupMenu, AnEntrysTextFitsTheWidthTheMenuGivesIt) {
    for (const wchar_t* text : {L"%", L"%ABC", L"ABC%", L"WWWW", L"MMMMMMMM", L"iii", L"Clienti",
                                L"Gerarchizzazioni", L"Vendite del gruppo A'B"}) {
        SCOPED_TRACE(QString::fromWCharArray(text).toStdString());
        const xfPopupMenuItemInfo info{text, {}, {}};
        xfPopupMenu menu;
        QAction* item = menu.AppendItem(1, info);
        menu.adjustSize();
        const int width = menu.actionGeometry(item).width();
        const int textWidth = menu.fontMetrics().horizontalAdvance(QString::fromWCharArray(text));
        EXPECT_LE(xfPopupMenu::kTextIndent + textWidth, width);
        const int drawn = Ink(menu, info, width);
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(drawn, Ink(menu, info, 2 * width)) << "the text is cut at the entry's edge";

        const int counted = xfPopupMenu::MeasureItem(info).width() + xfPopupMenu::kCheckMarkWidth;
        if (xfPopupMenu::kTextIndent + textWidth <= counted) {
            EXPECT_EQ(width, counted) << "a text that fits keeps the entry's width";
        } else {
            EXPECT_GT(width, counted);
        }
    }
}

TEST(xfPopupMenu, EntriesAreDrawnWithIconTextOffsetAndHighlight) {
    xfPopupMenu menu;
    QAction* iconed = menu.AppendItem(9206, {L"WWWW", {}, Solid(Qt::red)});
    QAction* graphed = menu.AppendItem(9202, {L"WWWW", L"ZZZZZ", Solid(Qt::red)});
    QAction* selected = menu.AppendItem(9203, {L"WWWW", {}, {}});
    QAction* plain = menu.addAction(QStringLiteral("Comandi"));
    plain->setData(9200);
    menu.popup(QPoint(50, 50));
    menu.setActiveAction(selected);
    const QImage shot = menu.grab().toImage();
    const QColor face = menu.palette().color(QPalette::Window);
    const QColor highlight = menu.palette().color(QPalette::Highlight);
    const QColor highlightText = menu.palette().color(QPalette::HighlightedText);

    const QRect first = menu.actionGeometry(iconed);
    // The icon in 12 x 12 at the top-left corner, nothing else red.
    EXPECT_TRUE(All(shot, QRect(first.topLeft(), QSize(12, 12)), Qt::red));
    EXPECT_FALSE(
        Has(shot, QRect(first.left() + 12, first.top(), first.width() - 12, first.height()), Qt::red));
    EXPECT_FALSE(Has(shot, QRect(first.left(), first.top() + 12, 12, first.height() - 12), Qt::red));
    // The text starts 16 pixels in, in black on the menu colour.
    EXPECT_TRUE(All(shot, QRect(first.left() + 12, first.top(), 4, first.height()), face));
    EXPECT_TRUE(
        Has(shot, QRect(first.left() + 16, first.top(), first.width() - 16, first.height()), Qt::black));

    // A value graph takes the icon's place.
    const QRect second = menu.actionGeometry(graphed);
    EXPECT_FALSE(Has(shot, second, Qt::red));
    EXPECT_TRUE(Has(shot, second.adjusted(16, 0, 0, 0), Qt::black));

    // The selected entry on the highlight, its text in the highlight's text colour.
    const QRect third = menu.actionGeometry(selected);
    EXPECT_TRUE(All(shot, QRect(third.left(), third.top(), 16, third.height()), highlight));
    EXPECT_TRUE(Has(shot, third.adjusted(16, 0, 0, 0), highlightText));
    EXPECT_FALSE(Has(shot, third, Qt::black));
    // A plain action keeps the style's own size.
    EXPECT_NE(menu.actionGeometry(plain).height(), 0);
    EXPECT_EQ(xfPopupMenu::GetItemInfo(plain), nullptr);
    ASSERT_NE(xfPopupMenu::GetItemInfo(iconed), nullptr);
    EXPECT_EQ(xfPopupMenu::GetItemInfo(iconed)->text, L"WWWW");
    EXPECT_EQ(iconed->data().toInt(), 9206);
    menu.hide();
}

TEST(xfPopupMenu, OwnerDrawnEntriesStayInsideTheMenusFrame) {
    xfPopupMenu menu;
    QAction* first = menu.AppendItem(9202, {L"%", {}, Solid(Qt::red)});
    QAction* last = menu.AppendItem(9203, {L"%ROSSI", {}, Solid(Qt::red)});
    menu.popup(QPoint(50, 50));
    menu.setActiveAction(first);
    const QImage shot = menu.grab().toImage();
    const QRect inside = menu.rect().adjusted(1, 1, -1, -1);
    for (QAction* entry : {first, last}) {
        EXPECT_TRUE(inside.contains(menu.actionGeometry(entry))) << entry->text().toStdString();
    }
    // The frame all round is the menu's own: no entry, highlight or icon covers it.
    const QColor highlight = menu.palette().color(QPalette::Highlight);
    const QRect edges[] = {QRect(0, 0, shot.width(), 1), QRect(0, shot.height() - 1, shot.width(), 1),
                           QRect(0, 0, 1, shot.height()), QRect(shot.width() - 1, 0, 1, shot.height())};
    for (const QRect& edge : edges) {
        EXPECT_FALSE(Has(shot, edge, highlight));
        EXPECT_FALSE(Has(shot, edge, Qt::red));
    }
    menu.hide();
}

TEST(xfPopupMenu, AnEntryWithAnIconIsOwnerDrawnOnlyOnAPopupMenu) {
    for (const wchar_t* name : {L"#Minf", L"#8000", L"#0350", L"#0351", L"#0352", L"#0353"}) {
        EXPECT_EQ(xfPopupMenuIcon(name).size(), QSize(12, 12)) << QString::fromWCharArray(name).toStdString();
    }
    EXPECT_TRUE(xfPopupMenuIcon(L"#9999").isNull());

    xfPopupMenu popup;
    QMenu plainMenu;
    const struct {
        QMenu* menu;
        const wchar_t* icon;
        bool ownerDrawn;
        bool hasIcon;
    } cases[] = {
        {&popup, L"#Minf", true, true},
        {&popup, L"#9999", true, false},
        {&popup, L"", false, false},
        {&plainMenu, L"#Minf", false, false},
    };
    for (const auto& c : cases) {
        QAction* action = xfAddPopupMenuItem(*c.menu, 9206, L"Scadenze", c.icon);
        EXPECT_EQ(action->data().toInt(), 9206);
        EXPECT_EQ(action->text(), QStringLiteral("Scadenze"));
        const xfPopupMenuItemInfo* info = xfPopupMenu::GetItemInfo(action);
        EXPECT_EQ(info != nullptr, c.ownerDrawn);
        if (info != nullptr) {
            EXPECT_EQ(!info->icon.isNull(), c.hasIcon);
        }
    }
}

TEST(xfPopupMenu, TheHelpTopicEntryOfAFieldMenuIsDrawnWithItsIcon) {
    xfFieldMenuState state;
    state.hasHelpTopic = true;
    state.helpTopicCaption = L"Guida/Clienti";
    xfMenuItems items;
    xfBuildBaseFieldMenu(state, items);
    xfPopupMenu menu;
    xfFillPopupMenu(items, menu);
    const QImage expected = xfPopupMenuIcon(L"#Minf").toImage();
    int drawn = 0;
    for (QAction* action : menu.actions()) {
        const xfPopupMenuItemInfo* info = xfPopupMenu::GetItemInfo(action);
        if (info == nullptr) {
            continue;
        }
        ++drawn;
        EXPECT_EQ(action->data().toInt(), kCmdHelpTopic);
        EXPECT_EQ(info->text, L"Clienti");
        EXPECT_EQ(info->icon.toImage(), expected);
    }
    EXPECT_EQ(drawn, 1) << "only the help topic carries an icon";
}

// The edit screen's NOTE field with a put rule, right-clicked as the user does.
TEST(xfPopupMenu, AFieldsRightClickMenuDrawsItsPutEntries) {
    kvtest::RegisteredControls registered;
    kvtest::EditScreenOf<kvtest::FixedCellViewport> screen;
    screen.view.CreateComponents();
    screen.view.CreateController();
    screen.window.show();
    xfFieldModel* note = screen.master.FindField(L"NOTE", true);
    note->AddAttribute(std::make_unique<xfAttribute>(kKeywordPutRule, L"*putLR:% t:Cerca"));
    note->SetValue(L"ABC", true);
    xfEditControl* edit = screen.Edit(L"NOTE");
    ASSERT_NE(edit, nullptr);
    edit->UpdateFromModel();

    bool popupMenu = false;
    std::vector<std::wstring> drawn;
    std::vector<std::wstring> plain;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) -> int {
        popupMenu = qobject_cast<xfPopupMenu*>(&menu) != nullptr;
        for (QAction* action : menu.actions()) {
            QMenu* sub = action->menu();
            if (sub == nullptr) {
                (xfPopupMenu::GetItemInfo(action) != nullptr ? drawn : plain)
                    .push_back(action->text().toStdWString());
                continue;
            }
            EXPECT_NE(qobject_cast<xfPopupMenu*>(sub), nullptr) << "a submenu of an owner-drawn menu";
            for (QAction* entry : sub->actions()) {
                const xfPopupMenuItemInfo* info = xfPopupMenu::GetItemInfo(entry);
                EXPECT_NE(info, nullptr);
                if (info == nullptr) {
                    continue;
                }
                EXPECT_FALSE(info->icon.isNull());
                drawn.push_back(info->text);
            }
            sub->popup(QPoint(20, 20));
            sub->setActiveAction(sub->actions().at(1));
            for (QAction* entry : sub->actions()) {
                EXPECT_LE(xfPopupMenu::kTextIndent + sub->fontMetrics().horizontalAdvance(entry->text()),
                          sub->actionGeometry(entry).width())
                    << entry->text().toStdString() << " is cut";
            }
            EXPECT_TRUE(kvtest::SaveScreenshot(*sub, "popupMenu.png"));
            sub->hide();
        }
        return 0;
    });
    QTest::mousePress(edit, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(edit, Qt::RightButton, {}, QPoint(5, 5));
    xfSetMenuChooser(nullptr);

    EXPECT_TRUE(popupMenu);
    EXPECT_EQ(drawn, (std::vector<std::wstring>{L"%", L"%ABC", L"ABC%"}));
    EXPECT_FALSE(plain.empty());
    for (const std::wstring& text : plain) {
        EXPECT_NE(text, L"%");
    }
}

} // namespace
