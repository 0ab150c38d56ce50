// The workbook of an interactive SQL result written through the export's workbook driver: the column
// headings bold in the first row, then one row per record; or, without records, the service note alone.
#include "xfExcelDriver.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfObjectURLHost.h"
#include "xfQQueryFile.h"
#include "xfServiceResultSheet.h"
#include "xfSubfileModel.h"
#include "xfSubfileRow.h"
#include "xfTrace.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

int xfExportServiceResultToExcel(const fs::path& target, const fs::path& downloaded) {
    xfFormatModel model;
    xfQQueryFile result;
    result.Load(downloaded, &model, true, L"RECORDS");
    std::error_code ec;
    // The download is removed as soon as it is loaded, and a failed removal is ignored through the
    // error code; everything below reads the model in memory.
    fs::remove(downloaded, ec);
    auto* subfile = dynamic_cast<xfSubfileModel*>(model.FindContainedModel(L"RECORDS"));
    // A missing RECORDS container, an empty one and a null first row all leave this null, which
    // leads to the note instead of a table.
    const xfSubfileRow* first =
        subfile != nullptr && subfile->GetRowCount() > 0 ? subfile->GetRow(0) : nullptr;
    if (first == nullptr) {
        const std::wstring note = xfServiceResultNote(result);
        if (note.empty()) {
            return 0; // nothing to save
        }
        xfExcelDriver driver(2, 1, 0);
        driver.SetCellText(note, 2, 1);
        return driver.SaveWorkbookAs(xfFromPath(target));
    }
    // One sheet row is kept for the headings, so the records are capped one below the sheet's
    // limit. The first record sets the width: 3 records of 5 fields ask the driver for 4 rows by 5
    // columns.
    const int rows = std::min(subfile->GetRowCount(), kExcelMaxRows - 1);
    const int columns = std::min(first->GetFieldCount(), kExcelMaxColumns);
    xfExcelDriver driver(rows + 1, columns, 0);
    if (driver.IsStarted() == 0) {
        return 0;
    }
    for (int c = 0; c < columns; ++c) {
        xfFieldModel* field = first->GetField(c);
        driver.SetColumnWidth(field->GetLength(), 1, c + 1);
        driver.SetCellBold(1, c + 1);
        driver.SetCellText(field->BuildCompositeText(), 1, c + 1);
    }
    for (int r = 0; r < rows; ++r) {
        const xfSubfileRow* row = subfile->GetRow(r);
        // A null record leaves its sheet row blank, because the row number follows r and later
        // records do not move up.
        if (row == nullptr) {
            continue;
        }
        // A record shorter than the first stops at its own last field, and a longer one is cut at
        // the sheet's width.
        for (int c = 0; c < std::min(row->GetFieldCount(), columns); ++c) {
            const xfFieldModel* field = row->GetField(c);
            const std::wstring& value = field->GetValue();
            // Both tests must hold for a number cell, so a numeric field whose text is no number
            // is still written, as text. Record 0 goes to row 2, below the headings.
            if (field->GetDataType() == L'N' && field->IsNumericText(value)) {
                driver.SetCellNumber(xfWtof(value), r + 2, c + 1);
            } else {
                driver.SetCellText(value, r + 2, c + 1);
            }
        }
    }
    return driver.SaveWorkbookAs(xfFromPath(target));
}
