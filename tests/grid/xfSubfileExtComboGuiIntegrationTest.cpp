// The demo's sales by region against the simulated gateway: the labels column is an extended combo cell;
// a click opens the record's labels, two are checked, the list closes and Enter sends the record with the
// two codes packed in the field.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "xfExtendedComboBox.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileExtComboControl.h"
#include "xfSubfileModelEx.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class ExtComboRun : public kvtest::ClientRunTest {
protected:
    xfSubfileControlEx* Grid() const { return kvtest::ShownSessionGrid(app.get()); }
    static void Settle() { kvtest::SettleEvents(); }
    // The KVROW of the last PROCEED whose record number is rrn: its elements by name.
    std::map<std::string, std::string> SentRow(const std::string& rrn) const {
        for (const auto& row : kvtest::SentRows(*gateway, "KVSALESCTL")) {
            if (row.count("KVSALESRRN") != 0 && row.at("KVSALESRRN") == rrn) {
                return row;
            }
        }
        return {};
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(ExtComboRun, TwoLabelsChosenForACustomerReachTheHostWithEnter) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    Settle();
    xfSubfileControlEx* tree = kvtest::ShowFromTheList(app.get(), Qt::Key_F6, L"KVSALES");
    ASSERT_NE(tree, nullptr);
    QApplication::setActiveWindow(app->GetMainFrame());

    const int nord = kvtest::RowShowing(*tree, L"REGION", L"NORD", true);
    const int rossi = kvtest::RowShowing(*tree, L"CUSTNAME", L"Rossi Forniture S.r.l.", false);
    const int tags = kvtest::CellColumnOf(*tree, L"TAGS");
    ASSERT_GE(nord, 0);
    ASSERT_GT(rossi, nord);
    ASSERT_GT(tags, 0);
    kvtest::ClickCell(*tree, nord, 1);
    ASSERT_TRUE(tree->IsGridRowShown(rossi + 2));
    ASSERT_EQ(tree->ComposeCellStyle(rossi + 2, tags).control, kCellControlExtendedCombo);

    // A click on the customer's labels opens the list of the four labels his record lists.
    kvtest::ClickCell(*tree, rossi, tags);
    auto* control = tree->findChild<xfSubfileExtComboControl*>(QStringLiteral("kvExtComboControl"));
    ASSERT_NE(control, nullptr);
    xfExtendedComboBox* labels = control->GetListWindow();
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->GetCount(), 4);
    QListView* rows = labels->GetList();
    for (const int row : {0, 2}) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(row, 0)).center());
    }
    QTest::keyClick(rows, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(control->GetListWindow(), nullptr);
    EXPECT_EQ(tree->GetCurrentCell(), std::make_pair(rossi + 2, tags));

    // Enter: the record goes to the host changed, the two codes packed in the field.
    QTest::keyClick(tree, Qt::Key_Return);
    Settle();
    const std::map<std::string, std::string> sent = SentRow("1");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.at("KVSALESREADC"), "C");
    ASSERT_EQ(sent.count("TAGS"), 1U);
    EXPECT_EQ(sent.at("TAGS"), "VIEX");
    ASSERT_NE(Grid(), nullptr);
    EXPECT_EQ(Grid()->GetSubfile()->GetName(), L"KVLIST");
}

} // namespace
