// The subfile grid's saved settings choice, column widths kept in the saved layout, check-box cells toggled
// by a click, and the clicks on the headings' corner.
#include "FieldCommands.h"
#include "kvGridScreen.h"
#include "xfFormView.h"
#include "xfSubfileRow.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Add;
using kvtest::GridField;

// ChooseDefaultSetting answers with an index into the marks, or -1. Unmarked entries do not
// compete: in the first case the 9 belongs to an unmarked entry, so the two marked zeros tie and
// index 2, the later, wins.
TEST(SavedSettingsChoice, TheHighestDefaultLoadsTheLaterOnATieAndNoneBelowZero) {
    const struct Case {
        const char* what;
        std::vector<std::pair<bool, int>> marks;
        int chosen;
    } cases[] = {
        {"two defaults of equal priority: the later", {{true, 0}, {false, 9}, {true, 0}}, 2},
        {"the higher priority wins wherever it stands", {{true, 3}, {true, 1}}, 0},
        {"all negative: none", {{true, -1}, {true, -5}}, -1},
        {"no default mark: none", {{false, 4}}, -1},
        {"no settings", {}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfSubfileControl::ChooseDefaultSetting(c.marks), c.chosen) << c.what;
    }
}

TEST(SavedSettingsChoice, TheFormKeepsACopyOfTheSettingAndNothingForTheProgramsOwn) {
    xfAttribute entry(3501, L"Per regione::REG");
    // The text carries both parts around "::": "Per regione" comes back as the name and "REG" as
    // the value.
    entry.value = entry.valueText;
    entry.xfc = L"01";
    entry.xfu = L"DEMO";
    entry.sequence = 5007;
    const xfSflSetting setting(entry);
    // The inner call makes the form that is kept, the outer one reads it back, so every check
    // below is on the result of a whole round trip.
    const std::optional<xfSflSetting> back = xfStoredSflSetting(xfStoredSflSetting(setting));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->name, L"Per regione");
    EXPECT_EQ(back->value, L"REG");
    EXPECT_EQ(back->entry.keywordId, 3501);
    EXPECT_EQ(back->entry.sequence, 5007);
    EXPECT_EQ(back->entry.xfc, L"01");
    EXPECT_EQ(back->entry.xfu, L"DEMO");
    // What "Impostazione Programma" keeps: the group names and the program's text, no setting.
    xfSflSettings program;
    program.values = {L"REGION"};
    program.text1 = L"603=R(REGION;);";
    EXPECT_FALSE(xfStoredSflSetting(program).has_value());
}

// CHK a check box (values "S" and blank, change indicator 25), ONE a check box of one value, AUTO a check box
// that submits (ER), NUM numeric, CODE text, PICK a list of kind 37; record b shows on row b + 2.
class GridClicks : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        MakeSubfile({{L"CHK", L'A', 5, 1, 1, 2},
                     {L"ONE", L'A', 5, 1, 1, 5},
                     {L"AUTO", L'A', 5, 1, 1, 8},
                     {L"NUM", L'N', 2, 5, 1, 11},
                     {L"CODE", L'A', 2, 8, 1, 18},
                     {L"PICK", L'A', 37, 4, 1, 28}});
        // Field dereferences what FindColumnField returns, so MakeSubfile must have made the
        // column before a keyword is added to it.
        Add(Field(L"CHK"), 2169, L"'S' ' '");
        Add(Field(L"CHK"), 2016, L" 25");
        Add(Field(L"ONE"), 2169, L"'X'");
        Add(Field(L"AUTO"), 2169, L"'1' '0'");
        Add(Field(L"AUTO"), 2022, L"ER");
        Add(Field(L"PICK"), 2169, L"'A' 'B'");
        AddRecords(3);
        // All check boxes start blank, so the first click in a test has to bring the first value
        // of the list, even for AUTO, whose values are '1' and '0'.
        for (int r = 0; r < 3; ++r) {
            for (const wchar_t* name : {L"CHK", L"ONE", L"AUTO"}) {
                subfile->GetRow(r)->SetFieldValue(Cell(r, name), L" ", false);
            }
        }
        ASSERT_NE(Show(), nullptr);
        master.AddObserver(&keys);
    }
    // keys is a member of this class and is destroyed before the base fixture's members, so the
    // observer must be taken off before that.
    void TearDown() override {
        master.RemoveObserver(&keys);
        GridScreenTest::TearDown();
    }
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    // Position of the field in the subfile, counted from 0, or -1 for an unknown name. The helpers
    // below pass the result on unchecked, so a misspelt name shows up only there.
    [[nodiscard]] int Index(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return i;
            }
        }
        return -1;
    }
    // The subfile's field index and the grid's column are different numbers, since grid column 0
    // holds the row headings; tests go through this instead of adding an offset.
    [[nodiscard]] int Column(const wchar_t* name) const { return grid->GetFieldColumn(Index(name)); }
    [[nodiscard]] xfFieldModel* Cell(int record, const wchar_t* name) const {
        return subfile->GetRowCellField(record, Index(name));
    }
    void Click(int record, const wchar_t* name) {
        // visualRect answers in viewport coordinates, which is why the click is sent to the
        // viewport and not to the grid itself.
        const QRect cell = grid->visualRect(grid->IndexOfCell(record + 2, Column(name)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCoreApplication::processEvents();
    }

    kvtest::KeyDownCounter keys;
};

TEST_F(GridClicks, ACheckBoxClickTurnsItsValueSetsItsIndicatorAndSubmitsWhenItAutoEnters) {
    const struct Case {
        const wchar_t* field;
        std::vector<std::wstring> values; // after each click
        int enters;                       // after the first click
    } cases[] = {
        {L"CHK", {L"S", L" ", L"S"}, 0},
        {L"ONE", {L"X", L" ", L"X"}, 0},
        {L"AUTO", {L"1", L"0", L"1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.field).toStdString());
        // keys.enters runs on through all the cases, so each case compares with the count it
        // started from.
        const int before = keys.enters;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            Click(1, c.field);
            EXPECT_EQ(Cell(1, c.field)->GetShownText(), c.values[i]) << i;
            // The submit count is checked only after the first click. The change code is already
            // 'C' from the CHK case when ONE and AUTO are reached, so those two only show that it
            // stays.
            if (i == 0) {
                EXPECT_EQ(keys.enters, before + c.enters);
                EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L'C');
            }
        }
        // Only the clicked record changes.
        EXPECT_EQ(Cell(0, c.field)->GetShownText(), L" ");
    }
    // CHK's change indicator went on for its record alone.
    EXPECT_TRUE(subfile->GetRow(1)->GetIndicators().IsOn(25));
    EXPECT_FALSE(subfile->GetRow(0)->GetIndicators().IsOn(25));
}

// Zero means that no indicator is named. A leading blank is passed over (" 25" gives 25) and text
// after two digits does not matter ("99x" gives 99), but a single digit gives 0.
TEST_F(GridClicks, OnlyTwoDigitsFrom01To99NameTheChangeIndicator) {
    const struct Case {
        const wchar_t* value;
        int indicator;
    } cases[] = {{L" 25", 25}, {L"07", 7}, {L"99x", 99}, {L"00", 0}, {L"7", 0}, {L"AB", 0}, {L"", 0}};
    for (const Case& c : cases) {
        // A new field for each case, so that the keyword of an earlier case cannot answer for this
        // one.
        xfFieldModel field(L"F", L'A');
        Add(field, kKeywordChangeIndicator, c.value);
        EXPECT_EQ(xfChangeIndicatorOf(field), c.indicator) << QString::fromWCharArray(c.value).toStdString();
    }
}

// Pixels become whole characters, rounded down: 6 * w + 1 is stored as W6. NUM's one and a half
// characters are raised to its minimum of 2, CODE's half character to 1.
TEST_F(GridClicks, AResizedColumnKeepsItsCharactersInTheLayoutAndTheOtherEntriesStayAsWritten) {
    const int w = grid->GetCharWidth();
    ASSERT_GT(w, 0);
    const struct Case {
        const char* what;
        const wchar_t* field;
        int pixels;
        const wchar_t* stored;
    } cases[] = {
        {"a numeric column of one character keeps two", L"NUM", w + w / 2, L"CHK:W1;ONE:W1;NUM:W2;CODE;PICK:W4;"},
        {"below one character keeps one", L"CODE", w / 2, L"CHK:W1;ONE:W1;NUM:W5;CODE:W1;PICK:W4;"},
        {"a list keeps its button's room apart", L"PICK", 10 * w + 3 * w - 3,
         L"CHK:W1;ONE:W1;NUM:W5;CODE;PICK:W10;"},
        {"any other column by its characters", L"CHK", 6 * w + 1, L"CHK:W6;ONE:W1;NUM:W5;CODE;PICK:W4;"},
    };
    // AUTO is missing from this layout and is not added by a resize. The layout is stored again in
    // each case because the call rewrites it.
    for (const Case& c : cases) {
        // CODE's entry carries no width: it stays as it was written.
        Store(L"FieldsOrder", L"CHK:W1;ONE:W1;NUM:W5;CODE;PICK:W4;");
        EXPECT_EQ(grid->OnTrackColWidthEnd(Column(c.field), c.pixels), 1) << c.what;
        EXPECT_EQ(Setting(L"FieldsOrder"), c.stored) << c.what;
    }
    // Without a saved layout nothing is stored.
    Store(L"FieldsOrder", L"");
    // The answer is 1 here as well, so the return value does not tell whether a width was stored.
    EXPECT_EQ(grid->OnTrackColWidthEnd(Column(L"CHK"), 8 * w), 1);
    EXPECT_EQ(Setting(L"FieldsOrder"), L"");
    // Column 0 (the row headings) is the kit's alone.
    Store(L"FieldsOrder", L"CHK:W1;");
    EXPECT_EQ(grid->OnTrackColWidthEnd(0, 8 * w), 1);
    EXPECT_EQ(Setting(L"FieldsOrder"), L"CHK:W1;");
}

TEST_F(GridClicks, AHeadingsEdgeLetGoOfKeepsTheWidthThroughTheNextLoad) {
    Store(L"FieldsOrder", L"CHK:W1;ONE:W1;AUTO:W1;NUM:W5;CODE:W8;PICK:W4;");
    // The layout must be stored before this second Show, so that the grid is built from it; width,
    // heading and section are read only afterwards.
    ASSERT_NE(Show(), nullptr);
    const int w = grid->GetCharWidth();
    QHeaderView* heading = grid->horizontalHeader();
    // The heading has no section for the row headings' column, so its sections lie one below the
    // grid's columns.
    const int section = Column(L"CODE") - 1;
    const QPoint inside(heading->sectionViewportPosition(section) + 2, heading->height() / 2);
    // The drag: pressed on the heading, the edge moved (the kit resizes), let go.
    QTest::mousePress(heading->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    // Resized while the button is still down, which is what makes this a drag; the width is
    // written to the layout only on release.
    heading->resizeSection(section, 12 * w);
    EXPECT_EQ(Setting(L"FieldsOrder"), L"CHK:W1;ONE:W1;AUTO:W1;NUM:W5;CODE:W8;PICK:W4;") << "not before it ends";
    QTest::mouseRelease(heading->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(Setting(L"FieldsOrder"), L"CHK:W1;ONE:W1;AUTO:W1;NUM:W5;CODE:W12;PICK:W4;");
    (void)grid->DoDataExchange(0);
    // The reload turns W12 back into pixels and may add some room, but less than one character.
    EXPECT_GE(heading->sectionSize(section), 12 * w);
    EXPECT_LT(heading->sectionSize(section), 13 * w);
    // A width the program sets is no drag: nothing stored.
    heading->resizeSection(section, 3 * w);
    EXPECT_EQ(Setting(L"FieldsOrder"), L"CHK:W1;ONE:W1;AUTO:W1;NUM:W5;CODE:W12;PICK:W4;");
}

TEST_F(GridClicks, TheCornerTogglesSelectingAllUnlessAnAttachmentsCheckIsShown) {
    QAbstractButton* corner = nullptr;
    // Qt gives no accessor for the corner button, so it is found as a button that is a direct
    // child of the table; the option keeps buttons deeper inside, such as those in cells, out of
    // the search.
    for (QAbstractButton* button : grid->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        corner = button;
    }
    ASSERT_NE(corner, nullptr);
    // Asks the selection model again on each call, so the counts follow the clicks.
    const auto selected = [this] { return grid->selectionModel()->selectedIndexes().size(); };
    corner->click();
    EXPECT_TRUE(grid->IsSelectAll());
    EXPECT_GT(selected(), 0);
    corner->click();
    EXPECT_FALSE(grid->IsSelectAll());
    EXPECT_EQ(selected(), 0);

    // After an attachments check the corner runs the check again: the selection goes, select-all stays off.
    grid->SetAttachmentsChecked(true);
    // Gives the corner something to clear, so the empty selection below is the work of the click.
    grid->selectAll();
    corner->click();
    EXPECT_FALSE(grid->IsSelectAll());
    EXPECT_EQ(selected(), 0);
}

} // namespace
