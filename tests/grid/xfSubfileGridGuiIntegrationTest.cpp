// Whole runs of the client against the simulated gateway's grid scenario: the customer list's subfile is a
// grid at the subfile's place, PageDown rolls for the pages the host still holds and stops at the end, and
// the order lines, two display lines a record, show as blocks once the user asks for several rows.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "xfFieldController.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include "kvScreenshot.h"

namespace {

class GridRun : public kvtest::ClientRunTest {
protected:
    void StartGridGateway() {
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/grid").string()});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    // The grid of the only session window, or nullptr.
    xfSubfileControl* Grid() const {
        if (app == nullptr || app->GetMainFrame() == nullptr) {
            return nullptr;
        }
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0]->findChild<xfSubfileControl*>() : nullptr;
    }
    void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void SaveShot(xfSubfileControl& grid, const char* name) {
        EXPECT_TRUE(grid.grab().save(kvtest::ScreenshotPath(name))) << name;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(GridRun, TheCustomerListRollsPageByPageToItsEnd) {
    StartGridGateway();
    ASSERT_TRUE(StartClient(L" /C:CALL PGM(KVDEMO/CUSTPGM)"));
    Settle();
    xfSubfileControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    xfSubfileModelEx* subfile = grid->GetSubfile();
    ASSERT_NE(subfile, nullptr);
    EXPECT_EQ(subfile->GetName(), L"KVCUSTSFL");
    const xfPixelRect& rect = subfile->GetPixelRect();
    // The splitter that holds the grid takes the subfile's place.
    const QRect placed = grid->parentWidget()->geometry();
    EXPECT_EQ(placed.left(), rect.left);
    EXPECT_EQ(placed.top(), rect.top);
    EXPECT_EQ(placed.bottom() + 1, rect.bottom);
    EXPECT_EQ(subfile->GetRowCount(), 12);
    EXPECT_EQ(grid->GetRowCount(), 12 + 2) << "twelve customers and the row that says more follow";
    EXPECT_FALSE(grid->GetCellText(2, 2).empty());
    // The rectangle holds the page: the twelfth customer is in view.
    EXPECT_GE(grid->GetLastVisibleRow(), 13);
    SaveShot(*grid, "grid-flat.png");

    std::vector<int> loaded;
    for (int press = 0; press < 100 && subfile->GetSubfilePosition().endOfSubfile == 0; ++press) {
        grid = Grid();
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        const int before = subfile->GetRowCount();
        QTest::keyClick(grid, Qt::Key_PageDown);
        Settle();
        if (subfile->GetRowCount() != before) {
            loaded.push_back(subfile->GetRowCount());
        }
    }
    EXPECT_EQ(loaded, (std::vector<int>{24, 36, 40}));
    const std::vector<kvtest::Json> rolls = kvtest::GatewayRequests(*gateway, "ROLLNEXT");
    ASSERT_EQ(rolls.size(), 3U);
    for (const kvtest::Json& roll : rolls) {
        EXPECT_EQ(kvtest::RequestHead(roll, "KVSFLROLL"), "KVCUSTSFL");
    }
    // At the end the keys only scroll.
    for (int press = 0; press < 4; ++press) {
        grid = Grid();
        ASSERT_NE(grid, nullptr);
        QTest::keyClick(grid, Qt::Key_PageDown);
        Settle();
    }
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "ROLLNEXT").size(), 3U);
    grid = Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->rowCount() >= 40, true);
    EXPECT_EQ(grid->GetRowCount(), 40 + 200) << "forty customers and the blank block below the last";
    EXPECT_FALSE(grid->GetCellText(41, 2).empty());
}

TEST_F(GridRun, OrderLinesShowAsTwoLineBlocksOnceAskedFor) {
    StartGridGateway();
    ASSERT_TRUE(StartClient(L" /C:CALL PGM(KVDDS/ORDLINES)"));
    Settle();
    xfSubfileControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->IsFlat(), 1);
    // The user asks for several rows a record: stored, shown once the form is loaded again.
    ASSERT_TRUE(grid->GetFieldController()->OnCmdMsg(kCommandMultiRow, 0));
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgReloadForChanges});
    EXPECT_EQ(grid->IsFlat(), 1);

    ASSERT_TRUE(StartClient(L" /C:CALL PGM(KVDDS/ORDLINES)"));
    Settle();
    grid = Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->IsFlat(), 0);
    EXPECT_EQ(grid->GetRowsPerRecord(), 2);
    EXPECT_EQ(grid->GetSubfile()->GetRowCount(), 6);
    EXPECT_EQ(grid->GetRowCount(), (6 + 1) * 2 - 1);
    // Record 0's block: ORDNO on its first line, QTY below.
    const int order = grid->GetFieldColumn(grid->GetCellFieldIndex(2, 1));
    EXPECT_EQ(order, 1);
    EXPECT_EQ(grid->GetRecordIndex(3, 1), 0);
    EXPECT_EQ(grid->GetRecordIndex(4, 1), 1);
    EXPECT_FALSE(grid->GetCellText(2, 1).empty());
    bool secondLineShown = false;
    for (int c = 1; c <= grid->GetGridColumnCount(); ++c) {
        secondLineShown = secondLineShown || !grid->GetCellText(3, c).empty();
    }
    EXPECT_TRUE(secondLineShown);
    SaveShot(*grid, "grid-multirow.png");
}

TEST_F(GridRun, TheDemosCustomerListIsAGridThatRollsForTwoMorePages) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    Settle();
    const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_NE(windows[0]->focusWidget(), nullptr);
    // Enter on "Anagrafica clienti - Selezione" shows the list.
    QTest::keyClick(windows[0]->focusWidget(), Qt::Key_Return);
    Settle();
    xfSubfileControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    xfSubfileModelEx* subfile = grid->GetSubfile();
    EXPECT_EQ(subfile->GetName(), L"KVLIST");
    EXPECT_EQ(subfile->GetRowCount(), 4);
    // The headings are the words of the control record's heading line over each column, as headings show
    // them: the option column, a list of its values, is wide enough for its heading.
    std::vector<std::wstring> headings;
    for (int column = 1; column <= 4; ++column) {
        headings.push_back(grid->GetCellText(0, column));
    }
    EXPECT_EQ(headings, (std::vector<std::wstring>{L"OPZ", L"CODICE", L"RAGIONE SOCIALE", L"CITTÀ"}));
    for (int press = 0; press < 40 && subfile->GetSubfilePosition().endOfSubfile == 0; ++press) {
        grid = Grid();
        ASSERT_NE(grid, nullptr);
        QTest::keyClick(grid, Qt::Key_PageDown);
        Settle();
    }
    EXPECT_EQ(subfile->GetRowCount(), 12);
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "ROLLNEXT").size(), 2U);
}

} // namespace
