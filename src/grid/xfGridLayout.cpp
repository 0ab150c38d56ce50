/*
 * Works out the geometry and the cell-to-data mapping of the subfile grid from plain values,
 * without touching a window. Saved widths are kept as text entries such as "AB:W12;", which the
 * column width calculation reads before the totals and the right edge are derived. For records
 * shown on several lines, the multi-row layout yields a matrix of field indexes in the form the
 * span matrix takes; SetValues has to run before the matrix is asked for cells. The order maps
 * remember moved columns and sorted rows, and the cell mapping combines maps or matrix to
 * translate between grid cells, records and fields.
 */
#include "xfGridLayout.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

// ---------------------------------------------------------------------------
// Column widths

std::optional<xfLayoutEntry> xfFindLayoutEntry(std::wstring_view layout, std::wstring_view name) {
    // An empty name would match at every position, so a text like ":W9;" would give it an entry.
    if (name.empty()) {
        return std::nullopt;
    }
    // A whole name only: at the start of the text or right after a ";", followed by ":" ("AB" is never
    // read out of "XAB:W9;").
    for (std::size_t at = layout.find(name); at != std::wstring_view::npos; at = layout.find(name, at + 1)) {
        const bool starts = at == 0 || layout[at - 1] == L';';
        const std::size_t after = at + name.size();
        if (!starts || after >= layout.size() || layout[after] != L':') {
            continue;
        }
        // The entry's end is the position of its ";", which stays outside the range: in
        // "AB:W12;CD:W7;" the name CD gives begin 7 and end 12. Without a closing ";" the end is
        // the size of the text, which is how xfFindSavedWidth recognises an unterminated entry.
        const std::size_t end = layout.find(L';', after);
        return xfLayoutEntry{at, end == std::wstring_view::npos ? layout.size() : end};
    }
    return std::nullopt;
}

std::optional<int> xfFindSavedWidth(std::wstring_view layout, std::wstring_view name) {
    const std::optional<xfLayoutEntry> entry = xfFindLayoutEntry(layout, name);
    // An entry that runs to the end of the text has lost its ";" and possibly digits too: "AB:W12"
    // could be the rest of "AB:W120;". Its width is therefore not used.
    if (!entry || entry->end >= layout.size()) {
        return std::nullopt;
    }
    const std::wstring_view text = layout.substr(entry->begin, entry->end - entry->begin);
    const std::size_t marker = text.find(L":W");
    if (marker == std::wstring_view::npos) {
        return std::nullopt;
    }
    // A width is one to three digits: anything else is a damaged entry, read as no width at all.
    const std::wstring_view digits = text.substr(marker + 2);
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return std::nullopt;
    }
    int n = 0;
    for (const wchar_t c : digits) {
        n = n * 10 + (c - L'0');
    }
    return n;
}

// Replaces the name's entry where it stands, so the order of the others is kept, or appends a new
// one. The width is held to 0 to 999 because xfFindSavedWidth accepts at most three digits:
// setting CD to 1200 in "AB:W12;CD:W7;" gives "AB:W12;CD:W999;".
void xfSetSavedWidth(std::wstring& layout, std::wstring_view name, int width) {
    if (name.empty()) {
        return;
    }
    std::wstring entry(name);
    entry += L":W";
    entry += std::to_wstring(std::clamp(width, 0, 999));
    if (const std::optional<xfLayoutEntry> found = xfFindLayoutEntry(layout, name)) {
        layout.replace(found->begin, found->end - found->begin, entry);
        return;
    }
    // A name is only recognised at the start or right after a ";", so a missing separator has to
    // be added before the new entry.
    if (!layout.empty() && layout.back() != L';') {
        layout += L';';
    }
    layout += entry;
    layout += L';';
}

// The result holds the given columns alone, in their order; entries of columns no longer listed
// are dropped. With the old text "AB:W12;XX:W5;" and the columns AB and CD, the latter with
// default 7, it is "AB:W12;CD:W7;". A name listed twice still gets one entry, since the second
// call replaces the first.
std::wstring xfRebuildColumnLayout(std::wstring_view old, const std::vector<xfLayoutColumn>& columns) {
    std::wstring layout;
    for (const xfLayoutColumn& column : columns) {
        xfSetSavedWidth(layout, column.name, xfFindSavedWidth(old, column.name).value_or(column.defaultWidth));
    }
    return layout;
}

namespace {

// The number after "W:" in a keyword-2311 text, ended by a blank, ";" or the end of the text.
std::optional<int> WidthOf2311(std::wstring_view text) {
    const std::size_t at = text.find(L"W:");
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    std::size_t i = at + 2;
    int n = 0;
    std::size_t digits = 0;
    // At most four digits are read, which keeps n small. A fifth digit then fails the terminator
    // test below, so "W:12345" gives no width rather than 1234.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9' && digits < 4; ++i, ++digits) {
        n = n * 10 + (text[i] - L'0');
    }
    if (digits == 0 || (i < text.size() && text[i] != L' ' && text[i] != L';')) {
        return std::nullopt;
    }
    return n;
}

} // namespace

// Turns a length in characters into a width, counting w for each character plus fixed margins.
// With w 8, an edit field of length 10 that is not of type N gets 11 * 8 + 1 = 89, or 80 + 4 + 1 =
// 85 when flat; a value list adds 3 * 8 - 3 = 21 more.
int xfComputeColumnWidth(const xfColumnFacts& field, std::wstring_view layout, int w, bool flat,
                         int minColumns) {
    int n = field.length;
    bool saved = false;
    // A group-listed field counts as five characters whatever width is saved for it. As saved
    // stays false, its heading may still widen the column at the end.
    if (field.groupListed) {
        n = 5;
    } else if (const std::optional<int> width = xfFindSavedWidth(layout, field.name)) {
        n = *width;
        saved = true;
    }
    // Applies to a saved width as well: 20 saved for a field of 3 lines counts as 60 characters.
    if (field.lines > 1) {
        n *= field.lines;
    }
    int width = 0;
    if (n == 1) {
        width = 2 * w + 4;
    } else {
        width = flat ? n * w + w / 2 : (n + 1) * w;
    }
    width += field.dataType == L'N' ? 2 : 1;
    switch (field.kind) {
    case kGridKindEdit:
    case kGridKindCombo:
    case kGridKindMultiline:
        if (field.hasValues) {
            // Room for the drop-down button.
            width += 3 * w - 3;
        }
        break;
    case kGridKindImage:
        // 2 * w + 5 is what a one-character field of a type other than N has reached by now. Just
        // that width is replaced by the picture's size; other image fields keep their character
        // width plus 2.
        if (width != 2 * w + 5) {
            width += 2;
        } else if (field.tn) {
            width = 100;
        } else if (field.pictureWidth <= 0) {
            width = 12;
        } else if (field.pictureHeight == -1) {
            // The value -1 has to be caught before the product below, which would turn it into a
            // negative width.
            width = std::max(field.pictureWidth + 4, 12);
        } else {
            // For example, pictureWidth 16 and pictureHeight 3 give 18 * 3 + 2 = 56.
            width = (field.pictureWidth + 2) * field.pictureHeight + 2;
        }
        break;
    case kGridKindExtendedCombo:
        // n already includes the saved width and the number of lines, so a column saved wider than
        // 2 ignores the keyword. With w 8 the text "W:12" gives 11 * 8 + 7 = 95.
        if (n <= 2) {
            if (const std::optional<int> chars = WidthOf2311(field.keyword2311)) {
                width = (*chars - 1) * w + 7;
            }
        }
        break;
    default:
        break;
    }
    // A narrow column grows to its heading unless a width was saved for it; a negative minColumns
    // switches this off. With w 8 and minColumns 10, a width of 33 is below 81, so a heading of 15
    // characters makes it 121, while a heading of 10 leaves it at 33.
    if (!saved && minColumns >= 0 && width < minColumns * w + 1 && field.headingLength > minColumns) {
        width = field.headingLength * w + 1;
    }
    return width;
}

// With columnsWidth 400, w 8 and row headers shown the sum is 424; keyword2192 at 0 makes it 454,
// and group level 1 brings that down to 274.
int xfComputeTotalColumnsWidth(const xfTotalsFacts& facts) {
    int total = facts.columnsWidth + (facts.rowHeadersShown ? 3 : 5) * facts.w;
    if (facts.keyword2192 == 0) {
        total += 30;
    }
    if (facts.groupLevel == 1) {
        total -= 180;
    }
    return total;
}

// The limits apply to the right edge itself, not to the width, so a grid placed further right has
// less room. With modelLeft 10, totalWidth 1200 and w 8, the edge of 1210 is cut to 1064, or to
// 1024 for a window format. With optimize set, only the client area counts.
int xfComputeGridRight(const xfGridEdgeFacts& facts) {
    int right = facts.modelLeft + facts.totalWidth;
    if (facts.optimize) {
        right = std::min(right, facts.clientRight - 20);
    } else {
        right = std::min(right, 133 * facts.w);
        if (facts.windowFormat) {
            right = std::min(right, 128 * facts.w);
        }
    }
    return right;
}

// Picks the font size at which the fields fill the model's width, within the given limits. A
// modelWidth of 850 and fieldLengths of 80 give 850 / 85 = 10; from a start size of 12 that is a
// reduction, so modelRight becomes 10 * 83 = 830. When the size does not shrink, modelRight stays
// unset.
xfFontFit xfFitFontToWidth(const xfFontFitFacts& facts) {
    xfFontFit fit{facts.startSize, std::nullopt};
    if (facts.hasGroupFields || facts.hasTreeSetting || !facts.styleFits) {
        return fit;
    }
    // The constant 5 keeps the divisor above zero even when there are no field lengths.
    int size = facts.modelWidth / (std::max(facts.fieldLengths, 0) + 5);
    size = std::min(std::max(size, facts.minSize), facts.maxSize);
    fit.size = size;
    if (size < facts.startSize) {
        fit.modelRight = size * (facts.fieldLengths + 3);
    }
    return fit;
}

// ---------------------------------------------------------------------------
// Multi-row layout

namespace {

struct LayoutEntry {
    int index = 0;
    int width = 1;
};

// One display line of the record, with the group of entries currently being aligned against the
// other lines.
struct LayoutLine {
    std::vector<LayoutEntry> entries;
    // First entry of the current group, or -1 when the line has nothing left to emit.
    int a = 0;
    // Last entry taken into the group. It becomes -1 as soon as the line's final entry is taken,
    // while that group still waits to be emitted.
    int b = 0;
    // Columns the group covers so far, including those gained by widening an entry.
    int c = 0;
};

} // namespace

// Lays the lines out in groups that end on a common column. Take fields 0 and 1 of widths 2 and 3
// on the first line, 2 and 3 of widths 2 and 2 on the second. Field 0 takes two columns alone,
// field 2 is widened to 3 to match field 1, and field 3 follows. After the record number cell the
// rows read 0 0 1 1 1 -1 -1 and -1 -1 2 2 2 3 3, so the layout has 8 columns.
xfMultiRowLayout xfComputeMultiRowLayout(const std::vector<xfLayoutField>& fields) {
    std::vector<LayoutLine> lines;
    int previousRow = 0;
    for (const xfLayoutField& field : fields) {
        // Only consecutive fields are compared, so the fields must come sorted by displayRow; a
        // row number that returns later would open another line.
        if (lines.empty() || field.displayRow != previousRow) {
            lines.emplace_back();
        }
        previousRow = field.displayRow;
        lines.back().entries.push_back({field.index, std::max(field.width, 1)});
    }
    xfMultiRowLayout layout;
    const bool tooLarge = lines.size() > static_cast<std::size_t>(kLayoutMaxLines) ||
                          std::any_of(lines.begin(), lines.end(), [](const LayoutLine& l) {
                              return l.entries.size() > static_cast<std::size_t>(kLayoutMaxFieldsPerLine);
                          }) ||
                          std::any_of(fields.begin(), fields.end(),
                                      [](const xfLayoutField& f) { return f.width > kLayoutMaxColumns; });
    if (tooLarge) {
        layout.fits = false;
        return layout;
    }
    // A record without shown fields still has its one row.
    const int lineCount = std::max(static_cast<int>(lines.size()), 1);
    // With fewer than two lines there is nothing to align, and the matrix is just the record
    // number cell.
    if (lines.size() < 2) {
        layout.rows = lineCount;
        layout.columns = 1;
        layout.values.assign(static_cast<std::size_t>(lineCount), kGridRecordNumberCell);
        return layout;
    }
    std::vector<std::vector<int>> rows(lines.size());
    const auto overflows = [&rows] {
        return std::any_of(rows.begin(), rows.end(),
                           [](const std::vector<int>& r) { return r.size() > kLayoutMaxColumns; });
    };
    // The first field of line 0 stands alone over its columns; the other lines start with as many empty
    // ones.
    const int firstWidth = lines[0].entries[0].width;
    rows[0].assign(static_cast<std::size_t>(firstWidth), lines[0].entries[0].index);
    for (std::size_t l = 1; l < lines.size(); ++l) {
        rows[l].assign(static_cast<std::size_t>(firstWidth), -1);
    }
    int target = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        LayoutLine& line = lines[l];
        // Entry 0 of the first line is already placed. If it was the only one, that line is
        // finished before the loop begins.
        const int start = l == 0 ? 1 : 0;
        if (start >= static_cast<int>(line.entries.size())) {
            line.a = line.b = -1;
            line.c = 0;
            continue;
        }
        line.a = line.b = start;
        line.c = line.entries[static_cast<std::size_t>(start)].width;
        target = std::max(target, line.c);
    }
    const auto active = [&lines] {
        return std::any_of(lines.begin(), lines.end(), [](const LayoutLine& l) { return l.b != -1; });
    };
    while (active()) {
        // Alignment: every active line takes entries (or widens its last) until it reaches the target; a
        // line that passes it raises the target and the pass starts again.
        for (std::size_t l = 0; l < lines.size(); ++l) {
            LayoutLine& line = lines[l];
            if (line.b == -1) {
                continue;
            }
            const auto hasNext = [&line] { return line.b + 1 < static_cast<int>(line.entries.size()); };
            const auto nextWidth = [&line] { return line.entries[static_cast<std::size_t>(line.b + 1)].width; };
            while (line.c < target) {
                if (!hasNext()) {
                    break;
                }
                // A line two or more columns short takes its next entry whatever the width, and
                // may pass the target. One column short, it takes only an entry of width 1, which
                // fits exactly; otherwise the test below widens its last entry by one.
                if (line.c < target - 1 || (line.c == target - 1 && nextWidth() == 1)) {
                    ++line.b;
                    line.c += line.entries[static_cast<std::size_t>(line.b)].width;
                }
                if (line.c == target - 1 && (!hasNext() || nextWidth() != 1)) {
                    ++line.entries[static_cast<std::size_t>(line.b)].width;
                    ++line.c;
                }
            }
            const bool last = !hasNext();
            const int reached = line.c;
            if (last) {
                // Marks the line as exhausted but leaves a and c alone, because the emit step
                // still needs them for this last group.
                line.b = -1;
            }
            if (reached > target) {
                target = reached;
                // The increment of the loop wraps this to 0. Lines that still have entries are
                // then stretched to the new target; exhausted ones are skipped and stay short,
                // which is harmless to alignment because nothing follows them.
                l = static_cast<std::size_t>(-1);
            }
        }
        // Emit the groups.
        for (std::size_t l = 0; l < lines.size(); ++l) {
            LayoutLine& line = lines[l];
            if (line.c <= 0 || line.a == -1) {
                continue;
            }
            const int end = line.b == -1 ? static_cast<int>(line.entries.size()) - 1 : line.b;
            for (int e = line.a; e <= end; ++e) {
                const LayoutEntry& entry = line.entries[static_cast<std::size_t>(e)];
                rows[l].insert(rows[l].end(), static_cast<std::size_t>(entry.width), entry.index);
            }
        }
        // Checked after each round of groups, so an oversized layout is given up before more
        // columns are added.
        if (overflows()) {
            layout.fits = false;
            return layout;
        }
        // Advance.
        target = 0;
        // Each remaining line starts its next group with one entry, and the widest of these sets
        // the new target.
        for (LayoutLine& line : lines) {
            if (line.b == -1) {
                line.a = -1;
                line.c = 0;
                continue;
            }
            ++line.b;
            line.a = line.b;
            line.c = line.entries[static_cast<std::size_t>(line.b)].width;
            target = std::max(target, line.c);
        }
    }
    std::size_t longest = 0;
    for (const std::vector<int>& row : rows) {
        longest = std::max(longest, row.size());
    }
    layout.rows = static_cast<int>(lines.size());
    layout.columns = static_cast<int>(longest) + 1;
    // Filling with -1 first leaves the tail of rows shorter than the longest one empty.
    layout.values.assign(static_cast<std::size_t>(layout.rows * layout.columns), -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t base = r * static_cast<std::size_t>(layout.columns);
        layout.values[base] = kGridRecordNumberCell;
        std::copy(rows[r].begin(), rows[r].end(), layout.values.begin() + static_cast<std::ptrdiff_t>(base + 1));
    }
    return layout;
}

// ---------------------------------------------------------------------------
// Span matrix

void xfCellSpanMatrix::SetValues(int rows, int columns, const std::vector<int>& values) {
    m_rows = std::max(rows, 1);
    m_columns = std::max(columns, 0);
    const std::size_t size = static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns);
    m_values.assign(size, -1);
    std::copy_n(values.begin(), std::min(size, values.size()), m_values.begin());
    m_ranges.clear();
    m_rangeOfCell.assign(size, -1);
    const auto at = [this](int r, int c) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(c);
    };
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_columns; ++j) {
            if (m_rangeOfCell[at(i, j)] != -1) {
                continue;
            }
            const int value = m_values[at(i, j)];
            int k = 0;
            // Equal neighbours merge to the right, empty cells (-1) included: 0 0 1 1 1 gives one
            // range of two cells and one of three.
            while (j + k + 1 < m_columns && m_values[at(i, j + k + 1)] == value) {
                ++k;
            }
            int m = 0;
            // Only column 0 merges downwards, so the record number spans all lines of its block,
            // while a field repeated on another line keeps separate ranges.
            if (j == 0) {
                while (i + m + 1 < m_rows && m_values[at(i + m + 1, 0)] == value) {
                    ++m;
                }
            }
            // A cell that stands alone gets no range, and FindRange answers nullptr for it.
            if (k == 0 && m == 0) {
                continue;
            }
            const int id = static_cast<int>(m_ranges.size());
            m_ranges.push_back({i, j, i + m, j + k});
            for (int r = i; r <= i + m; ++r) {
                for (int c = j; c <= j + k; ++c) {
                    m_rangeOfCell[at(r, c)] = id;
                }
            }
        }
    }
    m_built = true;
}

// Finds the field's first cell, line by line from the left. The row comes back counted from 1 but
// the column from 0; when the field is absent both arguments are left untouched.
int xfCellSpanMatrix::FindValue(int& row, int& column, int field) const {
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_columns; ++j) {
            if (m_values[static_cast<std::size_t>(i * m_columns + j)] == field) {
                row = i + 1;
                column = j;
                return row;
            }
        }
    }
    return -1;
}

int xfCellSpanMatrix::FindValueFrom(int& gridRow, int& column, int field, int record) const {
    int row = -1;
    if (FindValue(row, column, field) == -1) {
        return -1;
    }
    // The block above the first record holds the headings, hence record + 1. With two rows per
    // block, a field on the second line has row 2, so for record 0 the grid row is 2 + 2 - 1 = 3.
    gridRow = row + (record + 1) * m_rows - 1;
    return gridRow;
}

int xfCellSpanMatrix::GetRecordOfRow(int gridRow) const {
    // Counts the heading block as 0, so the first record answers 1, one more than
    // xfGridCellMapping::GetRecordIndex gives.
    return gridRow / m_rows;
}

int xfCellSpanMatrix::GetValue(int gridRow, int column) const {
    if (gridRow < 0 || column < 0 || column >= m_columns) {
        return -1;
    }
    // The same block repeats down the grid, so the remainder picks the line within it, for heading
    // rows as well.
    return m_values[static_cast<std::size_t>((gridRow % m_rows) * m_columns + column)];
}

const xfCellRange* xfCellSpanMatrix::FindRange(int row, int column) const {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) {
        return nullptr;
    }
    const int id = m_rangeOfCell[static_cast<std::size_t>(row * m_columns + column)];
    // The pointer leads into m_ranges and is valid only until the next SetValues.
    return id < 0 ? nullptr : &m_ranges[static_cast<std::size_t>(id)];
}

std::optional<xfCellRange> xfCellSpanMatrix::GetCoveredCells(int gridRow, int column) const {
    if (gridRow < 0) {
        return std::nullopt;
    }
    const int inBlock = gridRow % m_rows;
    const xfCellRange* range = FindRange(inBlock, column);
    if (range == nullptr) {
        return std::nullopt;
    }
    const int shift = gridRow - inBlock;
    return xfCellRange{range->top + shift, range->left, range->bottom + shift, range->right};
}

// ---------------------------------------------------------------------------
// Order maps and sorting

int xfGridOrderMaps::Mapped(const std::vector<int>& map, int index) {
    // A stored 0 means that nothing was recorded, and the index stands for itself, as it does
    // beyond the end of the map.
    if (index < 0 || static_cast<std::size_t>(index) >= map.size() || map[static_cast<std::size_t>(index)] == 0) {
        return index;
    }
    return map[static_cast<std::size_t>(index)];
}

// The destination is the column before which the block goes, in the numbering before the move.
// Moving 2 to 3 before 5 turns 0 1 2 3 4 5 into 0 1 4 2 3 5. Destinations that would leave the
// block in place are refused with false.
bool xfGridOrderMaps::StoreMoveCols(int first, int last, int destination) {
    if (first < 0 || last < first || destination < 0 || destination == first || destination == last + 1) {
        return false;
    }
    const std::size_t span = static_cast<std::size_t>(std::max(last, destination)) + 1;
    if (m_columns.size() < span) {
        m_columns.resize(span, 0);
    }
    // Unrecorded entries must become explicit before they shift: a 0 carried to another position
    // would be read as that position's own index.
    for (std::size_t i = 0; i < span; ++i) {
        if (m_columns[i] == 0) {
            m_columns[i] = static_cast<int>(i);
        }
    }
    const auto count = static_cast<std::size_t>(last - first + 1);
    std::vector<int> block(m_columns.begin() + first, m_columns.begin() + last + 1);
    m_columns.insert(m_columns.begin() + destination, block.begin(), block.end());
    // Inserting ahead of the block pushes the old copy right by count; inserting behind it leaves
    // the old copy at first.
    const std::size_t oldStart = destination < first ? static_cast<std::size_t>(first) + count
                                                     : static_cast<std::size_t>(first);
    m_columns.erase(m_columns.begin() + static_cast<std::ptrdiff_t>(oldStart),
                    m_columns.begin() + static_cast<std::ptrdiff_t>(oldStart + count));
    return true;
}

void xfGridOrderMaps::StoreMoveData(std::vector<int>& map, int first, int last, const std::vector<int>& newOrder,
                                    bool identityBefore) {
    if (first < 0 || last < first) {
        return;
    }
    // The entries are read through the map before anything is overwritten, so a new order builds
    // on earlier ones. With first 2 and the order 2 0 1, an empty map gets 4 2 3 from position 2;
    // applying the same order again gives 3 4 2.
    std::vector<int> entries;
    entries.reserve(newOrder.size());
    for (const int offset : newOrder) {
        entries.push_back(Mapped(map, offset + first));
    }
    if (map.size() < static_cast<std::size_t>(last) + 1) {
        map.resize(static_cast<std::size_t>(last) + 1, 0);
    }
    if (identityBefore) {
        for (int i = 0; i < first; ++i) {
            map[static_cast<std::size_t>(i)] = i;
        }
    }
    for (std::size_t i = 0; i < entries.size() && static_cast<std::size_t>(first) + i < map.size(); ++i) {
        map[static_cast<std::size_t>(first) + i] = entries[i];
    }
}

void xfGridOrderMaps::StoreMoveDataRows(int top, int bottom, const std::vector<int>& newOrder) {
    StoreMoveData(m_rows, top, bottom, newOrder, false);
}

void xfGridOrderMaps::StoreMoveDataCols(int left, int right, const std::vector<int>& newOrder) {
    StoreMoveData(m_columns, left, right, newOrder, true);
}

namespace {

// Reads a number in its display form, with "." between thousands, "," for decimals and an optional
// trailing minus: "1.234,50-" becomes -1234.5. Blank text and text with anything left over, such
// as "12A", give no value.
std::optional<double> NumberOf(const std::wstring& text) {
    std::size_t start = text.find_first_not_of(L' ');
    if (start == std::wstring::npos) {
        return std::nullopt;
    }
    std::wstring digits;
    for (std::size_t i = start; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'.') {
            continue; // thousands separator of the display form
        }
        digits += c == L',' ? L'.' : c;
    }
    while (!digits.empty() && digits.back() == L' ') {
        digits.pop_back();
    }
    bool negative = false;
    if (!digits.empty() && digits.back() == L'-') {
        negative = true;
        digits.pop_back();
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    wchar_t* end = nullptr;
    // wcstod expects the decimal point of the current C locale, so the conversion above relies on
    // that being ".".
    const double value = std::wcstod(digits.c_str(), &end);
    if (end == nullptr || *end != L'\0') {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

// Returns the positions of the texts in sorted order, the form StoreMoveDataRows takes as offsets
// from its top row. Numbers are compared only if there is at least one and all other texts are
// blank: "10", "9" and "" sort ascending as 2 1 0, whereas as plain text they would give 2 0 1.
std::vector<int> xfSortOrder(const std::vector<std::wstring>& texts, bool descending) {
    std::vector<std::optional<double>> numbers;
    numbers.reserve(texts.size());
    bool numeric = false;
    bool allNumbers = true;
    for (const std::wstring& text : texts) {
        numbers.push_back(NumberOf(text));
        if (numbers.back()) {
            numeric = true;
        } else if (text.find_first_not_of(L' ') != std::wstring::npos) {
            allNumbers = false;
        }
    }
    numeric = numeric && allNumbers;
    std::vector<int> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    const auto less = [&](int x, int y) {
        const auto ux = static_cast<std::size_t>(x);
        const auto uy = static_cast<std::size_t>(y);
        if (numeric) {
            // In a numeric column a blank counts as zero and so sorts between negative and
            // positive values.
            const double a = numbers[ux].value_or(0.0);
            const double b = numbers[uy].value_or(0.0);
            // Descending order swaps the operands instead of reversing the result, so equal texts
            // keep their original order in both directions.
            return descending ? b < a : a < b;
        }
        return descending ? texts[uy] < texts[ux] : texts[ux] < texts[uy];
    };
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

// ---------------------------------------------------------------------------
// Cell mapping

int xfGridCellMapping::GetRecordIndex(int row, int /*column*/) const {
    if (row < 0) {
        return -1;
    }
    if (flat) {
        const int mapped = maps != nullptr ? maps->GetMappedRow(row) : row;
        return mapped < kFlatFirstDataRow ? -1 : mapped - kFlatFirstDataRow;
    }
    return row / std::max(rowsPerRecord, 1) - 1;
}

int xfGridCellMapping::GetCellFieldIndex(int row, int column) const {
    if (flat) {
        // Column 0 holds the row headings, so grid column c reads columnOrder at c - 1.
        if (column <= 0 || static_cast<std::size_t>(column) > columnOrder.size()) {
            return -1;
        }
        return columnOrder[static_cast<std::size_t>(column - 1)];
    }
    return spans != nullptr ? spans->GetValue(row, column) : -1;
}

// The reverse of GetCellFieldIndex. In the multi-row grid a field covers several cells, and the
// answer is the leftmost column on the first line that shows it.
int xfGridCellMapping::GetFieldColumn(int field) const {
    if (flat) {
        const auto found = std::find(columnOrder.begin(), columnOrder.end(), field);
        return found == columnOrder.end() ? -1 : static_cast<int>(found - columnOrder.begin()) + 1;
    }
    int row = -1;
    int column = -1;
    return spans != nullptr && spans->FindValue(row, column, field) != -1 ? column : -1;
}

int xfGridCellMapping::FindFieldCell(int& row, int& column, int field, int record) const {
    // Both start at -1 because FindValueFrom leaves them alone when the field is absent. The
    // multi-row case returns 1 regardless, so there the row and column tell whether a cell was
    // found.
    row = -1;
    column = -1;
    if (flat) {
        const int found = GetFieldColumn(field);
        if (found == -1) {
            return -1;
        }
        row = record + kFlatFirstDataRow;
        column = found;
        return 1;
    }
    if (spans != nullptr) {
        (void)spans->FindValueFrom(row, column, field, record);
    }
    return 1;
}
