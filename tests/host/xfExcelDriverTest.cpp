// The export's workbook: cell names, what its cells hold when read back, where the file goes, and the
// workbook of an interactive SQL result.
#include "xfExcelDriver.h"
#include "kvTestSupport.h"
#include "kvWorkbookReader.h"
#include "xfFileHelpers.h"
#include "xfObjectURLHost.h"
#include "xfTempNames.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;

namespace {

// Writes workbooks through xfExcelDriver and the service result export, then reads the saved files
// back with a reader of the tests' own. The driver works on a temporary file that SaveWorkbookAs
// moves to its target and that goes with the driver when it is never saved. The export takes a
// downloaded XML result, makes a bold heading row and typed data rows from it, and deletes the
// download whether or not it succeeds.
TEST(xfExcelDriver, CellNamesRunToTheSheetsLastColumn) {
    // Columns count in letters without a zero: 702 = 26 * 26 + 26 is ZZ, the last two-letter name,
    // so 703 is AAA. A row or column below 1, a row above 1048576 or a column above 16384 gives an
    // empty name.
    const struct {
        int row;
        int column;
        const wchar_t* name;
    } cases[] = {
        {1, 1, L"A1"},     {3, 26, L"Z3"},      {1, 27, L"AA1"}, {3, 28, L"AB3"}, {9, 702, L"ZZ9"},
        {2, 703, L"AAA2"}, {1, 16384, L"XFD1"}, {1, 16385, L""}, {0, 1, L""},     {1048576, 1, L"A1048576"},
        {1048577, 1, L""}, {1, 0, L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(xfExcelDriver::GetCellName(c.row, c.column), c.name) << c.row << "," << c.column;
    }
}

TEST(xfExcelDriver, CellsReadBackAsWritten) {
    kvtest::ScratchFolder scratch;
    const fs::path target = scratch.path() / "book.xlsx";
    fs::path temporary;
    {
        // The inner block ends the driver before the checks, so they see the files as its
        // destructor leaves them.
        xfExcelDriver driver(3, 2, 0);
        ASSERT_EQ(driver.IsStarted(), 1);
        temporary = driver.GetWorkbookFile();
        EXPECT_EQ(temporary.extension(), ".xlsx");
        EXPECT_EQ(temporary.filename().string().substr(0, 3), "KVL");
        driver.SetColumnWidth(7, 1, 1);
        driver.SetColumnWidth(500, 1, 2);
        driver.SetCellBold(1, 1);
        driver.SetCellText(L"Prezzo è", 1, 1);
        driver.SetCellNumber(1234.5, 2, 1);
        // Digits written as text must stay text, or the leading zeros would be lost and the cell
        // would read as the number 123.
        driver.SetCellText(L"00123", 3, 1);
        // Longer than a cell may hold: the text is cut to kExcelMaxCellText, not refused.
        driver.SetCellText(std::wstring(40000, L'x'), 2, 2);
        driver.SetCellText(L"outside", 1, 16385); // left out
        EXPECT_EQ(driver.SaveWorkbookAs(xfFromPath(target)), 1);
    }
    EXPECT_FALSE(fs::exists(temporary)) << "the saved workbook moved";
    const kvtest::Workbook book = kvtest::ReadWorkbook(target, scratch.path());
    ASSERT_TRUE(book.read) << book.error;
    // Five writes make four cells, A1, A2, A3 and B2, since column 16385 has no name to write to.
    EXPECT_EQ(book.cells.size(), 4u);
    const kvtest::WorkbookCell& heading = book.cells.at("A1");
    EXPECT_EQ(heading.kind, 's');
    // The workbook holds UTF-8, in which the accented letter takes the two bytes C3 A8.
    EXPECT_EQ(heading.text, "Prezzo \xC3\xA8");
    EXPECT_TRUE(heading.bold);
    EXPECT_TRUE(heading.textFormat);
    EXPECT_EQ(book.cells.at("A2").kind, 'n');
    EXPECT_DOUBLE_EQ(book.cells.at("A2").number, 1234.5);
    // Bold was set for row 1 alone and must not spread down the column to A2 or A3.
    EXPECT_FALSE(book.cells.at("A2").bold);
    EXPECT_EQ(book.cells.at("A3").text, "00123");
    EXPECT_TRUE(book.cells.at("A3").textFormat);
    EXPECT_FALSE(book.cells.at("A3").bold);
    EXPECT_EQ(book.cells.at("B2").text.size(), kExcelMaxCellText);
    // Widths: characters + 1, at most 138 (the file adds the writer's padding).
    EXPECT_EQ(static_cast<int>(book.widths.at(1)), 8);
    EXPECT_EQ(static_cast<int>(book.widths.at(2)), kExcelMaxColumnWidth);
}

TEST(xfExcelDriver, AnInvisibleWorkbookNeverSavedLeavesNoFile) {
    fs::path temporary;
    {
        xfExcelDriver driver(1, 1, 0);
        driver.SetCellNumber(1, 1, 1);
        // Copied out here because the driver, which knows the path, is gone when the file is
        // looked for.
        temporary = driver.GetWorkbookFile();
        ASSERT_FALSE(temporary.empty());
    }
    EXPECT_FALSE(fs::exists(temporary));
    // Without rows and columns the driver does not start, and saving from it answers 0.
    xfExcelDriver idle(0, 0, 1);
    EXPECT_EQ(idle.IsStarted(), 0);
    EXPECT_EQ(idle.SaveWorkbookAs(L"/nonexistent/x.xlsx"), 0);
}

TEST(ServiceResultWorkbook, HeadingsBoldThenRowsOfTheirKind) {
    kvtest::ScratchFolder scratch;
    const fs::path downloaded = scratch.path() / "result.xml";
    // The records name their elements A and B, not PRICE and DESCR, so a value finds its field by
    // position. PRICE is decimal, so 12.50 becomes the number 12.5; DESCR is char, so Vite stays
    // text.
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<DOCUMENT><QUERY><TEXT>SELECT PRICE, DESCR FROM ITEMS</TEXT>
<DIAGNOSTICS><SQLCODE>0</SQLCODE></DIAGNOSTICS>
<DDS><RECORD><FIELD n="PRICE" t="decimal" db="9" dp="2" tag="Prezzo"/><FIELD n="DESCR" t="char" db="20" tag="Descrizione"/></RECORD></DDS>
<RECORDS><RECORD><A>12.50</A><B>Vite</B></RECORD><RECORD><A>7</A><B>Dado</B></RECORD></RECORDS>
</QUERY></DOCUMENT>)";
    kvtest::WriteFile(downloaded, document);
    const fs::path target = scratch.path() / "result.xlsx";
    EXPECT_EQ(xfExportServiceResultToExcel(target, downloaded), 1);
    EXPECT_FALSE(fs::exists(downloaded));
    const kvtest::Workbook book = kvtest::ReadWorkbook(target, scratch.path());
    ASSERT_TRUE(book.read) << book.error;
    EXPECT_TRUE(book.cells.at("A1").bold);
    EXPECT_TRUE(book.cells.at("B1").bold);
    EXPECT_EQ(book.cells.at("A2").kind, 'n');
    EXPECT_DOUBLE_EQ(book.cells.at("A2").number, 12.5);
    EXPECT_DOUBLE_EQ(book.cells.at("A3").number, 7);
    EXPECT_EQ(book.cells.at("B3").text, "Dado");
    EXPECT_FALSE(book.cells.at("B3").bold);

    // Without rows and without a note nothing is saved.
    kvtest::WriteFile(downloaded, "<not xml");
    const fs::path none = scratch.path() / "none.xlsx";
    EXPECT_EQ(xfExportServiceResultToExcel(none, downloaded), 0);
    EXPECT_FALSE(fs::exists(none));
    EXPECT_FALSE(fs::exists(downloaded));
}

} // namespace
