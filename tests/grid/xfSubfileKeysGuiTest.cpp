// The subfile grid's keys and cursor: Tab leaves for the form's neighbours, Left and Right walk the input
// cells over the records (a protected cell and the output columns passed over, a wide field as one cell),
// the cursor lands where the host asks after a load, and typing a full entry moves on, presses Enter or
// shows the field's message.
#include "kvGridScreen.h"
#include "xfFieldController.h"
#include "xfFieldParentView.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfSubfileControlEx.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kvtest::Add;
using kvtest::GridField;
using Cell = std::pair<int, int>;

// The form around the grid: where Tab and a full last entry send the focus.
class RecordingForm final : public xfFieldParentView {
public:
    void FocusNextControl(xfBaseViewport& /*from*/) override { moves.emplace_back("next"); }
    void FocusPreviousControl(xfBaseViewport& /*from*/) override { moves.emplace_back("previous"); }
    void EnsureVisible(xfBaseViewport& /*control*/) override {}
    void ExecuteMenuCommand(int /*id*/) override {}
    std::vector<std::string> moves;
};

// The grid with its calendar and calculator hooks recorded.
class HookedGrid final : public xfSubfileControlEx {
public:
    void ShowCalendar() override { hooks.emplace_back("calendar"); }
    void ShowCalculator() override { hooks.emplace_back("calculator"); }
    static inline std::vector<std::string> hooks;
};

std::unique_ptr<xfBaseViewport> MakeHookedGrid(xfFormatModel& subfile, xfFormatViewport& view) {
    auto grid = std::make_unique<HookedGrid>();
    if (grid->CreateGridWindow(dynamic_cast<xfSubfileModelEx*>(&subfile), &view) == 0) {
        return nullptr;
    }
    return grid;
}

// Flat: OPT (column 1, input of one), CODE (2, output), QTY (3, numeric input, protected while 40 is on,
// column separators), NOTE (4, input). Record b shows on row b + 2.
const std::vector<GridField> kFlat = {
    {L"OPT", L'A', 1, 1, 1, 2},
    {L"CODE", L'A', 2, 6, 1, 5},
    {L"QTY", L'N', 1, 5, 1, 12},
    {L"NOTE", L'A', 1, 10, 1, 20},
};

class GridKeys : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        master.AddObserver(&enters);
    }
    void TearDown() override {
        master.RemoveObserver(&enters);
        GridScreenTest::TearDown();
        HookedGrid::hooks.clear();
    }
    void BuildFlat(int records = 3) {
        MakeSubfile(kFlat);
        Add(Field(L"QTY"), 2041, L"PR", L"40");
        Add(Field(L"QTY"), 2041, L"CS");
        AddRecords(records);
    }
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    xfSubfileControl* Open() {
        xfSetSubfileCreator(&MakeHookedGrid);
        xfSubfileControl* made = Show();
        if (made != nullptr) {
            made->SetParentView(&form);
            QApplication::setActiveWindow(window.get());
            made->setFocus();
        }
        return made;
    }
    void Key(Cell from, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        grid->SetCurrentCell(from.first, from.second);
        QTest::keyClick(grid, key, modifiers);
    }
    // Types the text into the cell's editor as the user would, one key at a time.
    void Type(Cell cell, const QString& text) {
        grid->SetCurrentCell(cell.first, cell.second);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLineEdit* editor = nullptr;
        const auto visible = [&] {
            editor = nullptr;
            for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>()) {
                editor = open->isVisible() ? open : editor;
            }
        };
        visible();
        if (editor == nullptr) {
            grid->edit(grid->currentIndex());
            visible();
        }
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, text);
    }
    [[nodiscard]] QString EditorText() const {
        for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                return editor->text();
            }
        }
        return QStringLiteral("<closed>");
    }

    RecordingForm form;
    kvtest::KeyRecorder enters;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(GridKeys, TabArrowsAndAltKeysAsOneTable) {
    BuildFlat();
    subfile->GetRow(1)->GetIndicators().SetIndicator(40, true);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(grid->GetFieldColumn(2), 3);
    struct Case {
        const char* what;
        Cell from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Cell to;
    };
    const Case cases[] = {
        {"Right passes the output column", {2, 1}, Qt::Key_Right, Qt::NoModifier, {2, 3}},
        {"Right to the record's last input cell", {2, 3}, Qt::Key_Right, Qt::NoModifier, {2, 4}},
        {"Right from a record's last input cell: the next record's first",
         {2, 4},
         Qt::Key_Right,
         Qt::NoModifier,
         {3, 1}},
        {"Right passes a cell protected by its indicator", {3, 1}, Qt::Key_Right, Qt::NoModifier, {3, 4}},
        {"Right with no input cell further: down one row, first column",
         {4, 4},
         Qt::Key_Right,
         Qt::NoModifier,
         {5, 1}},
        {"Left from a record's first input cell: the record before's last",
         {3, 1},
         Qt::Key_Left,
         Qt::NoModifier,
         {2, 4}},
        {"Left passes the protected cell", {3, 4}, Qt::Key_Left, Qt::NoModifier, {3, 1}},
        {"Left from an output cell", {4, 2}, Qt::Key_Left, Qt::NoModifier, {4, 1}},
        {"Left on the first record's first input cell: no row above the records",
         {2, 1},
         Qt::Key_Left,
         Qt::NoModifier,
         {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Key(c.from, c.key, c.modifiers);
        EXPECT_EQ(grid->GetCurrentCell(), c.to);
    }
    // Tab and Shift+Tab leave the grid for the form's neighbours.
    Key({3, 1}, Qt::Key_Tab);
    Key({3, 1}, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form.moves, (std::vector<std::string>{"next", "previous"}));
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, 1)) << "Tab does not move within the grid";

    // The calendar and the calculator serve a cell with a field only: the filler row below has none.
    Key({2, 3}, Qt::Key_D, Qt::AltModifier);
    Key({2, 3}, Qt::Key_X, Qt::AltModifier);
    Key({5, 1}, Qt::Key_D, Qt::AltModifier);
    Key({5, 1}, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(HookedGrid::hooks, (std::vector<std::string>{"calendar", "calculator"}));

    // The keys reach the white row below the records; a click there leaves the cursor where it was.
    grid->SetCurrentCell(3, 1);
    const QRect filler = grid->visualRect(grid->model()->index(grid->ViewRowOfGrid(5), 0));
    ASSERT_TRUE(filler.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, filler.center());
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, 1)) << "a click below the records";
}

TEST_F(GridKeys, KeysInACellBeingEditedKeepTheTextTyped) {
    BuildFlat();
    ASSERT_NE(Open(), nullptr);
    const auto editor = [this]() -> QLineEdit* {
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>()) {
            if (open->isVisible()) {
                return open;
            }
        }
        return nullptr;
    };
    // Right inside the text moves the text cursor; at its end it leaves for the next input cell, the text
    // stored in the record.
    Type({2, 3}, QStringLiteral("12"));
    ASSERT_NE(editor(), nullptr);
    editor()->setCursorPosition(1);
    QTest::keyClick(editor(), Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(2, 3));
    QTest::keyClick(editor(), Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(2, 4));
    EXPECT_EQ(subfile->GetRowCellField(0, 2)->GetShownText(), L"12");
    // Tab leaves the grid for the form's next control with the text stored.
    Type({3, 4}, QStringLiteral("AB"));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(form.moves, std::vector<std::string>{"next"});
    EXPECT_EQ(subfile->GetRowCellField(1, 3)->GetShownText(), L"AB");
    EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L'C');
}

TEST_F(GridKeys, ArrowsWalkInputCellsUnlessTheHostSaysOtherwise) {
    BuildFlat();
    ASSERT_NE(Open(), nullptr);
    // Without keyword 2195 the arrows walk the input cells.
    Key({2, 1}, Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(2, 3));
    // 2195 given as 0: the arrows are the view's own, one column at a time.
    subfile->AddAttribute(std::make_unique<xfAttribute>(2195, L"0"));
    Key({2, 1}, Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(2, 2));
    subfile->AddAttribute(std::make_unique<xfAttribute>(2195, L"1"));
    Key({2, 1}, Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(2, 3));
}

TEST_F(GridKeys, ARightReleaseMovesOnInAMaskedColumnSeparatorCell) {
    BuildFlat();
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* what;
        int kvencs;
        Cell from;
        Cell to;
    } cases[] = {
        {"a separator cell under KVENCS", 1, {2, 3}, {2, 4}},
        {"a cell without separators", 1, {2, 4}, {2, 4}},
        {"KVENCS off", 0, {2, 3}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.GetSessionConfig().KVENCS = c.kvencs;
        grid->SetCurrentCell(c.from.first, c.from.second);
        QTest::keyRelease(grid, Qt::Key_Right);
        EXPECT_EQ(grid->GetCurrentCell(), c.to);
    }
    env.GetSessionConfig().KVENCS = 0;
}

// Multi-row: ORD (input) and ITEM (output) on the first line, the wide WIDE (input, several grid columns)
// and QTY (input) on the second. Record b's block is rows 2b + 2 and 2b + 3.
const std::vector<GridField> kTwoLines = {
    {L"ORD", L'A', 1, 4, 1, 2},
    {L"ITEM", L'A', 2, 10, 1, 8},
    {L"WIDE", L'A', 1, 12, 2, 2},
    {L"QTY", L'N', 1, 5, 2, 16},
};

TEST_F(GridKeys, AWideFieldPassesAsOneCell) {
    MakeSubfile(kTwoLines);
    Store(L"FlatColumnArrangement", L"0");
    AddRecords(2);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(grid->IsFlat(), 0);
    int row = -1;
    int wide = -1;
    ASSERT_EQ(grid->FindFieldCell(row, wide, 2, 0), 1);
    ASSERT_EQ(row, 3);
    int qty = -1;
    ASSERT_EQ(grid->FindFieldCell(row, qty, 3, 0), 1);
    ASSERT_GT(qty, wide + 1) << "the wide field covers several grid columns";
    // From the first line's input cell to the wide field on the second, then past all its columns.
    Key({2, 1}, Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, wide));
    Key({3, wide}, Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, qty));
    Key({3, qty}, Qt::Key_Left);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, wide));
    // The next record's block follows the last input cell of this one.
    Key({3, qty}, Qt::Key_Right);
    EXPECT_EQ(grid->GetCurrentCell(), Cell(4, 1));
}

TEST_F(GridKeys, TheSearchRunsToTheLastRecordOfATwoRowLayout) {
    // Ten records of two grid rows: the only input cells left are record 9's, on rows 20 and 21.
    MakeSubfile(kTwoLines);
    Store(L"FlatColumnArrangement", L"0");
    for (const wchar_t* name : {L"ORD", L"WIDE", L"QTY"}) {
        Add(Field(name), 2041, L"PR", L"40");
    }
    AddRecords(10);
    for (int b = 0; b < 9; ++b) {
        subfile->GetRow(b)->GetIndicators().SetIndicator(40, true);
    }
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(grid->GetRowCount(), 21);
    int row = 2;
    int column = 1;
    ASSERT_TRUE(grid->FindNextInputCell(row, column));
    EXPECT_EQ(row, 20) << "beyond row 12, where a bound of records + rows per record stopped";
    EXPECT_EQ(column, 1);
    row = 21;
    column = grid->GetGridColumnCount();
    ASSERT_TRUE(grid->FindPreviousInputCell(row, column));
    EXPECT_EQ(row, 21);
    row = 19;
    column = grid->GetGridColumnCount();
    EXPECT_FALSE(grid->FindPreviousInputCell(row, column));
}

TEST_F(GridKeys, TheCursorLandsWhereTheHostAsksAfterALoad) {
    BuildFlat(4);
    Add(Field(L"NOTE"), 2041, L"PC", L"50");
    subfile->GetRow(2)->GetIndicators().SetIndicator(50, true);
    ASSERT_NE(Open(), nullptr);
    const auto requested = [this] {
        return Cell(subfile->GetGridFacts().cursorRow, subfile->GetGridFacts().cursorColumn);
    };
    grid->PositionCursor(0);
    EXPECT_EQ(requested(), Cell(4, 4)) << "PC in record 3";
    EXPECT_EQ(grid->GetCurrentCell(), Cell(4, 4));
    grid->PositionCursor(1);
    EXPECT_EQ(requested(), Cell(2, 1)) << "the first input cell of record 1 wins";
    EXPECT_EQ(grid->GetCurrentCell(), Cell(2, 1));

    // Hidden and summary rows are passed over.
    subfile->GetRow(2)->GetIndicators().SetIndicator(50, false);
    subfile->GetRow(0)->SetVisible(0, false);
    grid->PositionCursor(0);
    EXPECT_EQ(requested(), Cell(3, 1));
    subfile->GetRow(0)->SetVisible(1, false);
    subfile->GetRow(0)->SetGenerated(1);
    grid->PositionCursor(0);
    EXPECT_EQ(requested(), Cell(3, 1));
}

TEST_F(GridKeys, NoRecordsPutTheCursorAtTheCorner) {
    BuildFlat(0);
    ASSERT_NE(Open(), nullptr);
    grid->PositionCursor(0);
    EXPECT_EQ(subfile->GetGridFacts().cursorRow, 0);
    EXPECT_EQ(subfile->GetGridFacts().cursorColumn, 0);
}

TEST_F(GridKeys, ImageRowsGetTheirHeight) {
    MakeSubfile({{L"OPT", L'A', 1, 1, 1, 2}, {L"THUMB", L'A', 35, 10, 1, 5}, {L"PIC", L'A', 35, 10, 1, 20}});
    Add(Field(L"THUMB"), 2041, L"TN");
    Add(Field(L"PIC"), 2203, L"W:30;H:40");
    AddRecords(3);
    // Record 0 shows a thumbnail, record 1 a picture, record 2 none.
    subfile->GetRow(1)->SetFieldValue(subfile->GetRowCellField(1, 1), L"", false);
    subfile->GetRow(2)->SetFieldValue(subfile->GetRowCellField(2, 1), L"", false);
    subfile->GetRow(2)->SetFieldValue(subfile->GetRowCellField(2, 2), L"", false);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Field(L"PIC").GetDimensionH(), 40);
    grid->PositionCursor(0);
    EXPECT_EQ(grid->GetGridRowHeight(2), 150);
    EXPECT_EQ(grid->GetGridRowHeight(3), std::max(44, grid->GetDefaultRowHeight()));
    EXPECT_EQ(grid->GetGridRowHeight(4), grid->GetDefaultRowHeight());
}

TEST_F(GridKeys, TypingIntoACellAsOneTable) {
    MakeSubfile({{L"OPT", L'A', 1, 1, 1, 2},
                 {L"CODE", L'A', 2, 6, 1, 5},
                 {L"QTY", L'N', 1, 3, 1, 12},
                 {L"DT", L'A', 1, 8, 1, 20},
                 {L"GO", L'A', 1, 2, 1, 30}});
    Field(L"QTY").AddAttribute(std::make_unique<xfAttribute>(2115, L"R(1 500);"));
    Add(Field(L"DT"), 2197, L"*DMY");
    Add(Field(L"GO"), 2022, L"ER");
    Add(Field(L"OPT"), 2016, L"25");
    Add(Field(L"CODE"), 2016, L"5X");
    AddRecords(3);
    ASSERT_NE(Open(), nullptr);
    const int qty = grid->GetFieldColumn(2);
    const int date = grid->GetFieldColumn(3);
    const int go = grid->GetFieldColumn(4);
    ASSERT_EQ(qty, 3);

    // A full valid entry moves to the next cell of another field.
    Type({3, 1}, QStringLiteral("5"));
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, qty));
    EXPECT_EQ(subfile->GetRowCellField(1, 0)->GetShownText(), L"5");
    // The change indicator of keyword 2016 goes on for the record, which counts as changed.
    EXPECT_TRUE(subfile->GetRow(1)->GetIndicators().IsOn(25));
    EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L'C');
    EXPECT_EQ(grid->GetContextRecord(), 1);
    EXPECT_EQ(grid->GetContextField(), 0);

    // A short entry stays.
    Type({3, qty}, QStringLiteral("12"));
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, qty));
    // A full entry the field refuses: its message with the error icon, the cell emptied.
    Type({3, qty}, QStringLiteral("900"));
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Error);
    EXPECT_FALSE(boxes.Shown()[0].text.empty());
    EXPECT_EQ(EditorText(), QString());
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, qty));
    // A date still holding its mask's blanks is not full yet.
    Type({3, date}, QStringLiteral("12_12_20"));
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, date));
    EXPECT_EQ(boxes.Shown().size(), 1U);

    // An auto-enter field that fills presses Enter for the form.
    EXPECT_TRUE(enters.keys.empty());
    Type({2, go}, QStringLiteral("OK"));
    EXPECT_EQ(enters.keys, std::vector<int>{kVirtualKeyReturn});
    EXPECT_EQ(grid->GetCurrentCell(), Cell(3, 1)) << "on to the next record's first input cell";

    // Past the last input cell: the first input cell, and the form's next control.
    form.moves.clear();
    Type({4, go}, QStringLiteral("OK"));
    EXPECT_EQ(grid->GetCurrentCell(), Cell(2, 1));
    EXPECT_EQ(form.moves, std::vector<std::string>{"next"});

    // Function keys go the same way as Enter: key n as command 9000 + n.
    enters.keys.clear();
    EXPECT_EQ(grid->PressFunctionKey(3), 1);
    EXPECT_EQ(grid->PressFunctionKey(9012), 1);
    EXPECT_EQ(enters.keys, (std::vector<int>{9003, 9012}));

    // A change indicator is a number from 01 to 99: "5X" sets none.
    EXPECT_EQ(subfile->GetRow(2)->GetChangeCode(), L'C') << "the typed GO went into record 3";
    grid->OnCellModified(2, 2);
    EXPECT_FALSE(subfile->GetRow(0)->GetIndicators().IsOn(5));
}

} // namespace
