#pragma once
// The arithmetic of the subfile grid, free of widgets: column widths from the saved column layout, the
// grid's total width and right edge, the fitted font size, the multi-row layout of a record that spans
// several display lines, the span matrix that merges its cells, the row and column order maps and the
// mapping of grid cells to records and fields. The grid widget feeds these with its model's facts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

// Component kinds the widths and the loaders read.
inline constexpr int kGridKindEdit = 1;
inline constexpr int kGridKindImage = 35;
inline constexpr int kGridKindCombo = 37;
inline constexpr int kGridKindMultiline = 45;
inline constexpr int kGridKindExtendedCombo = 53;
inline constexpr int kGridKindNoCell = 805;
// The value of the row-heading column of every block row of the multi-row layout.
inline constexpr int kGridRecordNumberCell = -999;

// What the width of one column depends on.
struct xfColumnFacts {
    std::wstring name;
    int length = 0;          // the field's length in characters
    int lines = 1;           // display lines the field spans
    wchar_t dataType = L'A'; // 'N' numeric
    int kind = 0;            // component kind
    bool hasValues = false;  // the field has a value list
    bool groupListed = false;
    bool tn = false; // the TN display attribute
    int pictureWidth = -1;
    int pictureHeight = -1;
    std::wstring keyword2311; // the text of keyword 2311, empty when none
    int headingLength = 0;    // characters of the column heading
};

// Where a field's entry of a column layout ("A:W5;B:W12;") stands: from its name to its ";" (or the end
// of the text). Names match whole: the entry starts the text or follows a ";", and ":" follows the name.
struct xfLayoutEntry {
    std::size_t begin = 0;
    std::size_t end = 0;
};
[[nodiscard]] std::optional<xfLayoutEntry> xfFindLayoutEntry(std::wstring_view layout, std::wstring_view name);
// The saved width of a field in a column layout, or nothing: its width is 1 to 3 digits between ":W" and
// ";".
[[nodiscard]] std::optional<int> xfFindSavedWidth(std::wstring_view layout, std::wstring_view name);
// The field's entry becomes "name:Wwidth" (the other entries untouched); without one it is added at the end.
void xfSetSavedWidth(std::wstring& layout, std::wstring_view name, int width);
// A column layout written again for columns in a new order: each column's entry "name:Wwidth;" keeps the
// width the old layout saved under that whole name, else takes the column's default width.
struct xfLayoutColumn {
    std::wstring name;
    int defaultWidth = 0;
};
[[nodiscard]] std::wstring xfRebuildColumnLayout(std::wstring_view old, const std::vector<xfLayoutColumn>& columns);
// The column's width in pixels for a character width `w`; minColumns is the session's minimum column width
// in characters (negative: none).
[[nodiscard]] int xfComputeColumnWidth(const xfColumnFacts& field, std::wstring_view layout, int w, bool flat,
                                       int minColumns);

// The grid's total width: the visible columns plus the row headings, the border room and the tree.
struct xfTotalsFacts {
    int columnsWidth = 0; // the sum of the visible columns' widths
    int w = 0;
    bool rowHeadersShown = true; // keyword 2178
    int keyword2192 = 0;
    int groupLevel = -1; // the row store's grouping: -1 none, 0 by fields, 1 the level tree
};
[[nodiscard]] int xfComputeTotalColumnsWidth(const xfTotalsFacts& facts);

// The grid's right edge at its initial update.
struct xfGridEdgeFacts {
    int modelLeft = 0;
    int totalWidth = 0;
    int w = 0;               // the character width of the field font
    bool optimize = false;   // the OptimizeGridWidth option
    int clientRight = 0;     // the right edge of the frame's client area
    bool windowFormat = false;
};
[[nodiscard]] int xfComputeGridRight(const xfGridEdgeFacts& facts);

// The font size that fits the grid's columns into its width; the model's right edge is narrowed when the
// fitted size is below the starting one.
struct xfFontFitFacts {
    int startSize = 8;
    bool hasGroupFields = false;
    bool hasTreeSetting = false; // a 604 setting text
    bool styleFits = false;      // the drawing style asks for fitting
    int fieldLengths = 0;        // the sum of the visible columns' field lengths
    int modelWidth = 0;          // pixels
    int minSize = 6;
    int maxSize = 16;
};
struct xfFontFit {
    int size = 8;
    std::optional<int> modelRight; // relative to the model's left edge
};
[[nodiscard]] xfFontFit xfFitFontToWidth(const xfFontFitFacts& facts);

// The multi-row layout: R rows of K values, column 0 the row-heading column (kGridRecordNumberCell), the
// others a field index or -1.
struct xfLayoutField {
    int index = 0;
    int displayRow = 0;
    int width = 1;
};
struct xfMultiRowLayout {
    int rows = 1;
    int columns = 1;
    std::vector<int> values{kGridRecordNumberCell};
    // False when the record is beyond the layout's working limits (lines, fields a line, columns a line):
    // the grid then shows it flat.
    bool fits = true;
};
inline constexpr int kLayoutMaxLines = 20;
inline constexpr int kLayoutMaxFieldsPerLine = 132;
inline constexpr int kLayoutMaxColumns = 256;
// Fields in index order (hidden fields and kind 805 already left out).
[[nodiscard]] xfMultiRowLayout xfComputeMultiRowLayout(const std::vector<xfLayoutField>& fields);

// A covered (merged) range of cells, inclusive.
struct xfCellRange {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    friend bool operator==(const xfCellRange&, const xfCellRange&) = default;
};

// The field index of every cell of one record block, with the merged cells of equal neighbours: along a
// block row, and down column 0; never across blocks.
class xfCellSpanMatrix {
public:
    void SetValues(int rows, int columns, const std::vector<int>& values);
    // The matrix row counted from 1 and the column of the first occurrence of the field, or -1.
    int FindValue(int& row, int& column, int field) const;
    // The grid row of the field in the record's block (and its column), or -1.
    int FindValueFrom(int& gridRow, int& column, int field, int record) const;
    [[nodiscard]] int GetRecordOfRow(int gridRow) const;
    // -1 for a cell outside the block's columns or above the grid.
    [[nodiscard]] int GetValue(int gridRow, int column) const;
    // The merged range the cell belongs to, moved to the cell's block.
    [[nodiscard]] std::optional<xfCellRange> GetCoveredCells(int gridRow, int column) const;
    [[nodiscard]] int GetRows() const { return m_rows; }
    [[nodiscard]] int GetColumns() const { return m_columns; }
    [[nodiscard]] bool IsBuilt() const { return m_built; }
    [[nodiscard]] const std::vector<xfCellRange>& GetRanges() const { return m_ranges; }

private:
    [[nodiscard]] const xfCellRange* FindRange(int row, int column) const;

    int m_rows = 1;
    int m_columns = 0;
    std::vector<int> m_values;
    std::vector<xfCellRange> m_ranges;
    // The range index of each cell of the block, -1 for a cell no range covers.
    std::vector<int> m_rangeOfCell;
    bool m_built = false;
};

// The row and column order maps: entry n holds the index shown at grid index n; 0 stands for n itself.
class xfGridOrderMaps {
public:
    [[nodiscard]] int GetMappedRow(int row) const { return Mapped(m_rows, row); }
    [[nodiscard]] int GetMappedCol(int column) const { return Mapped(m_columns, column); }
    // A block of columns moved before `destination`: true when the map took the move.
    bool StoreMoveCols(int first, int last, int destination);
    // Rows top..bottom sorted: newOrder[i] is the offset from top of the row that goes to top + i.
    void StoreMoveDataRows(int top, int bottom, const std::vector<int>& newOrder);
    void StoreMoveDataCols(int left, int right, const std::vector<int>& newOrder);
    void ClearRows() { m_rows.clear(); }
    void ClearColumns() { m_columns.clear(); }
    [[nodiscard]] const std::vector<int>& GetRowMap() const { return m_rows; }
    [[nodiscard]] const std::vector<int>& GetColumnMap() const { return m_columns; }

private:
    [[nodiscard]] static int Mapped(const std::vector<int>& map, int index);
    static void StoreMoveData(std::vector<int>& map, int first, int last, const std::vector<int>& newOrder,
                              bool identityBefore);

    std::vector<int> m_rows;
    std::vector<int> m_columns;
};

// The order a sort by one column gives: positions into texts, stable; numbers compare as numbers when
// every non-empty text is one, else the texts compare case-sensitively.
[[nodiscard]] std::vector<int> xfSortOrder(const std::vector<std::wstring>& texts, bool descending);

// Grid cells to records and fields. Flat: grid rows 0 and 1 are headings and record b shows on row b + 2,
// grid column c (from 1) shows entry c - 1 of the column order. Multi-row: the heading block is rows 0 to
// R - 1 and record b's block starts at row (b + 1) * R; the span matrix says which field a cell shows.
// Column 0 holds the row headings.
inline constexpr int kFlatFirstDataRow = 2;
class xfGridCellMapping {
public:
    bool flat = true;
    int rowsPerRecord = 1;
    std::span<const int> columnOrder; // field indexes of the shown columns, in order (not owned)
    const xfCellSpanMatrix* spans = nullptr;
    const xfGridOrderMaps* maps = nullptr;

    [[nodiscard]] int FirstDataRow() const { return flat ? kFlatFirstDataRow : rowsPerRecord; }
    [[nodiscard]] int GetRecordIndex(int row, int column) const;
    [[nodiscard]] int GetCellFieldIndex(int row, int column) const;
    [[nodiscard]] int GetFieldColumn(int field) const;
    int FindFieldCell(int& row, int& column, int field, int record) const;
};
