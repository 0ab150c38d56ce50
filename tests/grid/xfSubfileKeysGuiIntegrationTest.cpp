// Whole runs of the client against the simulated gateway: an option typed into the demo's customer list,
// another record clicked and Enter pressed reach the host as the changed record and the cursor record; and
// the wheel past the last loaded customer of the DDS customer list asks for the next page, the cursor on
// its first input cell.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "xfFormView.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfPopupForm.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class GridKeysRun : public kvtest::ClientRunTest {
protected:
    [[nodiscard]] QMdiSubWindow* Session() const {
        if (app == nullptr || app->GetMainFrame() == nullptr) {
            return nullptr;
        }
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0] : nullptr;
    }
    [[nodiscard]] xfSubfileControl* Grid() const {
        QMdiSubWindow* session = Session();
        return session != nullptr ? session->findChild<xfSubfileControl*>() : nullptr;
    }
    void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The grid column that shows the field of that name.
    static int ColumnOf(xfSubfileControl& grid, const wchar_t* name) {
        xfSubfileModelEx* subfile = grid.GetSubfile();
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return grid.GetFieldColumn(i);
            }
        }
        return -1;
    }
    static void Click(xfSubfileControl& grid, int row, int column) {
        const QRect cell = grid.visualRect(grid.IndexOfCell(row, column));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // The KVROW element of the request body whose record number is rrn, or "".
    static std::string RowOf(const std::string& body, const std::string& rrn) {
        for (std::size_t at = body.find("<KVROW>"); at != std::string::npos;
             at = body.find("<KVROW>", at + 1)) {
            const std::size_t end = body.find("</KVROW>", at);
            const std::string row = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (row.find("RRN\">" + rrn + "<") != std::string::npos) {
                return row;
            }
        }
        return {};
    }

    // The DDS customer list of the grid scenario on a gateway of its own: twelve of forty customers loaded.
    void StartCustomerList() {
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/grid").string()});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
        ASSERT_TRUE(StartClient(L" /C:CALL PGM(KVDEMO/CUSTPGM)"));
        Settle();
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(GridKeysRun, AnOptionTypedAndAnotherRecordClickedReachTheHostWithEnter) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    Settle();
    ASSERT_NE(Session(), nullptr);
    ASSERT_NE(Session()->focusWidget(), nullptr);
    QTest::keyClick(Session()->focusWidget(), Qt::Key_Return);
    Settle();
    xfSubfileControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetSubfile()->GetName(), L"KVLIST");
    const int option = ColumnOf(*grid, L"OPT");
    ASSERT_GE(option, 1);

    // "5" chosen in the second customer's option: its values " " and "5" make the cell a list, which the
    // typed key opens on "5"; Tab leaves it with the value kept.
    Click(*grid, 3, option);
    ASSERT_EQ(grid->GetCurrentCell(), std::make_pair(3, option));
    QTest::keyClick(grid, Qt::Key_5);
    Settle();
    auto* list = grid->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), QStringLiteral("5"));
    QTest::keyClick(list, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(grid->GetSubfile()->GetRow(1)->GetChangeCode(), L'C');

    // The third customer clicked, then Enter.
    Click(*grid, 4, option);
    ASSERT_EQ(grid->GetCurrentCell(), std::make_pair(4, option));
    QTest::keyClick(grid, Qt::Key_Return);
    Settle();

    const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
    ASSERT_FALSE(sent.empty());
    const kvtest::Json& last = sent.back();
    EXPECT_EQ(kvtest::RequestHead(last, "MSTFMTN"), "KVLISTCTL");
    EXPECT_EQ(kvtest::RequestHead(last, "CURSFLRRN"), "3");
    const std::string row = RowOf(last["body"].text, "2");
    ASSERT_FALSE(row.empty()) << last["body"].text;
    EXPECT_NE(row.find("READC\">C<"), std::string::npos) << row;
    EXPECT_NE(row.find("<OPT O=\"OPT\">5</OPT>"), std::string::npos) << row;
    EXPECT_TRUE(RowOf(last["body"].text, "3").empty()) << "the clicked record was not changed";

    // The host answers with the customer's detail window.
    auto* view = Session()->findChild<xfFormView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetPopupForms().size(), 1U);
}

TEST_F(GridKeysRun, DownOnTheLastCustomerAndTheScrollBarsEndRollToo) {
    const std::vector<std::pair<const char*, std::function<void(xfSubfileControl&, int)>>> ways = {
        {"Down on the last loaded customer",
         [](xfSubfileControl& grid, int option) {
             grid.SetCurrentCell(13, option);
             QTest::keyClick(&grid, Qt::Key_Down);
         }},
        {"the scroll bar's line down at its end",
         [](xfSubfileControl& grid, int /*option*/) {
             grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
             grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         }},
    };
    for (const auto& [what, scroll] : ways) {
        SCOPED_TRACE(what);
        StartCustomerList();
        xfSubfileControl* grid = Grid();
        ASSERT_NE(grid, nullptr);
        const int option = ColumnOf(*grid, L"OPT");
        for (int step = 0; step < 3 && kvtest::GatewayRequests(*gateway, "ROLLNEXT").empty(); ++step) {
            grid = Grid();
            ASSERT_NE(grid, nullptr);
            grid->setFocus();
            scroll(*grid, option);
            Settle();
        }
        ASSERT_EQ(kvtest::GatewayRequests(*gateway, "ROLLNEXT").size(), 1U);
        ASSERT_NE(Grid(), nullptr);
        EXPECT_EQ(Grid()->GetSubfile()->GetRowCount(), 24);
    }
}

TEST_F(GridKeysRun, TheWheelPastTheLastLoadedCustomerRollsToTheNextPage) {
    StartCustomerList();
    xfSubfileControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    xfSubfileModelEx* subfile = grid->GetSubfile();
    ASSERT_EQ(subfile->GetRowCount(), 12);
    const int option = ColumnOf(*grid, L"OPT");
    ASSERT_GE(option, 1);

    // The wheel scrolls down to the row below the last customer, and past it the host gives the next page.
    for (int turn = 0; turn < 20 && kvtest::GatewayRequests(*gateway, "ROLLNEXT").empty(); ++turn) {
        grid = Grid();
        ASSERT_NE(grid, nullptr);
        const QPointF at = grid->viewport()->rect().center();
        QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
        Settle();
    }
    ASSERT_EQ(kvtest::GatewayRequests(*gateway, "ROLLNEXT").size(), 1U);
    EXPECT_EQ(kvtest::RequestHead(kvtest::GatewayRequests(*gateway, "ROLLNEXT")[0], "KVSFLROLL"),
              "KVCUSTSFL");
    grid = Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetSubfile()->GetRowCount(), 24);
    // The cursor is on the new page's first input cell: the thirteenth customer's option.
    const auto [row, column] = grid->GetCurrentCell();
    EXPECT_EQ(column, option);
    EXPECT_EQ(grid->GetRecordIndex(row, column), 12);
    EXPECT_EQ(grid->GetTopRow(), row);
}

} // namespace
