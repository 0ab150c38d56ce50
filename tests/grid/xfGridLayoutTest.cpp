/*
 * Checks the arithmetic behind a grid's layout with plain values and no window: facts or layout
 * strings go in, and pixel widths, cell tables, orders or rewritten strings come out. The
 * multi-row data follows one path, from field lists through xfComputeMultiRowLayout into
 * xfCellSpanMatrix, which xfGridCellMapping then reads to turn a cell into a record and a field.
 * The flat arrangement uses a column order and xfGridOrderMaps instead. In both, column 0 belongs
 * to the record number, the headings come before the records, and -1 stands for nothing there.
 * Nearly all checks run from tables whose label is printed on failure.
 */
#include "xfGridLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Character width in pixels for the width and edge cases. Expected values are written as multiples
// of it so the rule stays readable: 10 * w + w / 2 + 1 is 85, ten characters plus half a one plus
// one pixel.
constexpr int w = 8;

// Sets four facts and leaves the rest at the struct's own defaults, so a case spells out just what
// matters to it.
xfColumnFacts Field(std::wstring name, int length, wchar_t type = L'A', int kind = 1) {
    xfColumnFacts f;
    f.name = std::move(name);
    f.length = length;
    f.dataType = type;
    f.kind = kind;
    return f;
}

// Initialised by position, so reordering these members silently shifts the table below. A
// minColumns of -1 switches the minimum off; the KVMICOL cases pass 12.
struct WidthCase {
    const char* what;
    xfColumnFacts field;
    std::wstring layout;
    bool flat;
    int minColumns;
    int expected;
};

// Takes the facts by value and returns the changed copy, which lets a table entry set an extra
// fact inside the initialiser list, where no statement could stand.
xfColumnFacts With(xfColumnFacts f, auto change) {
    change(f);
    return f;
}

TEST(xfGridLayout, ColumnWidthsFollowTheLayoutTheKindAndTheMinimum) {
    // The usual flat width is n * w + w / 2 + 1 and the multi-row one (n + 1) * w + 1, so a saved
    // 10 gives 85 or 89, and a numeric field gets one pixel more. A saved width replaces the
    // length, but groupListed overrides even W30 with five characters. The minimum applies when
    // nothing is saved and the heading is longer than it: heading 15 against 12 gives 121, heading
    // 12 leaves 29. An entry counts with a whole name, digits after :W and a closing semicolon;
    // otherwise the field's length is used.
    const std::vector<WidthCase> cases = {
        {"one character, flat", Field(L"A", 1), L"", true, -1, 2 * w + 4 + 1},
        {"one character, multi-row", Field(L"A", 1), L"", false, -1, 2 * w + 4 + 1},
        {"one numeric character", Field(L"A", 1, L'N'), L"", false, -1, 2 * w + 4 + 2},
        {"saved 10, flat", Field(L"A", 4), L"A:W10;", true, -1, 10 * w + w / 2 + 1},
        {"saved 10, multi-row", Field(L"A", 4), L"A:W10;", false, -1, 11 * w + 1},
        {"saved 10, numeric flat", Field(L"A", 4, L'N'), L"A:W10;", true, -1, 10 * w + w / 2 + 2},
        {"listed in 603", With(Field(L"G", 20), [](auto& f) { f.groupListed = true; }), L"G:W30;", true, -1,
         5 * w + w / 2 + 1},
        {"two-line field", With(Field(L"T", 10), [](auto& f) { f.lines = 2; }), L"", true, -1,
         20 * w + w / 2 + 1},
        {"combo with values", With(Field(L"C", 10, L'A', 37), [](auto& f) { f.hasValues = true; }), L"", true,
         -1, 10 * w + w / 2 + 1 + 3 * w - 3},
        {"edit without values", Field(L"C", 10, L'A', 1), L"", true, -1, 10 * w + w / 2 + 1},
        {"picture of ten", Field(L"P", 10, L'A', 35), L"", true, -1, 10 * w + w / 2 + 1 + 2},
        {"picture TN", With(Field(L"P", 1, L'A', 35), [](auto& f) { f.tn = true; }), L"", true, -1, 100},
        {"picture without size", Field(L"P", 1, L'A', 35), L"", true, -1, 12},
        {"picture first value 10 alone", With(Field(L"P", 1, L'A', 35), [](auto& f) { f.pictureWidth = 10; }),
         L"", true, -1, 14},
        {"picture (6, 3)",
         With(Field(L"P", 1, L'A', 35),
              [](auto& f) {
                  // Both numbers are set here and 26 is expected, whereas a lone first value of 10
                  // gives 14, so a larger first number does not by itself mean a wider column.
                  f.pictureWidth = 6;
                  f.pictureHeight = 3;
              }),
         L"", true, -1, 26},
        {"extended combo W:8", With(Field(L"X", 2, L'A', 53), [](auto& f) { f.keyword2311 = L"W:8;"; }), L"",
         true, -1, 7 * w + 7},
        {"extended combo longer than 2",
         With(Field(L"X", 3, L'A', 53), [](auto& f) { f.keyword2311 = L"W:8;"; }), L"", true, -1,
         3 * w + w / 2 + 1},
        {"KVMICOL raises an unsaved width", With(Field(L"F", 3), [](auto& f) { f.headingLength = 15; }), L"",
         true, 12, 15 * w + 1},
        {"KVMICOL never raises a saved one", With(Field(L"F", 3), [](auto& f) { f.headingLength = 15; }),
         L"F:W3;", true, 12, 3 * w + w / 2 + 1},
        {"KVMICOL with a short heading", With(Field(L"F", 3), [](auto& f) { f.headingLength = 12; }), L"",
         true, 12, 3 * w + w / 2 + 1},
        {"first entry without a leading ;", Field(L"AB", 5), L"AB:W4;CD:W6;", true, -1, 4 * w + w / 2 + 1},
        {"later entry", Field(L"CD", 5), L"AB:W4;CD:W6;", true, -1, 6 * w + w / 2 + 1},
        {"AB is never read from XAB", Field(L"AB", 5), L"XAB:W9;", true, -1, 5 * w + w / 2 + 1},
        {"entry without :W", Field(L"AB", 5), L"AB;CD:W6;", true, -1, 5 * w + w / 2 + 1},
        {"entry without ;", Field(L"AB", 5), L"AB:W9", true, -1, 5 * w + w / 2 + 1},
        {"a saved width may exceed the length", Field(L"AB", 5), L"AB:W50;", true, -1, 50 * w + w / 2 + 1},
        {"four digits are no width", Field(L"AB", 5), L"AB:W1234;", true, -1, 5 * w + w / 2 + 1},
        {"letters are no width", Field(L"AB", 5), L"AB:WX1;", true, -1, 5 * w + w / 2 + 1},
        {"an empty width is none", Field(L"AB", 5), L"AB:W;", true, -1, 5 * w + w / 2 + 1},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // wrong width by its label.
    for (const WidthCase& c : cases) {
        EXPECT_EQ(xfComputeColumnWidth(c.field, c.layout, w, c.flat, c.minColumns), c.expected) << c.what;
    }
}

TEST(xfGridLayout, TotalsAndTheInitialRightEdge) {
    struct Case {
        const char* what;
        xfTotalsFacts facts;
        int expected;
    };
    // Starting from 500 with w = 8, shown row headers add 24 and hidden ones 40, then 30 more
    // unless 2192 is set: 554, 570 and 524. Of the last member's values, 1 takes 180 off, giving
    // 374, while 0 and -1 change nothing.
    const std::vector<Case> totals = {
        {"row headers shown", {500, w, true, 0, -1}, 500 + 3 * w + 30},
        {"row headers hidden", {500, w, false, 0, -1}, 500 + 5 * w + 30},
        {"2192 set", {500, w, true, 1, -1}, 500 + 3 * w},
        {"level tree", {500, w, true, 0, 1}, 500 + 3 * w + 30 - 180},
        {"grouped by fields", {500, w, true, 0, 0}, 500 + 3 * w + 30},
    };
    for (const Case& c : totals) {
        EXPECT_EQ(xfComputeTotalColumnsWidth(c.facts), c.expected) << c.what;
    }
    struct EdgeCase {
        const char* what;
        xfGridEdgeFacts facts;
        int expected;
    };
    // 1200 pixels, wide enough to pass both the 133 and the 128 character limits, so each cut
    // shows in the result.
    const int wide = 150 * w;
    // A grid that fits ends at left plus width, 10 + 400 = 410. A cut one ends at the limit
    // itself, without the left offset: 133 * 8 = 1064, or 128 * 8 = 1024 in a window. The
    // optimised form replaces both limits with the client width less 20, so 1000 gives 980 either
    // way, and it leaves a narrow grid at 410.
    const std::vector<EdgeCase> edges = {
        {"narrow grid", {10, 400, w, false, 2000, false}, 410},
        {"150 columns cut at 133", {10, wide, w, false, 2000, false}, 133 * w},
        {"in a window at 128", {10, wide, w, false, 2000, true}, 128 * w},
        {"optimised: client area less 20", {10, wide, w, true, 1000, false}, 980},
        {"optimised in a window", {10, wide, w, true, 1000, true}, 980},
        {"optimised narrow", {10, 400, w, true, 1000, false}, 410},
    };
    for (const EdgeCase& c : edges) {
        EXPECT_EQ(xfComputeGridRight(c.facts), c.expected) << c.what;
    }
}

TEST(xfGridLayout, FontFittingKeepsItsBounds) {
    struct Case {
        const char* what;
        xfFontFitFacts facts;
        int size;
        // Empty unless the fitted size had to be raised to the minimum; a caller must tell that
        // apart from an edge of 0.
        std::optional<int> right;
    };
    // The facts end with column count, available width, and the smallest and largest size. 75
    // columns in 800 pixels get size 10; in 300 they would need less than 6, so the size stops at
    // 6 and the edge becomes 6 * 78 = 468. At the maximum no edge is returned. Grouping, the tree
    // setting or a style without fitting return the current size 8, and a count of zero still
    // yields a size.
    const std::vector<Case> cases = {
        {"fits between the bounds", {8, false, false, true, 75, 800, 6, 16}, 10, std::nullopt},
        {"raised to the minimum, edge narrowed", {8, false, false, true, 75, 300, 6, 16}, 6, 6 * 78},
        {"held at the maximum", {8, false, false, true, 75, 5000, 6, 16}, 16, std::nullopt},
        {"grouped: unchanged", {8, true, false, true, 75, 300, 6, 16}, 8, std::nullopt},
        {"tree setting: unchanged", {8, false, true, true, 75, 300, 6, 16}, 8, std::nullopt},
        {"style without fitting", {8, false, false, false, 75, 300, 6, 16}, 8, std::nullopt},
        {"no columns", {8, false, false, true, 0, 50, 6, 16}, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        const xfFontFit fit = xfFitFontToWidth(c.facts);
        EXPECT_EQ(fit.size, c.size) << c.what;
        EXPECT_EQ(fit.modelRight, c.right) << c.what;
    }
}

// The value that fills column 0 of every block row, kept apart from field indexes and from the -1
// of an empty cell.
constexpr int N = kGridRecordNumberCell;

TEST(xfGridLayout, MultiRowLayoutsValueForValue) {
    // The enumerators are plain field indexes from 0, the numbers that come back in the cell
    // table.
    enum { A, B, J, D, E };
    const xfMultiRowLayout two =
        xfComputeMultiRowLayout({{A, 1, 3}, {B, 1, 5}, {J, 1, 2}, {D, 2, 4}, {E, 2, 6}});
    ASSERT_TRUE(two.fits);
    EXPECT_EQ(two.rows, 2);
    EXPECT_EQ(two.columns, 15);
    const std::vector<int> twoExpected = {
        N, A,  A,  A,  B, B, B, B, B, J, J, -1, -1, -1, -1, //
        N, -1, -1, -1, D, D, D, D, D, E, E, E,  E,  E,  E,
    };
    EXPECT_EQ(two.values, twoExpected);

    enum { A3, B3, D3, E3, F3, G3, H3 };
    const xfMultiRowLayout three = xfComputeMultiRowLayout(
        {{A3, 1, 2}, {B3, 1, 2}, {D3, 1, 2}, {E3, 1, 2}, {F3, 2, 3}, {G3, 2, 3}, {H3, 3, 8}});
    ASSERT_TRUE(three.fits);
    EXPECT_EQ(three.rows, 3);
    EXPECT_EQ(three.columns, 11);
    const std::vector<int> threeExpected = {
        N, A3, A3, B3, B3, D3, D3, E3, E3, -1, -1, //
        N, -1, -1, F3, F3, F3, G3, G3, G3, -1, -1, //
        N, -1, -1, H3, H3, H3, H3, H3, H3, H3, H3,
    };
    EXPECT_EQ(three.values, threeExpected);
}

TEST(xfGridLayout, MultiRowLayoutBeyondItsLimitsGoesFlatAndAnEmptyOneKeepsARow) {
    std::vector<xfLayoutField> lines;
    for (int i = 0; i < kLayoutMaxLines + 1; ++i) {
        // One field per line, with one line more than the limit, so it is the number of lines that
        // fails and not their width.
        lines.push_back({i, i + 1, 2});
    }
    EXPECT_FALSE(xfComputeMultiRowLayout(lines).fits);

    std::vector<xfLayoutField> wideLine{{0, 2, 1}};
    for (int i = 1; i <= kLayoutMaxFieldsPerLine + 1; ++i) {
        wideLine.push_back({i, 1, 1});
    }
    EXPECT_FALSE(xfComputeMultiRowLayout(wideLine).fits);

    EXPECT_FALSE(xfComputeMultiRowLayout({{0, 1, 200}, {1, 1, 100}, {2, 2, 10}}).fits);
    EXPECT_FALSE(xfComputeMultiRowLayout({{0, 1, 300}, {1, 2, 10}}).fits);
    // Widening counts too: the lines align on the longest one.
    EXPECT_FALSE(
        xfComputeMultiRowLayout({{0, 1, 100}, {1, 1, 100}, {2, 1, 57}, {3, 2, 250}, {4, 2, 10}}).fits);

    // No fields is a valid layout, not a failure: it gives one row and one column holding the
    // record-number cell, so a matrix built from it is never empty.
    const xfMultiRowLayout none = xfComputeMultiRowLayout({});
    EXPECT_TRUE(none.fits);
    EXPECT_EQ(none.rows, 1);
    EXPECT_EQ(none.columns, 1);
    EXPECT_EQ(none.values, std::vector<int>{N});

    const xfMultiRowLayout one = xfComputeMultiRowLayout({{0, 4, 3}, {1, 4, 2}});
    EXPECT_EQ(one.rows, 1);
    EXPECT_EQ(one.columns, 1);
}

TEST(xfGridLayout, SpanMatrixMergesWithinABlockRowAndDownColumnZeroNeverAcrossBlocks) {
    enum { A, B, J, D, E };
    const xfMultiRowLayout two =
        xfComputeMultiRowLayout({{A, 1, 3}, {B, 1, 5}, {J, 1, 2}, {D, 2, 4}, {E, 2, 6}});
    xfCellSpanMatrix spans;
    EXPECT_FALSE(spans.IsBuilt());
    spans.SetValues(two.rows, two.columns, two.values);
    EXPECT_TRUE(spans.IsBuilt());
    // Ranges are first row, first column, last row, last column, in reading order. Runs of -1
    // merge like fields do, as in 0,11 to 0,14, and column 0 is the one place where cells merge
    // downwards.
    const std::vector<xfCellRange> expected = {
        {0, 0, 1, 0},   {0, 1, 0, 3}, {0, 4, 0, 8}, {0, 9, 0, 10},
        {0, 11, 0, 14}, {1, 1, 1, 3}, {1, 4, 1, 8}, {1, 9, 1, 14},
    };
    EXPECT_EQ(spans.GetRanges(), expected);

    struct Case {
        int row;
        int column;
        std::optional<xfCellRange> covered;
    };
    // The two-row pattern repeats down the grid. Row 5 is pattern row 5 % 2 = 1 in the block
    // starting at row 4, so D's range 1,4 to 1,8 is returned moved down by 4. Negative rows and
    // columns past 14 have no range.
    const std::vector<Case> cases = {
        {5, 6, xfCellRange{5, 4, 5, 8}},   // D of record 1
        {4, 0, xfCellRange{4, 0, 5, 0}},   // the record-number cell of record 1's block
        {5, 0, xfCellRange{4, 0, 5, 0}},   //
        {6, 0, xfCellRange{6, 0, 7, 0}},   // the next block has its own
        {2, 10, xfCellRange{2, 9, 2, 10}}, // J
        {2, 15, std::nullopt},             // beyond the block
        {-1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spans.GetCoveredCells(c.row, c.column), c.covered) << c.row << "," << c.column;
    }
    EXPECT_EQ(spans.GetValue(5, 6), D);
    EXPECT_EQ(spans.GetValue(4, 0), N);
    EXPECT_EQ(spans.GetValue(4, 15), -1);
    EXPECT_EQ(spans.GetValue(4, -1), -1);
    EXPECT_EQ(spans.GetValue(-3, 2), -1);
    // 5 / 2 = 2 counts the heading block as 0, so this is one more than the zero-based record
    // index that xfGridCellMapping gives for the same row.
    EXPECT_EQ(spans.GetRecordOfRow(5), 2);
    int row = 0;
    int column = 0;
    // The column comes back through the reference as the first cell of E's run, 9. A value that
    // the pattern does not hold returns -1.
    EXPECT_EQ(spans.FindValue(row, column, E), 2);
    EXPECT_EQ(column, 9);
    EXPECT_EQ(spans.FindValue(row, column, 42), -1);

    // A matrix handed fewer values than its size is filled with empty cells.
    xfCellSpanMatrix small;
    // Zero rows are raised to one, which keeps the row modulo valid. Row 7 then falls on row 0,
    // and cell 2, for which no value was given, reads as -1.
    small.SetValues(0, 3, {1});
    EXPECT_EQ(small.GetRows(), 1);
    EXPECT_EQ(small.GetValue(7, 2), -1);
}

TEST(xfGridLayout, CellMappingInBothArrangements) {
    xfGridOrderMaps maps;
    xfGridCellMapping flat;
    const std::vector<int> order{3, 1, 4};
    flat.columnOrder = order;
    // Held by address, so the maps must outlive the mapping, and the sort stored further down
    // shows up in it without another assignment.
    flat.maps = &maps;
    struct Case {
        int row;
        int column;
        int record;
        int field;
    };
    // Rows 0 and 1 are headings, so the record is the row less 2 and row 9 is record 7. Column c
    // shows order[c - 1]: column 1 is field 3. Column 0 and column 4, past the three fields, give
    // -1.
    for (const Case& c :
         std::vector<Case>{{0, 1, -1, 3}, {1, 2, -1, 1}, {2, 0, 0, -1}, {2, 3, 0, 4}, {9, 4, 7, -1}}) {
        EXPECT_EQ(flat.GetRecordIndex(c.row, c.column), c.record) << c.row;
        EXPECT_EQ(flat.GetCellFieldIndex(c.row, c.column), c.field) << c.column;
    }
    EXPECT_EQ(flat.GetFieldColumn(4), 3);
    EXPECT_EQ(flat.GetFieldColumn(9), -1);
    int row = 0;
    int column = 0;
    // Record 5 lands on row 5 + 2 = 7, and field 1 is second in the order, hence column 2. For a
    // field not in the order, the return value and both references become -1.
    EXPECT_EQ(flat.FindFieldCell(row, column, 1, 5), 1);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(flat.FindFieldCell(row, column, 9, 5), -1);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, -1);
    // A sort moves the records the rows show.
    maps.StoreMoveDataRows(2, 4, {2, 1, 0});
    // Row 2 now stands for row 4, and less the two heading rows that is record 2.
    EXPECT_EQ(flat.GetRecordIndex(2, 1), 2);
    EXPECT_EQ(flat.GetRecordIndex(3, 1), 1);

    enum { A, B, J, D, E };
    const xfMultiRowLayout two =
        xfComputeMultiRowLayout({{A, 1, 3}, {B, 1, 5}, {J, 1, 2}, {D, 2, 4}, {E, 2, 6}});
    xfCellSpanMatrix spans;
    spans.SetValues(two.rows, two.columns, two.values);
    xfGridCellMapping multi;
    // With two rows per record, the first block holds the headings and data starts at row 2. Row 5
    // is in block 2, so it is record 1. Column 0 answers N here, where the flat arrangement
    // answers -1.
    multi.flat = false;
    multi.rowsPerRecord = 2;
    multi.spans = &spans;
    EXPECT_EQ(multi.FirstDataRow(), 2);
    for (const Case& c :
         std::vector<Case>{{0, 1, -1, A}, {1, 5, -1, D}, {2, 0, 0, N}, {5, 6, 1, D}, {6, 10, 2, J}}) {
        EXPECT_EQ(multi.GetRecordIndex(c.row, c.column), c.record) << c.row;
        EXPECT_EQ(multi.GetCellFieldIndex(c.row, c.column), c.field) << c.row << "," << c.column;
    }
    EXPECT_EQ(multi.GetFieldColumn(D), 4);
    EXPECT_EQ(multi.GetFieldColumn(42), -1);
    // Record 2 occupies rows 6 and 7, and D is on the second line, so the cell is row 7, column 4.
    EXPECT_EQ(multi.FindFieldCell(row, column, D, 2), 1);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 4);
    // Here the return value stays 1 even for an absent field, unlike in the flat arrangement; a
    // caller has to look at row, which is -1.
    EXPECT_EQ(multi.FindFieldCell(row, column, 42, 2), 1);
    EXPECT_EQ(row, -1);
}

TEST(xfGridLayout, OrderMapsFollowMovesAndSorts) {
    struct MoveCase {
        const char* what;
        int first;
        int last;
        int destination;
        bool taken;
        std::vector<int> map;
    };
    // The map gives, for each position, the column it showed before. The destination is counted
    // before the move: taking 1 to 4 puts it in front of old column 4, giving 0, 2, 3, 1, 4. The
    // map grows just as far as the move reaches. A move that changes nothing, such as 2 to 3 with
    // destination 4, returns false and leaves the map empty.
    const std::vector<MoveCase> moves = {
        {"one column to the right", 1, 1, 4, true, {0, 2, 3, 1, 4}},
        {"one column to the left", 3, 3, 1, true, {0, 3, 1, 2}},
        {"a block to the right", 1, 2, 5, true, {0, 3, 4, 1, 2, 5}},
        {"onto itself", 2, 2, 2, false, {}},
        {"just after itself", 2, 3, 4, false, {}},
    };
    for (const MoveCase& c : moves) {
        xfGridOrderMaps maps;
        EXPECT_EQ(maps.StoreMoveCols(c.first, c.last, c.destination), c.taken) << c.what;
        EXPECT_EQ(maps.GetColumnMap(), c.map) << c.what;
    }

    xfGridOrderMaps maps;
    maps.StoreMoveDataRows(2, 4, {2, 1, 0});
    EXPECT_EQ(maps.GetRowMap(), (std::vector<int>{0, 0, 4, 3, 2}));
    // The order indexes what the rows show now, not the original rows: applied to 4, 3, 2 the
    // order 1, 0, 2 gives 3, 4, 2. Successive sorts therefore add up.
    maps.StoreMoveDataRows(2, 4, {1, 0, 2});
    EXPECT_EQ(maps.GetRowMap(), (std::vector<int>{0, 0, 3, 4, 2}));
    EXPECT_EQ(maps.GetMappedRow(2), 3);
    EXPECT_EQ(maps.GetMappedRow(0), 0);
    // Rows past the end of the map, and negative ones, come back unchanged, so an unsorted grid
    // needs no map at all.
    EXPECT_EQ(maps.GetMappedRow(9), 9);
    EXPECT_EQ(maps.GetMappedRow(-2), -2);
    maps.ClearRows();
    EXPECT_EQ(maps.GetMappedRow(2), 2);

    // Unlike the row map, which held 0 below the sorted range, the column map fills the positions
    // before it with their own numbers.
    maps.StoreMoveDataCols(2, 3, {1, 0});
    EXPECT_EQ(maps.GetColumnMap(), (std::vector<int>{0, 1, 3, 2}));

    struct SortCase {
        const char* what;
        std::vector<std::wstring> texts;
        bool descending;
        std::vector<int> order;
    };
    // The result lists the source index for each place, so 10, 9, 100 gives 1, 0, 2. Numbers are
    // compared as such when all texts are numbers, with a comma for decimals and a trailing minus:
    // 12- is -12 and comes first. A single x makes the whole column text, where 10 precedes 9.
    // Equal texts keep their order even descending, so reversing an ascending result would not do.
    const std::vector<SortCase> sorts = {
        {"numbers as numbers", {L"10", L"9", L"100"}, false, {1, 0, 2}},
        {"numbers descending", {L"10", L"9", L"100"}, true, {2, 0, 1}},
        {"display numbers", {L"1.234,50", L"  999,00", L"12-"}, false, {2, 1, 0}},
        {"texts case-sensitive", {L"b", L"B", L"a"}, false, {1, 2, 0}},
        {"mixed: texts", {L"10", L"x", L"9"}, false, {0, 2, 1}},
        {"stable on equals", {L"a", L"a", L"a"}, true, {0, 1, 2}},
    };
    for (const SortCase& c : sorts) {
        EXPECT_EQ(xfSortOrder(c.texts, c.descending), c.order) << c.what;
    }
}

} // namespace

namespace {

// The column drag rewrites a width through the same entry finder the width reader uses: names match whole.
TEST(ColumnLayoutEntries, ReadAndRewriteMatchWholeNames) {
    // A width found for AB is replaced in place, keeping its neighbours and their order. Otherwise
    // a new entry is added at the end, even when AB stands there without a width: AB;C:W3; becomes
    // AB;C:W3;AB:W7; and the bare entry stays.
    const struct {
        const char* what;
        std::wstring layout;
        std::optional<int> read;
        std::wstring written; // after setting AB to 7
    } cases[] = {
        {"longer name first", L"XAB:W9;AB:W5;", 5, L"XAB:W9;AB:W7;"},
        {"only a longer name", L"XAB:W9;", std::nullopt, L"XAB:W9;AB:W7;"},
        {"first entry", L"AB:W12;C:W3;", 12, L"AB:W7;C:W3;"},
        {"name inside another's width", L"C:WAB;", std::nullopt, L"C:WAB;AB:W7;"},
        {"entry without width", L"AB;C:W3;", std::nullopt, L"AB;C:W3;AB:W7;"},
        {"empty", L"", std::nullopt, L"AB:W7;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfFindSavedWidth(c.layout, L"AB"), c.read) << c.what;
        // xfSetSavedWidth edits its argument, so it works on a copy; the untouched string is
        // needed again for the XAB comparison.
        std::wstring layout = c.layout;
        xfSetSavedWidth(layout, L"AB", 7);
        EXPECT_EQ(layout, c.written) << c.what;
        EXPECT_EQ(xfFindSavedWidth(layout, L"AB"), std::optional<int>(7)) << c.what;
        // Setting AB must leave XAB as it was: 9 where the layout has it, and no value where it
        // does not.
        EXPECT_EQ(xfFindSavedWidth(layout, L"XAB"), xfFindSavedWidth(c.layout, L"XAB")) << c.what;
    }
}

} // namespace
