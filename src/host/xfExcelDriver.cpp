/*
 * Writes a workbook of one sheet through libxlsxwriter into a temporary file, with cells addressed
 * from 1. The constructor starts it when given rows, the cell methods fill it, SaveWorkbookAs
 * closes it and moves the file to its target, and Quit closes what is still open and then shows or
 * removes the file. Closing is final: it clears the sheet pointer, and Place then turns later cell
 * calls away. A cell must be marked bold before its content is written, because the format is
 * chosen at that moment.
 */
#include "xfExcelDriver.h"

#include "xfFileHelpers.h"
#include "xfMessageBox.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

struct xfExcelDriver::Impl {
    int rows = 0;
    int columns = 0;
    int visible = 0;
    int started = 0;
    // Outcome of the one closing, which later calls of Close repeat.
    bool written = false;
    bool saved = false;
    bool tracedLimit = false;
    fs::path file;
    fs::path savedAs;
    // The workbook owns the sheet and the formats, and workbook_close frees them with it. The
    // format pointers are not cleared then, so they may be used only after Place has succeeded.
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* text = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* boldText = nullptr;
    // The cells SetCellBold marked (headings: a few per export).
    std::set<std::pair<int, int>> boldCells;
    std::string utf8;

    // The sheet's 0-based place of a cell, false (traced once) outside the sheet.
    bool Place(int row, int column, lxw_row_t& r, lxw_col_t& c) {
        // True before a successful start and again after closing, so cell calls at those times do
        // nothing.
        if (sheet == nullptr) {
            return false;
        }
        if (row < 1 || row > kExcelMaxRows || column < 1 || column > kExcelMaxColumns) {
            if (!tracedLimit) {
                tracedLimit = true;
                xfTraceFormat(L"xfExcelDriver: row %d column %d lies outside the sheet, left out", row,
                              column);
            }
            return false;
        }
        // Cell A1 is row 1, column 1 for callers and 0, 0 for the library.
        r = static_cast<lxw_row_t>(row - 1);
        c = static_cast<lxw_col_t>(column - 1);
        return true;
    }
    [[nodiscard]] bool IsBold(int row, int column) const {
        return !boldCells.empty() && boldCells.count({row, column}) != 0;
    }
    // Writes the workbook into its file once; false when that failed.
    bool Close() {
        if (workbook == nullptr) {
            return written;
        }
        const lxw_error error = workbook_close(workbook);
        // workbook_close frees the workbook even when it reports an error, so the pointers are
        // cleared before the error is looked at.
        workbook = nullptr;
        sheet = nullptr;
        if (error != LXW_NO_ERROR) {
            xfTraceFormat(L"xfExcelDriver: the workbook was not written (%s)",
                          xfFromUtf8(lxw_strerror(error)));
            return false;
        }
        written = true;
        return true;
    }
};

xfExcelDriver::xfExcelDriver(int rows, int columns, int visible) : m_impl(std::make_unique<Impl>()) {
    // Without rows nothing is started: cell calls are ignored, SaveWorkbookAs gives 0 and Quit has
    // nothing to do.
    if (rows > 0) {
        m_impl->rows = rows;
        m_impl->columns = columns;
        m_impl->visible = visible;
        Start();
        SelectFirstCell();
    }
}

xfExcelDriver::~xfExcelDriver() {
    Quit();
}

int xfExcelDriver::Start() {
    Impl& d = *m_impl;
    if (d.started != 0) {
        return 1;
    }
    // The temporary name stays reserved under the workbook's own ending.
    const fs::path reserved = xfGetTempFileName(L"KVL");
    fs::path file;
    if (!reserved.empty()) {
        file = reserved;
        file.replace_extension(".xlsx");
        std::error_code ec;
        fs::rename(reserved, file, ec);
        if (ec) {
            // Leaves no reserved file behind; the empty path then leads into the common failure
            // branch below.
            fs::remove(reserved, ec);
            file.clear();
        }
    }
    if (!file.empty()) {
        d.workbook = workbook_new(file.c_str());
    }
    if (d.workbook != nullptr) {
        d.sheet = workbook_add_worksheet(d.workbook, nullptr);
    }
    if (d.sheet == nullptr) {
        // Closing releases the workbook but can also write its file, so the file is removed only
        // afterwards.
        if (d.workbook != nullptr) {
            workbook_close(d.workbook);
            d.workbook = nullptr;
        }
        std::error_code ec;
        if (!file.empty()) {
            fs::remove(file, ec);
        }
        xfMessageBoxRequest box;
        box.text = L"Couldn't CreateDispatch() for Excel";
        box.icon = xfMsgIcon::Error;
        xfMessageBox(box);
        return 0;
    }
    d.file = file;
    // "@" is the spreadsheet's text format, which keeps an entry such as "00123" as typed. A cell
    // takes a single format, so bold text needs one of its own that combines both.
    d.text = workbook_add_format(d.workbook);
    format_set_num_format(d.text, "@");
    d.bold = workbook_add_format(d.workbook);
    format_set_bold(d.bold);
    d.boldText = workbook_add_format(d.workbook);
    format_set_bold(d.boldText);
    format_set_num_format(d.boldText, "@");
    d.started = 1;
    return 1;
}

void xfExcelDriver::SelectFirstCell() {
    if (m_impl->started == 0) {
        return;
    }
    xfTraceFormat(L"xfExcelDriver: area A1:%s", GetCellName(m_impl->rows, m_impl->columns));
}

std::wstring xfExcelDriver::GetCellName(int row, int column) {
    if (row < 1 || row > kExcelMaxRows || column < 1 || column > kExcelMaxColumns) {
        return {};
    }
    // Bijective base 26: "Z" is 26, "AA" 27, "ZZ" 702, "AAA" 703.
    wchar_t letters[4];
    int count = 0;
    // The last letter comes out first, hence the reversal below. Column 28 gives "B" and leaves 1,
    // which gives "A": "BA" turned round is "AB".
    for (int n = column; n > 0; n = (n - 1) / 26) {
        letters[count++] = static_cast<wchar_t>(L'A' + (n - 1) % 26);
    }
    std::wstring name(letters, letters + count);
    std::reverse(name.begin(), name.end());
    return name + std::to_wstring(row);
}

void xfExcelDriver::SetCellText(std::wstring_view text, int row, int column) {
    Impl& d = *m_impl;
    lxw_row_t r = 0;
    lxw_col_t c = 0;
    if (!d.Place(row, column, r, c)) {
        return;
    }
    // The library refuses a string over its limit, so an overlong text keeps its beginning instead
    // of losing the cell.
    if (text.size() > kExcelMaxCellText) {
        text = text.substr(0, kExcelMaxCellText);
    }
    d.utf8 = xfToUtf8(text);
    lxw_format* format = d.IsBold(row, column) ? d.boldText : d.text;
    if (worksheet_write_string(d.sheet, r, c, d.utf8.c_str(), format) != LXW_NO_ERROR) {
        xfTraceFormat(L"xfExcelDriver: the text of %s was not taken", GetCellName(row, column));
    }
}

void xfExcelDriver::SetCellNumber(double value, int row, int column) {
    Impl& d = *m_impl;
    lxw_row_t r = 0;
    lxw_col_t c = 0;
    if (!d.Place(row, column, r, c)) {
        return;
    }
    // A null format leaves a plain number in the default format.
    worksheet_write_number(d.sheet, r, c, value, d.IsBold(row, column) ? d.bold : nullptr);
}

void xfExcelDriver::SetColumnWidth(int characters, int row, int column) {
    Impl& d = *m_impl;
    lxw_row_t r = 0;
    lxw_col_t c = 0;
    // The width applies to the whole column; the row only has to pass the check, so 0 or less is
    // raised to 1.
    if (!d.Place(std::max(row, 1), column, r, c)) {
        return;
    }
    // One character of room is added before the limits apply: 10 becomes 11, and -5 becomes 0.
    const int width = std::clamp(characters + 1, 0, kExcelMaxColumnWidth);
    worksheet_set_column(d.sheet, c, c, static_cast<double>(width), nullptr);
}

void xfExcelDriver::SetCellBold(int row, int column) {
    Impl& d = *m_impl;
    lxw_row_t r = 0;
    lxw_col_t c = 0;
    if (d.Place(row, column, r, c)) {
        // Only notes the cell; one that is already written keeps its format.
        d.boldCells.emplace(row, column);
    }
}

int xfExcelDriver::SaveWorkbookAs(const std::wstring& file) {
    Impl& d = *m_impl;
    // A workbook is saved once: after a success, further calls give 0.
    if (d.started == 0 || d.saved || file.empty()) {
        return 0;
    }
    if (!d.Close()) {
        return 0;
    }
    const fs::path target = xfToPath(file);
    std::error_code ec;
    fs::rename(d.file, target, ec);
    if (ec) {
        // Another file system: copied, then the temporary one goes.
        ec.clear();
        fs::copy_file(d.file, target, fs::copy_options::overwrite_existing, ec);
        // A separate error code keeps the removal from overwriting the copy's result, which is
        // tested next.
        std::error_code ignored;
        fs::remove(d.file, ignored);
    }
    if (ec) {
        xfTraceFormat(L"xfExcelDriver: the workbook was not saved as %s", file);
        return 0;
    }
    // Makes Quit show the saved file instead of the temporary one, and leave out the removal.
    d.saved = true;
    d.savedAs = target;
    return 1;
}

void xfExcelDriver::Quit() {
    Impl& d = *m_impl;
    if (d.started == 0) {
        return;
    }
    // Cleared first, so the destructor's call after an explicit Quit does nothing.
    d.started = 0;
    // Needed for a hidden, unsaved workbook too: it frees the library's memory, and as it writes
    // the file, the removal below has to follow it.
    const bool written = d.Close();
    if (d.visible != 0) {
        // A visible workbook that was never saved stays in its temporary file, which the opened
        // program reads.
        const fs::path& shown = d.saved ? d.savedAs : d.file;
        if (written && !shown.empty()) {
            if (za400UIEnvironmentControl* environment = xfGetUIEnvironment()) {
                (void)environment->OpenWrittenFile(xfFromPath(shown));
            }
        }
    } else if (!d.saved) {
        std::error_code ec;
        fs::remove(d.file, ec);
    }
}

int xfExcelDriver::IsStarted() const {
    return m_impl->started;
}

const fs::path& xfExcelDriver::GetWorkbookFile() const {
    return m_impl->file;
}
