// The demo's orders screen against the simulated gateway: F9 on the entry screen shows "Ordini (SQL)",
// whose query field holds the statement of the customers' orders with a reference to the customer shown
// (their quantities may be changed), and F12 goes back.
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using SqlOrdersScreen = kvtest::GatewaySessionTest;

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

} // namespace
