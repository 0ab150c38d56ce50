#pragma once
// The spreadsheet export's workbook. A workbook of one sheet is written with libxlsxwriter into a "KVL"
// file of the process temporary folder (removed with that folder when the process ends). Rows and
// columns count from 1, as in the sheet's own cell names ("A1").
//
// A visible workbook is written out and opened on the desktop when the driver quits; an invisible one is
// kept only when it was saved under a name of its own (SaveWorkbookAs).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// The sheet's limits: cells beyond them are left out (traced once).
inline constexpr int kExcelMaxRows = 1048576;
inline constexpr int kExcelMaxColumns = 16384;
// The widest column the export sets, in characters.
inline constexpr int kExcelMaxColumnWidth = 138;
// The longest text one cell holds.
inline constexpr std::size_t kExcelMaxCellText = 32767;

class xfExcelDriver {
public:
    // With rows > 0 the workbook is started at once and its area ("A1" to the last cell) named.
    xfExcelDriver(int rows, int columns, int visible);
    ~xfExcelDriver();
    xfExcelDriver(const xfExcelDriver&) = delete;
    xfExcelDriver& operator=(const xfExcelDriver&) = delete;

    // Makes the workbook; on failure the message "Couldn't CreateDispatch() for Excel" and nothing else
    // (every later call then does nothing). 1 when started.
    int Start();
    // The export area from "A1" to the cell of the row and column counts (traced).
    void SelectFirstCell();
    // The cell's name: the column's letters ("A" to "Z", "AA" to "ZZ", "AAA" to "XFD") and the row.
    // Empty for a column or row outside the sheet.
    [[nodiscard]] static std::wstring GetCellName(int row, int column);

    // A text with the text number format ("@"), cut to what a cell holds.
    void SetCellText(std::wstring_view text, int row, int column);
    void SetCellNumber(double value, int row, int column);
    // The column's width: characters + 1, at most 138.
    void SetColumnWidth(int characters, int row, int column);
    // The cell shows bold what is written into it from now on.
    void SetCellBold(int row, int column);
    // The workbook written and moved to the file named. 1 when it is there; failures are traced.
    int SaveWorkbookAs(const std::wstring& file);
    // The workbook closed: visible, it is written and opened on the desktop; invisible and never saved,
    // its file goes. Only once, and only when started.
    void Quit();

    [[nodiscard]] int IsStarted() const;
    // The workbook's file in the temporary folder (empty before the start).
    [[nodiscard]] const std::filesystem::path& GetWorkbookFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
