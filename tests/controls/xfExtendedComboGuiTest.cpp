// The extended combo of component code 53, made by the factory on an entry screen: its options, the rows
// another field lists, the value it writes and reads back, what it shows, and the drop-down driven with the
// mouse and the keys (checks, radio marks, right click, type-ahead, the limit of the field's length, the
// list's size and place). Also the value list of an input field shown in its place on focus.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "../view/kvSessionHost.h"
#include "xfAttribute.h"
#include "xfEditControl.h"
#include "xfExtendedComboBox.h"
#include "xfExtendedComboEdit.h"
#include "xfFieldModel.h"
#include "xfMessageBox.h"
#include "xfSubEditCBControl.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

using kvtest::EnterRecorder;

// Drives the extended combo, and the value list that replaces an input field, on a real window
// built from a screen definition. The fixture fills the model fields first, then lets the view
// create its components, and finally picks out the combo whose model is the CHOICE field. Cases
// then go two ways: they set a value on the field and look at the combo, or they click and type
// and look at the value and checks that result. Attributes and data types have to be in place
// before the components exist, so a case adds them through the prepare callback. Closing a
// drop-down is finished by a queued event, so event processing must run before a case checks that
// the list is gone.
struct ExtComboScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    // The combo with the options (none: no keyword 2311), the list text and the value; `prepare` adds what
    // a case needs before the controls are made.
    ExtComboScreen(const wchar_t* options, const std::wstring& list, const std::wstring& value = L"",
                   const std::function<void(ExtComboScreen&)>& prepare = {})
        : EditScreenOf("controls/data/extComboScreen.xml") {
        master.GetActiveFormats() = {L"ENTRY"};
        choice = master.FindField(L"CHOICE", true);
        listField = master.FindField(L"LISTFLD", true);
        stato = master.FindField(L"STATO", true);
        // A null pointer adds no attribute at all, which is a different case from an empty option
        // text. The field still gets its combo then.
        if (options != nullptr) {
            choice->AddAttribute(std::make_unique<xfAttribute>(kKeywordExtendedComboOptions, options));
        }
        listField->SetValue(list, false);
        choice->SetValue(value, false);
        // Runs after the list text and value are set, so a case can replace either of them, and
        // before CreateComponents, so the controls see the attributes it adds.
        if (prepare) {
            prepare(*this);
        }
        entry->AddObserver(&enters);
        view.CreateComponents();
        window.move(300, 200);
        window.show();
        // Qt gives keyboard focus only inside the active window, and the cases that call setFocus
        // rely on that.
        QApplication::setActiveWindow(&window);
        for (const auto& component : view.GetComponents()) {
            // The match is by model pointer. If the control made for CHOICE is of another class,
            // the cast leaves combo null, so cases assert it before use.
            if (component->GetModel() == choice) {
                combo = dynamic_cast<xfExtendedComboEdit*>(component.get());
            }
        }
    }
    // The recorder is a member and dies right after this body, before the base that holds the
    // screen, so it has to be taken off the entry here. The components go first, while the fields
    // they point to still exist.
    ~ExtComboScreen() {
        view.DestroyComponents();
        entry->RemoveObserver(&enters);
    }
    // A copy would share the field and combo pointers and tear the same components down twice.
    ExtComboScreen(const ExtComboScreen&) = delete;
    ExtComboScreen& operator=(const ExtComboScreen&) = delete;

    // Codes come in row order, not in the order they were checked, and two checked rows with the
    // same code give that code twice.
    [[nodiscard]] std::vector<std::wstring> Checked() const {
        std::vector<std::wstring> codes;
        for (const auto& element : combo->GetEntries()) {
            if (element->selected != 0) {
                codes.push_back(element->code);
            }
        }
        return codes;
    }
    // Reads the value as a host answer would give it.
    void Read(const std::wstring& value) {
        // The argument sets the direction of the exchange: 0 loads the field's value into the
        // combo, 1 writes the combo's value to the field.
        choice->SetValue(value, false);
        (void)combo->DoDataExchange(0);
    }
    // Builds the text from the combo's present state, so a case can check it before or without an
    // exchange that stores it in the field.
    [[nodiscard]] std::wstring Written() const { return combo->FormatValue(choice); }
    // Clicks five pixels in from the right edge at half height, where the arrow is drawn. The
    // result is null when no list opened, so callers assert it.
    xfExtendedComboBox* Open() {
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 5, combo->height() / 2));
        return combo->GetDropDown();
    }
    // visualRect answers in viewport coordinates, so the click must go to the viewport and not to
    // the list view. The row has to be scrolled into sight, or the point falls outside.
    void ClickRow(xfExtendedComboBox& list, int row, Qt::MouseButton button = Qt::LeftButton) {
        QListView* view = list.GetList();
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), button, {}, at);
    }
    // The queued close of a list reaches the combo.
    static void Settle() { QApplication::processEvents(); }

    kvtest::RegisteredControls registered;
    xfFieldModel* choice = nullptr;
    xfFieldModel* listField = nullptr;
    xfFieldModel* stato = nullptr;
    xfExtendedComboEdit* combo = nullptr;
    EnterRecorder enters;
};

// Each row has an empty image part, its number as code and a text: Rows(2) gives ":0:Riga
// 0;:1:Riga 1;". From row 10 on the codes have two characters.
std::wstring Rows(int count) {
    std::wstring list;
    for (int i = 0; i < count; ++i) {
        list += L":" + std::to_wstring(i) + L":Riga " + std::to_wstring(i) + L";";
    }
    return list;
}

// The first screen sits in a block of its own so that it is torn down before the next one opens.
TEST(xfExtendedComboEdit, ReadsItsOptionsAndBoundsTheSizesTheyAsk) {
    {
        ExtComboScreen screen(L"S:S L:3 V:E F:LISTFLD R:8", L":A:Alpha;");
        ASSERT_NE(screen.combo, nullptr);
        EXPECT_TRUE(screen.combo->IsSingleSelection());
        EXPECT_EQ(screen.combo->GetCodeLength(), 3);
        EXPECT_TRUE(screen.combo->IsShowCode());
        EXPECT_TRUE(screen.combo->IsShowText());
        EXPECT_FALSE(screen.combo->IsHeaderMode());
        EXPECT_EQ(screen.combo->GetListField(), screen.listField);
        EXPECT_EQ(screen.combo->GetVisibleRows(), 8);
        EXPECT_EQ(screen.combo->DropRowCount(), 8);
        EXPECT_TRUE(screen.combo->isReadOnly());
    }
    struct Case {
        const wchar_t* options;
        bool single, header, freeTyping, showCode, showText;
        int width, rows;
    };
    // An option that is absent reads as 0 for width and rows, and as code plus text for what is
    // shown. V:N turns both off and switches to header mode. I:S allows typing only together with
    // S:S. Sizes too large are cut rather than refused: W:500 becomes 80 and R:999 becomes
    // kExtendedComboMaxRows.
    const Case cases[] = {
        {L"V:N F:LISTFLD", false, true, false, false, false, 0, 0},
        {L"I:S F:LISTFLD", false, false, false, true, true, 0, 0},
        {L"S:S I:S F:LISTFLD", true, false, true, true, true, 0, 0},
        {L"F:LISTFLD V:T", false, false, false, false, true, 0, 0},
        // Options last in the text run to its end.
        {L"F:LISTFLD W:12", false, false, false, true, true, 12, 0},
        {L"F:LISTFLD W:500 R:999", false, false, false, true, true, 80, kExtendedComboMaxRows},
    };
    for (const Case& c : cases) {
        // Narrows the wide text one character at a time, which works because the option texts are
        // plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.options, c.options + std::wcslen(c.options)));
        ExtComboScreen screen(c.options, L":A:Alpha;:B:Beta;");
        ASSERT_NE(screen.combo, nullptr);
        EXPECT_EQ(screen.combo->IsSingleSelection(), c.single);
        EXPECT_EQ(screen.combo->IsHeaderMode(), c.header);
        EXPECT_EQ(screen.combo->IsFreeTyping(), c.freeTyping);
        EXPECT_EQ(screen.combo->isReadOnly(), !c.freeTyping);
        EXPECT_EQ(screen.combo->IsShowCode(), c.showCode);
        EXPECT_EQ(screen.combo->IsShowText(), c.showText);
        EXPECT_EQ(screen.combo->GetWidthOption(), c.width);
        EXPECT_EQ(screen.combo->GetVisibleRows(), c.rows);
        EXPECT_EQ(screen.combo->GetListField(), screen.listField);
    }
    // Without the keyword: an empty read-only combo that still writes its value.
    ExtComboScreen bare(nullptr, L":A:Alpha;", L"A");
    ASSERT_NE(bare.combo, nullptr);
    EXPECT_TRUE(bare.combo->GetEntries().empty());
    EXPECT_TRUE(bare.combo->isReadOnly());
    EXPECT_EQ(bare.combo->ShownText(), QString());
    // The field starts with A, but with no rows nothing can be checked, so the exchange writes an
    // empty text over it and marks the field changed.
    bare.combo->SetChanged(true);
    (void)bare.combo->DoDataExchange(1);
    EXPECT_EQ(bare.choice->GetValue(), L"");
    EXPECT_TRUE(bare.choice->IsChanged());
}

TEST(xfExtendedComboEdit, TakesItsRowsFromTheListField) {
    struct Case {
        const wchar_t* options;
        std::wstring list;
        const wchar_t* valueList; // keyword 2169 of the combo's own field, or none
        wchar_t type;
        std::vector<std::vector<std::wstring>> rows; // image, code, text
    };
    const Case cases[] = {
        {L"F:LISTFLD", L"ICO01:A:Alpha;:B:Beta;", nullptr, L'A', {{L"ICO01", L"A", L"Alpha"}, {L"", L"B", L"Beta"}}},
        {L"F:LISTFLD", L"ICO01:A:Alpha;:B:Beta", nullptr, L'A', {{L"ICO01", L"A", L"Alpha"}, {L"", L"B", L"Beta"}}},
        {L"F:LISTFLD", L"%IC01\u00A3IC02:A:Alpha:extra;", nullptr, L'A', {{L"#IC01#IC02", L"A", L"Alpha"}}},
        {L"F:LISTFLD", L":A:Alpha;:B:Beta;:C:Gamma;", L"A C", L'A', {{L"", L"A", L"Alpha"}, {L"", L"C", L"Gamma"}}},
        // Numeric codes are compared without their leading blanks.
        {L"F:LISTFLD", L":  1:Uno;: 2:Due;:3:Tre;", L"1 3", L'N', {{L"", L"  1", L"Uno"}, {L"", L"3", L"Tre"}}},
        // In header mode the first part is the header.
        {L"V:N F:LISTFLD", L"Scegli;:A:Alpha;", nullptr, L'A', {{L"", L"A", L"Alpha"}}},
    };
    for (const Case& c : cases) {
        ExtComboScreen screen(c.options, c.list, L"", [&c](ExtComboScreen& s) {
            // The data type decides how codes are compared with the value list, so it is set
            // before the combo builds its rows. With type N the code "  1" matches 1, yet the row
            // keeps its blanks.
            s.choice->SetDataType(c.type);
            if (c.valueList != nullptr) {
                s.choice->AddAttribute(std::make_unique<xfAttribute>(kKeywordValueList, c.valueList));
            }
        });
        ASSERT_NE(screen.combo, nullptr);
        std::vector<std::vector<std::wstring>> rows;
        for (const auto& element : screen.combo->GetEntries()) {
            rows.push_back({element->image, element->code, element->text});
        }
        EXPECT_EQ(rows, c.rows);
    }
    ExtComboScreen header(L"V:N F:LISTFLD", L"Scegli;:A:Alpha;", L"A");
    EXPECT_EQ(header.combo->GetHeaderText(), L"Scegli");
    // The header stays on show even though A is chosen; in this mode the choice does not appear in
    // the edit.
    EXPECT_EQ(header.combo->ShownText(), QStringLiteral("Scegli"));
}

TEST(xfExtendedComboEdit, WritesAndReadsBackOneCodeOrCodesPackedInSlots) {
    struct Case {
        const wchar_t* options;
        std::wstring list;
        std::vector<int> checks;
        std::wstring written;
        std::wstring read;
        std::vector<std::wstring> readChecks;
        int length = 9;
    };
    // When rows share a code, each row owns the slot at its own position: with L:1 and three rows
    // coded 1, checking rows 0 and 2 gives "1 1". When the codes all differ, the chosen ones are
    // packed in row order, so X and Z give "XZ", and reading accepts them in any order, as "ZX"
    // shows. A code that matches no row, such as Q, checks nothing.
    const Case cases[] = {
        {L"F:LISTFLD L:1", L":1:Uno;:1:Due;:1:Tre;", {0, 2}, L"1 1", L" 11", {L"1", L"1"}},
        {L"F:LISTFLD L:1", L":X:Ics;:Y:Ipsilon;:Z:Zeta;", {0, 2}, L"XZ", L"ZX", {L"X", L"Z"}},
        {L"F:LISTFLD L:2", L":AA:Uno;:AA:Due;:AA:Tre;", {1}, L"  AA  ", L"AAAA  ", {L"AA", L"AA"}},
        {L"F:LISTFLD L:1", L":X:Ics;:Y:Ipsilon;:Z:Zeta;", {}, L"", L"Q", {}},
        {L"S:S F:LISTFLD", L":A:Alpha;:B:Beta;", {1}, L"B", L"A", {L"A"}},
        {L"S:S F:LISTFLD", L":A:Alpha;:B:Beta;", {}, L"", L"Q", {}},
        // A code shorter than its slot reads back what the combo wrote of it, packed or positional.
        {L"F:LISTFLD L:2", L":X:Ics;:X:Ics due;:X:Ics tre;", {0, 2}, L"X   X ", L"X   X ", {L"X", L"X"}},
        {L"F:LISTFLD L:2", L":X:Ics;:Y:Ipsilon;", {0, 1}, L"X Y ", L"Y X ", {L"X", L"Y"}},
        // A slot below one character counts as one: the packed reading ends.
        {L"F:LISTFLD L:0", L":X:Ics;:Y:Ipsilon;:Z:Zeta;", {0, 2}, L"XZ", L"ZX", {L"X", L"Z"}},
        // A slot longer than the field's three characters is the field's length.
        {L"F:LISTFLD L:9", L":ABC:Uno;:DEF:Due;", {1}, L"DEF", L"ABC", {L"ABC"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.written.begin(), c.written.end()));
        ExtComboScreen screen(c.options, c.list, L"", [&c](ExtComboScreen& s) {
            // The length bounds both the slot and the whole value, so it must be set before the
            // combo is created. With L:9 and a field of three characters the slot becomes 3.
            s.choice->SetLength(c.length);
            s.choice->SetSizeX(c.length);
        });
        ASSERT_NE(screen.combo, nullptr);
        // Checks are set directly on the combo, without opening the drop-down.
        for (const int row : c.checks) {
            screen.combo->SetItemSelected(row, 1);
        }
        EXPECT_EQ(screen.Written(), c.written);
        screen.combo->SetChanged(true);
        (void)screen.combo->DoDataExchange(1);
        EXPECT_EQ(screen.choice->GetValue(), c.written);
        // Reading replaces the checks made above: in the single-selection case B is checked and
        // written, then reading A leaves A alone.
        screen.Read(c.read);
        EXPECT_EQ(screen.Checked(), c.readChecks);
    }
}

TEST(xfExtendedComboEdit, ShowsTheCodeTheTextOrBothAndATooltipRowPerChoice) {
    struct Case {
        const wchar_t* options;
        std::wstring value;
        QString shown;
    };
    // Two of the rows share the code A, so the value "A C" is read by position: slot 0 is Alpha,
    // slot 1 is blank and leaves Beta out, slot 2 is Gamma. A multiple choice ends each entry with
    // a semicolon, a single one has none.
    const Case cases[] = {
        {L"S:S V:V F:LISTFLD", L"A", QStringLiteral("A")},
        {L"S:S V:T F:LISTFLD", L"A", QStringLiteral("Alpha")},
        {L"S:S V:E F:LISTFLD", L"A", QStringLiteral("A - Alpha")},
        {L"S:S F:LISTFLD", L"A", QStringLiteral("A - Alpha")},
        {L"L:1 V:V F:LISTFLD", L"A C", QStringLiteral("A;C;")},
        {L"L:1 F:LISTFLD", L"A C", QStringLiteral("A - Alpha;C - Gamma;")},
        {L"L:1 F:LISTFLD", L"", QString()},
    };
    for (const Case& c : cases) {
        ExtComboScreen screen(c.options, L":A:Alpha;:A:Beta;:C:Gamma;", c.value);
        ASSERT_NE(screen.combo, nullptr);
        EXPECT_EQ(screen.combo->ShownText(), c.shown) << c.shown.toStdString();
        EXPECT_EQ(screen.combo->text(), c.shown);
    }
    // In the tooltip the code is padded to its slot of two characters, so A reads "A  - Alpha" and
    // lines up with BB. The row's text is escaped, because the tooltip is rich text and <b> would
    // otherwise act as markup.
    ExtComboScreen multiple(L"L:2 F:LISTFLD", L":A:Alpha;:BB:<b>Beta</b>;:C:Gamma;", L"A BB  ");
    EXPECT_EQ(multiple.combo->ToolTipText(),
              QStringLiteral("<p style=\"white-space:pre\">A  - Alpha<br>BB - &lt;b&gt;Beta&lt;/b&gt;</p>"));
    // The shown text is back once the tooltip is made.
    EXPECT_EQ(multiple.combo->ShownText(), QStringLiteral("A - Alpha;BB - <b>Beta</b>;"));
    // A long list is cut at a row's end within 1024 characters.
    std::wstring list;
    std::wstring value;
    for (int i = 0; i < 60; ++i) {
        list += L":X:" + std::wstring(30, static_cast<wchar_t>(L'a' + i % 26)) + L";";
        value += L"X";
    }
    ExtComboScreen many(L"L:1 F:LISTFLD", list, value, [](ExtComboScreen& s) {
        s.choice->SetLength(60);
        s.choice->SetSizeX(60);
    });
    const QString tip = many.combo->ToolTipText();
    // There is a break between rows but none after the last, so the rows are one more than the
    // breaks.
    const int rows = static_cast<int>(tip.count(QStringLiteral("<br>"))) + 1;
    // A row is "X - " plus 30 letters, 34 characters, and one more is counted for its end. 29 rows
    // take 1015 characters and a thirtieth would make 1050, so the cut leaves 29 of the 60.
    EXPECT_EQ(rows, 1024 / 35);
    EXPECT_TRUE(tip.endsWith(QStringLiteral("</p>")));
}

TEST(xfExtendedComboBox, MultipleSelectionStaysOpenForMoreChecksUntilTheFieldIsFull) {
    // Declared before the screen so that it is destroyed after it. It records the ids of the
    // messages, which lets the refused check be verified without anyone answering a box.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scoped(boxes);
    ExtComboScreen screen(L"L:1 F:LISTFLD", L":A:Alpha;:B:Beta;:C:Gamma;:D:Delta;");
    ASSERT_NE(screen.combo, nullptr);
    xfExtendedComboBox* list = screen.Open();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    for (int row = 0; row < 3; ++row) {
        screen.ClickRow(*list, row);
    }
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(screen.combo->GetDropDown(), list);
    EXPECT_EQ((std::vector<int>{list->GetItemChecked(0), list->GetItemChecked(1), list->GetItemChecked(2),
                                list->GetItemChecked(3)}),
              (std::vector<int>{1, 1, 1, 0}));
    // The list joins its entries with "; " and puts nothing after the last, while the edit ends
    // every entry with a semicolon.
    EXPECT_EQ(list->GetText(), L"A - Alpha; B - Beta; C - Gamma");
    // The field holds three characters: the fourth check is refused and changes nothing.
    screen.ClickRow(*list, 3);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57488});
    EXPECT_EQ(list->GetItemChecked(3), 0);
    EXPECT_EQ(screen.Checked(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    // Unchecking one makes room again.
    screen.ClickRow(*list, 1);
    // With B unchecked the value takes two of the three characters, so the row refused a moment
    // ago now fits.
    screen.ClickRow(*list, 3);
    EXPECT_EQ(screen.Checked(), (std::vector<std::wstring>{L"A", L"C", L"D"}));
    // Escape only closes the list. The checks made while it was open stay, as the value "ACD"
    // below shows.
    QTest::keyClick(list->GetList(), Qt::Key_Escape);
    ExtComboScreen::Settle();
    EXPECT_EQ(screen.combo->GetDropDown(), nullptr);
    EXPECT_EQ(screen.combo->ShownText(), QStringLiteral("A - Alpha;C - Gamma;D - Delta;"));
    EXPECT_EQ(screen.Written(), L"ACD");
}

TEST(xfExtendedComboBox, SingleSelectionChecksOnlyTheRowClickedAndCloses) {
    ExtComboScreen screen(L"S:S F:LISTFLD", L":A:Alpha;:B:Beta;:C:Gamma;", L"A");
    ASSERT_NE(screen.combo, nullptr);
    xfExtendedComboBox* list = screen.Open();
    ASSERT_NE(list, nullptr);
    // The list opens on the row of the value already chosen, here A.
    EXPECT_EQ(list->CurrentRow(), 0);
    screen.ClickRow(*list, 2);
    // The list hides during the click itself, but the combo lets go of it in a queued step, so the
    // pointer is not used again after Settle.
    EXPECT_FALSE(list->isVisible());
    ExtComboScreen::Settle();
    EXPECT_EQ(screen.combo->GetDropDown(), nullptr);
    EXPECT_EQ(screen.Checked(), std::vector<std::wstring>{L"C"});
    EXPECT_EQ(screen.combo->ShownText(), QStringLiteral("C - Gamma"));
    EXPECT_TRUE(screen.choice->IsChanged());
    // The field has no automatic Enter attribute, so a pick that closes the list must not submit
    // the screen.
    EXPECT_EQ(screen.enters.enters, 0);
}

TEST(xfExtendedComboBox, RightClickChecksEveryRowOrUnchecksThemWhenAllWereChecked) {
    ExtComboScreen screen(L"L:1 F:LISTFLD", L":A:Alpha;:B:Beta;:C:Gamma;", L"AB");
    xfExtendedComboBox* list = screen.Open();
    ASSERT_NE(list, nullptr);
    // The row under a right click does not matter. With A and B checked out of three, the click
    // completes the set; the next one finds all of them checked and clears them. The three codes
    // just fit the field.
    screen.ClickRow(*list, 0, Qt::RightButton);
    EXPECT_EQ(screen.Checked(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    EXPECT_TRUE(list->isVisible());
    screen.ClickRow(*list, 1, Qt::RightButton);
    EXPECT_TRUE(screen.Checked().empty());
    EXPECT_EQ(list->GetItemChecked(0) + list->GetItemChecked(1) + list->GetItemChecked(2), 0);
}

TEST(xfExtendedComboBox, SpaceTogglesTheCurrentRowAndALetterFindsTheNextRowThatBeginsWithIt) {
    ExtComboScreen screen(L"L:1 V:T F:LISTFLD", L":a:alfa;:b:beta;:c:gamma;:B:Bravo;:d:delta;");
    xfExtendedComboBox* list = screen.Open();
    ASSERT_NE(list, nullptr);
    QListView* rows = list->GetList();
    const std::vector<int> found = [&] {
        std::vector<int> at;
        for (int i = 0; i < 3; ++i) {
            // Each key press starts from the current row and ignores case: the first finds beta at
            // row 1, the second Bravo at row 3, and the third wraps round to row 1.
            QTest::keyClick(rows, Qt::Key_B);
            at.push_back(list->CurrentRow());
        }
        return at;
    }();
    EXPECT_EQ(found, (std::vector<int>{1, 3, 1}));
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_EQ(screen.Checked(), std::vector<std::wstring>{L"b"});
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_TRUE(screen.Checked().empty());
    QTest::keyClick(rows, Qt::Key_Z);
    // A letter that begins no row leaves the current row where it was.
    EXPECT_EQ(list->CurrentRow(), 1);
}

TEST(xfExtendedComboEdit, UpAndDownStepASingleChoiceAndLeaveProtectedOrMultipleOnesAlone) {
    struct Case {
        const wchar_t* options;
        bool protect;
        std::vector<std::wstring> afterDown;
        std::vector<std::wstring> afterUpUp;
    };
    // The value starts at B. Down moves to C, then two Ups pass B and end at A. The protected
    // field and the multiple choice keep B throughout.
    const Case cases[] = {
        {L"S:S F:LISTFLD", false, {L"C"}, {L"A"}},
        {L"S:S F:LISTFLD", true, {L"B"}, {L"B"}},
        {L"L:1 F:LISTFLD", false, {L"B"}, {L"B"}},
    };
    for (const Case& c : cases) {
        ExtComboScreen screen(c.options, L":A:Alpha;:B:Beta;:C:Gamma;", L"B", [&c](ExtComboScreen& s) {
            if (c.protect) {
                s.choice->AddAttribute(std::make_unique<xfAttribute>(2041, L"PR"));
            }
        });
        ASSERT_NE(screen.combo, nullptr);
        // A disabled widget gets no key events from Qt. Enabling it makes sure the keys arrive, so
        // the protected case tests the combo's own refusal.
        screen.combo->setEnabled(true);
        screen.combo->setFocus();
        QTest::keyClick(screen.combo, Qt::Key_Down);
        EXPECT_EQ(screen.Checked(), c.afterDown);
        QTest::keyClick(screen.combo, Qt::Key_Up);
        QTest::keyClick(screen.combo, Qt::Key_Up);
        EXPECT_EQ(screen.Checked(), c.afterUpUp);
    }
}

TEST(xfExtendedComboEdit, FreeTypingKeepsWhatTheValueListBeginsWithAndUndoesTheRest) {
    ExtComboScreen screen(L"S:S I:S F:LISTFLD", L":AB:Alpha;:AC:Gamma;:B:Beta;", L"B", [](ExtComboScreen& s) {
        s.choice->AddAttribute(std::make_unique<xfAttribute>(kKeywordValueList, L"AB AC B"));
    });
    ASSERT_NE(screen.combo, nullptr);
    EXPECT_FALSE(screen.combo->isReadOnly());
    EXPECT_EQ(screen.Checked(), std::vector<std::wstring>{L"B"});
    screen.combo->setFocus();
    screen.combo->clear();
    // A begins AB and AC, so the text is kept as typed, but it is no row's code and nothing is
    // checked.
    QTest::keyClick(screen.combo, Qt::Key_A);
    EXPECT_TRUE(screen.Checked().empty());
    EXPECT_EQ(screen.Written(), L"A");
    // No value begins with AQ, so this key is undone and the text goes back to A. The C that
    // follows makes AC, which is in the list.
    QTest::keyClick(screen.combo, Qt::Key_Q);
    EXPECT_EQ(screen.combo->text(), QStringLiteral("A"));
    EXPECT_EQ(screen.Written(), L"A");
    QTest::keyClick(screen.combo, Qt::Key_C);
    EXPECT_EQ(screen.Written(), L"AC");
    // A pick from the list replaces the typed value.
    xfExtendedComboBox* list = screen.Open();
    ASSERT_NE(list, nullptr);
    screen.ClickRow(*list, 2);
    ExtComboScreen::Settle();
    EXPECT_EQ(screen.Written(), L"B");
}

TEST(xfExtendedComboBox, DropsTenRowsAtMostTwoAtLeastAndAsWideAsItsWidestRow) {
    struct Case {
        const wchar_t* options;
        int entries;
        int rows;
    };
    // Without R the list has as many rows as entries, held between 2 and 10. With R:5 it has five
    // rows whatever the number of entries, even for one.
    const Case cases[] = {
        {L"L:1 F:LISTFLD", 12, 10},
        {L"L:1 F:LISTFLD", 1, 2},
        {L"L:1 F:LISTFLD R:5", 12, 5},
        {L"L:1 F:LISTFLD R:5", 1, 5},
    };
    for (const Case& c : cases) {
        ExtComboScreen screen(c.options, Rows(c.entries));
        xfExtendedComboBox* list = screen.Open();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetList()->viewport()->height() / list->RowHeight(), c.rows);
        int widest = 0;
        const QFontMetrics metrics(list->font());
        for (const auto& element : screen.combo->GetEntries()) {
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdWString(screen.combo->RowText(*element))));
        }
        // The expected width is the widest row text, measured in the list's own font, plus a fixed
        // 62 pixels.
        EXPECT_EQ(list->width(), widest + 62);
    }
}

TEST(xfExtendedComboBox, MovesLeftOfTheClientAreasRightEdge) {
    struct FrameAt final : kvtest::SessionHost {
        [[nodiscard]] QRect GetClientArea() const override { return client; }
        QRect client;
    };
    ExtComboScreen screen(L"L:1 F:LISTFLD", Rows(3));
    const QPoint below = screen.combo->mapToGlobal(QPoint(0, screen.combo->height()));
    QPoint unshifted;
    {
        FrameAt frame;
        // This area ends far to the right of the list, so the position found here is the plain one
        // that the second part compares with.
        frame.client = QRect(below.x() - 10, 0, 2000, 2000);
        xfExtendedComboBox* list = screen.Open();
        ASSERT_NE(list, nullptr);
        unshifted = list->pos();
        // Under the edit (the offscreen platform may add its own frame of a pixel or two).
        EXPECT_LE((unshifted - below).manhattanLength(), 4);
        QTest::keyClick(list->GetList(), Qt::Key_Escape);
        ExtComboScreen::Settle();
    }
    FrameAt frame;
    frame.client = QRect(below.x() - 10, 0, 40, 2000);
    xfExtendedComboBox* list = screen.Open();
    ASSERT_NE(list, nullptr);
    // QRect::right() is the last column inside, hence the minus one. The area ends at below.x() +
    // 29, so a list of width w sticks out by w - 30 pixels.
    const int excess = below.x() + list->width() - 1 - frame.client.right();
    EXPECT_GT(excess, 0);
    // The shift is the excess plus 15 pixels. Comparing with the earlier position and not with the
    // edit cancels any frame the platform adds.
    EXPECT_EQ(list->pos(), unshifted - QPoint(excess + 15, 0));
    QTest::keyClick(list->GetList(), Qt::Key_Escape);
    ExtComboScreen::Settle();
}

TEST(xfExtendedComboBox, ClosingWithAutomaticEnterReadyPressesEnterOnce) {
    ExtComboScreen screen(L"L:1 F:LISTFLD", Rows(3), L"", [](ExtComboScreen& s) {
        s.choice->AddAttribute(std::make_unique<xfAttribute>(kKeywordCheckCode, L"ER"));
    });
    xfExtendedComboBox* list = screen.Open();
    ASSERT_NE(list, nullptr);
    screen.ClickRow(*list, 1);
    // A check alone does not submit while the list is open; the Enter belongs to the close.
    EXPECT_EQ(screen.enters.enters, 0);
    QTest::keyClick(list->GetList(), Qt::Key_Return);
    ExtComboScreen::Settle();
    // The second pass runs whatever the first one queued, so a repeated Enter would be counted
    // too.
    ExtComboScreen::Settle();
    EXPECT_EQ(screen.enters.enters, 1);
    EXPECT_EQ(screen.Written(), L"1");
}

TEST(xfExtendedComboEdit, DrawsAnOrangeArrowWhileSomethingIsChosenAndABlackOneOtherwise) {
    for (const bool chosen : {true, false}) {
        ExtComboScreen screen(L"S:S F:LISTFLD", L":A:Alpha;:B:Beta;", chosen ? L"A" : L"");
        ASSERT_NE(screen.combo, nullptr);
        const QImage face = screen.combo->grab().toImage();
        // The sampled pixel lies inside the arrow, at the same distance from the right edge as the
        // click that opens the list.
        const QColor arrow = face.pixelColor(screen.combo->width() - 5, screen.combo->height() / 2 - 1);
        EXPECT_EQ(arrow, chosen ? QColor::fromRgb(kExtendedComboArrowSet) : QColor(Qt::black));
        if (chosen) {
            screen.window.grab().save(kvtest::ScreenshotPath("extComboArrow.png"));
        }
    }
}

TEST(xfEditControl, AFieldWithAValueListShowsTheListInItsPlaceOnFocus) {
    struct Case {
        std::wstring value;
        bool listChecked;
        int selected;
    };
    // SOSPESO is the second value, index 1. A value outside the list selects the first entry,
    // unless the field also carries the MDT attribute, in which case nothing is selected and the
    // index is -1.
    const Case cases[] = {
        {L"SOSPESO", false, 1},
        {L"ALTRO", false, 0},
        {L"ALTRO", true, -1},
    };
    for (const Case& c : cases) {
        ExtComboScreen screen(nullptr, L"", L"", [&c](ExtComboScreen& s) {
            s.stato->AddAttribute(std::make_unique<xfAttribute>(kKeywordValueList, L"ATTIVO SOSPESO CESSATO"));
            s.stato->AddAttribute(std::make_unique<xfAttribute>(kKeywordCheckCode, L"ER"));
            if (c.listChecked) {
                s.stato->AddAttribute(std::make_unique<xfAttribute>(2041, L"MDT"));
            }
            s.stato->SetValue(c.value, false);
        });
        xfEditControl* edit = screen.Edit(L"STATO");
        ASSERT_NE(edit, nullptr);
        // Taking focus is what swaps the field for its list, so the list can be asked for directly
        // after this line.
        edit->setFocus();
        xfSubEditCBControl* list = edit->GetValueList();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        EXPECT_FALSE(edit->isVisible());
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentIndex(), c.selected);
        EXPECT_EQ(list->width(), edit->width() + 21);
        EXPECT_GE(list->GetControlId(), 0x9001);
        if (c.value == L"SOSPESO") {
            screen.window.grab().save(kvtest::ScreenshotPath("valueListPopupUnit.png"));
        }
        // A pick stores the value and, with automatic Enter ready, presses Enter.
        list->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is sent by hand.
        emit list->activated(2);
        EXPECT_EQ(screen.stato->GetValue(), L"CESSATO");
        EXPECT_EQ(edit->text(), QStringLiteral("CESSATO"));
        EXPECT_EQ(screen.enters.enters, 1);
        // Leaving the list closes it and the field shows again.
        screen.combo->setFocus();
        // The list closes through a queued event after losing focus, and its pointer is not used
        // from here on.
        QApplication::processEvents();
        EXPECT_EQ(edit->GetValueList(), nullptr);
        EXPECT_TRUE(edit->isVisible());
    }
}

TEST(xfEditControl, RefusesAValueOutsideItsCheckedListBeforeASubmit) {
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scoped(boxes);
    ExtComboScreen screen(nullptr, L"", L"", [](ExtComboScreen& s) {
        s.stato->AddAttribute(std::make_unique<xfAttribute>(kKeywordValueList, L"ATTIVO SOSPESO"));
        s.stato->AddAttribute(std::make_unique<xfAttribute>(2041, L"MDT"));
        s.stato->SetValue(L"ALTRO", false);
    });
    xfEditControl* edit = screen.Edit(L"STATO");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->ValidateInput(), 0);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57466});
    // An empty value is not refused like ALTRO: validation passes and fills in the first entry of
    // the list, ATTIVO.
    screen.stato->SetValue(L"", false);
    EXPECT_EQ(edit->ValidateInput(), 1);
    EXPECT_EQ(screen.stato->GetValue(), L"ATTIVO");
}

TEST(xfEditControl, TypeAheadOfANumericValueListFindsTheNextValueByItsFirstDigit) {
    ExtComboScreen screen(nullptr, L"", L"", [](ExtComboScreen& s) {
        s.stato->SetDataType(L'N');
        s.stato->AddAttribute(std::make_unique<xfAttribute>(kKeywordValueList, L"10 20 11 30"));
    });
    xfEditControl* edit = screen.Edit(L"STATO");
    ASSERT_NE(edit, nullptr);
    // The search starts after the given index and wraps. From 0 it skips 10 itself and finds 11 at
    // index 2; from 2 it passes 30 and comes back to 10 at index 0. No match gives -1.
    EXPECT_EQ(edit->FindValueByFirstChar(0, u'1'), 2);
    EXPECT_EQ(edit->FindValueByFirstChar(2, u'1'), 0);
    EXPECT_EQ(edit->FindValueByFirstChar(0, u'9'), -1);
    // The type is looked at on each call, so changing it on the live field is enough: for type A
    // the digit search finds nothing, although 10 and 11 are still listed.
    screen.stato->SetDataType(L'A');
    EXPECT_EQ(edit->FindValueByFirstChar(0, u'1'), -1);
}

} // namespace
