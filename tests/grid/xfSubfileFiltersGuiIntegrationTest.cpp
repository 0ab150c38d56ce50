// A whole run of the demo client against the simulated gateway: on the sales list Alt+F opens the filter
// pane, a region typed under REGION and Enter leave only that region's rows once the host has answered
// (the filter itself never goes to the host), the heading turns red and the pane shows the filter again;
// emptying the cell and Enter bring every row back.
#include "../shell/kvClientRunFixture.h"
#include "kvGridRun.h"
#include "xfFiltersGrid.h"
#include "xfMessageBox.h"
#include "xfSplitterControl.h"
#include "xfSubfileControlEx.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class SubfileFiltersRun : public kvtest::ClientRunTest {
protected:
    void StartSettingsGateway() {
        kvtest::TestGateway::Options options;
        options.scenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/sflfilters";
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    // The regions of the data rows the grid's model shows.
    [[nodiscard]] static std::vector<std::wstring> Regions(xfSubfileControlEx& grid) {
        std::vector<std::wstring> out;
        xfSubfileModelEx& model = *grid.GetSubfile();
        for (int i = 0; i < model.GetRowCount(); ++i) {
            xfSubfileRow* row = model.GetRow(i);
            if (row->IsGenerated() == 0 && row->IsGroupRow() == 0) {
                if (xfFieldModel* region = row->FindField(L"REGION")) {
                    out.push_back(region->GetShownText());
                }
            }
        }
        return out;
    }
    [[nodiscard]] xfSubfileControlEx* Grid() const { return kvtest::ShownSessionGrid(app.get()); }
    [[nodiscard]] static xfFiltersGrid* FiltersOf(xfSubfileControlEx* grid) {
        auto* splitter = grid != nullptr ? dynamic_cast<xfSplitterControl*>(grid->parentWidget()) : nullptr;
        return splitter != nullptr ? splitter->GetFiltersGrid() : nullptr;
    }
    // Alt+F from the grid's REGION column, the text typed into the filter cell there and Enter.
    void FilterRegion(const QString& text) {
        xfSubfileControlEx* grid = Grid();
        ASSERT_NE(grid, nullptr);
        const int region = kvtest::CellColumnOf(*grid, L"REGION");
        ASSERT_GE(region, 1);
        grid->setFocus();
        grid->SetCurrentCell(grid->GetFirstDataRow(), region);
        kvtest::SettleEvents();
        auto* splitter = dynamic_cast<xfSplitterControl*>(grid->parentWidget());
        ASSERT_NE(splitter, nullptr);
        if (!splitter->IsFilterPaneOpen()) {
            QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
            kvtest::SettleEvents();
        } else {
            splitter->GetFiltersGrid()->setFocus();
            splitter->GetFiltersGrid()->SetCurrentCell(xfFiltersGrid::kFirstFilterRow, region);
        }
        xfFiltersGrid* filters = splitter->GetFiltersGrid();
        ASSERT_EQ(QApplication::focusWidget(), filters);
        ASSERT_EQ(filters->GetCurrentCell(), std::make_pair(xfFiltersGrid::kFirstFilterRow, region));
        // The cell's editor with its text; the typed text replaces it.
        filters->edit(filters->currentIndex());
        kvtest::SettleEvents();
        auto* editor = dynamic_cast<xfFiltersGridComboControl*>(filters->indexWidget(filters->currentIndex()));
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->lineEdit(), nullptr);
        editor->lineEdit()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_Delete);
        } else {
            QTest::keyClicks(editor, text);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        kvtest::SettleEvents();
    }
    // The user's way: Alt+F from the grid's REGION column, each letter to the widget with the focus (the
    // first opens the cell's editor) and one Enter; the PROCEED request that Enter sent.
    kvtest::Json TypeIntoRegionCell(const QString& text) {
        xfSubfileControlEx* grid = Grid();
        EXPECT_NE(grid, nullptr);
        if (grid == nullptr) {
            return {};
        }
        const int region = kvtest::CellColumnOf(*grid, L"REGION");
        grid->setFocus();
        grid->SetCurrentCell(grid->GetFirstDataRow(), region);
        kvtest::SettleEvents();
        // The pane stays open across the answer: a click on the cell then, Alt+F the first time.
        xfFiltersGrid* filters = FiltersOf(grid);
        auto* splitter = dynamic_cast<xfSplitterControl*>(grid->parentWidget());
        if (splitter != nullptr && splitter->IsFilterPaneOpen() && filters != nullptr) {
            filters->SetCurrentCell(xfFiltersGrid::kFirstFilterRow, region);
            const QRect cell = filters->visualRect(filters->currentIndex());
            QTest::mouseClick(filters->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        } else {
            QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
        }
        kvtest::SettleEvents();
        // In the pane's cell; a click on the current cell has opened its editor already.
        EXPECT_TRUE(filters != nullptr && (QApplication::focusWidget() == filters ||
                                           filters->isAncestorOf(QApplication::focusWidget())));
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        }
        const std::size_t before = kvtest::GatewayRequests(*gateway, "PROCEED").size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        kvtest::SettleEvents();
        const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
        EXPECT_EQ(sent.size(), before + 1) << "one Enter, one request";
        return sent.size() > before ? sent.back() : kvtest::Json();
    }
};

TEST_F(SubfileFiltersRun, OneEnterOnARegionTypedIntoTheCellFiltersAndATypedRegionReplacesTheLast) {
    StartSettingsGateway();
    ASSERT_TRUE(StartClient());
    kvtest::SettleEvents();
    QApplication::setActiveWindow(app->GetMainFrame());
    ASSERT_NE(kvtest::ShowFromTheList(app.get(), Qt::Key_F6, L"KVSALES"), nullptr);
    const struct {
        const char* typed;
        const wchar_t* region;
    } cases[] = {{"NORD", L"NORD"}, {"SUD", L"SUD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const kvtest::Json sent = TypeIntoRegionCell(QString::fromLatin1(c.typed));
        EXPECT_EQ(kvtest::RequestHead(sent, "MSTFMTN"), "KVSALESCTL");
        EXPECT_EQ(kvtest::RequestHead(sent, "DSPAID"), "F1");
        xfSubfileControlEx* grid = Grid();
        ASSERT_NE(grid, nullptr);
        const std::vector<std::wstring> regions = Regions(*grid);
        ASSERT_FALSE(regions.empty());
        EXPECT_EQ(std::set<std::wstring>(regions.begin(), regions.end()), std::set<std::wstring>{c.region});
        EXPECT_EQ(FiltersOf(grid)->GetCellText(xfFiltersGrid::kFirstFilterRow, kvtest::CellColumnOf(*grid, L"REGION")),
                  c.region);
    }
}

TEST_F(SubfileFiltersRun, ARegionTypedInTheFilterPaneLeavesOnlyItsRowsAfterTheAnswer) {
    StartSettingsGateway();
    ASSERT_TRUE(StartClient());
    kvtest::SettleEvents();
    QApplication::setActiveWindow(app->GetMainFrame());
    xfSubfileControlEx* grid = kvtest::ShowFromTheList(app.get(), Qt::Key_F6, L"KVSALES");
    ASSERT_NE(grid, nullptr);
    const std::vector<std::wstring> all = Regions(*grid);
    ASSERT_EQ(std::set<std::wstring>(all.begin(), all.end()), (std::set<std::wstring>{L"NORD", L"SUD", L"CENTRO"}));

    FilterRegion(QStringLiteral("NORD"));
    const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "MSTFMTN"), "KVSALESCTL");
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), "F1");
    // The conditions stay in the client.
    EXPECT_EQ(sent.back()["body"].text.find("='NORD'"), std::string::npos);

    grid = Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetSubfile()->GetName(), L"KVSALES");
    EXPECT_EQ(Regions(*grid), (std::vector<std::wstring>{L"NORD", L"NORD", L"NORD"}));
    EXPECT_EQ(grid->GetSubfile()->GetAllRows().GetCount(), static_cast<int>(all.size()));
    // The heading of the filtered column is red, and the pane shows the filter again.
    EXPECT_TRUE(grid->IsFilteredField(L"REGION"));
    xfFiltersGrid* filters = FiltersOf(grid);
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(filters->GetCellText(xfFiltersGrid::kFirstFilterRow, kvtest::CellColumnOf(*grid, L"REGION")), L"NORD");

    // The cell emptied and Enter: every row again, no heading red.
    FilterRegion(QString());
    grid = Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Regions(*grid).size(), all.size());
    EXPECT_FALSE(grid->IsFilteredField(L"REGION"));
}

} // namespace
