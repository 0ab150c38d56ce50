// The grid's cell controls on a form of their own: the case rule of the three typing controls, what leaving
// a cell validates and stores, the masked store path, the choice search, the list's auto-enter, the image
// cells painted through the delegate, and the tips of headings and image cells.
#include "kvGridScreen.h"
#include "xfAttribute.h"
#include "xfDrawingAndFormatting.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfPlainText.h"
#include "xfSubfileCellControls.h"
#include "xfSubfileItemModel.h"
#include "xfSubfileRow.h"
#include "xfText.h"
#include "xfTimerEvent.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "kvScreenshot.h"

namespace {

using kvtest::Add;
using kvtest::GridField;

// Drives a real grid with key, focus and tooltip events and then reads the outcome from the
// records' own fields, the scripted message boxes, painted images or the delegate's last tip.
// Tests share one order: MakeSubfile and Add define the columns, AddRecords copies them into
// records, and Show builds the window, after which the helpers may use the grid. Headings take
// grid rows 0 and 1, so record r sits in grid row r + 2, and field columns count from 1. Cell
// gives a record's own field, while FindColumnField gives the column's template; many checks
// depend on keeping the two apart.
class CellControls : public kvtest::GridScreenTest {
protected:
    // Runs before the base TearDown because the cursor name is set on the subfile, which has to
    // exist still. The change flag belongs to no subfile, so a test that stopped early would
    // otherwise hand it on to the next one.
    void TearDown() override {
        xfSetFieldChangeFlag(false);
        xfSetOwnerCursorName(subfile, L"");
        kvtest::GridScreenTest::TearDown();
    }
    // Turns a field name into a grid column, which is not the same number as the field's index.
    // The result is -1 for an unknown name.
    int Column(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return grid->GetFieldColumn(i);
            }
        }
        return -1;
    }
    // Position of the field among the subfile's columns, the number GetRowCellField expects. Cell
    // passes it on unchecked, so the name must be one given to MakeSubfile.
    int Index(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return i;
            }
        }
        return -1;
    }
    xfFieldModel* Cell(int record, const wchar_t* name) const {
        return subfile->GetRowCellField(record, Index(name));
    }
    // Makes the cell current and types the key into the grid: the key opens the cell's editor.
    QWidget* Type(int record, const wchar_t* name, Qt::Key key, const QString& text) {
        grid->setFocus();
        grid->SetCurrentCell(record + 2, Column(name));
        QTest::keyClick(grid, key, Qt::NoModifier);
        (void)text;
        // An editor that is not registered as the index widget of the current cell is taken from
        // the keyboard focus instead. The result can therefore be any focused widget, and callers
        // cast it to the control they expect.
        return grid->indexWidget(grid->currentIndex()) != nullptr ? grid->indexWidget(grid->currentIndex())
                                                                  : QApplication::focusWidget();
    }
    // Leaves the cell for the first cell of the next record.
    void Leave(int record) {
        // Record r is in row r + 2, so r + 3 is the record below. The record left must not be the
        // last one, which is why the tests add one more record than they edit.
        grid->SetCurrentCell(record + 3, 1);
        QCoreApplication::processEvents();
    }
    // Paints one cell through the grid's delegate into an image of its own, moved to the origin
    // and free of neighbouring cells. The default QSize is invalid and selects the cell's size on
    // screen.
    QImage PaintCell(int record, const wchar_t* name, QSize size = {}) {
        const QModelIndex index = grid->IndexOfCell(record + 2, Column(name));
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        const QRect rect = grid->visualRect(index);
        option.rect = QRect(QPoint(0, 0), size.isValid() ? size : rect.size());
        option.font = grid->font();
        option.fontMetrics = QFontMetrics(grid->font());
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        grid->itemDelegate()->paint(&painter, option, index);
        return image;
    }

    // Declared before scopedBoxes, which refers to it: members are built in this order and
    // destroyed in reverse, so the scope ends while the script still exists.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(CellControls, TheThreeTypingControlsUpperCaseUnlessTheFieldAllowsLowerCase) {
    env.GetSessionConfig().KVENCS = 1;
    MakeSubfile({{L"CODE", L'A', 1, 6, 1, 2}, {L"MASK", L'A', 1, 6, 1, 10}, {L"PICK", L'A', 37, 1, 1, 20}});
    Add(*subfile->FindColumnField(L"MASK"), 2041, L"CS");
    Add(*subfile->FindColumnField(L"PICK"), 2169, L"'a' 'A' '1'");
    AddRecords(2);
    for (int r = 0; r < 2; ++r) {
        for (const wchar_t* name : {L"CODE", L"MASK", L"PICK"}) {
            // The cells start empty so that the typed key is the first character of the editor,
            // which is what left(1) reads below.
            subfile->GetRow(r)->SetFieldValue(Cell(r, name), L"", false);
        }
    }
    ASSERT_NE(Show(), nullptr);
    // cellLc puts LC on the record's own field and columnLc on the column's template. The list
    // cases set just one of the two, which shows which field decides.
    struct Case {
        const char* what;
        const wchar_t* field;
        bool cellLc;
        bool columnLc;
        Qt::Key key;
        QString expected;
    };
    const Case cases[] = {
        {"edit, no LC", L"CODE", false, false, Qt::Key_A, QStringLiteral("A")},
        {"edit, LC", L"CODE", true, false, Qt::Key_A, QStringLiteral("a")},
        {"edit, digit", L"CODE", false, false, Qt::Key_1, QStringLiteral("1")},
        {"mask, no LC", L"MASK", false, false, Qt::Key_A, QStringLiteral("A")},
        {"mask, LC", L"MASK", true, false, Qt::Key_A, QStringLiteral("a")},
        {"mask, digit", L"MASK", false, false, Qt::Key_1, QStringLiteral("1")},
        {"list, opening key follows the cell's own field", L"PICK", true, false, Qt::Key_A,
         QStringLiteral("a")},
        {"list, opening key without LC", L"PICK", false, true, Qt::Key_A, QStringLiteral("A")},
        {"list, digit", L"PICK", false, false, Qt::Key_1, QStringLiteral("1")},
    };
    int record = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Alternates 1, 0, 1 and so on. LC is never taken off again, so the order of the cases
        // matters: the seventh puts LC on PICK of record 1, and the eighth, which needs a PICK
        // cell without it, lands on record 0.
        record = 1 - record;
        if (c.cellLc) {
            xfAttribute lc(2022, L"LC");
            lc.value = L"LC";
            Cell(record, c.field)->ApplyAttribute(lc);
        }
        if (c.columnLc) {
            xfAttribute lc(2022, L"LC");
            lc.value = L"LC";
            subfile->FindColumnField(c.field)->ApplyAttribute(lc);
        }
        QWidget* editor = Type(record, c.field, c.key, {});
        ASSERT_NE(editor, nullptr);
        if (auto* combo = dynamic_cast<xfSubfileComboControl*>(editor)) {
            EXPECT_EQ(QString::fromStdWString(combo->GetTypedText()), c.expected);
        } else {
            auto* line = dynamic_cast<xfSubfileEditControl*>(editor);
            ASSERT_NE(line, nullptr);
            // Only the first character is compared, because a masked line also holds prompt
            // characters behind the typed one.
            EXPECT_EQ(line->text().left(1), c.expected);
            // The field is a wchar_t pointer; without the wstring, == would compare addresses
            // instead of names.
            EXPECT_EQ(line->IsMasked(), std::wstring(c.field) == L"MASK");
        }
        // The edit has to end before the next case, since Type returns whatever editor it finds on
        // the current cell or under the focus.
        grid->closePersistentEditor(grid->currentIndex());
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // A clean field for the next case.
        subfile->GetRow(record)->SetFieldValue(Cell(record, c.field), L"", false);
    }
}

TEST_F(CellControls, ATypedKeyOfAnOpenListFollowsTheColumnsField) {
    MakeSubfile({{L"PICK", L'A', 37, 1, 1, 2}, {L"OTHER", L'A', 1, 4, 1, 8}});
    // Both 'a' and 'A' are choices, so either case of the key can select an entry and the result
    // shows which rule was applied.
    Add(*subfile->FindColumnField(L"PICK"), 2169, L"'a' 'A' 'b'");
    AddRecords(1);
    ASSERT_NE(Show(), nullptr);
    xfAttribute lc(2022, L"LC");
    lc.value = L"LC";
    // LC goes to the record's field alone. The opening key therefore gives "a", while the key
    // typed into the open list follows the column's field and gives "A".
    Cell(0, L"PICK")->ApplyAttribute(lc);
    auto* combo = dynamic_cast<xfSubfileComboControl*>(Type(0, L"PICK", Qt::Key_A, {}));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetTypedText(), L"a");
    // The event loop has run: the next key is typed, and the column's field has no LC.
    QCoreApplication::processEvents();
    QTest::keyClick(combo, Qt::Key_A);
    // The second key replaces the first: the typed text is "A" and not "aA".
    EXPECT_EQ(combo->GetTypedText(), L"A");
    EXPECT_EQ(combo->currentText(), QStringLiteral("A"));
}

TEST_F(CellControls, LeavingACellValidatesReformatsAndStoresIntoTheRecordOnly) {
    MakeSubfile({{L"CODE", L'A', 1, 5, 1, 2},
                 {L"QTY", L'N', 1, 5, 1, 10},
                 {L"NAME", L'A', 1, 5, 1, 20},
                 {L"NEAR", L'A', 1, 5, 1, 30}});
    for (const wchar_t* name : {L"CODE", L"QTY", L"NAME"}) {
        subfile->FindColumnField(name)->SetLength(5);
    }
    Add(*subfile->FindColumnField(L"CODE"), 2022, L"RB");
    Add(*subfile->FindColumnField(L"QTY"), 2022, L"RZ");
    // With these limits 7 is accepted, while 999 and 998 are refused wherever validation runs.
    Add(*subfile->FindColumnField(L"QTY"), 2115, L"1 500");
    Add(*subfile->FindColumnField(L"NAME"), 2022, L"RZ");
    AddRecords(3);
    ASSERT_NE(Show(), nullptr);
    // Stays on for the whole table. NAME then keeps "XY" unpadded under RZ, while the numeric QTY
    // still turns 7 into 00007.
    env.SetOption(xfUiOption::RZAttribute, 1);
    struct Case {
        const char* what;
        const wchar_t* field;
        QString typed;
        bool cursorHere;
        bool changeFlag;
        const wchar_t* stored; // the record's value afterwards
        int boxes;
        bool backToCell;
    };
    // Skipping validation does not skip formatting: 999 with the cursor on the cell is stored as
    // 00999, padded by RZ to the length of 5. Only the refused case leaves the field empty.
    const Case cases[] = {
        {"RB always reformats", L"CODE", QStringLiteral("AB"), false, false, L"   AB", 0, false},
        {"RZ on a number reformats", L"QTY", QStringLiteral("7"), false, false, L"00007", 0, false},
        {"RZ on a text with RZAttribute on is stored as typed", L"NAME", QStringLiteral("XY"), false, false,
         L"XY", 0, false},
        {"refused with a message: a stop box, emptied, back to the cell", L"QTY", QStringLiteral("999"),
         false, false, L"", 1, true},
        {"the cell the cursor names is not validated", L"QTY", QStringLiteral("999"), true, false, L"00999",
         0, false},
        {"nor while a field's change is handled", L"QTY", QStringLiteral("998"), false, true, L"00998", 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The middle one of three records, in grid row 3, so that Leave has record 2 in row 4 to
        // go to.
        const int record = 1;
        subfile->GetRow(record)->SetFieldValue(Cell(record, c.field), L"", false);
        // The cursor name is the subfile's name, the field's name and the record's index from 0,
        // here ending in "QTY1". An empty name means that no cell is named.
        xfSetOwnerCursorName(subfile, c.cursorHere ? subfile->GetName() + std::wstring(c.field) +
                                                         std::to_wstring(record)
                                                   : L"");
        xfSetFieldChangeFlag(c.changeFlag);
        // The script keeps the boxes of all earlier cases, so each case compares against the count
        // it started with.
        const std::size_t before = boxes.Shown().size();
        grid->setFocus();
        grid->SetCurrentCell(record + 2, Column(c.field));
        grid->edit(grid->currentIndex());
        auto* editor = dynamic_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, c.typed);
        Leave(record);
        QCoreApplication::processEvents();
        EXPECT_EQ(Cell(record, c.field)->GetShownText(), c.stored);
        ASSERT_EQ(boxes.Shown().size(), before + static_cast<std::size_t>(c.boxes));
        if (c.boxes > 0) {
            EXPECT_EQ(boxes.Shown().back().icon, xfMsgIcon::Error);
            EXPECT_NE(boxes.Shown().back().text.find(L"QTY"), std::wstring::npos)
                << "the field's own message";
        }
        if (c.backToCell) {
            // Leave had moved to row 4; a refusal has to bring the current cell back to row 3, in
            // the column that was edited.
            EXPECT_EQ(grid->GetCurrentCell(), std::make_pair(record + 2, Column(c.field)));
        } else {
            EXPECT_EQ(subfile->GetRow(record)->GetChangeCode(), L'C');
            EXPECT_TRUE(Cell(record, c.field)->IsChanged());
        }
        // The column's field, the template of the next records, stays as the host sent it.
        EXPECT_FALSE(subfile->FindColumnField(c.field)->IsChanged());
        // Cleared before the grid takes the focus, so that nothing the focus change sets off runs
        // under this case's flag.
        xfSetFieldChangeFlag(false);
        grid->setFocus();
    }
    // The next roll's records are clean.
    xfSubfileRow* next = subfile->NewRow(subfile->GetRowCount() + 1);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->GetChangeCode(), L'C');
    for (const wchar_t* name : {L"CODE", L"QTY", L"NAME"}) {
        xfFieldModel* field = next->FindField(name);
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->IsChanged()) << std::string(name, name + wcslen(name)).c_str();
        EXPECT_EQ(field->GetShownText(), subfile->FindColumnField(name)->GetShownText());
        // The comparison above would also pass if a typed value had reached the column's field and
        // been copied from there. Looking for characters of AB, 7 and 999 catches that.
        EXPECT_EQ(field->GetShownText().find_first_of(L"79AB"), std::wstring::npos);
    }
}

TEST_F(CellControls, AMaskedCellDropsEveryPromptCharacterOnTheStorePath) {
    env.GetSessionConfig().KVENCS = 1;
    MakeSubfile({{L"NUM", L'N', 1, 4, 1, 2}, {L"TXT", L'A', 1, 8, 1, 10}, {L"NEXT", L'A', 1, 2, 1, 20}});
    for (const wchar_t* name : {L"NUM", L"TXT"}) {
        Add(*subfile->FindColumnField(name), 2041, L"CS");
        Add(*subfile->FindColumnField(name), 2022, L"RB");
    }
    // Record 0 is edited; record 1 is there for Leave to move to.
    AddRecords(2);
    ASSERT_NE(Show(), nullptr);
    // The cursor names the cell: a masked cell validates all the same.
    xfSetOwnerCursorName(subfile, subfile->GetName() + L"NUM0");
    struct Case {
        const wchar_t* field;
        QString typed;
        const wchar_t* value;
    };
    // The dots typed in "A.B.C" count as prompt characters and are dropped, so ABC is stored.
    for (const Case& c :
         {Case{L"NUM", QStringLiteral("12"), L"12"}, Case{L"TXT", QStringLiteral("A.B.C"), L"ABC"}}) {
        SCOPED_TRACE(QString::fromWCharArray(c.field).toStdString());
        grid->setFocus();
        grid->SetCurrentCell(2, Column(c.field));
        grid->edit(grid->currentIndex());
        auto* editor = dynamic_cast<xfSubfileMaskEditControl*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // The mask already fills the line, so typing has to start at its first position.
        editor->setCursorPosition(0);
        QTest::keyClicks(editor, c.typed);
        Leave(0);
        std::wstring stored = Cell(0, c.field)->GetShownText();
        // RB pads on the left, so blanks and zeros are cut there, and blanks at the end; the typed
        // values begin with neither. A field of nothing but padding becomes an empty string and
        // fails the comparison without an exception.
        stored.erase(0, stored.find_first_not_of(L" 0"));
        stored.erase(stored.find_last_not_of(L' ') + 1);
        EXPECT_EQ(stored, c.value);
        EXPECT_EQ(subfile->GetRow(0)->GetChangeCode(), L'C');
    }
}

TEST_F(CellControls, TheChoiceSearchFindsTheTypedChoice) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* choices;
        bool exact;
        const wchar_t* match;
        int position;
    };
    // Expected order of preference: "AB" passes over "Abc" for "ABD", which matches in case, yet
    // "ab" still finds "ABC" unless exact is set. "ABX" has no match in full and falls back to its
    // longest matching start, "AB" at 1, not "A" at 0.
    const Case cases[] = {
        {L"AB", L"Abc\nABD\n", false, L"ABD", 1}, {L"ab", L"ABC\n", false, L"ABC", 0},
        {L"ab", L"ABC\n", true, L"", -1},         {L"", L"ABC\n", false, L"", -1},
        {L"ABX", L"A\nAB\nC\n", false, L"AB", 1}, {L"Q", L"A\nB\n", false, L"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.typed).toStdString());
        // Starts with a leftover value, so the cases returning -1 also prove that the search
        // empties the match.
        std::wstring match = L"stale";
        EXPECT_EQ(xfSubfileComboControl::FindStringInChoiceList(match, c.typed, c.choices, c.exact),
                  c.position);
        EXPECT_EQ(match, c.match);
    }
}

TEST_F(CellControls, AListClosedOnAnAutoEnterFieldStoresAndPressesEnter) {
    MakeSubfile({{L"OPT", L'A', 1, 1, 1, 2}, {L"SEL", L'A', 37, 1, 1, 6}});
    Add(*subfile->FindColumnField(L"OPT"), 2169, L"' ' '5'");
    Add(*subfile->FindColumnField(L"OPT"), 2022, L"ER");
    Add(*subfile->FindColumnField(L"SEL"), 2169, L"'X' 'Y'");
    AddRecords(2);
    ASSERT_NE(Show(), nullptr);
    kvtest::KeyDownCounter keys;
    master.AddObserver(&keys);
    for (const bool er : {false, true}) {
        SCOPED_TRACE(er ? "ER" : "no ER");
        const wchar_t* name = er ? L"OPT" : L"SEL";
        grid->setFocus();
        grid->SetCurrentCell(3, Column(name));
        grid->edit(grid->currentIndex());
        auto* combo = dynamic_cast<xfSubfileComboControl*>(grid->indexWidget(grid->currentIndex()));
        ASSERT_NE(combo, nullptr);
        // The counter runs on through both passes, so only the difference counts.
        const int enters = keys.enters;
        combo->showPopup();
        // The choice is made while the list is open, because closing it is what stores the value
        // and presses Enter. Index 1 is '5' for OPT and 'Y' for SEL.
        combo->setCurrentIndex(1);
        combo->hidePopup();
        QCoreApplication::processEvents();
        if (er) {
            EXPECT_EQ(Cell(1, name)->GetShownText(), L"5");
            EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L'C');
            EXPECT_EQ(keys.enters, enters + 1);
        } else {
            EXPECT_EQ(keys.enters, enters) << "only refreshed";
        }
        grid->SetCurrentCell(2, 1);
        QCoreApplication::processEvents();
    }
    master.RemoveObserver(&keys);
}

TEST_F(CellControls, ImageCellsDrawGraphsValueGraphsAndPicturesOrTheirText) {
    MakeSubfile({{L"PIC", L'A', 35, 30, 1, 2}, {L"NAME", L'A', 2, 6, 1, 40}});
    Add(*subfile->FindColumnField(L"PIC"), 2041, L"FIT");
    AddRecords(5);
    // Records 0 to 4, in grid rows 2 to 6; the row numbers passed to Draw below refer to these.
    const wchar_t* values[] = {L"*1;10;40;80", L"#Bxyz", L"LOGO.WDF:Marchio", L"/docs/offerta.pdf",
                               L"../../LOGO.WDF"};
    for (int r = 0; r < 5; ++r) {
        subfile->GetRow(r)->SetFieldValue(Cell(r, L"PIC"), values[r], false);
    }
    // The resource folder holds the container the host would send.
    const std::filesystem::path res = xfToPath(env.GetResDirectory());
    std::filesystem::create_directories(res);
    std::filesystem::copy_file(kvtest::SourceFolder() /
                                   "tools/testhost/scenarios/fields/ifs/KESTRAV400/RES/LOGO.WDF",
                               res / "LOGO.WDF", std::filesystem::copy_options::overwrite_existing);
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    ASSERT_NE(drawing, nullptr);
    // Read before Show, so that an extraction caused by the window's own painting counts too. The
    // container may be extracted once in all, however often the cell is painted.
    const int extractions = drawing->GetHostIconExtractions();
    ASSERT_NE(Show(), nullptr);
    // Keeps the current cell and the focus away from the PIC cells, whose pixels are compared
    // below.
    grid->SetCurrentCell(6, Column(L"NAME"));
    grid->clearFocus();
    const QRect cell = grid->visualRect(grid->IndexOfCell(2, Column(L"PIC")));

    // "*1;..." is the graph of kind 1 over the cell's background.
    const QImage graph = PaintCell(0, L"PIC");
    QImage expected(graph.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), grid->GetCellBackground(2, Column(L"PIC")));
        drawing->DrawGraphByKind(1, painter, values[0], QRect(QPoint(0, 0), cell.size()));
    }
    // The last column and row of pixels are left out on both sides, because the expected image
    // holds only background and graph and no line at the cell's edge.
    const QImage inner = graph.copy(0, 0, graph.width() - 1, graph.height() - 1);
    EXPECT_EQ(inner, expected.copy(0, 0, graph.width() - 1, graph.height() - 1));

    // "#B..." is no value graph: the cell shows its text, as a reference with an extension outside the
    // picture list does.
    QImage scratchImage(10, 10, QImage::Format_ARGB32);
    QPainter scratchPainter(&scratchImage);
    EXPECT_FALSE(xfSubfileImageControl::Draw(scratchPainter, cell, *grid, 3, Column(L"PIC")));
    EXPECT_FALSE(xfSubfileImageControl::Draw(scratchPainter, cell, *grid, 5, Column(L"PIC")));
    EXPECT_EQ(subfile->GetTimerEvents().GetSize(), 0U);
    const QImage text = PaintCell(1, L"PIC");
    int dark = 0;
    for (int y = 0; y < text.height() - 1; ++y) {
        for (int x = 0; x < text.width() - 1; ++x) {
            dark += qGray(text.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 5) << "the text is drawn";

    // "LOGO.WDF:..." loads LOGO.WDF from the resource folder; a name that climbs out of it is reduced to
    // its last part first.
    const QImage logo = PaintCell(2, L"PIC");
    EXPECT_EQ(drawing->GetHostIconExtractions(), extractions + 1);
    // A pixel near the corner stands for the background; every pixel that differs from it counts
    // as painted.
    const QRgb background = logo.pixel(2, 2);
    int painted = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            painted += logo.pixel(x, y) != background ? 1 : 0;
        }
    }
    EXPECT_GT(painted, 30) << "the icon is drawn";
    EXPECT_TRUE(xfSubfileImageControl::Draw(scratchPainter, cell, *grid, 6, Column(L"PIC")));
    // Two folders above the resource folder is where "../../" would have led, so no icon may
    // appear there.
    EXPECT_FALSE(std::filesystem::exists(res.parent_path().parent_path() / "LOGO.ico"));
}

TEST_F(CellControls, HeadingAndImageTipsArePlainTextPlacedAboveThePointer) {
    MakeSubfile({{L"AMOUNT", L'N', 2, 9, 1, 2}, {L"PIC", L'A', 35, 20, 1, 14}});
    Add(*subfile->FindColumnField(L"AMOUNT"), 2176, L"Importi//Netto");
    AddRecords(2);
    subfile->GetRow(0)->SetFieldValue(Cell(0, L"PIC"), L"<b>x</b>", false);
    subfile->GetRow(1)->SetFieldValue(Cell(1, L"PIC"), L"LOGO.WDF:Marchio", false);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(xfSubfileHeaderControl::ToolTipText(*grid, Column(L"AMOUNT")).find(L"//"), std::wstring::npos);

    // The placement: centred on the heading cell, 5 pixels above the pointer.
    const QRect place =
        xfSubfileHeaderControl::TipRect(QRect(100, 50, 80, 30), QPoint(130, 70), QSize(60, 12));
    // QRect::center() rounds down, so the heading's middle is (100 + 179) / 2 = 139. A text of 60
    // by 12 gets 3 pixels on each side and 2 above and below, giving 66 by 16 at x = 106 and y =
    // 49. The pointer's x of 130 plays no part.
    EXPECT_EQ(place, QRect(QRect(100, 50, 80, 30).center().x() - 33, 70 - 5 - 16, 66, 16));

    auto* delegate = dynamic_cast<xfSubfileCellDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QHeaderView* heading = grid->horizontalHeader();
    // Header sections count from 0, grid columns from 1.
    const int section = Column(L"AMOUNT") - 1;
    const QPoint at(heading->sectionViewportPosition(section) + 5, heading->height() / 2);
    QHelpEvent headingTip(QEvent::ToolTip, at, heading->viewport()->mapToGlobal(at));
    QApplication::sendEvent(heading->viewport(), &headingTip);
    const std::wstring headingText = xfSubfileHeaderControl::ToolTipText(*grid, Column(L"AMOUNT"));
    // The delegate remembers its last tip, so these checks hold even where the platform shows no
    // tip window; only the screenshot below needs one.
    EXPECT_EQ(delegate->GetLastTip().toStdWString(), headingText);
    EXPECT_EQ(xfAsciiUpper(headingText), L"IMPORTI NETTO");
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    EXPECT_EQ(delegate->GetLastTipRect().bottom() + 1, heading->viewport()->mapToGlobal(at).y() - 5);
    const QRect sectionRect(
        heading->viewport()->mapToGlobal(QPoint(heading->sectionViewportPosition(section), 0)),
        QSize(heading->sectionSize(section), heading->height()));
    // One pixel of tolerance, as the centres of even and odd widths round differently.
    EXPECT_LE(std::abs(delegate->GetLastTipRect().center().x() - sectionRect.center().x()), 1);
    if (QToolTip::isVisible()) {
        QWidget* tip = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible()) {
                tip = w;
            }
        }
        if (tip != nullptr) {
            QPixmap shot = window->grab();
            QPainter painter(&shot);
            // The tip is a window of its own and missing from the grab, so it is drawn in at its
            // place on the screen.
            painter.drawPixmap(window->mapFromGlobal(tip->mapToGlobal(QPoint(0, 0))), tip->grab());
            shot.save(kvtest::ScreenshotPath("grid-heading-tip.png"));
        }
    }

    // An image cell's text is host text: "<b>x</b>" shows as it is.
    const QRect cell = grid->visualRect(grid->IndexOfCell(2, Column(L"PIC")));
    QHelpEvent imageTip(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &imageTip);
    EXPECT_EQ(delegate->GetLastTip(), QStringLiteral("<b>x</b>"));
    QTextDocument shown;
    // A tip that looks like markup would be rendered as such. Read back from HTML, unescaped text
    // would give "x"; the escaped form gives the tags as well.
    shown.setHtml(xfPlainTipText(delegate->GetLastTip()));
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>x</b>"));
    // A picture of the resource folder shows its name.
    const QRect second = grid->visualRect(grid->IndexOfCell(3, Column(L"PIC")));
    QHelpEvent pictureTip(QEvent::ToolTip, second.center(), grid->viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(grid->viewport(), &pictureTip);
    // Only the part of "LOGO.WDF:Marchio" before the colon is shown.
    EXPECT_EQ(delegate->GetLastTip(), QStringLiteral("LOGO.WDF"));
    QToolTip::hideText();
}

} // namespace
