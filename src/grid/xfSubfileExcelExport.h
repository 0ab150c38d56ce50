#pragma once
// "Esporta in Excel" (9084) of the subfile grid: the selected cells written as a workbook the desktop opens,
// or as an old worksheet file when the spreadsheet version recorded is below 9 (xfGetExcelVersion). Kept
// beside the grid, through its public side.
#include <utility>
#include <vector>

class xfSubfileControl;

class xfSubfileExcelExport {
public:
    // The command: the worksheet file below version 9, else the workbook.
    static void OnExportToExcel(xfSubfileControl& grid);
    static void ExportToExcelAutomation(xfSubfileControl& grid);
    static void ExportToExcelFile(xfSubfileControl& grid);

    // The grid rows an export takes from row ranges (first, last) in order: each from its first row (at
    // least 1) to its last, rows from 99,999 on left out, each row once.
    [[nodiscard]] static std::vector<int> ExportRowsOf(const std::vector<std::pair<int, int>>& ranges);
    // The grid columns an export takes from column ranges in order: a range starting at the row headings
    // (column 0) starts at 1, and in front of a level tree's columns (grouping mode 1) after them.
    [[nodiscard]] static std::vector<int> ExportColumnsOf(const std::vector<std::pair<int, int>>& ranges,
                                                          int groupingMode, int treeColumns);
    // More than one cell is selected: a range selection ending keeps the grid's selecting flag.
    [[nodiscard]] static bool IsRangeSelected(const xfSubfileControl& grid);

    // What an export does with the cells taken: a column's heading, then its values.
    struct Sink;
    // Nothing without a model, in the multi-row layout or while the selecting flag is clear (false); else
    // the selected cells column by column to the sink.
    static bool WalkExportCells(xfSubfileControl& grid, Sink& sink);
};
