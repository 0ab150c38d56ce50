// A whole run of the client against the simulated gateway: a right click on a cell of the demo's customer
// list opens the cell menu of that cell's field, and a right click on the grid's corner the subfile menu,
// whose "Lettura Facilitata" turns easy reading off.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGridRun.h"
#include "xfFieldMenu.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The menu's command ids, "-" for separators, submenus by their titles.
std::string Ids(const QMenu& menu) {
    std::string out;
    for (const QAction* action : menu.actions()) {
        out += out.empty() ? "" : " ";
        out += action->isSeparator()       ? std::string("-")
               : action->menu() != nullptr ? action->text().toStdString()
                                           : std::to_string(action->data().toInt());
    }
    return out;
}

class GridMenusRun : public kvtest::ClientRunTest {
protected:
    void EndRun() override { xfSetMenuChooser(nullptr); }
    [[nodiscard]] xfSubfileControl* Grid() const {
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0]->findChild<xfSubfileControl*>() : nullptr;
    }
    static void Settle() { kvtest::SettleEvents(); }
    static int ColumnOf(xfSubfileControl& grid, const wchar_t* name) {
        return kvtest::GridColumnOf(grid, name);
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(GridMenusRun, RightClicksOnTheCustomerListOpenTheCellAndSubfileMenus) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    Settle();
    const QList<QMdiSubWindow*> sessions = app->GetMainFrame()->GetMdiArea()->subWindowList();
    ASSERT_EQ(sessions.size(), 1);
    ASSERT_NE(sessions[0]->focusWidget(), nullptr);
    QTest::keyClick(sessions[0]->focusWidget(), Qt::Key_Return);
    Settle();
    xfSubfileControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetSubfile()->GetName(), L"KVLIST");

    std::vector<std::string> opened;
    int choose = 0;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        opened.push_back(Ids(menu));
        return choose;
    });

    // The city of the second customer: an output text without commands.
    const int city = ColumnOf(*grid, L"CITY");
    ASSERT_GE(city, 1);
    const QPoint cell = grid->visualRect(grid->IndexOfCell(3, city)).center();
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, cell);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.back(), "9041 9207");
    EXPECT_EQ(grid->GetContextRecord(), 1);
    EXPECT_EQ(grid->GetContextCell(), std::make_pair(3, city));

    // The corner: the subfile menu; "Lettura Facilitata" chosen.
    QAbstractButton* corner = nullptr;
    for (QAbstractButton* button :
         grid->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        corner = button->isVisible() ? button : corner;
    }
    ASSERT_NE(corner, nullptr);
    const int easy = grid->GetEasyReading();
    choose = kCommandEasyReading;
    QTest::mouseClick(corner, Qt::RightButton, Qt::NoModifier, corner->rect().center());
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_TRUE(opened.back().starts_with("9062 - 9051 9052 9063 9223 9066 - 9082")) << opened.back();
    EXPECT_NE(grid->GetEasyReading(), easy);
}

} // namespace
