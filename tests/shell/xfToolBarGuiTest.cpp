// The main frame's tool bar: the commands of either form with separators and the box slots, one picture
// per command whatever its place, tips from the string table, the faces of a button, the height the
// services commands bar's saved size allows, and what the frame does with a button's command.
#include "kvMainFrameFixture.h"
#include "xfMainFrameCommands.h"
#include "xfMessages.h"
#include "xfProfile.h"
#include "xfToolBar.h"
#include "xfToolBarBitmaps.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>
#include "kvScreenshot.h"

namespace {

// Checks tool bars made straight from a resource number and a profile section name, then, in the
// last test, the bar a running frame owns, by clicking its buttons. SeparatorsAndIds flattens the
// bar's Qt actions into the list form GetLayout returns, with 0 for a separator, so one expected
// vector checks both the bar's own record and what Qt holds. The height and face tests go through
// plain functions with tables of cases. Edit commands share the clipboard and the focused widget,
// so the order of the clicks in the last test matters.
std::vector<int> SeparatorsAndIds(const xfToolBar& bar) {
    std::vector<int> shown;
    for (QAction* action : bar.actions()) {
        if (action->isSeparator()) {
            shown.push_back(0);
        } else if (QWidget* widget = bar.widgetForAction(action)) {
            // The cast is unchecked: a widget found here must be a QToolButton with a default
            // action, because that action carries the id.
            shown.push_back(static_cast<QToolButton*>(widget)->defaultAction()->property("controlId").toInt());
        } else {
            shown.push_back(action->property("controlId").toInt());
        }
    }
    return shown;
}

// Adds nothing to the base fixture; it only gives these tests their own suite name.
class ToolBar : public kvtest::MainFrameTest {};

TEST_F(ToolBar, EitherFormHasItsCommandsAndSeparatorsAndOnePicturePerCommand) {
    const std::vector<int> full = {9026, 9025, 9118, 0,    9034, 9037, 0,    57635, 57634, 57637, 57607,
                                   0,    9053, 9094, 9052, 9054, 0,    9102, 9105,  9104,  9103};
    std::vector<int> plain = full;
    // Index 5 is 9037, which only form 2223 has. The separators on both sides stay, so 9034 is
    // left alone between them.
    plain.erase(plain.begin() + 5);
    // 4711 stands for an unknown resource number, which gets the same layout as 2225.
    const std::pair<int, std::vector<int>> forms[] = {{2223, full}, {2225, plain}, {4711, plain}};
    std::map<int, QImage> pictures;
    for (const auto& [resource, expected] : forms) {
        SCOPED_TRACE(resource);
        xfToolBar bar(resource, L"KESTRAV400");
        EXPECT_EQ(bar.GetLayout(), expected);
        EXPECT_EQ(SeparatorsAndIds(bar), expected);
        for (const int id : expected) {
            if (id == 0) {
                continue;
            }
            ASSERT_NE(bar.GetCommandAction(id), nullptr) << id;
            if (id == xfToolBar::kCompanyBoxId || id == xfToolBar::kApplicationBoxId) {
                // The boxes' places, empty.
                EXPECT_FALSE(bar.GetCommandAction(id)->isVisible());
                // A box slot has an action but no button, so the loop must leave before it asks
                // for a picture.
                EXPECT_EQ(bar.GetCommandButton(id), nullptr);
                continue;
            }
            xfToolBarButton* button = bar.GetCommandButton(id);
            ASSERT_NE(button, nullptr) << id;
            const QImage& picture = button->GetPicture();
            EXPECT_EQ(picture.size(), QSize(16, 16)) << id;
            // The same command shows the same picture in either form, wherever it stands.
            const auto [known, added] = pictures.emplace(id, picture);
            // emplace keeps an entry that is already there, so the first form's picture is the
            // reference for the later ones; an id seen for the first time is compared with itself.
            EXPECT_EQ(known->second, picture) << id;
        }
    }
    // The full form has 21 entries; without 4 separators and 2 box slots, 15 pictures remain.
    ASSERT_EQ(pictures.size(), 15u);
    std::set<QByteArray> distinct;
    for (const auto& [id, picture] : pictures) {
        // QImage has no ordering for a std::set, so the raw pixel bytes serve as the key.
        distinct.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
    }
    EXPECT_EQ(distinct.size(), 15u);
    EXPECT_TRUE(xfToolBarImage(4711).isNull());
}

TEST_F(ToolBar, TipsAreTheStringTablesTextAfterItsLastLineFeed) {
    const std::pair<int, const char*> tips[] = {
        {9025, "Finestra menu principale"}, {9053, "Casella di stampa"}, {9102, "Espandi griglia"}, {4711, ""}};
    for (const auto& [id, tip] : tips) {
        EXPECT_EQ(xfToolBar::ToolTipOf(id), QString::fromUtf8(tip)) << id;
    }
    xfToolBar bar(2225, L"KESTRAV400");
    // The action holds the tip as rich text, so the expected value goes through the same
    // conversion.
    EXPECT_EQ(bar.GetCommandAction(9025)->toolTip(),
              Qt::convertFromPlainText(QStringLiteral("Finestra menu principale"), Qt::WhiteSpaceNormal));
}

TEST_F(ToolBar, TheServicesBarsSavedSizeCapsTheHeight) {
    // The fifth field caps the height only if the text has exactly five fields, the third is 0 and
    // the fifth is a positive number below the computed height. So 20 lowers 30 to 20, while 40
    // never raises it, and malformed or overflowing numbers leave 30.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"2;1;0;0.5;20", 20},     {L"2;1;59419;0.5;20", 30}, {L"2;1;0;0.5;30", 30}, {L"2;1;0;0.5;40", 30},
        {L"2;1;0;0.5;0", 30},      {L"2;1;0;0.5;-5", 30},     {L"2;1;0;0.5", 30},    {L"", 30},
        {L"2;1;x;0.5;20", 30},     {L"2;1;0;0.5;20;7", 30},   {L"2;1;0;0.5;99999999999", 30},
    };
    for (const auto& [saved, height] : cases) {
        EXPECT_EQ(xfToolBar::CapHeight(saved, 30), height) << QString::fromWCharArray(saved).toStdString();
    }
    xfToolBar bar(2225, L"KESTRAV400");
    const int computed = bar.sizeHint().height();
    // If the natural height were not above 20, the checks below could not tell a capped bar from
    // an uncapped one.
    ASSERT_GT(computed, 20);
    // Written after the bar was made: the size hint has to read the profile when it is asked, not
    // keep a value from construction.
    xfWriteProfileString(L"KESTRAV400", L"ServicesCommandsBarPosition", L"2;1;0;0.5;20");
    EXPECT_EQ(bar.sizeHint().height(), 20);
    // The saved size is still in the profile, but it limits a horizontal bar only.
    bar.setOrientation(Qt::Vertical);
    EXPECT_GT(bar.sizeHint().height(), 20);
}

TEST_F(ToolBar, TheFacesOfAButton) {
    const QColor background(212, 208, 200);
    // Pressed wins over checked: the two together draw flat, and only checked alone is sunken.
    const struct {
        int style;
        QColor inside;
        bool sunken;
    } faces[] = {
        {0, background, false},
        {kToolStyleHot, QColor(226, 226, 226), false},
        {kToolStylePressed, background, false},
        {kToolStyleChecked | kToolStylePressed, background, false},
        {kToolStyleChecked, background, true},
    };
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    for (const auto& face : faces) {
        SCOPED_TRACE(face.style);
        QImage image(26, 26, QImage::Format_ARGB32);
        // Black appears in no face, so a pixel still black afterwards was not painted.
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            xfPaintToolButtonFace(painter, image.rect(), face.style, background, picture);
        }
        EXPECT_EQ(image.pixel(3, 3), face.inside.rgb());
        // The picture 4 pixels inside the face, which starts a pixel in.
        EXPECT_EQ(image.pixel(5, 5), QColor(Qt::blue).rgb());
        // 16 pixels from 5 on end at 20, so 21 already shows the face again.
        EXPECT_EQ(image.pixel(20, 20), QColor(Qt::blue).rgb());
        EXPECT_EQ(image.pixel(21, 21), face.inside.rgb());
        // Sunken means a dark edge at the top left, a white one at the bottom right, and the
        // outermost pixel filled with the background; the other faces leave that pixel untouched.
        EXPECT_EQ(image.pixel(1, 1), (face.sunken ? QApplication::palette().color(QPalette::Dark) : face.inside).rgb());
        EXPECT_EQ(image.pixel(23, 23), (face.sunken ? QColor(Qt::white) : face.inside).rgb());
        EXPECT_EQ(image.pixel(0, 0), (face.sunken ? background : QColor(Qt::black)).rgb());
    }
}

TEST_F(ToolBar, TheFramesButtonsRunTheirCommands) {
    StartFrame(true, xfMainFrameOptions{.menuTree = true});
    xfToolBar* bar = xfGetFrameToolBar(*frame);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame->GetBar(xfMainFrame::ToolBar), bar);
    EXPECT_EQ(bar->GetResourceId(), 2225);

    // The grid commands belong to a session window's document: without one they are disabled.
    frame->OnTimer();
    for (const int id : {9102, 9105, 9104, 9103}) {
        EXPECT_FALSE(bar->GetCommandAction(id)->isEnabled()) << id;
    }

    // The workspace window, shown and hidden.
    QDockWidget* workspace = frame->GetWorkspaceWindow();
    // Only the change is checked, so the test holds whichever way the window starts.
    const bool shown = workspace->isVisible();
    QTest::mouseClick(bar->GetCommandButton(9025), Qt::LeftButton);
    EXPECT_NE(workspace->isVisible(), shown);

    // Cut, copy and paste are the focused edit's.
    auto* edit = new QLineEdit(QStringLiteral("cliente"), frame.get());
    edit->show();
    // Qt gives keyboard focus only within the active window, so this comes before setFocus.
    QApplication::setActiveWindow(frame.get());
    edit->setFocus();
    edit->selectAll();
    // Emptied first, so the text found below can only come from the copy button.
    QApplication::clipboard()->clear();
    QTest::mouseClick(bar->GetCommandButton(57634), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cliente"));
    edit->selectAll();
    QTest::mouseClick(bar->GetCommandButton(57635), Qt::LeftButton);
    EXPECT_EQ(edit->text(), QString());
    QTest::mouseClick(bar->GetCommandButton(57637), Qt::LeftButton);
    // Cut left the edit empty, so pasting twice gives the word twice and shows that the clipboard
    // keeps it.
    QTest::mouseClick(bar->GetCommandButton(57637), Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("clientecliente"));
    // Without a session view the view's commands do nothing.
    EXPECT_FALSE(xfMainFrameOnCommand(*frame, 9130));
    // 57607 has a button on the bar, yet without a view it returns false just like the unknown
    // 4711.
    EXPECT_FALSE(xfMainFrameOnCommand(*frame, 57607));
    EXPECT_FALSE(xfMainFrameOnCommand(*frame, 4711));

    EXPECT_TRUE(bar->grab().save(kvtest::ScreenshotPath("toolbar.png")));
}

} // namespace
