/*
 * Loads subfiles into a real grid widget and checks arrangement, cell text, widths, cursor,
 * sorting, stored settings, edits and scrolling. A test builds the fields, sets the settings and
 * keywords, adds records and calls Show, which loads the grid, so what the load reads has to be in
 * place by then. DoDataExchange(0) loads the grid again from the subfile, and DoDataExchange(1)
 * goes the other way, towards the host. The grid's own calls count the heading rows 0 and 1 and
 * the heading column 0, while the Qt model starts at the first data cell.
 */
#include "kvGridScreen.h"
#include "xfFieldController.h"
#include "xfMessageBox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using kvtest::GridField;

// One display line, so the grid stays flat even when blocks are asked for. CODE, NAME and AMOUNT
// are grid columns 1 to 3.
const std::vector<GridField> kOneLine = {
    {L"CODE", L'A', 1, 6, 1, 2},
    {L"NAME", L'A', 2, 20, 1, 10},
    {L"AMOUNT", L'N', 2, 9, 1, 32},
};

const std::vector<GridField> kTwoLines = {
    {L"ORD", L'A', 1, 4, 1, 2},
    {L"ITEM", L'A', 2, 10, 1, 8},
    {L"DESC", L'A', 2, 12, 2, 2},
    {L"QTY", L'N', 1, 5, 2, 16},
};

class SubfileGrid : public kvtest::GridScreenTest {};

TEST_F(SubfileGrid, TheFormsSubfileBecomesAGridBoundToItsModel) {
    MakeSubfile(kOneLine);
    AddRecords(3);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(grid->GetSubfile(), subfile);
    // The grid sits in the splitter placed at the subfile's rectangle.
    ASSERT_NE(grid->parentWidget(), nullptr);
    EXPECT_EQ(grid->parentWidget()->parentWidget(), window.get());
    EXPECT_EQ(grid->IsSubfileContainer(), 1);
    EXPECT_EQ(grid->parentWidget()->geometry().topLeft(),
              QPoint(subfile->GetPixelRect().left, subfile->GetPixelRect().top));
    EXPECT_TRUE(grid->isVisibleTo(window.get()));
    // Flat: headings in rows 0 and 1, record b on row b + 2; column 0 the row headings.
    EXPECT_EQ(grid->IsFlat(), 1);
    EXPECT_EQ(grid->GetCellText(2, 1), L"CODE1");
    EXPECT_EQ(grid->GetCellText(4, 2), L"NAME3");
    EXPECT_EQ(grid->GetCellText(0, 2), subfile->FindColumnField(L"NAME")->GetKeywordText());
    // Model row 1, column 0 is grid row 3, column 1. The records' values are the field name and
    // the record number counted from 1, hence CODE2 for record index 1.
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("CODE2"));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
    EXPECT_EQ(subfile->GetGridFacts().firstInputField, L"CODE");
    // The flat widths: n characters and a half, one more for text, two for numbers.
    const int w = grid->GetCharWidth();
    // With a character width of 8, CODE takes 6 * 8 + 4 + 1 = 53 pixels and the numeric AMOUNT 9 *
    // 8 + 4 + 2 = 78.
    EXPECT_EQ(grid->GetGridColumnWidth(1), 6 * w + w / 2 + 1);
    EXPECT_EQ(grid->GetGridColumnWidth(3), 9 * w + w / 2 + 2);
    EXPECT_EQ(grid->GetZoom(), 100);
}

TEST_F(SubfileGrid, TheAdapterPassesTheModelTester) {
    MakeSubfile(kTwoLines);
    Store(L"FlatColumnArrangement", L"0");
    AddRecords(5);
    ASSERT_NE(Show(), nullptr);
    // Fatal ends the run on the first broken rule of the model interface. Attached after Show, the
    // tester watches the reload with changed records and the sort.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    AddRecords(7);
    grid->DoDataExchange(0);
    grid->SortByColumn(1);
    EXPECT_GT(grid->model()->rowCount(), 0);

    xfSubfileModelEx& flat = MakeSubfile(kOneLine, L"KVFLAT");
    (void)flat;
    AddRecords(12);
    ASSERT_NE(Show(), nullptr);
    QAbstractItemModelTester flatTester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid->SortByColumn(2);
    grid->DoDataExchange(0);
}

// Twelve records end on row 13, so what follows starts on row 14. At the end of the subfile one
// merged block covers rows 14 to 212; with more to come it is a single white row. GetRowCount
// gives the number of the last row, counted from 0.
TEST_F(SubfileGrid, FlatLoaderEndsWithABlankBlockOrAFillerRow) {
    struct Case {
        const char* what;
        bool endOfFile;
        int rowCount;
        xfCellRange below;
        QColor colour;
    };
    const std::vector<Case> cases = {
        {"end of file", true, 212, {14, 1, 212, 3}, QColor()},
        {"more to come", false, 14, {14, 1, 14, 3}, QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        MakeSubfile(kOneLine, c.endOfFile ? L"KVEOF" : L"KVMORE");
        AddRecords(12);
        subfile->GetSubfilePosition().endOfSubfile = c.endOfFile ? 1 : 0;
        ASSERT_NE(Show(), nullptr) << c.what;
        EXPECT_EQ(grid->GetRowCount(), c.rowCount) << c.what;
        // The model leaves out the two heading rows: rows 2 to 14 make 13, one less than the last
        // row's number.
        EXPECT_EQ(grid->model()->rowCount(), c.rowCount - 1) << c.what;
        EXPECT_EQ(grid->GetCoveredCellsRowCol(14, 2), c.below) << c.what;
        EXPECT_EQ(grid->GetCoveredCellsRowCol(13, 2), std::nullopt) << c.what;
        EXPECT_EQ(grid->GetCellText(14, 1), L"") << c.what;
        if (c.colour.isValid()) {
            EXPECT_EQ(grid->GetCellBackground(14, 2), c.colour) << c.what;
        }
    }
}

TEST_F(SubfileGrid, FlatLoaderHidesHeadingsAndRowHeadersByKeywordAndKeepsTheSort) {
    MakeSubfile(kOneLine);
    subfile->AddAttribute(std::make_unique<xfAttribute>(2191, L"0"));
    subfile->AddAttribute(std::make_unique<xfAttribute>(2178, L"0"));
    AddRecords(4);
    ASSERT_NE(Show(), nullptr);
    EXPECT_TRUE(grid->AreHeadingRowsHidden());
    EXPECT_TRUE(grid->IsRowHeaderHidden());
    EXPECT_FALSE(grid->horizontalHeader()->isVisibleTo(grid));
    EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(grid));

    // A sort by the amount, descending on the second click: the model's sort fields say so, so a reload
    // keeps it.
    subfile->GetRow(0)->SetFieldValue(subfile->GetRow(0)->GetField(2), L"30", false);
    subfile->GetRow(1)->SetFieldValue(subfile->GetRow(1)->GetField(2), L"100", false);
    subfile->GetRow(2)->SetFieldValue(subfile->GetRow(2)->GetField(2), L"4", false);
    subfile->GetRow(3)->SetFieldValue(subfile->GetRow(3)->GetField(2), L"25", false);
    // The amounts tell a numeric sort from a text sort. As numbers 4 comes first and 100 last; as
    // text it would be the other way round, which would swap the records expected on row 2.
    grid->SortByColumn(3);
    EXPECT_EQ(grid->GetCellText(2, 1), L"CODE3");
    EXPECT_EQ(subfile->GetRow(grid->GetRecordIndex(2, 1))->GetRecordNumber(), 3);
    grid->SortByColumn(3);
    EXPECT_EQ(grid->GetCellText(2, 1), L"CODE2");
    EXPECT_EQ(subfile->GetSortFieldNames(), std::vector<std::wstring>{L"AMOUNT"});
    grid->DoDataExchange(0);
    // No row map is left after the reload, yet the order is the same: it comes from the sort
    // fields kept in the subfile.
    EXPECT_TRUE(grid->GetOrderMaps().GetRowMap().empty());
    EXPECT_EQ(grid->GetCellText(2, 1), L"CODE2");
}

// Record b starts on row 2 * b + 2. Four records fill rows 2 to 9, so the last row is (4 + 1) * 2
// - 1 = 9, and the model, without the heading rows, has 8.
TEST_F(SubfileGrid, MultiRowBlocksCursorAndLimits) {
    MakeSubfile(kTwoLines);
    Store(L"FlatColumnArrangement", L"0");
    AddRecords(4);
    // Records are counted from 1 here, so 3 is record index 2, whose block starts on row 2 * 2 + 2
    // = 6.
    subfile->GetGridFacts().positioningRecord = 3;
    ASSERT_NE(Show(), nullptr);
    ASSERT_EQ(grid->IsFlat(), 0);
    EXPECT_EQ(grid->GetRowsPerRecord(), 2);
    EXPECT_EQ(grid->HasHeaderRow(), 0);
    EXPECT_EQ(grid->GetRowCount(), (4 + 1) * 2 - 1);
    EXPECT_EQ(grid->model()->rowCount(), 8);
    // Record 1's block is rows 4 and 5: ORD and ITEM on the first line, DESC and QTY on the second.
    EXPECT_EQ(grid->GetCellText(4, 1), L"ORD2");
    EXPECT_EQ(grid->GetRecordIndex(5, 3), 1);
    // In blocks the fields of both lines share the grid's columns, so the column is asked of the
    // grid by field index.
    const int descColumn = grid->GetFieldColumn(2);
    EXPECT_EQ(grid->GetCellText(5, descColumn), L"DESC2");
    EXPECT_EQ(grid->GetCellText(1, descColumn), subfile->FindColumnField(L"DESC")->GetKeywordText());
    EXPECT_EQ(grid->GetRecordHeading(4), L"2");
    EXPECT_EQ(grid->GetRecordHeading(5), L"");
    const std::optional<xfCellRange> item = grid->GetCoveredCellsRowCol(6, grid->GetFieldColumn(1));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->top, 6);
    EXPECT_EQ(item->bottom, 6);
    // No field carries PC: the host's record 3 puts the cursor on its block's first row.
    EXPECT_EQ(subfile->GetGridFacts().cursorRow, 6);
    EXPECT_EQ(subfile->GetGridFacts().cursorColumn, 1);
    EXPECT_EQ(grid->GetCurrentCell(), std::make_pair(6, 1));
    // A record beyond those held goes to the first data row.
    subfile->GetGridFacts().positioningRecord = 9;
    // With 4 records held, 9 matches none, and the cursor leaves row 6, where the first load put
    // it.
    grid->DoDataExchange(0);
    EXPECT_EQ(subfile->GetGridFacts().cursorRow, 2);
    EXPECT_EQ(subfile->GetGridFacts().cursorColumn, 1);
}

// Fields on 21 display lines would make blocks of 21 rows. The grid loads flat instead, although
// the stored setting asks for blocks.
TEST_F(SubfileGrid, AMultiRowLayoutBeyondItsLimitsShowsFlat) {
    std::vector<GridField> lines;
    for (int i = 0; i < 21; ++i) {
        lines.push_back({L"F" + std::to_wstring(i), L'A', 2, 3, i + 1, 2});
    }
    MakeSubfile(lines);
    Store(L"FlatColumnArrangement", L"0");
    AddRecords(2);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(grid->IsFlat(), 1);
    EXPECT_EQ(grid->GetGridColumnCount(), 21);
    // F202 is field F20 with record number 2: row 3 is record index 1 and column 21 is field index
    // 20.
    EXPECT_EQ(grid->GetCellText(3, 21), L"F202");
}

TEST_F(SubfileGrid, ImageCellsSizeTheirRows) {
    // The fields in index order, a line after the other.
    std::vector<GridField> fields = kTwoLines;
    fields.insert(fields.begin() + 2, {L"THUMB", L'A', 35, 3, 1, 24});
    fields.push_back({L"PIC", L'A', 35, 3, 2, 24});
    MakeSubfile(fields);
    subfile->FindColumnField(L"PIC")->AddAttribute(std::make_unique<xfAttribute>(2203, L"W:20;H:40"));
    subfile->FindColumnField(L"THUMB")->AddAttribute(std::make_unique<xfAttribute>(2041, L"TN"));
    Store(L"FlatColumnArrangement", L"0");
    AddRecords(3);
    // Record 0 shows no thumbnail; record 2 shows no picture.
    subfile->GetRow(0)->SetFieldValue(subfile->GetRow(0)->FindField(L"THUMB"), L"", false);
    subfile->GetRow(2)->SetFieldValue(subfile->GetRow(2)->FindField(L"PIC"), L"", false);
    ASSERT_NE(Show(), nullptr);
    ASSERT_EQ(grid->IsFlat(), 0);
    const int normal = grid->GetDefaultRowHeight();
    // The picture's height of 40 gives 44 pixels, unless the default row height is greater.
    const int picture = std::max(40 + 4, normal);
    // Rows are sized one by one from the value in their image cell, so an empty value leaves the
    // normal height even in an image field's row.
    EXPECT_EQ(grid->GetGridRowHeight(2), normal);  // record 0, line 1: no thumbnail
    EXPECT_EQ(grid->GetGridRowHeight(3), picture); // record 0, line 2: the picture
    EXPECT_EQ(grid->GetGridRowHeight(4), 150);     // record 1, line 1: a thumbnail, whatever the default
    EXPECT_EQ(grid->GetGridRowHeight(7), normal);  // record 2, line 2: an empty picture
}

TEST_F(SubfileGrid, SettingsGiveZoomEasyReadingAndArrangement) {
    // No settings file yet: zoom 100, easy reading and the flat arrangement.
    MakeSubfile(kOneLine, L"KVNEW");
    AddRecords(4);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(grid->GetZoom(), 100);
    EXPECT_EQ(grid->GetEasyReading(), 1);
    EXPECT_EQ(grid->GetCellBackground(3, 1), grid->GetCellBackground(5, 1));
    EXPECT_NE(grid->GetCellBackground(2, 1), grid->GetCellBackground(3, 1));

    MakeSubfile(kOneLine, L"KVSET");
    Store(L"ZoomFactor", L"150");
    Store(L"EasyReading", L"0");
    Store(L"FlatColumnArrangement", L"0");
    AddRecords(2);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(grid->GetZoom(), 150);
    EXPECT_EQ(grid->GetEasyReading(), 0);
    EXPECT_EQ(grid->GetCellBackground(2, 1), grid->GetCellBackground(3, 1));
    // Its fields lie on one display row: shown flat, and stored so.
    EXPECT_EQ(grid->IsFlat(), 1);
    // The load writes back the arrangement it really used, so the 0 stored above has become TRUE.
    EXPECT_EQ(Setting(L"FlatColumnArrangement"), L"TRUE");
    const int w = grid->GetCharWidth();
    // The zoom is applied to the finished width and the fraction dropped: with a character width
    // of 8, 53 * 150 / 100 = 79.
    EXPECT_EQ(grid->GetGridColumnWidth(1), (6 * w + w / 2 + 1) * 150 / 100);
}

TEST_F(SubfileGrid, LayoutCommandsStoreTheirSettings) {
    xfScriptedMessageBox boxes;
    // Takes the place of the message window while it lives, so the commands run without a person
    // to answer and the messages can be read.
    xfScopedMessageBox scoped(boxes);
    MakeSubfile(kOneLine);
    AddRecords(3);
    ASSERT_NE(Show(), nullptr);
    xfFieldController* commands = grid->GetFieldController();
    ASSERT_NE(commands, nullptr);

    EXPECT_TRUE(commands->OnCmdMsg(kCommandEasyReading, 0));
    EXPECT_EQ(Setting(L"EasyReading"), L"FALSE");
    EXPECT_FALSE(grid->IsCommandChecked(kCommandEasyReading));
    EXPECT_TRUE(commands->OnCmdMsg(kCommandEasyReading, 0));
    EXPECT_EQ(Setting(L"EasyReading"), L"TRUE");

    // One display row: no multi-row arrangement.
    EXPECT_TRUE(commands->OnCmdMsg(kCommandMultiRow, 0));
    // A refused command still counts as handled: OnCmdMsg returns true, the setting stays TRUE and
    // an error box is shown.
    EXPECT_EQ(Setting(L"FlatColumnArrangement"), L"TRUE");
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_EQ(boxes.Shown()[0].messageId, kMsgNoMultiRow);
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Error);

    EXPECT_TRUE(commands->OnCmdMsg(kCommandResetColumns, 0));
    EXPECT_EQ(Setting(L"FieldsOrder"), L"");
    EXPECT_EQ(Setting(L"HiddenFields"), L"");
    ASSERT_EQ(boxes.Shown().size(), 2U);
    EXPECT_EQ(boxes.Shown()[1].messageId, kMsgReloadForChanges);
    EXPECT_EQ(boxes.Shown()[1].icon, xfMsgIcon::Information);

    // Ctrl and the wheel zoom, stored; 9223 goes back to 100.
    QWheelEvent wheel(QPointF(20, 20), grid->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // An angle of 120 is one notch of a common wheel and adds 10 to the zoom. sendEvent returns
    // once the event is handled, so the checks can follow at once.
    QApplication::sendEvent(grid->viewport(), &wheel);
    EXPECT_EQ(grid->GetZoom(), 110);
    EXPECT_EQ(Setting(L"ZoomFactor"), L"110");
    EXPECT_TRUE(commands->OnCmdMsg(kCommandResetZoom, 0));
    EXPECT_EQ(grid->GetZoom(), 100);
    EXPECT_EQ(Setting(L"ZoomFactor"), L"100");
}

TEST_F(SubfileGrid, MultiRowCommandOnATwoRowFlatGridWaitsForTheReload) {
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scoped(boxes);
    MakeSubfile(kTwoLines);
    AddRecords(3);
    ASSERT_NE(Show(), nullptr);
    ASSERT_EQ(grid->IsFlat(), 1);
    EXPECT_FALSE(grid->IsCommandChecked(kCommandMultiRow));
    // This layout has two display lines, so the command is accepted and stored, unlike on the
    // one-line grid.
    EXPECT_TRUE(grid->GetFieldController()->OnCmdMsg(kCommandMultiRow, 0));
    EXPECT_EQ(Setting(L"FlatColumnArrangement"), L"FALSE");
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgReloadForChanges});
    // The grid keeps its arrangement, and its cells, until the form is loaded again.
    grid->DoDataExchange(0);
    EXPECT_EQ(grid->IsFlat(), 1);
    // This cell tells the arrangements apart: flat, row 3 is record index 1, while in blocks it
    // would be the second line of record index 0.
    EXPECT_EQ(grid->GetCellText(3, 3), L"DESC2");

    // The form loaded again shows the blocks.
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(grid->IsFlat(), 0);
    EXPECT_EQ(grid->GetRowsPerRecord(), 2);
}

TEST_F(SubfileGrid, AnEditAfterARequestThatBroughtNoAnswerIsStored) {
    MakeSubfile(kOneLine);
    AddRecords(3);
    ASSERT_NE(Show(), nullptr);
    // The form's data go to the host; the request fails, so no answer reloads the grid.
    ASSERT_EQ(view->DoDataExchange(1), 1);
    // The exchange towards the host puts the grid in a state that refuses edits. Running the event
    // loop ends it, not an answer; otherwise a failed request would leave the grid closed to
    // edits.
    EXPECT_EQ(grid->IsInitialising(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->IsInitialising(), 0);
    const QModelIndex cell = grid->IndexOfCell(3, 1);
    ASSERT_TRUE(grid->model()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->model()->setData(cell, QStringLiteral("NEW")));
    xfFieldModel* field = subfile->GetRow(1)->GetField(0);
    EXPECT_EQ(field->GetShownText(), L"NEW");
    EXPECT_NE(field->IsChanged(), 0);
    // While a request is under way nothing is taken for an edit; the text already shown is no change.
    grid->DoDataExchange(1);
    // Refused because the exchange just above has set the initialising state again.
    EXPECT_FALSE(grid->model()->setData(grid->IndexOfCell(2, 1), QStringLiteral("LOST")));
    QCoreApplication::processEvents();
    // That state has ended by now; this text is refused because the cell already shows it.
    EXPECT_FALSE(grid->model()->setData(grid->IndexOfCell(2, 1), QStringLiteral("CODE1")));
    EXPECT_EQ(subfile->GetRow(0)->GetField(0)->GetShownText(), L"CODE1");
}

TEST_F(SubfileGrid, RowsAndScrollingAsTheControllerSeesThem) {
    MakeSubfile(kOneLine);
    AddRecords(40);
    ASSERT_NE(Show(), nullptr);
    // Forty records fill rows 2 to 41, and row 42 is the one loaded below them.
    EXPECT_EQ(grid->GetRowCount(), 42);
    EXPECT_EQ(grid->GetTopRow(), 2);
    EXPECT_EQ(grid->HasHeaderRow(), 1);
    const int last = grid->GetLastVisibleRow();
    EXPECT_GT(last, 2);
    EXPECT_LT(last, 42);
    grid->SetTopRow(last + 1);
    EXPECT_EQ(grid->GetTopRow(), last + 1);
    // A row past the end is no error: the grid scrolls as far as it can, with row 42 last in view.
    grid->SetTopRow(1000);
    EXPECT_EQ(grid->GetLastVisibleRow(), 42);
    // One pending tip at a time, cancelled by the controller's keys.
    QTest::mouseMove(grid->viewport(), QPoint(30, 10));
    EXPECT_TRUE(grid->HasPendingTip());
    grid->CancelPendingTips();
    EXPECT_FALSE(grid->HasPendingTip());
}

} // namespace
