// The demo's sales by region against the simulated gateway: the labels column is an extended combo cell;
// a click opens the record's labels, two are checked, the list closes and Enter sends the record with the
// two codes packed in the field.
#include "../shell/kvClientRunFixture.h"
#include "kvGridRun.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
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
    static int RowOf(xfSubfileControlEx& tree, const wchar_t* field, const wchar_t* text, bool folder) {
        xfSubfileModelEx& model = *tree.GetSubfile();
        for (int i = 0; i < model.GetRowCount(); ++i) {
            xfSubfileRow* row = model.GetRow(i);
            xfFieldModel* shown = row->FindField(field);
            if (row->IsGenerated() == 0 && (row->IsGroupRow() != 0) == folder && shown != nullptr &&
                shown->GetShownText() == text) {
                return i;
            }
        }
        return -1;
    }
    static int ColumnOf(const xfSubfileControlEx& tree, const wchar_t* name) {
        for (int c = 1; c <= tree.GetGridColumnCount(); ++c) {
            const xfFieldModel* field = tree.GetColumnFieldAt(tree.GetCellFieldIndex(2, c));
            if (field != nullptr && field->GetName() == name) {
                return c;
            }
        }
        return -1;
    }
    static void Click(xfSubfileControlEx& tree, int modelRow, int gridColumn) {
        const QModelIndex index = tree.IndexOfCell(modelRow + 2, gridColumn);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
        Settle();
    }
    // The KVROW of the last PROCEED whose record number is rrn: its elements by name.
    std::map<std::string, std::string> SentRow(const std::string& rrn) const {
        const std::vector<kvtest::Json> proceeds = kvtest::GatewayRequests(*gateway, "PROCEED");
        if (proceeds.empty() || kvtest::RequestHead(proceeds.back(), "MSTFMTN") != "KVSALESCTL") {
            return {};
        }
        const std::string& body = proceeds.back()["body"].text;
        for (std::size_t at = body.find("<KVROW>"); at != std::string::npos; at = body.find("<KVROW>", at + 1)) {
            const std::size_t end = body.find("</KVROW>", at);
            std::map<std::string, std::string> row;
            for (std::size_t open = body.find('<', at + 7); open < end; open = body.find('<', open + 1)) {
                if (body[open + 1] == '/') {
                    continue;
                }
                const std::size_t nameEnd = body.find_first_of(" >", open);
                const std::size_t textStart = body.find('>', open) + 1;
                row[body.substr(open + 1, nameEnd - open - 1)] =
                    body.substr(textStart, body.find('<', textStart) - textStart);
            }
            if (row["KVSALESRRN"] == rrn) {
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
    const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_NE(windows[0]->focusWidget(), nullptr);
    QTest::keyClick(windows[0]->focusWidget(), Qt::Key_Return);
    Settle();
    xfSubfileControlEx* list = Grid();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSubfile()->GetName(), L"KVLIST");
    QTest::keyClick(list, Qt::Key_F6);
    Settle();
    xfSubfileControlEx* tree = Grid();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetSubfile()->GetName(), L"KVSALES");
    QApplication::setActiveWindow(app->GetMainFrame());

    const int nord = RowOf(*tree, L"REGION", L"NORD", true);
    const int rossi = RowOf(*tree, L"CUSTNAME", L"Rossi Forniture S.r.l.", false);
    const int tags = ColumnOf(*tree, L"TAGS");
    ASSERT_GE(nord, 0);
    ASSERT_GT(rossi, nord);
    ASSERT_GT(tags, 0);
    Click(*tree, nord, 1);
    ASSERT_TRUE(tree->IsGridRowShown(rossi + 2));
    ASSERT_EQ(tree->ComposeCellStyle(rossi + 2, tags).control, kCellControlExtendedCombo);

    // A click on the customer's labels opens the list of the four labels his record lists.
    Click(*tree, rossi, tags);
    auto* control = tree->findChild<xfSubfileExtComboControl*>(QStringLiteral("kvExtComboControl"));
    ASSERT_NE(control, nullptr);
    xfExtendedComboBox* labels = control->GetListWindow();
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->GetCount(), 4);
    QListView* rows = labels->GetList();
    for (const int row : {0, 2}) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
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
