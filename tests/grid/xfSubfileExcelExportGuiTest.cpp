// "Esporta in Excel": the cells selected in the grid become a workbook (or an old worksheet file) that
// the desktop is asked to open; what the file holds is read back.
#include "kvGridScreen.h"
#include "kvWorkbookReader.h"
#include "xfEnvironmentServices.h"
#include "xfMessageBox.h"
#include "xfRegistry.h"
#include "xfSubfileExcelExport.h"
#include "xfSubfileRow.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

using kvtest::Add;
using kvtest::GridField;

constexpr int kCmdExportExcel = 9084;
constexpr int kKeywordHeadingText = 2176;

// Files the desktop was asked to open.
class RecordingDesktop final : public xfUiDesktop {
public:
    void OpenCommandWindow(const std::wstring&, bool) override {}
    int ShellExecute(const std::wstring&, const std::wstring& file, const std::wstring&, const std::wstring&,
                     int, std::function<void(int)> opened) override {
        ended = std::move(opened);
        files.push_back(xfToPath(file));
        return result;
    }
    std::vector<fs::path> files;
    int result = 42; // the shell's result: above 32 it opened
    std::function<void(int)> ended; // what the last opening tells once its opener has ended
};

// The label and number cells of a BIFF2 sheet by "row,column" (labels as their bytes, numbers as "=n").
std::map<std::string, std::string> BiffCells(const std::string& bytes) {
    const auto word = [&](std::size_t at) {
        return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    std::map<std::string, std::string> cells;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const int type = word(at);
        const std::size_t length = static_cast<std::size_t>(word(at + 2));
        if (at + 4 + length > bytes.size()) {
            break;
        }
        if (type == 0x03 || type == 0x04) {
            const std::string key = std::to_string(word(at + 4)) + "," + std::to_string(word(at + 6));
            if (type == 0x04) {
                cells[key] = bytes.substr(at + 12, static_cast<unsigned char>(bytes[at + 11]));
            } else {
                double value = 0;
                std::memcpy(&value, bytes.data() + at + 11, sizeof value);
                cells[key] = "=" + std::to_string(value);
            }
        }
        at += 4 + length;
    }
    return cells;
}

// CODE (text), PRICE (numeric 9 with 2 decimals, edit code 1, hidden by ND while 50 is on), NOTE (text on
// the record's second line, so the multi-row layout has two rows a record).
const std::vector<GridField> kFields = {
    {L"CODE", L'A', 2, 6, 1, 2}, {L"PRICE", L'N', 2, 9, 1, 10}, {L"NOTE", L'A', 2, 12, 2, 2}};

class GridExcelExport : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        ui = std::make_unique<za400UIEnvironmentControl>();
        ui->LoadUserInterfaceSettings(L"KESTRAV400");
        ui->SetDesktop(&desktop);
        xfSetEnvironment(ui.get());
        MakeSubfile(kFields);
        for (const GridField& f : kFields) {
            Field(f.name.c_str()).SetLength(f.width);
        }
        Field(L"PRICE").SetDecimals(2);
        Add(Field(L"PRICE"), kKeywordEditCode, L"1");
        Add(Field(L"PRICE"), 2041, L"ND", L"50");
        Add(Field(L"CODE"), kKeywordHeadingText, L"Codice");
        Add(Field(L"PRICE"), kKeywordHeadingText, L"Prezzo");
        Add(Field(L"NOTE"), kKeywordHeadingText, std::wstring(300, L'n').c_str());
        AddRecords(3);
        const wchar_t* prices[] = {L"1234.50", L"7", L"3"};
        for (int r = 0; r < 3; ++r) {
            xfSubfileRow* row = subfile->GetRow(r);
            row->SetFieldValue(row->FindField(L"PRICE"), prices[r], false);
        }
        subfile->GetRow(2)->GetIndicators().SetIndicator(50, true);
    }
    void TearDown() override {
        GridScreenTest::TearDown();
        ui->SetDesktop(nullptr);
        ui->Shutdown();
        xfSetEnvironment(nullptr);
        ui.reset();
    }
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    void RecordVersion(const wchar_t* recorded) {
        xfRegistrySetString(xfRegistryRoot::LocalMachine, L"SOFTWARE\\Classes\\Excel.Application\\CurVer\\",
                            L"", recorded);
    }
    // A range of cells selected as the user does: a click on the first, Shift + click on the last.
    void RangeSelect(int fromRow, int fromColumn, int toRow, int toColumn) {
        grid->clearSelection();
        QWidget* port = grid->viewport();
        const QPoint from = grid->visualRect(grid->IndexOfCell(fromRow, fromColumn)).center();
        const QPoint to = grid->visualRect(grid->IndexOfCell(toRow, toColumn)).center();
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, from);
        EXPECT_FALSE(grid->IsSelecting()) << "one cell ends the selecting";
        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, to);
    }
    [[nodiscard]] bool MenuOffersExport() {
        QMenu menu;
        grid->BuildSubfileMenu(menu);
        for (const QAction* action : menu.actions()) {
            if (action->data().toInt() == kCmdExportExcel) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<za400UIEnvironmentControl> ui;
    RecordingDesktop desktop;
};

// The user's way: a range over every cell of the three records, the corner menu's "Esporta in Excel".
TEST_F(GridExcelExport, SelectedCellsBecomeAWorkbookOrAWorksheetFile) {
    const struct {
        const char* name;
        const wchar_t* recorded; // CurVer, nullptr for none
        bool multiRow;
        bool select;
        const char* extension; // of the file handed to the desktop, "" for none
    } cases[] = {
        {"no version recorded: the workbook", nullptr, false, true, ".xlsx"},
        {"the selecting flag clear: nothing", nullptr, false, false, ""},
        {"the multi-row layout: nothing", nullptr, true, true, ""},
        {"version 8: the worksheet file", L"Excel.Application.8", false, true, ".xls"},
        {"version 8, the selecting flag clear: nothing", nullptr, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.files.clear();
        if (c.recorded != nullptr) {
            RecordVersion(c.recorded);
        }
        Store(L"FlatColumnArrangement", c.multiRow ? L"0" : L"1");
        ASSERT_NE(Show(), nullptr);
        ASSERT_EQ(grid->GetRowsPerRecord() > 1, c.multiRow);
        if (c.select) {
            if (c.multiRow) {
                RangeSelect(grid->GetFirstDataRow(), 1, grid->GetFirstDataRow() + 2, 1);
            } else {
                RangeSelect(grid->GetFirstDataRow(), 1, grid->GetFirstDataRow() + 2, 3);
            }
            EXPECT_TRUE(grid->IsSelecting()) << "a range keeps the selecting flag";
            EXPECT_TRUE(MenuOffersExport());
        } else {
            EXPECT_FALSE(MenuOffersExport());
        }
        EXPECT_EQ(grid->OnCommand(kCmdExportExcel), 1);
        if (*c.extension == '\0') {
            EXPECT_TRUE(desktop.files.empty());
            continue;
        }
        ASSERT_EQ(desktop.files.size(), 1u);
        const fs::path file = desktop.files.front();
        EXPECT_EQ(file.extension(), c.extension);
        EXPECT_EQ(file.filename().string().substr(0, 3), std::string(c.extension) == ".xls" ? "kvl" : "KVL");
        if (std::string(c.extension) == ".xlsx") {
            const kvtest::Workbook book = kvtest::ReadWorkbook(file, scratch.path());
            ASSERT_TRUE(book.read) << book.error;
            // Headings bold, as text; each column as wide as its field's length + 2.
            EXPECT_EQ(book.cells.at("A1").text, "CODICE");
            EXPECT_TRUE(book.cells.at("A1").bold);
            EXPECT_TRUE(book.cells.at("B1").bold);
            EXPECT_EQ(static_cast<int>(book.widths.at(1)), 6 + 2);
            EXPECT_EQ(static_cast<int>(book.widths.at(2)), 9 + 2);
            // Texts stay texts, numbers come from the value whatever the cell shows, ND gives an empty text.
            EXPECT_EQ(book.cells.at("A2").kind, 's');
            EXPECT_EQ(book.cells.at("A2").text, "CODE1");
            EXPECT_FALSE(book.cells.at("A2").bold);
            EXPECT_EQ(book.cells.at("B2").kind, 'n')
                << xfToUtf8(grid->GetCellText(grid->GetFirstDataRow(), 2));
            EXPECT_DOUBLE_EQ(book.cells.at("B2").number, 1234.5);
            EXPECT_DOUBLE_EQ(book.cells.at("B3").number, 7);
            // The empty text: a cell without a value, in the text format.
            EXPECT_EQ(book.cells.at("B4").kind, 0);
            EXPECT_TRUE(book.cells.at("B4").textFormat);
            EXPECT_EQ(book.cells.at("C4").text, "NOTE3");
            EXPECT_EQ(book.cells.at("C1").text.size(), 300u);
        } else {
            const std::map<std::string, std::string> cells = BiffCells(kvtest::ReadFile(file));
            EXPECT_EQ(cells.at("0,0"), "CODICE");
            EXPECT_EQ(cells.at("1,0"), "CODE1");
            EXPECT_EQ(cells.at("1,1"), "=" + std::to_string(1234.5));
            EXPECT_EQ(cells.at("3,1"), "");
            // A heading of 300 characters is cut to the worksheet's 255.
            EXPECT_EQ(cells.at("0,2").size(), 255u);
            EXPECT_EQ(cells.at("3,2"), "NOTE3");
        }
        grid->OnEndSelecting();
    }
}

// A desktop with no program for the file: the export says it was written and where, not that a file was
// not found; a desktop that opens it says nothing.
TEST_F(GridExcelExport, AWorkbookNoProgramOpensIsToldAsWrittenAndWhere) {
    for (const int result : {2, 42}) {
        SCOPED_TRACE(result);
        xfScriptedMessageBox boxes;
        xfScopedMessageBox scoped{boxes};
        desktop.files.clear();
        desktop.result = result;
        ASSERT_NE(Show(), nullptr);
        RangeSelect(grid->GetFirstDataRow(), 1, grid->GetFirstDataRow() + 2, 3);
        EXPECT_EQ(grid->OnCommand(kCmdExportExcel), 1);
        ASSERT_EQ(desktop.files.size(), 1u);
        EXPECT_TRUE(fs::exists(desktop.files.front()));
        if (result > 32) {
            EXPECT_TRUE(boxes.Shown().empty());
        } else {
            ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgWrittenNotOpened});
            const std::wstring said = boxes.Shown().front().text;
            EXPECT_NE(said.find(L"è stato scritto"), std::wstring::npos) << xfToUtf8(said);
            EXPECT_NE(said.find(xfFromPath(desktop.files.front())), std::wstring::npos) << xfToUtf8(said);
        }
        grid->OnEndSelecting();
    }
}

// A column chosen by a click on its heading, or rows by theirs, is a range as one dragged over the cells:
// the menu offers the export, which writes that column whole or those rows.
TEST_F(GridExcelExport, AColumnOrRowsChosenByTheirHeadingsAreExported) {
    Store(L"FlatColumnArrangement", L"1");
    ASSERT_NE(Show(), nullptr);
    QHeaderView* columns = grid->horizontalHeader();
    QHeaderView* rows = grid->verticalHeader();
    ASSERT_TRUE(rows->isVisible());
    const auto headingPoint = [](QHeaderView* heading, int section) {
        const int middle = heading->sectionViewportPosition(section) + heading->sectionSize(section) / 2;
        return heading->orientation() == Qt::Horizontal ? QPoint(middle, heading->height() / 2)
                                                        : QPoint(heading->width() / 2, middle);
    };
    const int first = grid->IndexOfCell(grid->GetFirstDataRow(), 1).row();
    ASSERT_GE(first, 0);
    const struct {
        const char* name;
        QHeaderView* heading;
        int section;
        Qt::KeyboardModifiers modifiers;
        const char* a1;   // the workbook's first heading
        const char* a2;   // its first value
        const char* last; // a cell that must be there
    } cases[] = {
        {"the price column", columns, 1, Qt::NoModifier, "PREZZO", "", "A4"},
        {"the first row", rows, first, Qt::NoModifier, "CODICE", "CODE1", "C2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.files.clear();
        grid->OnEndSelecting();
        grid->clearSelection();
        QTest::mouseClick(c.heading->viewport(), Qt::LeftButton, c.modifiers,
                          headingPoint(c.heading, c.section));
        EXPECT_TRUE(grid->IsSelecting());
        EXPECT_TRUE(MenuOffersExport());
        EXPECT_EQ(grid->OnCommand(kCmdExportExcel), 1);
        ASSERT_EQ(desktop.files.size(), 1u);
        const kvtest::Workbook book = kvtest::ReadWorkbook(desktop.files.front(), scratch.path());
        ASSERT_TRUE(book.read) << book.error;
        EXPECT_EQ(book.cells.at("A1").text, c.a1);
        if (*c.a2 != '\0') {
            EXPECT_EQ(book.cells.at("A2").text, c.a2);
        }
        EXPECT_TRUE(book.cells.contains(c.last));
    }
    grid->OnEndSelecting();
}

TEST(GridExcelExportRanges, RowsAndColumnsTaken) {
    // Rows: from 1 on, each once, nothing from 99,999 on.
    EXPECT_EQ(xfSubfileExcelExport::ExportRowsOf({{0, 2}, {2, 3}}), (std::vector<int>{1, 2, 3}));
    const std::vector<int> high = xfSubfileExcelExport::ExportRowsOf({{99997, 100002}});
    EXPECT_EQ(high, (std::vector<int>{99997, 99998}));
    EXPECT_TRUE(xfSubfileExcelExport::ExportRowsOf({{5, 4}}).empty());
    // Columns: from the row headings the first data column; a level tree's ten level columns are passed.
    const struct {
        std::vector<std::pair<int, int>> ranges;
        int mode;
        std::vector<int> columns;
    } cases[] = {
        {{{0, 2}}, -1, {1, 2}},   {{{3, 3}, {1, 3}}, -1, {3, 1, 2}},
        {{{0, 12}}, 1, {11, 12}}, {{{9, 11}}, 1, {11}},
        {{{0, 2}}, 0, {1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfSubfileExcelExport::ExportColumnsOf(c.ranges, c.mode, 10), c.columns);
    }
}

} // namespace
