// The tree grid's headings under the mouse: Alt + click sorts by the model's sort fields (never a grouped
// grid), and dragging a heading moves a data column, saved as the model's column order without the tree
// columns and with each column's saved width.
#include "kvGridScreen.h"
#include "xfAttribute.h"
#include "xfSubfileControlEx.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kvtest::GridField;

// XNAME before NAME: a width looked up by the first occurrence of "NAME" would read XNAME's.
const std::vector<GridField> kColumns = {
    {L"REGION", L'A', 1, 5, 1, 2},
    {L"XNAME", L'A', 1, 8, 1, 8},
    {L"NAME", L'A', 1, 12, 1, 18},
    {L"AMOUNT", L'N', 1, 9, 1, 32},
};

class SubfileTreeColumns : public kvtest::GridScreenTest {
protected:
    // The subfile with its keyword (none when id is 0) and rows; the grid the view makes for it.
    xfSubfileControlEx* ShowWith(int id, const std::wstring& value, const std::wstring& fieldsOrder = L"") {
        MakeSubfile(kColumns, L"KVSALES");
        if (id != 0) {
            subfile->AddAttribute(std::make_unique<xfAttribute>(id, value));
        }
        if (!fieldsOrder.empty()) {
            Store(L"FieldsOrder", fieldsOrder);
        }
        const std::vector<std::vector<std::wstring>> records = {
            {L"1", L"b", L"Rossi", L"30"},
            {L"2", L"a", L"Bianchi", L"100"},
            {L"1", L"d", L"Verdi", L"4"},
            {L"2", L"c", L"Neri", L"25"},
        };
        for (std::size_t r = 0; r < records.size(); ++r) {
            xfSubfileRow* row = subfile->NewRow(static_cast<int>(r) + 1);
            for (int f = 0; f < 4; ++f) {
                row->SetValue(f, records[r][static_cast<std::size_t>(f)], false);
            }
        }
        Show();
        // Wide enough that every heading is in view.
        grid->resize(900, grid->height());
        grid->horizontalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        return dynamic_cast<xfSubfileControlEx*>(grid);
    }
    // The names of the grid's columns, in grid order.
    std::vector<std::wstring> Columns(const xfSubfileControlEx& tree) const {
        std::vector<std::wstring> out;
        for (int c = 1; c <= tree.GetGridColumnCount(); ++c) {
            const xfFieldModel* field = tree.GetColumnFieldAt(tree.GetCellFieldIndex(2, c));
            out.push_back(field != nullptr ? field->GetName() : L"?");
        }
        return out;
    }
    // The texts of one column, rows in the order shown.
    std::vector<std::wstring> Texts(const xfSubfileControlEx& tree, int column) const {
        std::vector<std::wstring> out;
        for (int r = 2; r < subfile->GetRowCount() + 2; ++r) {
            if (tree.IsGridRowShown(r)) {
                out.push_back(tree.GetCellText(r, column));
            }
        }
        return out;
    }
    // Which rows the grid hides, in model order.
    std::vector<bool> Hidden(const xfSubfileControlEx& tree) const {
        std::vector<bool> out;
        for (int i = 0; i < subfile->GetRowCount(); ++i) {
            out.push_back(!tree.IsGridRowShown(i + 2));
        }
        return out;
    }
    static QPoint SectionPoint(const QHeaderView& heading, int section, bool leftEdge) {
        const int x =
            heading.sectionViewportPosition(section) + (leftEdge ? 1 : heading.sectionSize(section) / 2);
        return {x, heading.height() / 2};
    }
    static void ClickHeading(QHeaderView& heading, int column, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(heading.viewport(), Qt::LeftButton, modifiers,
                          SectionPoint(heading, column - 1, false));
        QCoreApplication::processEvents();
    }
    // The heading of grid column `from` dragged onto the left edge of grid column `onto`.
    static void DragHeading(QHeaderView& heading, int from, int onto) {
        const QPoint start = SectionPoint(heading, from - 1, false);
        const QPoint end = SectionPoint(heading, onto - 1, true);
        QTest::mousePress(heading.viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(heading.viewport(), (start + end) / 2);
        QTest::mouseMove(heading.viewport(), end);
        QTest::mouseRelease(heading.viewport(), Qt::LeftButton, {}, end);
        QCoreApplication::processEvents();
    }
};

using Names = std::vector<std::wstring>;

TEST_F(SubfileTreeColumns, AltClickOnAHeadingSortsByTheModelsSortFieldsButNeverAGroupedGrid) {
    xfSubfileControlEx* tree = ShowWith(0, L"");
    ASSERT_NE(tree, nullptr);
    QHeaderView& heading = *tree->horizontalHeader();
    const Names received = {L"30", L"100", L"4", L"25"};
    // A plain click is the heading's own: no sort.
    ClickHeading(heading, 4, {});
    EXPECT_EQ(Texts(*tree, 4), received);
    EXPECT_TRUE(subfile->GetSortFieldNames().empty());
    // Alt + click: the amount leads the sort fields, ascending; twice on the first sort field reverses.
    ClickHeading(heading, 4, Qt::AltModifier);
    EXPECT_EQ(Texts(*tree, 4), (Names{L"4", L"25", L"30", L"100"}));
    ClickHeading(heading, 4, Qt::AltModifier);
    EXPECT_EQ(Texts(*tree, 4), (Names{L"100", L"30", L"25", L"4"}));
    // Another heading leads ascending, the amount second; the next reload keeps the order.
    ClickHeading(heading, 2, Qt::AltModifier);
    EXPECT_EQ(subfile->GetSortFieldNames(), (Names{L"XNAME", L"AMOUNT"}));
    EXPECT_EQ(Texts(*tree, 2), (Names{L"a", L"b", L"c", L"d"}));
    tree->DoDataExchange(0);
    EXPECT_EQ(Texts(*tree, 2), (Names{L"a", L"b", L"c", L"d"}));

    // Grouped by region: Alt + click sorts nothing and leaves the sort fields alone.
    tree = ShowWith(kKeywordGroupFields, L"REGION;");
    ASSERT_NE(tree, nullptr);
    tree->OnExpandAll();
    const Names grouped = Texts(*tree, 4);
    ClickHeading(*tree->horizontalHeader(), 4, Qt::AltModifier);
    EXPECT_EQ(Texts(*tree, 4), grouped);
    EXPECT_TRUE(subfile->GetSortFieldNames().empty());
}

TEST_F(SubfileTreeColumns, DraggingAHeadingMovesDataColumnsOnlyAndSavesTheirOrderWithTheirWidths) {
    struct Case {
        const char* what;
        int id;
        std::wstring value;
        std::wstring saved;
        int trees;    // tree columns in front
        Names before; // the data columns
    };
    const std::vector<Case> cases = {
        {"grouped",
         kKeywordGroupFields,
         L"REGION;",
         L"REGION:W5;XNAME:W3;NAME:W14;AMOUNT:W11;",
         1,
         {L"XNAME", L"NAME", L"AMOUNT"}},
        {"level tree",
         kKeywordTreeFields,
         L"REGION;",
         L"REGION:W5;XNAME:W3;NAME:W14;AMOUNT:W11;",
         10,
         {L"REGION", L"XNAME", L"NAME", L"AMOUNT"}},
    };
    for (const Case& c : cases) {
        xfSubfileControlEx* tree = ShowWith(c.id, c.value, c.saved);
        ASSERT_NE(tree, nullptr) << c.what;
        ASSERT_EQ(tree->GetTreeColumnsBeforeData(), c.trees) << c.what;
        QHeaderView& heading = *tree->horizontalHeader();
        const Names columns = Columns(*tree);
        ASSERT_EQ(Names(columns.begin() + c.trees, columns.end()), c.before) << c.what;
        const int amount = tree->GetGridColumnCount();
        const int name = amount - 1;
        const int nameWidth = tree->GetGridColumnWidth(name);
        const std::wstring saved = Setting(L"FieldsOrder");

        // Onto a tree column: refused, nothing moves and nothing is saved.
        DragHeading(heading, amount, 1);
        EXPECT_EQ(Columns(*tree), columns) << c.what;
        EXPECT_EQ(Setting(L"FieldsOrder"), saved) << c.what;
        // A tree column does not leave the tree either.
        DragHeading(heading, 1, amount);
        EXPECT_EQ(Columns(*tree), columns) << c.what;
        EXPECT_EQ(Setting(L"FieldsOrder"), saved) << c.what;

        // The amount moved in front of the first data column: the order is saved with the grouping's key
        // column in front (a field of the record, counted where the grid shows it) and without the level
        // tree's own columns, each with the width saved for its own name; the folders stay as they were.
        tree->OnExpandAll();
        ASSERT_TRUE(tree->OnLButtonClickedRowCol(2, 1)) << c.what;
        const std::vector<bool> hidden = Hidden(*tree);
        DragHeading(heading, amount, c.trees + 1);
        EXPECT_EQ(Hidden(*tree), hidden) << c.what;
        Names moved = c.before;
        moved.pop_back();
        moved.insert(moved.begin(), L"AMOUNT");
        const Names now = Columns(*tree);
        EXPECT_EQ(Names(now.begin(), now.begin() + c.trees),
                  Names(columns.begin(), columns.begin() + c.trees))
            << c.what;
        EXPECT_EQ(Names(now.begin() + c.trees, now.end()), moved) << c.what;
        const std::wstring expected =
            std::wstring(c.trees == 10 ? L"AMOUNT:W11;REGION:W5;" : L"REGION:W5;AMOUNT:W11;") + L"XNAME:W3;NAME:W14;";
        EXPECT_EQ(Setting(L"FieldsOrder"), expected) << c.what;
        EXPECT_EQ(tree->GetGridColumnWidth(amount), nameWidth) << c.what << ": NAME keeps its width";
    }
}

} // namespace
