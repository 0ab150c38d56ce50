// The demo's two tree screens against the simulated gateway: from the customer list F6 shows the sales
// grouped by region with their totals, F7 the departments as a level tree. Folders open and close under
// the mouse, an amount typed into a cell and the tree states that changed go back to the host with Enter,
// and the rows the grid made itself (folders, totals) never do.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"

#include <QApplication>
#include <QLineEdit>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class TreeRun : public kvtest::ClientRunTest {
protected:
    xfSubfileControlEx* Grid() const {
        if (app == nullptr || app->GetMainFrame() == nullptr) {
            return nullptr;
        }
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        if (windows.size() != 1) {
            return nullptr;
        }
        // The grid of the screen shown: a subfile whose control record left the screen is hidden.
        for (xfSubfileControlEx* grid : windows[0]->findChildren<xfSubfileControlEx*>()) {
            if (grid->isVisibleTo(windows[0])) {
                return grid;
            }
        }
        return nullptr;
    }
    QWidget* Focus() const {
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0]->focusWidget() : nullptr;
    }
    static void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The list, then the key that shows a tree screen from it.
    xfSubfileControlEx* ShowFromTheList(Qt::Key key, const wchar_t* subfileName) {
        QWidget* focus = Focus();
        if (focus == nullptr) {
            return nullptr;
        }
        QTest::keyClick(focus, Qt::Key_Return);
        Settle();
        xfSubfileControlEx* list = Grid();
        if (list == nullptr || list->GetSubfile()->GetName() != L"KVLIST") {
            return nullptr;
        }
        QTest::keyClick(list, key);
        Settle();
        xfSubfileControlEx* tree = Grid();
        return tree != nullptr && tree->GetSubfile()->GetName() == subfileName ? tree : nullptr;
    }
    // The model row of the folder or data row whose field shows the text.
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
    // The rows of the last PROCEED: each KVROW's elements by name.
    std::vector<std::map<std::string, std::string>> SentRows(const std::string& master) const {
        std::vector<std::map<std::string, std::string>> out;
        const std::vector<kvtest::Json> proceeds = kvtest::GatewayRequests(*gateway, "PROCEED");
        if (proceeds.empty() || kvtest::RequestHead(proceeds.back(), "MSTFMTN") != master) {
            return out;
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
            out.push_back(row);
        }
        return out;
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
    const int nord = RowOf(*tree, L"REGION", L"NORD", true);
    const int centro = RowOf(*tree, L"REGION", L"CENTRO", true);
    const int bianchi = RowOf(*tree, L"CUSTNAME", L"Bianchi & Figli", false);
    ASSERT_GE(nord, 0);
    ASSERT_GE(centro, 0);
    ASSERT_GT(bianchi, nord);
    // The folders start closed; a click on the tree column opens one, the next closes it.
    EXPECT_FALSE(tree->IsGridRowShown(bianchi + 2));
    Click(*tree, centro, 1);
    EXPECT_TRUE(tree->IsGridRowShown(centro + 3));
    Click(*tree, centro, 1);
    EXPECT_FALSE(tree->IsGridRowShown(centro + 3));
    Click(*tree, nord, 1);
    ASSERT_TRUE(tree->IsGridRowShown(bianchi + 2));
    EXPECT_TRUE(tree->grab().save(QStringLiteral(KV_BUILD_DIR "/grid-demo-sales.png")));

    // An amount typed into Bianchi's cell, then Enter, as the user does it in the window that has the focus.
    QApplication::setActiveWindow(app->GetMainFrame());
    const int amount = ColumnOf(*tree, L"AMOUNT");
    ASSERT_GT(amount, 0);
    Click(*tree, bianchi, amount);
    QTest::keyClick(tree, Qt::Key_7);
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("77"));
    EXPECT_EQ(editor->text(), QStringLiteral("777"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();

    const std::vector<std::map<std::string, std::string>> rows = SentRows("KVSALESCTL");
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
    const int administration = RowOf(*tree, L"DEPTNAME", L"Amministrazione", true);
    const int sales = RowOf(*tree, L"DEPTNAME", L"Commerciale", true);
    ASSERT_GE(administration, 0);
    ASSERT_GE(sales, 0);
    // As the host stored them: Amministrazione open, Commerciale closed.
    EXPECT_TRUE(tree->IsGridRowShown(administration + 3));
    EXPECT_FALSE(tree->IsGridRowShown(sales + 3));
    // Amministrazione closes, Commerciale opens (its closed Vendite Italia stays closed).
    Click(*tree, administration, 1);
    Click(*tree, sales, 1);
    EXPECT_FALSE(tree->IsGridRowShown(administration + 3));
    EXPECT_TRUE(tree->IsGridRowShown(sales + 3));
    EXPECT_TRUE(tree->grab().save(QStringLiteral(KV_BUILD_DIR "/grid-demo-departments.png")));
    QTest::keyClick(tree, Qt::Key_Return);
    Settle();

    // Contabilità and Personale now hidden (1), Vendite Italia and Estero shown (2); nothing else changed.
    std::map<std::string, std::string> states;
    for (const auto& row : SentRows("KVDEPTSCTL")) {
        EXPECT_EQ(row.at("KVDEPTSREADC"), "C");
        ASSERT_EQ(row.count("DEPTSTATE"), 1U);
        states[row.at("KVDEPTSRRN")] = row.at("DEPTSTATE");
    }
    EXPECT_EQ(states, (std::map<std::string, std::string>{{"3", "1"}, {"4", "1"}, {"6", "2"}, {"9", "2"}}));
}

} // namespace
