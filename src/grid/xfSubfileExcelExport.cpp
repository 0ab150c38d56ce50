// "Esporta in Excel": the grid's selected cells, column by column, as a workbook the desktop opens or as an
// old worksheet file. Each selected column gives a column of the sheet: its heading, then the values of
// the selected records that show in it, one under the other.
#include "xfSubfileExcelExport.h"
#include "excelWorksheet.h"
#include "xfEnvironmentServices.h"
#include "xfExcelDriver.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfSubfileRows.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Grid rows from this number on are never exported.
constexpr int kFirstRowNotExported = 99999;
// The spreadsheet version from which the workbook is written; below it the old worksheet file.
constexpr int kFirstWorkbookVersion = 9;
// Grouping modes: by fields, with a tree column for each grouping field; a level tree, whose level
// columns stand in front of the data.
constexpr int kGroupingByFields = 0;
constexpr int kGroupingLevelTree = 1;
// A worksheet label holds at most this many bytes before the worksheet's own cut.
constexpr std::size_t kLabelBytes = 4096;
constexpr int kKindCombo = 37;
constexpr int kKindImage = 35;

} // namespace

// What an export does with the cells taken: a column's heading, then its values.
struct xfSubfileExcelExport::Sink {
    virtual ~Sink() = default;
    // The first cell taken in a grid column: a new sheet column with its heading.
    virtual void Heading(xfFieldModel& field, const std::wstring& heading) = 0;
    // A value under it: an empty text (ND), a number, or a text.
    virtual void Empty() = 0;
    virtual void Number(double value) = 0;
    virtual void Text(const std::wstring& text) = 0;
};

std::vector<int> xfSubfileExcelExport::ExportRowsOf(const std::vector<std::pair<int, int>>& ranges) {
    std::vector<int> rows;
    std::vector<char> seen;
    for (const auto& [first, last] : ranges) {
        const int top = std::max(first, 1);
        const int bottom = std::min(last, kFirstRowNotExported - 1);
        if (top > bottom) {
            continue;
        }
        if (seen.size() < static_cast<std::size_t>(bottom) + 1) {
            seen.resize(static_cast<std::size_t>(bottom) + 1, 0);
        }
        for (int r = top; r <= bottom; ++r) {
            if (seen[static_cast<std::size_t>(r)] == 0) {
                seen[static_cast<std::size_t>(r)] = 1;
                rows.push_back(r);
            }
        }
    }
    return rows;
}

std::vector<int> xfSubfileExcelExport::ExportColumnsOf(const std::vector<std::pair<int, int>>& ranges,
                                                       int groupingMode, int treeColumns) {
    std::vector<int> columns;
    std::vector<char> seen;
    const int firstData = groupingMode == kGroupingLevelTree ? 1 + std::max(treeColumns, 0) : 1;
    for (const auto& [first, last] : ranges) {
        const int left = std::max(first, firstData);
        if (left > last) {
            continue;
        }
        if (seen.size() < static_cast<std::size_t>(last) + 1) {
            seen.resize(static_cast<std::size_t>(last) + 1, 0);
        }
        for (int c = left; c <= last; ++c) {
            if (seen[static_cast<std::size_t>(c)] == 0) {
                seen[static_cast<std::size_t>(c)] = 1;
                columns.push_back(c);
            }
        }
    }
    return columns;
}

bool xfSubfileExcelExport::IsRangeSelected(const xfSubfileControl& grid) {
    const QItemSelectionModel* selection = grid.selectionModel();
    if (selection == nullptr) {
        return false;
    }
    const QItemSelection ranges = selection->selection();
    return ranges.size() > 1 ||
           (ranges.size() == 1 && (ranges.front().height() > 1 || ranges.front().width() > 1));
}

namespace {

// The selection's row and column ranges as grid rows and columns (the current cell without one).
void GetExportRanges(const xfSubfileControl& grid, std::vector<std::pair<int, int>>& rows,
                     std::vector<std::pair<int, int>>& columns) {
    if (const QItemSelectionModel* selection = grid.selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection()) {
            const int top = grid.GridRowOfView(range.top());
            const int bottom = grid.GridRowOfView(range.bottom());
            if (bottom - top == range.bottom() - range.top()) {
                rows.emplace_back(top, bottom);
            } else {
                // A tree shows only some of its rows: each view row names its own grid row.
                for (int v = range.top(); v <= range.bottom(); ++v) {
                    const int row = grid.GridRowOfView(v);
                    rows.emplace_back(row, row);
                }
            }
            columns.emplace_back(range.left() + 1, range.right() + 1);
        }
    }
    if (rows.empty()) {
        if (const auto [row, column] = grid.GetCurrentCell(); row >= grid.GetFirstDataRow() && column >= 1) {
            rows.emplace_back(row, row);
            columns.emplace_back(column, column);
        }
    }
}

// What the grid shows in a cell of a folder or summary row or of the tree's columns: a label, a total or
// nothing. A label merged over several columns is written once, in the first exported column it covers.
std::wstring GridShownText(const xfSubfileControl& grid, int row, int column, const std::vector<int>& columns) {
    if (const std::optional<xfCellRange> range = grid.GetCoveredCellsRowCol(row, column)) {
        for (const int c : columns) {
            if (c >= range->left && c < column) {
                return {};
            }
        }
        return grid.ComposeCellStyle(range->top, range->left, true).value;
    }
    return grid.ComposeCellStyle(row, column, true).value;
}

} // namespace

bool xfSubfileExcelExport::WalkExportCells(xfSubfileControl& grid, Sink& sink) {
    xfSubfileModelEx* subfile = grid.GetSubfile();
    if (subfile == nullptr || grid.GetRowsPerRecord() > 1 || !grid.IsSelecting()) {
        return false;
    }
    std::vector<std::pair<int, int>> rowRanges;
    std::vector<std::pair<int, int>> columnRanges;
    GetExportRanges(grid, rowRanges, columnRanges);
    xfSubfileRows& store = subfile->GetRows();
    const int mode = store.GetGroupingMode();
    const std::vector<int> rows = ExportRowsOf(rowRanges);
    const std::vector<int> columns = ExportColumnsOf(columnRanges, mode, store.GetTreeColumnCount());
    const int records = subfile->GetRowCount();
    for (const int column : columns) {
        bool headed = false;
        for (const int row : rows) {
            const int record = grid.GetRecordIndex(row, column);
            const int fieldIndex = grid.GetCellFieldIndex(row, column);
            if (record < 0 || record >= records || fieldIndex < 0) {
                continue;
            }
            const xfSubfileRow* subfileRow = subfile->GetRow(record);
            // Hidden rows are left out only where the fields' grouping hides them.
            if (subfileRow == nullptr || (subfileRow->IsVisible() == 0 && mode == kGroupingByFields)) {
                continue;
            }
            const std::wstring* shown = nullptr;
            xfFieldModel* cell = subfile->ReadRowCell(record, fieldIndex, shown);
            if (cell == nullptr || shown == nullptr) {
                continue;
            }
            // The source keeps the description's attributes and edit settings.
            xfFieldModel& field = cell->GetSource() != nullptr ? *cell->GetSource() : *cell;
            if (!headed) {
                headed = true;
                xfFieldModel* heading = grid.GetColumnFieldAt(fieldIndex);
                sink.Heading(field, grid.GetColumnHeading(heading != nullptr ? *heading : field));
            }
            // Folder and summary rows keep record values the grid does not show, and the tree's columns
            // show pictures: these cells are written as the grid shows them.
            if (subfileRow->IsGroupRow() != 0 || subfileRow->IsGenerated() != 0 ||
                (mode == kGroupingByFields && column <= subfile->GetGroupFieldCount())) {
                const std::wstring text = GridShownText(grid, row, column, columns);
                if (text.empty()) {
                    sink.Empty();
                } else if (field.GetDataType() == L'N' && field.IsNumericText(text)) {
                    sink.Number(xfWtof(text));
                } else {
                    sink.Text(text);
                }
                continue;
            }
            if (field.IsNonDisplay(subfileRow->GetIndicators())) {
                sink.Empty();
                continue;
            }
            std::wstring text;
            const int kind = field.GetComponentKind();
            if (kind == kKindCombo) {
                if (shown->empty()) {
                    text = L" ";
                } else {
                    field.FormatForDisplay(text, *shown, record);
                }
            } else if (kind == kKindImage && shown->starts_with(L'#')) {
                text = *shown;
            } else {
                field.FormatForDisplay(text, *shown, record);
                if (field.GetDataType() == L'N') {
                    const std::size_t first = text.find_first_not_of(L' ');
                    text.erase(0, first == std::wstring::npos ? text.size() : first);
                }
            }
            // A number is the field's value itself, never its edited text.
            if (field.GetDataType() == L'N' && !text.empty() && field.IsNumericText(text)) {
                sink.Number(xfWtof(*shown));
            } else {
                sink.Text(text);
            }
        }
    }
    return true;
}

void xfSubfileExcelExport::OnExportToExcel(xfSubfileControl& grid) {
    if (xfGetExcelVersion() < kFirstWorkbookVersion) {
        ExportToExcelFile(grid);
    } else {
        ExportToExcelAutomation(grid);
    }
}

void xfSubfileExcelExport::ExportToExcelAutomation(xfSubfileControl& grid) {
    if (grid.GetSubfile() == nullptr || grid.GetRowsPerRecord() > 1 || !grid.IsSelecting()) {
        return;
    }
    struct DriverSink final : Sink {
        explicit DriverSink(xfExcelDriver& d) : driver(d) {}
        void Heading(xfFieldModel& field, const std::wstring& heading) override {
            ++column;
            row = 1;
            driver.SetColumnWidth(field.GetLength() + 1, row, column);
            driver.SetCellBold(row, column);
            driver.SetCellText(heading, row, column);
            ++row;
        }
        void Empty() override { driver.SetCellText(L"", row++, column); }
        void Number(double value) override { driver.SetCellNumber(value, row++, column); }
        void Text(const std::wstring& text) override { driver.SetCellText(text, row++, column); }
        xfExcelDriver& driver;
        int column = 0;
        int row = 1;
    };
    xfTrace(L"Inizio Esportazione");
    xfExcelDriver driver(std::max(grid.GetRowCount(), 1), std::max(grid.GetGridColumnCount(), 1), 1);
    if (driver.IsStarted() == 0) {
        return;
    }
    DriverSink sink(driver);
    (void)WalkExportCells(grid, sink);
    xfTrace(L"Fine Esportazione");
}

void xfSubfileExcelExport::ExportToExcelFile(xfSubfileControl& grid) {
    if (grid.GetSubfile() == nullptr || grid.GetRowsPerRecord() > 1 || !grid.IsSelecting()) {
        return;
    }
    const fs::path reserved = xfGetTempFileName(L"KVL");
    if (reserved.empty()) {
        return;
    }
    // The worksheet takes the old file ending the desktop knows it by.
    std::wstring name = xfFromPath(reserved.filename());
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    if (const std::size_t at = name.rfind(L".tmp"); at != std::wstring::npos) {
        name.replace(at, 4, L".xls");
    }
    const fs::path file = reserved.parent_path() / xfToPath(name);
    std::error_code ec;
    fs::rename(reserved, file, ec);
    std::FILE* out = ec ? nullptr : std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        fs::remove(reserved, ec);
        return;
    }
    struct SheetSink final : Sink {
        void Heading(xfFieldModel& /*field*/, const std::wstring& heading) override {
            ++column;
            row = 0;
            Label(heading);
        }
        void Empty() override { Label(L""); }
        void Number(double value) override {
            if (excelCell* cell = sheet.Cell(row++, column)) {
                cell->SetNumber(value);
            }
        }
        void Text(const std::wstring& text) override { Label(text); }
        void Label(std::wstring_view text) {
            // Cells beyond the worksheet's rows and columns are left out by the worksheet.
            if (excelCell* cell = sheet.Cell(row++, column)) {
                std::string bytes = xfEncode(text, xfCodePage::Cp1252);
                if (bytes.size() > kLabelBytes) {
                    bytes.resize(kLabelBytes);
                }
                cell->SetLabel(bytes);
            }
        }
        excelWorksheet sheet;
        int column = -1;
        int row = 0;
    };
    SheetSink sink;
    (void)WalkExportCells(grid, sink);
    sink.sheet.Save(out);
    if (za400UIEnvironmentControl* environment = xfGetUIEnvironment()) {
        (void)environment->OpenWrittenFile(xfFromPath(file));
    }
}
