// What a screen reader reads of the status bar: a status bar whose panes are labels with the texts they
// show, where they lie, in the order of the bar.
#include "xfAccessibleShell.h"
#include "xfStatusBar.h"

#include <QAccessible>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AccessibleStatusBar : public ::testing::Test {
protected:
    void SetUp() override {
        xfInstallAccessibility();
        frame.resize(600, 200);
        ASSERT_TRUE(bar->Create(&frame, {0, 7015, 7018, 7075}, kPaneStyleStretch));
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    QMainWindow frame;
    xfStatusBar* bar = new xfStatusBar;
};

TEST_F(AccessibleStatusBar, EachPaneIsALabelWithTheTextItShows) {
    bar->SetPaneText(0, L"Cliente 104 bloccato per insoluti");
    bar->SetTexts(1, L"QPADEV0001");
    bar->SetPaneText(2, L"framework text");
    bar->SetTexts(2, L"CUSTDSPF");
    bar->SetTexts(3, L"KVENTRY", L"spento");
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::StatusBar);
    ASSERT_GE(read->childCount(), 4);
    const struct {
        int pane;
        const char* text;
    } cases[] = {{0, "Cliente 104 bloccato per insoluti"}, {1, "QPADEV0001"}, {2, "CUSTDSPF"}, {3, "KVENTRY"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        QAccessibleInterface* pane = read->child(c.pane);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->role(), QAccessible::StaticText);
        EXPECT_EQ(pane->text(QAccessible::Name).toStdString(), c.text);
        EXPECT_EQ(pane->text(QAccessible::Value).toStdString(), c.text);
        EXPECT_EQ(pane->parent(), read);
        EXPECT_EQ(read->indexOfChild(pane), c.pane);
        // Where the pane lies on the screen, and the pane a point there finds.
        const QRect place(bar->mapToGlobal(bar->GetItemRect(c.pane).topLeft()), bar->GetItemRect(c.pane).size());
        EXPECT_EQ(pane->rect(), place);
        EXPECT_EQ(read->childAt(place.center().x(), place.center().y()), pane);
        // Asked again, the same pane answers.
        EXPECT_EQ(read->child(c.pane), pane);
    }
    // A disabled pane shows and reads its disabled text; a picture pane has none.
    bar->SetPaneStyle(3, kPaneStyleDisabled);
    EXPECT_EQ(read->child(3)->text(QAccessible::Name).toStdString(), "spento");
    EXPECT_TRUE(read->child(3)->state().disabled);
    bar->SetStyleWord(1, kPaneBitmap);
    EXPECT_EQ(read->child(1)->text(QAccessible::Name).toStdString(), "");
}

TEST_F(AccessibleStatusBar, PanesThatGoAreNoLongerRead) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(read, nullptr);
    QAccessibleInterface* last = read->child(3);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isValid());
    bar->SetIndicators({0, 7015});
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(last->text(QAccessible::Name).toStdString(), "");
    EXPECT_EQ(bar->GetShownText(5), QString());
}

} // namespace
