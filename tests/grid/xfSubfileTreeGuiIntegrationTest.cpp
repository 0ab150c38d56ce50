// The demo's two tree screens against the simulated gateway: from the customer list F6 shows the sales
// grouped by region with their totals, F7 the departments as a level tree. Folders open and close under
// the mouse, an amount typed into a cell and the tree states that changed go back to the host with Enter,
// and the rows the grid made itself (folders, totals) never do.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include "kvScreenshot.h"

namespace {

class TreeRun : public kvtest::ClientRunTest {
protected:
    xfSubfileControlEx* Grid() const { return kvtest::ShownSessionGrid(app.get()); }
    static void Settle() { kvtest::SettleEvents(); }
    // The list, then the key that shows a tree screen from it.
    xfSubfileControlEx* ShowFromTheList(Qt::Key key, const wchar_t* subfileName) {
        return kvtest::ShowFromTheList(app.get(), key, subfileName);
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(TreeRun, SalesByRegionSendTheTypedAmountAndNoRowTheGridMade) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    Settle();
    xfSubfileControlEx* tree = ShowFromTheList(Qt::Key_F6, L"KVSALES");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetTreeColumnsBeforeData(), 1);
    const int nord = kvtest::RowShowing(*tree, L"REGION", L"NORD", true);
    const int centro = kvtest::RowShowing(*tree, L"REGION", L"CENTRO", true);
    const int bianchi = kvtest::RowShowing(*tree, L"CUSTNAME", L"Bianchi & Figli", false);
    ASSERT_GE(nord, 0);
    ASSERT_GE(centro, 0);
    ASSERT_GT(bianchi, nord);
    // The folders start closed; a click on the tree column opens one, the next closes it.
    EXPECT_FALSE(tree->IsGridRowShown(bianchi + 2));
    kvtest::ClickCell(*tree, centro, 1);
    EXPECT_TRUE(tree->IsGridRowShown(centro + 3));
    kvtest::ClickCell(*tree, centro, 1);
    EXPECT_FALSE(tree->IsGridRowShown(centro + 3));
    kvtest::ClickCell(*tree, nord, 1);
    ASSERT_TRUE(tree->IsGridRowShown(bianchi + 2));
    EXPECT_TRUE(tree->grab().save(kvtest::ScreenshotPath("grid-demo-sales.png")));

    // An amount typed into Bianchi's cell, then Enter, as the user does it in the window that has the focus.
    QApplication::setActiveWindow(app->GetMainFrame());
    const int amount = kvtest::CellColumnOf(*tree, L"AMOUNT");
    ASSERT_GT(amount, 0);
    kvtest::ClickCell(*tree, bianchi, amount);
    QTest::keyClick(tree, Qt::Key_7);
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("77"));
    EXPECT_EQ(editor->text(), QStringLiteral("777"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();

    const std::vector<std::map<std::string, std::string>> rows = kvtest::SentRows(*gateway, "KVSALESCTL");
    ASSERT_EQ(rows.size(), 1U) << "one row typed into; no folder and no total goes";
    EXPECT_EQ(rows[0].at("KVSALESRRN"), "3");
    EXPECT_EQ(rows[0].at("KVSALESREADC"), "C");
    ASSERT_EQ(rows[0].count("AMOUNT"), 1U);
    EXPECT_NE(rows[0].at("AMOUNT").find("777"), std::string::npos) << rows[0].at("AMOUNT");
    // The host answers with the list again.
    ASSERT_NE(Grid(), nullptr);
    EXPECT_EQ(Grid()->GetSubfile()->GetName(), L"KVLIST");
}

TEST_F(TreeRun, DepartmentsSendTheTreeStatesThatChanged) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    Settle();
    xfSubfileControlEx* tree = ShowFromTheList(Qt::Key_F7, L"KVDEPTS");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetTreeColumnsBeforeData(), 10);
    const int administration = kvtest::RowShowing(*tree, L"DEPTNAME", L"Amministrazione", true);
    const int sales = kvtest::RowShowing(*tree, L"DEPTNAME", L"Commerciale", true);
    ASSERT_GE(administration, 0);
    ASSERT_GE(sales, 0);
    // As the host stored them: Amministrazione open, Commerciale closed.
    EXPECT_TRUE(tree->IsGridRowShown(administration + 3));
    EXPECT_FALSE(tree->IsGridRowShown(sales + 3));
    // Amministrazione closes, Commerciale opens (its closed Vendite Italia stays closed).
    kvtest::ClickCell(*tree, administration, 1);
    kvtest::ClickCell(*tree, sales, 1);
    EXPECT_FALSE(tree->IsGridRowShown(administration + 3));
    EXPECT_TRUE(tree->IsGridRowShown(sales + 3));
    EXPECT_TRUE(tree->grab().save(kvtest::ScreenshotPath("grid-demo-departments.png")));
    QTest::keyClick(tree, Qt::Key_Return);
    Settle();

    // Contabilità and Personale now hidden (1), Vendite Italia and Estero shown (2); nothing else changed.
    std::map<std::string, std::string> states;
    for (const auto& row : kvtest::SentRows(*gateway, "KVDEPTSCTL")) {
        EXPECT_EQ(row.at("KVDEPTSREADC"), "C");
        ASSERT_EQ(row.count("DEPTSTATE"), 1U);
        states[row.at("KVDEPTSRRN")] = row.at("DEPTSTATE");
    }
    EXPECT_EQ(states, (std::map<std::string, std::string>{{"3", "1"}, {"4", "1"}, {"6", "2"}, {"9", "2"}}));
}

} // namespace
