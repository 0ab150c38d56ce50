// The demo's orders screen against the simulated gateway: F9 on the entry screen shows "Ordini (SQL)",
// whose query field holds the statement of the customers' orders with a reference to the customer shown
// (their quantities may be changed), and F12 goes back; each later F9, and the form drawn in another font
// size, shows the grid again, its query started.
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfDoc.h"
#include "xfDynamicSQLControl.h"
#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfGridControls.h"
#include "xfJobModel.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

class SqlOrdersScreen : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        // The query field's grid, as the application's start registers it.
        xfRegisterGridControls();
    }
};

TEST_F(SqlOrdersScreen, F9ShowsTheOrdersStatementOfTheCustomerShownAndF12GoesBack) {
    StartGateway("sqlgrid");
    xfFormView* view = OpenFromEntryScreen(Qt::Key_F9);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(kvtest::RequestHead(Requests("PROCEED").back(), "DSPAID"), "39");
    xfFormatModel* root = view->GetDocument().GetRootFormat();
    EXPECT_EQ(xfScreenHeader(*root).masterFormatName, L"KVSQLORD");
    xfFieldModel* query = root->FindField(L"ORDINI", true);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->GetComponentKind(), 47);
    std::wstring statement = query->GetShownText();
    EXPECT_EQ(statement, L"SELECT CUSTNO, NAME, CITY, QTY FROM KVDEMO/ORDINI WHERE CUSTNO >= &SQLORD.CUSTNO "
                         L"ORDER BY CUSTNO <?650(KVDEMO/ORDINI:QTY;)?>");
    // The reference is to the screen's own customer, so the statement the gateway answers with the orders
    // is the one that runs.
    int isSubfile = 0;
    int row = -1;
    ASSERT_TRUE(root->ExpandFieldReferences(statement, isSubfile, row));
    EXPECT_EQ(statement,
              L"SELECT CUSTNO, NAME, CITY, QTY FROM KVDEMO/ORDINI WHERE CUSTNO >= 1 ORDER BY CUSTNO "
              L"<?650(KVDEMO/ORDINI:QTY;)?>");

    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : view, Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_EQ(kvtest::RequestHead(Requests("PROCEED").back(), "DSPAID"), "3C");
    EXPECT_EQ(xfScreenHeader(*view->GetDocument().GetRootFormat()).masterFormatName, L"KVENTRY");
}

// The shown grid of the session's form and the statement it started; nullptr when none shows.
xfDynamicSQLControl* ShownGrid(xfFormView& view) {
    for (xfDynamicSQLControl* grid : view.findChildren<xfDynamicSQLControl*>()) {
        if (grid->isVisibleTo(&view)) {
            return grid;
        }
    }
    return nullptr;
}

TEST_F(SqlOrdersScreen, TheOrdersGridShowsAgainWithItsQueryOnceTheFormIsDrawnInAnotherFontSize) {
    StartGateway("sqlgrid");
    xfFormView* view = OpenFromEntryScreen(Qt::Key_F9);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(ShownGrid(*view), nullptr);
    // Font 12: the form's controls are made again.
    view->GetCanvas().ChangeFontSize(9215);
    QApplication::processEvents();
    xfDynamicSQLControl* grid = ShownGrid(*view);
    ASSERT_NE(grid, nullptr) << "no grid shows the orders";
    EXPECT_NE(grid->GetQueryJob(), nullptr) << "no query runs for the grid";
}

TEST_F(SqlOrdersScreen, EveryF9ShowsTheOrdersGridWithItsQueryStarted) {
    StartGateway("sqlgrid");
    xfFormView* view = OpenFromEntryScreen(Qt::Key_F9);
    ASSERT_NE(view, nullptr);
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        if (visit > 1) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused != nullptr ? focused : view, Qt::Key_F9);
            QApplication::processEvents();
        }
        ASSERT_EQ(xfScreenHeader(*view->GetDocument().GetRootFormat()).masterFormatName, L"KVSQLORD");
        xfDynamicSQLControl* grid = ShownGrid(*view);
        ASSERT_NE(grid, nullptr) << "no grid shows the orders";
        EXPECT_NE(grid->GetQueryJob(), nullptr) << "no query runs for the grid";
        EXPECT_TRUE(
            grid->GetLastQueryText().starts_with(L"SELECT CUSTNO, NAME, CITY, QTY FROM KVDEMO/ORDINI"))
            << xfToUtf8(grid->GetLastQueryText());

        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : view, Qt::Key_F12);
        QApplication::processEvents();
        ASSERT_EQ(xfScreenHeader(*view->GetDocument().GetRootFormat()).masterFormatName, L"KVENTRY");
        EXPECT_EQ(ShownGrid(*view), nullptr);
    }
}

} // namespace
