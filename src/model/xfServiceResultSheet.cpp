// The note of an interactive SQL service answer and its one-cell worksheet.
#include "xfServiceResultSheet.h"

#include "excelWorksheet.h"
#include "xfQQueryFile.h"
#include "xfText.h"

// An empty code passes both tests and gives an empty note, as does "0" with a message other than
// "NO QUERY RESULTS". Code "-104" gives a note that opens "INTERACTIVE SQL SERVICE FAILED (-104)
// MESSAGE:SQL SINTAX ERROR CPF:".
std::wstring xfServiceResultNote(const xfQQueryFile& result) {
    const std::wstring& code = result.GetSqlCode();
    if (!code.empty() && code != L"0") {
        const std::wstring message =
            code == L"-104" ? std::wstring(L"SQL SINTAX ERROR") : result.GetSqlMessage();
        return L"INTERACTIVE SQL SERVICE FAILED (" + code + L") MESSAGE:" + message + L" CPF:" +
               result.GetCpfMessageId() + L" CPD:" + result.GetCpdMessageId() + L" SQLSTATE:" +
               result.GetSqlState() + L" TEXT:" + result.GetStatementText();
    }
    if (code == L"0" && result.GetSqlMessage() == L"NO QUERY RESULTS") {
        return L"INTERACTIVE SQL SERVICE NOTIFICATION (" + code + L") MESSAGE:" + result.GetSqlMessage() +
               L" TEXT:" + result.GetStatementText();
    }
    return {};
}

void xfWriteServiceNoteSheet(std::FILE* file, std::wstring_view note) {
    excelWorksheet sheet;
    if (!note.empty()) {
        std::string text = xfEncode(note, xfCodePage::Cp1252);
        // The cut comes after the encoding because the limit counts CP1252 bytes: 5000 bytes keep
        // their first 4096.
        if (text.size() > kServiceSheetCellBytes) {
            text.resize(kServiceSheetCellBytes);
        }
        if (excelCell* cell = sheet.Cell(1, 0)) {
            cell->SetLabel(text);
        }
    }
    // Save also runs for an empty note, so the file is written either way.
    sheet.Save(file);
}
