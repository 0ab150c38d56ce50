#include "kvGridScreen.h"
#include "xfAttribute.h"
#include "xfMessages.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileRows.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

using kvtest::GridField;

const std::vector<GridField> kSales = {
    {L"REGION", L'A', 1, 5, 1, 2},
    {L"NAME", L'A', 1, 12, 1, 10},
    {L"AMOUNT", L'N', 1, 9, 1, 24},
};

// Sales rows grouped by region on the grid the view's subfile creator makes.
class SubfileTree : public kvtest::GridScreenTest {
protected:
    xfSubfileControlEx* ShowGrouped(const std::wstring& groups, const std::wstring& summaries = L"") {
        MakeSubfile(kSales, L"KVSALES");
        subfile->AddAttribute(std::make_unique<xfAttribute>(kKeywordGroupFields, groups));
        if (!summaries.empty()) {
            subfile->AddAttribute(std::make_unique<xfAttribute>(607, summaries));
        }
        const std::vector<std::vector<std::wstring>> records = {
            {L"NORD", L"Rossi", L"100"}, {L"NORD", L"Bianchi", L"250"}, {L"SUD", L"Verdi", L"75"},
            {L"SUD", L"Neri", L"30"},    {L"SUD", L"Galli", L"12"},
        };
        for (std::size_t r = 0; r < records.size(); ++r) {
            xfSubfileRow* row = subfile->NewRow(static_cast<int>(r) + 1);
            for (int f = 0; f < 3; ++f) {
                row->SetValue(f, records[r][static_cast<std::size_t>(f)], false);
            }
        }
        Show();
        return dynamic_cast<xfSubfileControlEx*>(grid);
    }
    // The rows as the grid shows them: "G" folder, "S" summary, "D" data; hidden rows in brackets.
    std::vector<std::wstring> Shown(const xfSubfileControlEx& tree) const {
        std::vector<std::wstring> out;
        for (int i = 0; i < subfile->GetRowCount(); ++i) {
            const xfSubfileRow* row = subfile->GetRow(i);
            std::wstring kind = row->IsGenerated() != 0 ? L"S" : (row->IsGroupRow() != 0 ? L"G" : L"D");
            out.push_back(!tree.IsGridRowShown(i + 2) ? L"(" + kind + L")" : kind);
        }
        return out;
    }
    void ClickCell(xfSubfileControlEx& tree, int gridRow, int gridColumn) const {
        const QModelIndex index = tree.IndexOfCell(gridRow, gridColumn);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
    }
};

using Rows = std::vector<std::wstring>;

TEST_F(SubfileTree, TheSubfileViewMakesTheTreeGridNumberedAsOneGrid) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;");
    ASSERT_NE(tree, nullptr);
    // Grid row 2 is model row 0, the heading rows map to no record, column 1 is field 0.
    struct Case {
        int row;
        int column;
        int record;
        int field;
    };
    for (const Case c : {Case{0, 1, -1, 0}, Case{1, 1, -1, 0}, Case{2, 1, 0, 0}, Case{5, 3, 3, 2}}) {
        EXPECT_EQ(tree->GetRecordIndex(c.row, c.column), c.record) << c.row;
        EXPECT_EQ(tree->GetCellFieldIndex(c.row, c.column), c.field) << c.column;
    }
    EXPECT_EQ(tree->GetFieldColumn(0), 1);
    // The reload built the folders and closed them: only the two region folders show.
    EXPECT_EQ(Shown(*tree), (Rows{L"G", L"(D)", L"(D)", L"G", L"(D)", L"(D)", L"(D)"}));
    // The grouping field leads as the tree column.
    ASSERT_NE(subfile->GetColumnField(0), nullptr);
    EXPECT_EQ(subfile->GetColumnField(0)->GetName(), L"REGION");
}

TEST_F(SubfileTree, AClickOnATreeColumnOfAFolderTogglesItAndNowhereElse) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;");
    ASSERT_NE(tree, nullptr);
    const Rows closed = {L"G", L"(D)", L"(D)", L"G", L"(D)", L"(D)", L"(D)"};
    const Rows nordOpen = {L"G", L"D", L"D", L"G", L"(D)", L"(D)", L"(D)"};
    // Column H + 1 of a folder does not toggle it (H = 1 grouping field).
    ClickCell(*tree, 2, 2);
    EXPECT_EQ(Shown(*tree), closed);
    // Column 1 of the first folder opens it, only its own rows.
    ClickCell(*tree, 2, 1);
    EXPECT_EQ(Shown(*tree), nordOpen);
    // Column 1 of a data row toggles nothing.
    ClickCell(*tree, 3, 1);
    EXPECT_EQ(Shown(*tree), nordOpen);
    // The folder closes again on the next click.
    ClickCell(*tree, 2, 1);
    EXPECT_EQ(Shown(*tree), closed);
}

TEST_F(SubfileTree, TreeCommandsOpenAndCloseByLevelAndArriveAsSubfileMessages) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;");
    ASSERT_NE(tree, nullptr);
    const Rows closed = {L"G", L"(D)", L"(D)", L"G", L"(D)", L"(D)", L"(D)"};
    const Rows open = {L"G", L"D", L"D", L"G", L"D", L"D", L"D"};
    // Expand all, as the host's field command sends it: a subfile message to the model's observers.
    subfile->UpdateAllObservers(nullptr, xfSubfileMessage(kCommandExpandAll, 0, 0, 0));
    EXPECT_EQ(Shown(*tree), open);
    subfile->UpdateAllObservers(nullptr, xfSubfileMessage(kCommandCollapseAll, 0, 0, 0));
    EXPECT_EQ(Shown(*tree), closed);
    // Collapse all then expand one level opens exactly the folders of the smallest level.
    tree->OnExpandLevel();
    EXPECT_EQ(Shown(*tree), open);
    // At the limit nothing changes and nothing is redrawn.
    const int syncs = tree->GetRowSyncCount();
    tree->OnExpandLevel();
    EXPECT_EQ(Shown(*tree), open);
    EXPECT_EQ(tree->GetRowSyncCount(), syncs);
    subfile->UpdateAllObservers(nullptr, xfSubfileMessage(kCommandCollapseLevel, 0, 0, 0));
    EXPECT_EQ(Shown(*tree), closed);
    // Collapse one level at the smallest level without summaries: nothing is redrawn.
    const int before = tree->GetRowSyncCount();
    tree->OnCollapseLevel();
    EXPECT_EQ(Shown(*tree), closed);
    EXPECT_EQ(tree->GetRowSyncCount(), before);
}

TEST_F(SubfileTree, FolderRowsAreBoldDarkGreenAndSummaryRowsRed) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;", L"AMOUNT<SUM>;");
    ASSERT_NE(tree, nullptr);
    tree->OnExpandAll();
    int folders = 0;
    int summaries = 0;
    for (int i = 0; i < subfile->GetRowCount(); ++i) {
        const xfSubfileRow* row = subfile->GetRow(i);
        const xfCellStyle style = tree->ComposeCellStyle(i + 2, tree->GetGridColumnCount());
        if (row->IsGenerated() != 0) {
            ++summaries;
            EXPECT_EQ(style.text, 0x0000E0) << i;
        } else if (row->IsGroupRow() != 0) {
            ++folders;
            EXPECT_EQ(style.text, 0x008000) << i;
            EXPECT_TRUE(style.bold) << i;
        } else {
            EXPECT_FALSE(style.bold) << i;
            EXPECT_NE(style.text, 0x008000) << i;
        }
    }
    EXPECT_EQ(folders, 2);
    EXPECT_GT(summaries, 0);
    // Wide enough for every column, so the picture shows the labels and the totals.
    tree->resize(std::max(tree->width(), 520), std::max(tree->height(), 260));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tree->grab().save(kvtest::ScreenshotPath("grid-tree-fields.png")));
}

} // namespace

namespace {

TEST_F(SubfileTree, AGroupedGridIsNotSortedByAHeading) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;");
    ASSERT_NE(tree, nullptr);
    tree->OnExpandAll();
    std::vector<std::wstring> before;
    for (int r = 2; r < subfile->GetRowCount() + 2; ++r) {
        before.push_back(tree->GetCellText(r, tree->GetGridColumnCount()));
    }
    tree->SortByColumn(tree->GetGridColumnCount());
    for (int r = 2; r < subfile->GetRowCount() + 2; ++r) {
        EXPECT_EQ(tree->GetCellText(r, tree->GetGridColumnCount()), before[static_cast<std::size_t>(r - 2)])
            << r;
    }
}

} // namespace

namespace {

// The host's field commands 26 to 29 send the tree commands to the screen's format: the form passes them
// to the grids it shows.
TEST_F(SubfileTree, ASubfileMessageToTheScreensFormatReachesItsGrid) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;");
    ASSERT_NE(tree, nullptr);
    master.UpdateAllObservers(nullptr, xfSubfileMessage(kCommandExpandAll, 0, 0, 0));
    EXPECT_EQ(Shown(*tree), (Rows{L"G", L"D", L"D", L"G", L"D", L"D", L"D"}));
    master.UpdateAllObservers(nullptr, xfSubfileMessage(kCommandCollapseAll, 0, 0, 0));
    EXPECT_EQ(Shown(*tree), (Rows{L"G", L"(D)", L"(D)", L"G", L"(D)", L"(D)", L"(D)"}));
}

} // namespace

namespace {

TEST_F(SubfileTree, ALevelTreeShowsTheLevelColumnsItsRowsUse) {
    MakeSubfile({{L"LEVEL", L'N', 1, 1, 1, 2}, {L"NAME", L'A', 1, 12, 1, 6}}, L"KVDEPTS");
    subfile->AddAttribute(std::make_unique<xfAttribute>(kKeywordTreeFields, L"LEVEL;"));
    const std::vector<std::pair<std::wstring, std::wstring>> records = {
        {L"0", L"Direzione"}, {L"1", L"Vendite"}, {L"2", L"Nord"}, {L"3", L"Milano"}, {L"1", L"Acquisti"},
    };
    for (std::size_t r = 0; r < records.size(); ++r) {
        xfSubfileRow* row = subfile->NewRow(static_cast<int>(r) + 1);
        row->SetValue(0, records[r].first, false);
        row->SetValue(1, records[r].second, false);
    }
    Show();
    auto* tree = dynamic_cast<xfSubfileControlEx*>(grid);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetTreeColumnCountKept(), 10);
    ASSERT_EQ(subfile->GetRows().GetMaximumLevel(), 3);
    // Largest level 3: tree columns 1 to 4 show, 5 to 10 are hidden; the data columns show.
    for (int column = 1; column <= 10; ++column) {
        EXPECT_EQ(tree->isColumnHidden(column - 1), column > 4) << column;
    }
    EXPECT_FALSE(tree->isColumnHidden(10));
}

} // namespace

namespace {

// Two grouping fields: one level at a time opens the region folders, then the name folders.
TEST_F(SubfileTree, ExpandOneLevelOpensTheFoldersOfOneLevelAtATime) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;NAME;");
    ASSERT_NE(tree, nullptr);
    tree->OnCollapseAll();
    // What shows: folders of level below `open` + 1 and data rows only when every level is open.
    const auto expected = [&](int open) {
        Rows out;
        for (int i = 0; i < subfile->GetRowCount(); ++i) {
            const xfSubfileRow* row = subfile->GetRow(i);
            const bool folder = row->IsGroupRow() != 0;
            const bool shown = folder ? row->GetLevel() <= open : open >= 2;
            const std::wstring kind = folder ? L"G" : L"D";
            out.push_back(shown ? kind : L"(" + kind + L")");
        }
        return out;
    };
    int nested = 0;
    for (int i = 0; i < subfile->GetRowCount(); ++i) {
        nested += subfile->GetRow(i)->IsGroupRow() != 0 && subfile->GetRow(i)->GetLevel() == 1 ? 1 : 0;
    }
    ASSERT_EQ(nested, 5);
    EXPECT_EQ(Shown(*tree), expected(0));
    tree->OnExpandLevel();
    EXPECT_EQ(Shown(*tree), expected(1));
    tree->OnExpandLevel();
    EXPECT_EQ(Shown(*tree), expected(2));
    tree->OnCollapseLevel();
    EXPECT_EQ(Shown(*tree), expected(1));
}

} // namespace

namespace {

// With totals, the summary folders of the current level open before the level rises, and collapsing one
// level at the smallest level closes only them.
TEST_F(SubfileTree, SummaryFoldersOpenFirstAndCloseAloneAtTheSmallestLevel) {
    xfSubfileControlEx* tree = ShowGrouped(L"REGION;", L"AMOUNT<SUM>;");
    ASSERT_NE(tree, nullptr);
    tree->OnCollapseAll();
    std::vector<int> summaryFolders;
    for (int i = 0; i < subfile->GetRowCount(); ++i) {
        const xfSubfileRow* row = subfile->GetRow(i);
        if (row->IsGroupRow() != 0 && row->IsGenerated() != 0 &&
            row->GetLevel() == subfile->GetShownLevel()) {
            summaryFolders.push_back(i);
        }
    }
    ASSERT_FALSE(summaryFolders.empty());
    const Rows collapsed = Shown(*tree);
    tree->OnExpandLevel();
    for (const int i : summaryFolders) {
        EXPECT_EQ(subfile->GetRow(i)->IsCollapsed(), 0) << i;
    }
    EXPECT_EQ(subfile->GetShownLevel(), 0);
    const int syncs = tree->GetRowSyncCount();
    tree->OnCollapseLevel();
    EXPECT_GT(tree->GetRowSyncCount(), syncs);
    for (const int i : summaryFolders) {
        EXPECT_NE(subfile->GetRow(i)->IsCollapsed(), 0) << i;
    }
    EXPECT_EQ(Shown(*tree), collapsed);
}

} // namespace
