// The subfile models: keywords, settings texts, columns, rows, the cursor request, command values, texts,
// saved settings, grouping and summaries, over the subfile record of data/subfileRecord.xml.
#include "kvFormatTree.h"
#include "kvSubfileFixture.h"
#include "xfSflFilterMatcher.h"
#include "xfSubfileModelEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The record's fields as columns of an extended subfile model, as the display-file loader adds them.
class SubfileModel : public ::testing::Test {
public:
    // The record's fields become the columns of a subfile model.
    static void Describe(xfSubfileModel& subfile) {
        // The parsed file is local and goes when this returns, so the columns must hold by
        // themselves what they need of it. The column map is rebuilt once after the last field, so
        // that it is made from the full set of columns.
        kvtest::DisplayFileFixture file("subfileRecord.xml");
        subfile.SetName(L"SFL01");
        for (xmlNodePtr n = file.Root()->children; n != nullptr; n = n->next) {
            if (xfXmlIsElement(n, "COMP")) {
                subfile.AddFieldModel(xfFieldModel::CreateFromElement(n, &subfile));
            }
        }
        subfile.RebuildColumnMap();
    }

protected:
    SubfileModel() { Describe(model); }

    // Rows with REGION, AGENT and AMOUNT values.
    void AddRows(const std::vector<std::vector<std::wstring>>& values) {
        // Values go by position: REGION, AGENT, AMOUNT, LEVELFLD. A shorter list leaves the other
        // fields as the columns have them, and a list may hold at most four values, the length of
        // names. Record numbers go on from the data rows in the store, so after DeleteAllRows they
        // start at 1 again.
        for (const auto& v : values) {
            xfSubfileRow* row = model.NewRow(model.GetAllRows().GetCount() + 1);
            const wchar_t* names[] = {L"REGION", L"AGENT", L"AMOUNT", L"LEVELFLD"};
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Two effects that tests rely on: FindField makes the row's field models, so rows
                // filled here no longer keep values only, and the false leaves the field unmarked
                // as changed.
                row->FindField(names[i])->SetValue(v[i], false);
            }
        }
    }

    void Keyword(int id, const std::wstring& value) {
        model.AddAttribute(std::make_unique<xfAttribute>(id, value));
    }

    // The view rows as the grid lists them: "G" a group row, "S" a generated row, "D" a data row, each
    // with its group cell's text or its region.
    std::vector<std::wstring> ViewRows() { return ViewRowsOf(model); }
    static std::vector<std::wstring> ViewRowsOf(xfSubfileModelEx& subfile) {
        std::vector<std::wstring> out;
        for (xfSubfileRow* row : subfile.GetRows()) {
            std::wstring kind = row->IsGenerated() != 0 ? L"S" : (row->IsGroupRow() != 0 ? L"G" : L"D");
            std::wstring text = row->GetGroupCell() != nullptr ? row->GetGroupCell()->GetShownText()
                                                               : row->FindField(L"REGION")->GetShownText();
            // A sub-row of a summary carries its function's name in AGENT and the total in AMOUNT,
            // so it is listed as S:Totale 3.75; a summary's heading row has no function and keeps
            // the text above.
            if (row->GetSummaryFunction() != 0) {
                text =
                    row->FindField(L"AGENT")->GetShownText() + L" " + row->FindField(L"AMOUNT")->GetValue();
            }
            out.push_back(kind + L":" + text);
        }
        return out;
    }

    xfSubfileModelEx model;
};

TEST_F(SubfileModel, KeywordsFileTheirValues) {
    struct Case {
        int id;
        std::wstring value;
        std::function<void(xfSubfileModelEx&)> check;
    };
    // The cases fix how the values are cut up. In a sort list a name counts once its semicolon
    // closes it, so A;B gives A alone, empty entries are dropped and quotes are taken off. In a
    // group list C:2 is the starting level, while C:12 with blanks around it is taken as a field
    // name, trimmed. A tree keyword also takes its state field after S: and leaves the sort and
    // group lists empty.
    const std::vector<Case> cases = {
        {602, L"A;B", [](auto& m) { EXPECT_EQ(m.GetSortFieldNames(), std::vector<std::wstring>{L"A"}); }},
        {602, L"\"X\";;Y;",
         [](auto& m) {
             EXPECT_EQ(m.GetSortFieldNames(), (std::vector<std::wstring>{L"X", L"Y"}));
         }},
        {603, L"C:2;CODE;",
         [](auto& m) {
             EXPECT_EQ(m.GetGroupFieldNames(), std::vector<std::wstring>{L"CODE"});
             EXPECT_EQ(m.GetInitialLevel(), 2);
             EXPECT_EQ(m.GetShownLevel(), 2);
         }},
        {603, L" C:12 ;",
         [](auto& m) { EXPECT_EQ(m.GetGroupFieldNames(), std::vector<std::wstring>{L"C:12"}); }},
        {604, L"LEVEL;S:STATE;C:1",
         [](auto& m) {
             EXPECT_EQ(m.GetTreeLevelFieldName(), L"LEVEL");
             EXPECT_EQ(m.GetTreeStateFieldName(), L"STATE");
             EXPECT_EQ(m.GetInitialLevel(), 1);
             EXPECT_TRUE(m.GetSortFieldNames().empty());
             EXPECT_TRUE(m.GetGroupFieldNames().empty());
         }},
        {607, L"AMOUNT<SUM>;AGENT<COUNT>",
         [](auto& m) { EXPECT_EQ(m.GetSummaryDefinitions().GetSize(), 2U); }},
        {608, L"T(99);R(amount<max>;);",
         [](auto& m) {
             ASSERT_EQ(m.GetColumnFunctionDefinitions().GetSize(), 1U);
             EXPECT_EQ(m.GetColumnFunctionDefinitions()[0]->GetFieldName(), L"AMOUNT");
         }},
        {609, L"1", [](auto& m) { EXPECT_EQ(m.GetPropagateToTreeMembers(), 1); }},
        {2178, L"0", [](auto& m) { EXPECT_EQ(m.GetKeywordValue(2178), 0); }},
        {2178, L"", [](auto& m) { EXPECT_EQ(m.GetKeywordValue(2178), 1); }},
        {2191, L"", [](auto& m) { EXPECT_EQ(m.GetKeywordValue(2191), 1); }},
        {2192, L"7", [](auto& m) { EXPECT_EQ(m.GetKeywordValue(2192), 7); }},
        {2193, L"0", [](auto& m) { EXPECT_EQ(m.GetKeywordValue(2193), 0); }},
        {2195, L"3", [](auto& m) { EXPECT_EQ(m.GetKeywordValue(2195), 3); }},
        {2303, L"", [](auto& m) { EXPECT_EQ(m.GetKeywordValue(2303), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new model for each case, so that no value is left from another keyword. An empty value
        // does not mean the same everywhere: it gives 1 for 2178 and 2191 but 0 for 2303.
        xfSubfileModelEx fresh;
        fresh.AddAttribute(std::make_unique<xfAttribute>(c.id, c.value));
        c.check(fresh);
        EXPECT_EQ(fresh.FindAttribute(c.id), nullptr) << "taken, not filed";
    }
    for (const int kept : {605, 606, 2194}) {
        xfSubfileModelEx fresh;
        fresh.AddAttribute(std::make_unique<xfAttribute>(kept, L"1"));
        EXPECT_TRUE(kept == 605 || fresh.FindAttribute(kept) != nullptr) << kept;
    }
}

TEST_F(SubfileModel, UserSettingHoldsHostLayoutBack) {
    Keyword(602, L"A;");
    Keyword(603, L"G;");
    Keyword(607, L"AMOUNT<SUM>;");
    // From here on the user's layout rules. The host's later sort, group and summary keywords are
    // swallowed, neither acted on nor filed as attributes, and even the empty 607 leaves the one
    // summary definition in place.
    model.SetUserSettingActive(1);
    Keyword(602, L"B;");
    Keyword(603, L"H;");
    Keyword(607, L"");
    EXPECT_EQ(model.GetSortFieldNames(), std::vector<std::wstring>{L"A"});
    EXPECT_EQ(model.GetGroupFieldNames(), std::vector<std::wstring>{L"G"});
    EXPECT_EQ(model.GetSummaryDefinitions().GetSize(), 1U);
    EXPECT_EQ(model.FindAttribute(602), nullptr);
    EXPECT_EQ(model.FindAttribute(607), nullptr);
}

TEST_F(SubfileModel, SettingsTextsFileEntriesInOrder) {
    // An entry runs from its number= to the next one, so the semicolons in between belong to its
    // value: 602 takes REGION;AGENT; and ends where 603= begins. The group entry's fields stand
    // inside R( ), with the starting level in front.
    model.ApplySettings(L"604=LEVELFLD;602=REGION;AGENT;603=R(C:1;REGION;);");
    EXPECT_EQ(model.GetSortFieldNames(), (std::vector<std::wstring>{L"REGION", L"AGENT"}));
    EXPECT_EQ(model.GetGroupFieldNames(), std::vector<std::wstring>{L"REGION"});
    EXPECT_TRUE(model.GetTreeLevelFieldName().empty()) << "602 after 604 ends the tree";
    EXPECT_EQ(model.GetCurrentSetting().entry.value, L"604=LEVELFLD;602=REGION;AGENT;603=R(C:1;REGION;);");
    EXPECT_EQ(model.IsSettingsApplied(), 1);

    xfSubfileModelEx other;
    other.ApplySettings(L"602=REGION;604=LEVELFLD;");
    EXPECT_TRUE(other.GetSortFieldNames().empty());
    EXPECT_EQ(other.GetTreeLevelFieldName(), L"LEVELFLD");
}

// A heading's sort: the field leads the sort fields, ascending; the one leading already turns the order
// round; and the reload's passes sort the rows by the list in that order.
TEST_F(SubfileModel, AHeadingSortPutsItsFieldFirstAndTurnsTheLeaderRound) {
    struct Case {
        const char* what;
        std::wstring host; // the host's 602
        std::wstring field;
        std::vector<std::wstring> sorted;
        int ascending;
    };
    const std::vector<Case> cases = {
        {"not listed, list empty", L"", L"AMOUNT", {L"AMOUNT"}, 1},
        {"not listed, put first", L"REGION;", L"AMOUNT", {L"AMOUNT", L"REGION"}, 1},
        {"listed later, moved first",
         L"REGION;AMOUNT;AGENT;",
         L"AMOUNT",
         {L"AMOUNT", L"REGION", L"AGENT"},
         1},
        {"already first, turned round", L"AMOUNT;REGION;", L"AMOUNT", {L"AMOUNT", L"REGION"}, 0},
    };
    for (const Case& c : cases) {
        xfSubfileModelEx subfile;
        Describe(subfile);
        subfile.AddAttribute(std::make_unique<xfAttribute>(602, c.host));
        // The host's list has to be there first, since the outcome depends on where the field
        // stands in it. A field moved to the front is taken from its old place, so AMOUNT is not
        // listed twice.
        subfile.PutSortFieldFirst(c.field);
        EXPECT_EQ(subfile.GetSortFieldNames(), c.sorted) << c.what;
        EXPECT_EQ(subfile.GetRows().IsAscending(), c.ascending) << c.what;
    }

    // The amounts show that the field sorts as a number: as texts, 100 would come before 30 and 4.
    AddRows({{L"N", L"A", L"30"}, {L"S", L"B", L"100"}, {L"N", L"C", L"4"}});
    const auto amounts = [this] {
        std::vector<std::wstring> out;
        for (xfSubfileRow* row : model.GetRows()) {
            out.push_back(row->FindField(L"AMOUNT")->GetValue());
        }
        return out;
    };
    model.PutSortFieldFirst(L"AMOUNT");
    model.RunGridPasses();
    EXPECT_EQ(amounts(), (std::vector<std::wstring>{L"4", L"30", L"100"}));
    model.PutSortFieldFirst(L"AMOUNT");
    model.RunGridPasses();
    EXPECT_EQ(amounts(), (std::vector<std::wstring>{L"100", L"30", L"4"}));
    // Another field leads ascending again, the first one now second.
    model.PutSortFieldFirst(L"AGENT");
    model.RunGridPasses();
    EXPECT_EQ(model.GetSortFieldNames(), (std::vector<std::wstring>{L"AGENT", L"AMOUNT"}));
    // Agents A, B and C carry the amounts 30, 100 and 4, so this is agent order, ascending again
    // after AMOUNT had been turned round.
    EXPECT_EQ(amounts(), (std::vector<std::wstring>{L"30", L"100", L"4"}));
}

TEST_F(SubfileModel, SettingChangedFlagFollowsUserSetting) {
    // Stored, active and applying set the scene; text is what is then applied. Under an active
    // user setting the stored text itself changes nothing, while another text is a change, ends
    // the active setting and is stored. While a user setting is being applied, the text is neither
    // stored nor counted as a change.
    struct Case {
        int active;
        int applying;
        std::wstring stored;
        std::wstring text;
        int changed, activeAfter, applyingAfter;
        std::wstring storedAfter;
    };
    const std::vector<Case> cases = {
        {0, 0, L"", L"602=A;", 1, 0, 0, L"602=A;"},
        {1, 0, L"602=A;", L"602=A;", 0, 1, 0, L"602=A;"},
        {1, 0, L"602=A;", L"602=B;", 1, 0, 0, L"602=B;"},
        {0, 1, L"602=A;", L"602=B;", 0, 0, 1, L"602=A;"},
        // No layout entry: the flag the stored text left stays.
        {0, 0, L"602=A;", L"2178=0;", 1, 0, 0, L"602=A;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        xfSubfileModelEx m;
        if (!c.stored.empty()) {
            m.ApplySettings(c.stored);
        }
        // The flags are set after the stored text, because ApplySettings can change them: in the
        // third case it puts active back to 0.
        m.SetUserSettingActive(c.active);
        m.SetApplyingUserSetting(c.applying);
        m.ApplySettings(c.text);
        EXPECT_EQ(m.GetSettingChanged(), c.changed);
        EXPECT_EQ(m.IsUserSettingActive(), c.activeAfter);
        EXPECT_EQ(m.IsApplyingUserSetting(), c.applyingAfter);
        EXPECT_EQ(m.GetCurrentSetting().entry.value, c.storedAfter);
    }
}

TEST_F(SubfileModel, ColumnMapsAndRangesGiveNone) {
    model.SetFlatColumnArrangement(0);
    model.RebuildColumnMap();
    // RECKEY and TREESTATE are hidden, LEVELFLD is of kind 805.
    EXPECT_EQ(model.GetVisibleColumnMap(), (std::vector<int>{0, 1, 2, 3, 4, -1}));
    EXPECT_EQ(model.GetColumnField(8), nullptr);
    EXPECT_EQ(model.GetColumnField(-1), nullptr);
    EXPECT_EQ(model.GetColumnField(2)->GetName(), L"AMOUNT");

    model.SetFlatColumnArrangement(1);
    // In the flat arrangement the map counts cells. The five visible fields make four cells,
    // because two of them share one place, and hiding AGENT's cell leaves three. Its cell is kept
    // but moved behind the visible ones, so AMOUNT becomes column 1 and AGENT column 3.
    model.GetTemplateRow().GetCell(1)->SetHiddenFlag(1); // AGENT
    model.RebuildColumnMap();
    EXPECT_EQ(model.GetVisibleColumnCount(), 3);
    EXPECT_EQ(model.GetVisibleColumnMap(), (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(model.GetColumnMainField(1)->GetName(), L"AMOUNT");
    EXPECT_EQ(model.GetColumnMainField(3)->GetName(), L"AGENT") << "hidden cells last";
    EXPECT_EQ(model.GetColumnMainField(4), nullptr);
    EXPECT_EQ(model.GetColumnField(8), nullptr);

    AddRows({{L"A"}});
    EXPECT_EQ(model.GetRow(-1), nullptr);
    EXPECT_EQ(model.GetRow(model.GetRowCount()), nullptr);
    EXPECT_EQ(model.GetRowField(0, 99), nullptr);
    EXPECT_EQ(model.GetRowField(1, 0), nullptr);
    EXPECT_EQ(model.GetRowCellField(0, 3), nullptr) << "outside the visible columns";
    // For row 0 GetCellField gives the column's own field, not that of the first data row.
    EXPECT_EQ(model.GetCellField(0, 0), model.GetColumnField(0));
}

TEST_F(SubfileModel, RowsCopyTheTemplateAndGoWithBothStores) {
    // Set on the column before any row exists, so both rows start with ROSSI; each row's field
    // also points back to the column as its source.
    model.FindColumnField(L"AGENT")->SetValue(L"ROSSI", false);
    AddRows({{L"A"}, {L"B"}});
    xfSubfileRow* row = model.GetRow(1);
    EXPECT_EQ(row->GetRecordNumber(), 2);
    EXPECT_EQ(row->FindField(L"AGENT")->GetValue(), L"ROSSI");
    EXPECT_EQ(row->FindField(L"AGENT")->GetSource(), model.FindColumnField(L"AGENT"));
    EXPECT_EQ(row->GetCellCount(), model.GetColumnCount());
    EXPECT_EQ(model.FindRowByRecordNumber(2), row);
    // The second argument is a row index from 0, not a record number: 1 is the row with record
    // number 2.
    EXPECT_EQ(model.FindReferencedField(L"REGION", 1)->GetValue(), L"B");

    // Grouping puts group rows of its own into the view beside the data rows of the store, so
    // DeleteAllRows has two different lists to empty.
    model.GetRows().SetGroupingMode(0);
    Keyword(603, L"REGION;");
    model.RunGridPasses();
    model.DeleteAllRows();
    EXPECT_EQ(model.GetRows().GetCount(), 0);
    EXPECT_EQ(model.GetAllRows().GetCount(), 0);
}

// Rows take what the columns describe without owning a copy each, so what one row's field or cell is
// given stays with that row: neither the column nor another row sees it.
TEST_F(SubfileModel, WhatOneRowIsGivenStaysWithThatRow) {
    xfFieldModel* agent = model.FindColumnField(L"AGENT");
    agent->AddAttribute(std::make_unique<xfAttribute>(kKeywordTextA, L"TESTO"));
    AddRows({{L"A"}, {L"B"}});
    xfSubfileRow* first = model.GetRow(0);
    xfSubfileRow* second = model.GetRow(1);
    for (xfSubfileRow* row : {first, second}) {
        EXPECT_EQ(row->FindField(L"AGENT")->GetShownText(), L"TESTO") << "the column's text reaches each row";
    }

    first->FindField(L"AGENT")->AddAttribute(std::make_unique<xfAttribute>(kKeywordTextA, L"PROPRIO"));
    first->FindField(L"AGENT")->SetMAttribute(L"M1");
    first->FindField(L"AGENT")->SetSecondaryText(L"ALTRO");
    first->FindField(L"REGION")->SetValue(L"NORD", true);
    first->GetCell(0)->SetAuxX(0x0000FF);
    first->GetCell(1)->SetAuxY(0x00FF00);
    // Added to the column when two rows are already there: they keep what they took, and a row
    // made from now on has both of the column's texts.
    agent->AddAttribute(std::make_unique<xfAttribute>(kKeywordTextA, L"NUOVO"));

    // TESTO came from the column to both rows. The first has it with its own PROPRIO, the second
    // has it alone, and the column has it with NUOVO.
    EXPECT_EQ(first->FindField(L"AGENT")->GetTextsA().size(), 2U);
    EXPECT_EQ(second->FindField(L"AGENT")->GetTextsA().size(), 1U) << "another row's text is not this row's";
    EXPECT_EQ(agent->GetTextsA().size(), 2U);
    EXPECT_EQ(agent->GetTextsA()[1].text, L"NUOVO");
    EXPECT_EQ(model.NewRow(3)->FindField(L"AGENT")->GetTextsA().size(), 2U)
        << "a new row takes the column now";
    for (const xfFieldModel* other :
         std::initializer_list<const xfFieldModel*>{second->FindField(L"AGENT"), agent}) {
        EXPECT_EQ(other->GetMAttribute(), L"");
        EXPECT_EQ(other->GetSecondaryText(), L"");
    }
    EXPECT_EQ(first->FindField(L"AGENT")->GetMAttribute(), L"M1");
    EXPECT_EQ(first->FindField(L"AGENT")->GetSecondaryText(), L"ALTRO");
    EXPECT_EQ(first->FindField(L"REGION")->GetValue(), L"NORD");
    EXPECT_EQ(second->FindField(L"REGION")->GetValue(), L"B");
    EXPECT_FALSE(second->FindField(L"REGION")->IsChanged());
    for (xfSubfileRow* row : {&model.GetTemplateRow(), second}) {
        EXPECT_FALSE(row->GetCell(0)->IsAuxXSet());
        EXPECT_FALSE(row->GetCell(1)->IsAuxYSet());
    }
    EXPECT_TRUE(first->GetCell(0)->IsAuxXSet());
    EXPECT_EQ(first->GetCell(1)->GetAuxY(), 0x00FF00);
}

// A subfile emptied (as record 1 of the next answer does) and filled again starts from the columns: no
// value, change or mark of an old row comes back, and the hidden fields still have no cell.
TEST_F(SubfileModel, ARefilledSubfileKeepsNothingOfItsOldRows) {
    AddRows({{L"A", L"ROSSI", L"12.50"}, {L"B", L"BIANCHI", L"3.00"}});
    model.GetRow(0)->SetFieldValue(model.GetRow(0)->FindField(L"AGENT"), L"VERDI", true);
    model.GetRow(1)->GetIndicators().SetIndicator(41, true);
    model.DeleteAllRows();
    // Two rows without a single value: whatever their fields show comes from the columns or is
    // left over from an old row.
    AddRows({{}, {}});
    ASSERT_EQ(model.GetRowCount(), 2);
    for (xfSubfileRow* row : model.GetRows()) {
        EXPECT_EQ(row->GetChangeCode(), L' ');
        EXPECT_FALSE(row->GetIndicators().IsOn(41));
        for (const xfFieldModel* field : row->GetFields()) {
            SCOPED_TRACE(field->GetName());
            EXPECT_EQ(field->GetValue(), L"");
            EXPECT_FALSE(field->IsChanged());
        }
        EXPECT_EQ(row->GetCellCount(), model.GetColumnCount());
        EXPECT_EQ(row->FindCellIndex(L"RECKEY"), -1) << "hidden by the description";
        EXPECT_EQ(row->FindCellIndex(L"LEVELFLD"), -1) << "kind 805";
        EXPECT_EQ(row->FindCellIndex(L"TREESTATE"), -1) << "hidden by the description";
    }
}

// What a row's field models and cells say, one line each, to compare rows made in different ways.
std::vector<std::wstring> RowLines(xfSubfileRow& row) {
    // Asking for the fields makes the row's field models, so HoldsValuesOnly and lookups on kept
    // values have to be checked before a row is passed here.
    std::vector<std::wstring> out;
    for (xfFieldModel* field : row.GetFields()) {
        out.push_back(L"F " + field->GetName() + L" v=" + field->GetValue() + L" p=" +
                      field->GetPreviousValue() + L" c=" + std::to_wstring(field->IsChanged()) + L" m=" +
                      field->GetMAttribute() + L" n=" + std::to_wstring(field->GetNumber()) + L" x=" +
                      std::to_wstring(field->GetSizeX()) + L" src=" +
                      (field->GetSource() != nullptr ? field->GetSource()->GetName() : L"-") + L" shown=" +
                      field->GetShownText());
    }
    for (int c = 0; c < row.GetCellCount(); ++c) {
        xfSubfileCell* cell = row.GetCell(c);
        std::wstring line = L"C " + cell->GetName() + L" x=" + std::to_wstring(cell->GetSizeX()) + L" m=" +
                            cell->GetMAttribute() + L" main=" + cell->GetMainField()->GetName() + L" of";
        for (const xfFieldModel* field : cell->GetFields()) {
            line += L" " + field->GetName();
            // The comparison is by address, so a cell that held a field of the template or of
            // another row would fail. FindField gives the last field of a name, so names must
            // differ within the row.
            EXPECT_EQ(row.FindField(field->GetName()), field) << "a cell shows the row's own field";
        }
        EXPECT_EQ(cell->GetRow(), &row);
        out.push_back(line + L" shown=" + cell->GetShownText());
    }
    return out;
}

// A row keeps its values until its field models are asked for; the models and cells it makes then are
// those a copy of the template given the same values would have: values, earlier values, change marks,
// host attributes, widths, the cell of the two fields at one place, and no cell for the hidden fields.
TEST_F(SubfileModel, ARowMadeWhenAskedForIsTheCopyOfTheTemplate) {
    model.FindColumnField(L"AGENT")->SetValue(L"ROSSI", false);
    model.FindColumnField(L"REGION")->SetMAttribute(L"MCOL");
    xfSubfileRow* row = model.NewRow(1);
    EXPECT_TRUE(row->HoldsValuesOnly());
    xfSubfileRow copy;
    copy.CopyFrom(model.GetTemplateRow());
    // The index is looked up in each row by itself, so the test does not assume that the two
    // number their fields alike.
    const auto both = [&](const std::function<void(xfSubfileRow&, int)>& change, const wchar_t* name) {
        change(*row, row->FindLastFieldIndex(name));
        change(copy, copy.FindLastFieldIndex(name));
    };
    // The order of these changes covers what a row has to remember: REGION gets two values, so
    // there is an earlier one; AMOUNT is marked as changed before its first value; STATUSB gets an
    // attribute before a value.
    both([](xfSubfileRow& r, int i) { r.SetValue(i, L"NORD", true); }, L"REGION");
    both([](xfSubfileRow& r, int i) { r.SetValue(i, L"SUD", true); }, L"REGION");
    both([](xfSubfileRow& r, int i) { r.SetFieldChanged(i, true); }, L"AMOUNT");
    both([](xfSubfileRow& r, int i) { r.SetValue(i, L"-12.50", true); }, L"AMOUNT");
    both([](xfSubfileRow& r, int i) { r.SetValue(i, L"7.25", true); }, L"AMOUNT");
    both([](xfSubfileRow& r, int i) { r.SetMAttribute(i, L"M1"); }, L"STATUSB");
    both([](xfSubfileRow& r, int i) { r.SetValue(i, L"OK", true); }, L"STATUSB");
    EXPECT_EQ(row->GetValue(row->FindLastFieldIndex(L"AMOUNT")), L"7.25");
    EXPECT_TRUE(row->IsFieldChanged(row->FindLastFieldIndex(L"AMOUNT")));
    EXPECT_EQ(row->GetFieldSource(0), model.FindColumnField(L"REGION"));
    EXPECT_EQ(row->GetCellCount(), copy.GetCellCount());
    EXPECT_EQ(row->FindCellIndex(L"RECKEY"), -1) << "hidden by the description";
    EXPECT_EQ(row->FindCellIndex(L"STATUSB"), copy.FindCellIndex(L"STATUSB"));
    EXPECT_TRUE(row->HoldsValuesOnly()) << "nothing so far asked for a field model";

    EXPECT_EQ(RowLines(*row), RowLines(copy));
    EXPECT_FALSE(row->HoldsValuesOnly());
    row->SetValue(0, L"EST", false);
    EXPECT_EQ(row->GetField(0)->GetValue(), L"EST") << "from then on the field model holds the value";
    EXPECT_EQ(model.GetTemplateRow().GetField(0)->GetValue(), L"");
}

// Column changes reach a row that keeps its values without making its field models, and the models it
// makes afterwards are those of a row that had them all along: cells reordered, deleted, a generated
// column added, a cell removed with its field.
TEST_F(SubfileModel, ColumnChangesReachARowKeepingValuesAsARowWithFieldModels) {
    // Two rows: the second takes the changed layout the first one made.
    xfSubfileRow* row = model.NewRow(1);
    xfSubfileRow* next = model.NewRow(2);
    xfSubfileRow copy;
    copy.CopyFrom(model.GetTemplateRow());
    for (xfSubfileRow* r : {row, next, &copy}) {
        r->SetValue(r->FindLastFieldIndex(L"REGION"), L"NORD", false);
        r->SetValue(r->FindLastFieldIndex(L"AGENT"), L"ROSSI", false);
        r->SetValue(r->FindLastFieldIndex(L"AMOUNT"), L"4.50", true);
        r->SetMAttribute(r->FindLastFieldIndex(L"STATUSB"), L"M2");
    }
    auto label = std::make_unique<xfFieldModel>(L"XFSUMLABEL", L'A');
    label->SetSizeX(9);
    label->SetPosX(90);
    label->SetPosY(1);
    auto second = std::make_unique<xfFieldModel>(L"LEVEL0", L'A');
    second->SetSizeX(2);
    second->SetPosX(94);
    second->SetPosY(1);
    const std::vector<std::function<void(xfSubfileRow&)>> changes = {
        [](xfSubfileRow& r) {
            // The list names cell 3 twice and a cell 9 that does not exist, so the rows must also
            // agree on what they do with such entries.
            r.ReorderCells({3, 0, 2, 1, 3, 9});
        },
        [&](xfSubfileRow& r) { r.AddColumnField(label.get()); },
        [](xfSubfileRow& r) { r.DeleteCell(1); },
        [&](xfSubfileRow& r) { r.AddColumnField(second.get()); },
        [](xfSubfileRow& r) { r.RemoveCell(r.FindCellIndex(L"AMOUNT")); },
        [](xfSubfileRow& r) { r.RemoveCell(r.FindCellIndex(L"XFSUMLABEL")); },
        [](xfSubfileRow& r) {
            r.ReorderCells({2, 1, 0});
        },
    };
    // The changes build on each other, and in each round the first row goes first and so makes the
    // new layout; the next row has to end up with that same layout.
    for (const auto& change : changes) {
        change(*row);
        change(*next);
        change(copy);
        EXPECT_EQ(row->GetCellCount(), copy.GetCellCount());
        EXPECT_EQ(row->GetFieldCount(), copy.GetFieldCount());
        EXPECT_EQ(next->GetLayout(), row->GetLayout()) << "one change, one layout";
    }
    EXPECT_TRUE(row->HoldsValuesOnly());
    // The two rows are compared at different times: next is turned into field models first, while
    // row is still searched by name over its kept values and is turned last.
    EXPECT_EQ(RowLines(*next), RowLines(copy));
    EXPECT_EQ(row->FindCellIndex(L"LEVEL0"), copy.FindCellIndex(L"LEVEL0"));
    EXPECT_EQ(row->GetValue(row->FindLastFieldIndex(L"AGENT")), L"ROSSI");
    EXPECT_EQ(row->FindLastFieldIndex(L"AMOUNT"), -1) << "gone with its cell";
    EXPECT_EQ(RowLines(*row), RowLines(copy));
}

// The rows of a subfile model without a template are copies of its columns, each added as AddField adds it.
TEST(SubfileModelRows, ARowOfTheBaseModelMadeWhenAskedForIsTheRowOfCopiedColumns) {
    xfSubfileModel subfile;
    SubfileModel::Describe(subfile);
    xfSubfileRow* row = subfile.NewRow(4);
    EXPECT_TRUE(row->HoldsValuesOnly());
    xfSubfileRow made;
    for (int i = 0; i < subfile.GetColumnCount(); ++i) {
        made.AddField(new xfFieldModel(*subfile.GetColumnField(i)));
    }
    for (xfSubfileRow* r : {row, &made}) {
        r->SetValue(r->FindLastFieldIndex(L"AGENT"), L"BIANCHI", false);
        r->SetValue(r->FindLastFieldIndex(L"STATUSA"), L"X", false);
    }
    EXPECT_EQ(row->GetFieldCount(), made.GetFieldCount());
    EXPECT_EQ(row->GetCellCount(), made.GetCellCount());
    EXPECT_EQ(RowLines(*row), RowLines(made));
    EXPECT_EQ(row->GetRecordNumber(), 4);
}

// A filter reads the values rows keep without making their field models, and lets through the rows it
// lets through over rows with field models.
TEST_F(SubfileModel, AFilterOverKeptValuesPassesTheRowsOfFieldModels) {
    xfSubfileModelEx modelled;
    Describe(modelled);
    const std::vector<std::vector<std::wstring>> values = {
        {L"NORD", L"A", L"12.50"}, {L"SUD", L"B", L"-3"}, {L"NORD", L"C", L"0"}, {L"EST", L"D", L"100"}};
    const wchar_t* names[] = {L"REGION", L"AGENT", L"AMOUNT"};
    for (const auto& v : values) {
        xfSubfileRow* row = model.NewRow(model.GetAllRows().GetCount() + 1);
        xfSubfileRow* other = modelled.NewRow(modelled.GetAllRows().GetCount() + 1);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // The same values go in by two ways: SetValue by index leaves the first model's rows
            // keeping values, FindField makes field models in the second's.
            row->SetValue(row->FindLastFieldIndex(names[i]), v[i], false);
            other->FindField(names[i])->SetValue(v[i], false);
        }
    }
    const auto passed = [](xfSubfileModelEx& subfile) {
        std::vector<int> numbers;
        for (xfSubfileRow* row : subfile.GetRows()) {
            numbers.push_back(row->GetRecordNumber());
        }
        return numbers;
    };
    // The rules read the values in different ways: as text, as number, as a range, from a list and
    // by pattern. The last one names a field no row has, where both models must still agree.
    for (const auto& [field, rule] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"REGION", L"= 'NORD'"},
                                                            {L"AMOUNT", L"> 0"},
                                                            {L"AMOUNT", L"BETWEEN -5 AND 0"},
                                                            {L"AGENT", L"IN ('B','D')"},
                                                            {L"REGION", L"LIKE 'N%'"},
                                                            {L"NOSUCH", L"= 1"}}) {
        SCOPED_TRACE(rule);
        const std::unique_ptr<xfSflFilterList> filter = kv::MakeFilter(field, rule);
        model.ApplyFilter(filter.get());
        modelled.ApplyFilter(filter.get());
        EXPECT_EQ(passed(model), passed(modelled));
        // One answer is given outright, because two models could also agree on a wrong one: NORD
        // stands in rows 1 and 3.
        if (rule == L"= 'NORD'") {
            EXPECT_EQ(passed(model), (std::vector<int>{1, 3}));
        }
    }
    for (const xfSubfileRow* row : model.GetAllRows()) {
        EXPECT_TRUE(row->HoldsValuesOnly());
    }
}

// A filter applied again over the same rows reads the values it kept, and a change to the rows is seen
// however it is made: a value set, a row given field models (whose values are never kept) and changed
// later, a row added, the rows deleted. Another column's filter forgets the first column's values; an
// empty filter forgets none.
TEST_F(SubfileModel, AFilterAppliedAgainSeesEveryChangeOfTheRows) {
    const auto add = [&](const wchar_t* region) {
        xfSubfileRow* row = model.NewRow(model.GetAllRows().GetCount() + 1);
        row->SetValue(row->FindLastFieldIndex(L"REGION"), region, false);
        return row;
    };
    for (const wchar_t* region : {L"NORD", L"SUD", L"NORD", L"EST"}) {
        add(region);
    }
    const std::unique_ptr<xfSflFilterList> nord = kv::MakeFilter(L"REGION", L"= 'NORD'");
    const auto passed = [&] {
        // Each call filters the data rows of the store anew and not what the last filter let
        // through; otherwise row 2 could not come back below once it holds NORD.
        model.ApplyFilter(nord.get());
        std::vector<int> numbers;
        for (xfSubfileRow* row : model.GetRows()) {
            numbers.push_back(row->GetRecordNumber());
        }
        return numbers;
    };
    const auto kept = [&](const wchar_t* name) {
        // Without any filter values, as after DeleteAllRows, there is no object to ask and the
        // count is 0.
        return model.GetFilterValues() != nullptr ? model.GetFilterValues()->CountKept(name) : 0;
    };
    EXPECT_EQ(passed(), (std::vector<int>{1, 3}));
    EXPECT_EQ(kept(L"REGION"), 4U);
    EXPECT_EQ(passed(), (std::vector<int>{1, 3})) << "read from the kept values";

    xfSubfileRow* second = model.GetAllRows().GetAt(1);
    second->SetValue(second->FindLastFieldIndex(L"REGION"), L"NORD", false);
    EXPECT_EQ(passed(), (std::vector<int>{1, 2, 3}));

    // Asking for the field is enough to turn row 4 into a row of field models. Its value is still
    // EST, so the result stays, but the kept count falls from 4 to 3.
    xfFieldModel* fourth = model.GetAllRows().GetAt(3)->FindField(L"REGION");
    EXPECT_EQ(passed(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(kept(L"REGION"), 3U) << "a row of field models keeps its own value";
    // Set on the field itself, past the row. It is seen because the value of such a row is read
    // anew at each filter.
    fourth->SetValue(L"NORD", false);
    EXPECT_EQ(passed(), (std::vector<int>{1, 2, 3, 4}));

    add(L"NORD");
    EXPECT_EQ(passed(), (std::vector<int>{1, 2, 3, 4, 5}));

    model.ApplyFilter(nullptr);
    xfSflFilterList empty;
    model.ApplyFilter(&empty);
    // Five rows are there by now; the one with field models is not kept, so 4 is the full count.
    // It also shows that the null and the empty filter forgot nothing.
    EXPECT_EQ(kept(L"REGION"), 4U);
    model.ApplyFilter(kv::MakeFilter(L"AGENT", L"= 'A'").get());
    EXPECT_EQ(kept(L"REGION"), 0U);
    EXPECT_EQ(kept(L"AGENT"), 4U);

    model.DeleteAllRows();
    EXPECT_EQ(model.GetFilterValues(), nullptr);
    add(L"SUD");
    add(L"NORD");
    EXPECT_EQ(passed(), (std::vector<int>{2}));
}

// A row that keeps its values finds its fields by name as a row of field models does: the first for the
// cells and keys, the last for FindField, by any name the column answers to.
TEST(SubfileModelRows, ARowKeepingValuesFindsTheFirstAndTheLastFieldOfAName) {
    xfSubfileModelEx subfile;
    // The columns are DUP at 2, OTHER at 10 and DUP at 20, each 4 wide, so none overlap and each
    // has a place of its own. OTHER also answers to EXT, to check the search by external name.
    for (const int x : {2, 10, 20}) {
        auto column = std::make_unique<xfFieldModel>(x == 10 ? L"OTHER" : L"DUP", L'A');
        column->SetPosX(x);
        column->SetPosY(1);
        column->SetSizeX(4);
        column->SetExternalName(x == 10 ? L"EXT" : L"");
        subfile.AddFieldModel(std::move(column));
    }
    xfSubfileRow* row = subfile.NewRow(1);
    ASSERT_TRUE(row->HoldsValuesOnly());
    EXPECT_EQ(row->FindFirstFieldIndex(L"DUP"), 0);
    EXPECT_EQ(row->FindLastFieldIndex(L"DUP"), 2);
    EXPECT_EQ(row->FindFirstFieldIndex(L"EXT"), 1);
    EXPECT_EQ(row->FindLastFieldIndex(L"NONE"), -1);
    EXPECT_EQ(row->FindCellIndex(L"DUP"), 0);
    // Comes last because FindField makes the field models; before it, the lookups worked on kept
    // values.
    EXPECT_EQ(row->FindField(L"DUP"), row->GetField(2));
}

// Rows of a refilled subfile are the old rows again, reset: what they held goes with the old answer,
// whether they kept values only or had made their field models.
TEST_F(SubfileModel, TheRowsOfARefilledSubfileAreReusedEmpty) {
    std::vector<xfSubfileRow*> old;
    for (int n = 1; n <= 3; ++n) {
        xfSubfileRow* row = model.NewRow(n);
        row->SetValue(0, L"R" + std::to_wstring(n), false);
        row->SetMAttribute(1, L"M");
        row->SetFieldChanged(2, true);
        row->SetValue(2, L"9.99", false);
        row->GetIndicators().SetIndicator(7, true);
        row->SetChangeCode(L'C');
        old.push_back(row);
    }
    // Asking for a cell makes the second row's models and cells, so that old rows of both kinds
    // come back.
    old[1]->GetCell(0)->SetAuxX(0x0000FF);
    // Grouping gives the rows parents and group numbers, which a reused row must lose as well.
    model.GetRows().SetGroupingMode(0);
    Keyword(603, L"REGION;");
    model.RunGridPasses();
    model.DeleteAllRows();

    std::vector<xfSubfileRow*> again;
    for (int n = 1; n <= 3; ++n) {
        again.push_back(model.NewRow(n));
    }
    for (xfSubfileRow* row : again) {
        EXPECT_NE(std::find(old.begin(), old.end(), row), old.end()) << "an old row serves again";
        EXPECT_TRUE(row->HoldsValuesOnly());
        EXPECT_EQ(row->GetChangeCode(), L' ');
        EXPECT_FALSE(row->GetIndicators().IsOn(7));
        EXPECT_EQ(row->GetParent(), nullptr);
        EXPECT_EQ(row->GetGroupNumber(), 0);
        EXPECT_EQ(row->IsVisible(), 1);
        for (const xfFieldModel* field : row->GetFields()) {
            SCOPED_TRACE(field->GetName());
            EXPECT_EQ(field->GetValue(), L"");
            EXPECT_EQ(field->GetPreviousValue(), L"");
            EXPECT_EQ(field->GetMAttribute(), L"");
            EXPECT_FALSE(field->IsChanged());
        }
        EXPECT_FALSE(row->GetCell(0)->IsAuxXSet());
    }
}

// Rows that keep values only sort by the values a copy of their columns would show, in the same order
// as rows with field models: texts that share their first characters, longer texts, negative numbers,
// zero and equal keys.
TEST_F(SubfileModel, RowsKeepingValuesSortAsRowsWithFieldModels) {
    // The values are picked for close calls: regions that share NORD and go on differently, an
    // empty one and a lower-case one; amounts that are equal in value but written differently, as
    // 12.50 and 12.5, 0 and -0, -3 and -3.000; and x, which is no number.
    const std::vector<std::vector<std::wstring>> values = {
        {L"NORD", L"A", L"12.50"},    {L"NOR", L"B", L"-3"},
        {L"NORDEST", L"C", L"0"},     {L"NORD", L"D", L"-0"},
        {L"", L"E", L"-12.50"},       {L"NORD", L"F", L"12.5"},
        {L"N\u00f6rd", L"G", L"1e3"}, {L"NORDOVEST", L"H", L"999999999999999999"},
        {L"nord", L"I", L"x"},        {L"NOR", L"J", L"-3.000"},
        {L"NORDEST", L"K", L"0.1"},   {L"NORDESTA", L"L", L"0.10"},
    };
    xfSubfileModelEx other;
    Describe(other);
    const wchar_t* names[] = {L"REGION", L"AGENT", L"AMOUNT"};
    for (const auto& v : values) {
        xfSubfileRow* row = model.NewRow(model.GetAllRows().GetCount() + 1);
        xfSubfileRow* modelled = other.NewRow(other.GetAllRows().GetCount() + 1);
        for (std::size_t i = 0; i < v.size(); ++i) {
            row->SetValue(row->FindLastFieldIndex(names[i]), v[i], false);
            modelled->FindField(names[i])->SetValue(v[i], false);
        }
        ASSERT_FALSE(modelled->HoldsValuesOnly());
    }
    for (xfSubfileRow* row : model.GetRows()) {
        ASSERT_TRUE(row->HoldsValuesOnly());
    }
    const auto order = [](xfSubfileModelEx& m) {
        std::vector<int> numbers;
        for (xfSubfileRow* row : m.GetRows()) {
            numbers.push_back(row->GetRecordNumber());
        }
        return numbers;
    };
    for (const std::vector<std::wstring>& keys :
         {std::vector<std::wstring>{L"REGION", L"AMOUNT"}, std::vector<std::wstring>{L"AMOUNT", L"REGION"},
          std::vector<std::wstring>{L"AMOUNT", L"AGENT", L"REGION"}}) {
        SCOPED_TRACE(keys.front());
        // Both go back to record order before each sort. Rows with equal keys may end up in an
        // order that depends on where they started, so the two models can be compared just from
        // the same start.
        model.GetRows().SortByRecordNumber();
        other.GetRows().SortByRecordNumber();
        model.GetRows().Sort(keys);
        other.GetRows().Sort(keys);
        EXPECT_EQ(order(model), order(other));
        // Agreement alone would not show a sorted list, so the second model's neighbours are
        // compared as well; 0 stands for equal keys.
        for (int i = 1; i < other.GetRows().GetCount(); ++i) {
            EXPECT_LE(other.GetRows().CompareRows(other.GetRows().GetAt(i - 1), other.GetRows().GetAt(i)), 0);
        }
    }
}

// A sort keeps what it read of the rows' values for the next sorts. Each later sort must still read what
// changed since: a value a row keeps, a row that got field models, and a field of such a row (which the
// rows' change count does not see). The order is always that of rows with field models.
TEST_F(SubfileModel, ALaterSortReadsWhatChangedSinceTheLast) {
    xfSubfileModelEx other;
    Describe(other);
    const wchar_t* regions[] = {L"NORD", L"SUD", L"EST", L"OVEST", L"CENTRO"};
    // The row's kind decides the way, because FindField on a row that keeps values only would give
    // it field models and spoil what is being tested.
    const auto set = [](xfSubfileRow* row, const wchar_t* name, const std::wstring& value) {
        if (row->HoldsValuesOnly()) {
            row->SetValue(row->FindLastFieldIndex(name), value, false);
        } else {
            row->FindField(name)->SetValue(value, false);
        }
    };
    for (int n = 0; n < 40; ++n) {
        xfSubfileRow* row = model.NewRow(n + 1);
        xfSubfileRow* modelled = other.NewRow(n + 1);
        // Both rows are filled while they still keep values. The remainders give many equal keys:
        // the regions repeat after 5 rows, the agents after 13 and the amounts, from -4 to 4,
        // after 9. The second model's row is then given its field models.
        for (xfSubfileRow* r : {row, modelled}) {
            set(r, L"REGION", regions[n % 5]);
            set(r, L"AGENT", L"AG" + std::to_wstring(n * 7 % 13));
            set(r, L"AMOUNT", std::to_wstring(n % 9 - 4));
        }
        (void)modelled->GetField(0);
    }
    // A row whose cell is being edited has field models.
    (void)model.GetAllRows().GetAt(3)->GetField(0);
    const auto order = [](xfSubfileModelEx& m) {
        std::vector<int> numbers;
        for (xfSubfileRow* row : m.GetRows()) {
            numbers.push_back(row->GetRecordNumber());
        }
        return numbers;
    };
    const auto sortBoth = [&](const std::vector<std::wstring>& keys) {
        for (xfSubfileModelEx* m : {&model, &other}) {
            m->GetRows().SortByRecordNumber();
            m->GetRows().Sort(keys);
        }
        EXPECT_EQ(order(model), order(other));
    };
    const auto change = [&](int recordIndex, const wchar_t* name, const std::wstring& value) {
        set(model.GetAllRows().GetAt(recordIndex), name, value);
        set(other.GetAllRows().GetAt(recordIndex), name, value);
    };
    sortBoth({L"AGENT", L"REGION"});
    sortBoth({L"REGION", L"AGENT"});
    // Taken after two sorts, so that the values of REGION and AGENT have been read; the next two
    // sorts read AMOUNT too, and still no row may count as changed.
    const std::uint64_t unchanged = xfSubfileRow::GetValuesEpoch();
    sortBoth({L"AGENT", L"REGION"});
    sortBoth({L"AMOUNT", L"AGENT"});
    EXPECT_EQ(xfSubfileRow::GetValuesEpoch(), unchanged) << "sorting changed no row";
    {
        SCOPED_TRACE("a field of the row with field models");
        // AA0 comes before the AG texts of the other rows, so record 4 must lead. The change count
        // stands still here, so the sort has to read rows with field models again each time.
        change(3, L"AGENT", L"AA0");
        EXPECT_EQ(xfSubfileRow::GetValuesEpoch(), unchanged);
        sortBoth({L"AGENT", L"REGION"});
        EXPECT_EQ(model.GetRows().GetAt(0)->GetRecordNumber(), 4);
    }
    {
        SCOPED_TRACE("a value a row keeps");
        change(7, L"AGENT", L"A");
        sortBoth({L"AGENT", L"REGION"});
        EXPECT_EQ(model.GetRows().GetAt(0)->GetRecordNumber(), 8);
        // Below the lowest amount of -4, so record 9 leads when sorted by AMOUNT as a number.
        change(8, L"AMOUNT", L"-99");
        sortBoth({L"AMOUNT", L"AGENT"});
        EXPECT_EQ(model.GetRows().GetAt(0)->GetRecordNumber(), 9);
    }
    {
        SCOPED_TRACE("a row that gets field models, then a new value");
        (void)model.GetAllRows().GetAt(20)->GetField(0);
        // The row's kept region was read by earlier sorts, before it had field models; AAA must
        // win over that and comes before CENTRO.
        change(20, L"REGION", L"AAA");
        sortBoth({L"REGION", L"AGENT"});
        EXPECT_EQ(model.GetRows().GetAt(0)->GetRecordNumber(), 21);
    }
}

// A long store is read by two threads at once; rows with field models among rows that keep values are
// read by the thread that may make field models. The order is that of the row comparison's partition
// steps, also for texts past the folded characters and characters past one byte.
TEST_F(SubfileModel, ALongStoreSortsInTheOrderOfTheRowComparison) {
    xfSubfileModelEx other;
    Describe(other);
    std::mt19937 random(5);
    // Two of the regions share their first ten characters and differ after them, one starts with a
    // character past one byte, one is empty, and NORD is listed twice, so it comes up more often.
    const std::wstring regions[] = {L"NORD", L"NORDOVEST_LONTANO", L"NORDOVEST_VICINO", L"ZŁOTY", L"",
                                    L"NORD"};
    const int rows = static_cast<int>(kSortWalkSplit) + 500;
    for (int n = 0; n < rows; ++n) {
        const std::wstring region = regions[random() % std::size(regions)];
        const std::wstring agent = L"A" + std::to_wstring(random() % 40);
        const std::wstring amount = std::to_wstring(static_cast<int>(random() % 200) - 100);
        xfSubfileRow* row = model.NewRow(n + 1);
        row->SetValue(row->FindLastFieldIndex(L"REGION"), region, false);
        row->SetValue(row->FindLastFieldIndex(L"AGENT"), agent, false);
        row->SetValue(row->FindLastFieldIndex(L"AMOUNT"), amount, false);
        if (n % 997 == 0) {
            (void)row->GetField(0);
        }
        xfSubfileRow* modelled = other.NewRow(n + 1);
        modelled->FindField(L"REGION")->SetValue(region, false);
        modelled->FindField(L"AGENT")->SetValue(agent, false);
        modelled->FindField(L"AMOUNT")->SetValue(amount, false);
    }
    // The third list repeats the first, so a sort over values read earlier is compared too. The
    // rows are not put back in record order: each sort starts from the order the last one left,
    // the same in both models.
    for (const std::vector<std::wstring>& keys : {std::vector<std::wstring>{L"REGION", L"AGENT"},
                                                  std::vector<std::wstring>{L"AGENT", L"AMOUNT", L"REGION"},
                                                  std::vector<std::wstring>{L"REGION", L"AGENT"}}) {
        SCOPED_TRACE(keys.front());
        model.GetRows().Sort(keys);
        xfSubfileRows& compared = other.GetRows();
        // The comparison model is sorted with the bare partition steps and the row comparison.
        // CompareRows goes by the keys held in the rows object, so they must be set first. The
        // upper bound is the last index, not the count.
        compared.SetSortKeys(keys);
        compared.QuickSort([&](xfSubfileRow* a, xfSubfileRow* b) { return compared.CompareRows(a, b); }, 0,
                           static_cast<std::ptrdiff_t>(compared.GetSize()) - 1);
        std::vector<int> sorted;
        std::vector<int> expected;
        for (int i = 0; i < rows; ++i) {
            sorted.push_back(model.GetRows().GetAt(i)->GetRecordNumber());
            expected.push_back(compared.GetAt(i)->GetRecordNumber());
        }
        // Fatal, because the next sort starts from this order and could differ for that reason
        // alone.
        ASSERT_EQ(sorted, expected);
    }
}

// The grouping, tree and summary passes read the values rows keep without making field models for them,
// and build what they build over rows with field models: the same group, summary and tree rows, numbers,
// levels, links and totals.
TEST_F(SubfileModel, GroupsTreesAndTotalsOverKeptValuesAreThoseOverFieldModels) {
    using Values = std::vector<std::pair<std::wstring, std::wstring>>;
    // The mode is 0 for groups and 1 for a tree. Values go by name, so a row can leave one out, as
    // D does with its TREESTATE.
    struct Case {
        const wchar_t* name;
        std::vector<std::pair<int, std::wstring>> keywords;
        int mode;
        std::vector<Values> rows;
    };
    // The amounts try what totals and groups make of unusual values: -0, more decimals than the
    // others, x as no number, and 3, 3.00 and 03, which are one number in three spellings. B and
    // BB check that a region is compared to its end.
    const Case cases[] = {
        {L"groups and totals",
         {{603, L"REGION;AGENT;"}, {607, L"AMOUNT<SUM,AVG,MIN,MAX,COUNT>;"}},
         0,
         {{{L"REGION", L"A"}, {L"AGENT", L"X"}, {L"AMOUNT", L"1.50"}},
          {{L"REGION", L"A"}, {L"AGENT", L"X"}, {L"AMOUNT", L"-2.25"}},
          {{L"REGION", L"A"}, {L"AGENT", L"Y"}, {L"AMOUNT", L"3"}},
          {{L"REGION", L"B"}, {L"AGENT", L"Y"}, {L"AMOUNT", L"-0"}},
          {{L"REGION", L"B"}, {L"AGENT", L"Y"}, {L"AMOUNT", L"12.345"}},
          {{L"REGION", L"B"}, {L"AGENT", L"Y"}, {L"AMOUNT", L"x"}},
          {{L"REGION", L"BB"}, {L"AGENT", L"Y"}, {L"AMOUNT", L"4"}}}},
        {L"groups by a number",
         {{603, L"AMOUNT;"}, {607, L"AMOUNT<COUNT>;"}},
         0,
         {{{L"REGION", L"A"}, {L"AMOUNT", L"3"}},
          {{L"REGION", L"B"}, {L"AMOUNT", L"3.00"}},
          {{L"REGION", L"C"}, {L"AMOUNT", L"03"}},
          {{L"REGION", L"D"}, {L"AMOUNT", L"4"}},
          {{L"REGION", L"E"}, {L"AMOUNT", L"4"}}}},
        {L"tree with states",
         {{604, L"LEVELFLD;S:TREESTATE;"}},
         1,
         {{{L"REGION", L"A"}, {L"LEVELFLD", L"0"}, {L"TREESTATE", L"2"}},
          {{L"REGION", L"B"}, {L"LEVELFLD", L"1"}, {L"TREESTATE", L"1"}},
          {{L"REGION", L"C"}, {L"LEVELFLD", L"2"}, {L"TREESTATE", L"2"}},
          {{L"REGION", L"D"}, {L"LEVELFLD", L"1"}},
          {{L"REGION", L"E"}, {L"LEVELFLD", L"0"}, {L"TREESTATE", L"1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfSubfileModelEx kept;
        xfSubfileModelEx modelled;
        for (xfSubfileModelEx* subfile : {&kept, &modelled}) {
            Describe(*subfile);
            // AGENT is the column in which the summary sub-rows show the name of their function.
            subfile->GetSummaryDefinitions().SetLabel(L"AGENT");
            for (const auto& [id, value] : c.keywords) {
                subfile->AddAttribute(std::make_unique<xfAttribute>(id, value));
            }
            subfile->GetRows().SetGroupingMode(c.mode);
            // The keyword files the field names in the model; the rows object that builds the tree
            // has to be told them as well.
            if (c.mode == 1) {
                subfile->GetRows().SetTreeLevelField(subfile->GetTreeLevelFieldName());
                subfile->GetRows().SetTreeStateField(L"TREESTATE");
            }
            for (const Values& values : c.rows) {
                xfSubfileRow* row = subfile->NewRow(subfile->GetAllRows().GetCount() + 1);
                for (const auto& [name, value] : values) {
                    if (subfile == &kept) {
                        row->SetValue(row->FindLastFieldIndex(name), value, false);
                    } else {
                        row->FindField(name)->SetValue(value, false);
                    }
                }
            }
            subfile->RunGridPasses();
        }
        const auto stillKept = std::count_if(kept.GetAllRows().begin(), kept.GetAllRows().end(),
                                             [](const xfSubfileRow* row) { return row->HoldsValuesOnly(); });
        // Not all rows need stay without field models, so a lower bound is asked, out of the five
        // or seven rows of a case.
        EXPECT_GE(stillKept, 2) << "the passes made no field models for the rows they only read";
        ASSERT_EQ(kept.GetRows().GetCount(), modelled.GetRows().GetCount());
        for (int i = 0; i < kept.GetRows().GetCount(); ++i) {
            SCOPED_TRACE(i);
            xfSubfileRow* a = kept.GetRows().GetAt(i);
            xfSubfileRow* b = modelled.GetRows().GetAt(i);
            EXPECT_EQ(a->GetRecordNumber(), b->GetRecordNumber());
            EXPECT_EQ(a->GetGroupNumber(), b->GetGroupNumber());
            EXPECT_EQ(a->GetPositionInGroup(), b->GetPositionInGroup());
            EXPECT_EQ(a->GetLevel(), b->GetLevel());
            EXPECT_EQ(a->IsGroupRow(), b->IsGroupRow());
            EXPECT_EQ(a->GetTreeState(), b->GetTreeState());
            // Parents and siblings are rows of each model's own, so their addresses cannot be
            // compared. Their places in the view can.
            EXPECT_EQ(kept.GetRows().Find(a->GetParent()), modelled.GetRows().Find(b->GetParent()));
            EXPECT_EQ(kept.GetRows().Find(a->GetNextSibling()), modelled.GetRows().Find(b->GetNextSibling()));
        }
        EXPECT_EQ(ViewRowsOf(kept), ViewRowsOf(modelled));
        // Last, since RowLines makes field models in the rows that kept values.
        for (int i = 0; i < kept.GetRows().GetCount(); ++i) {
            EXPECT_EQ(RowLines(*kept.GetRows().GetAt(i)), RowLines(*modelled.GetRows().GetAt(i))) << i;
        }
    }
}

TEST_F(SubfileModel, PositionCursorUnderARowsIndicators) {
    model.FindColumnField(L"AMOUNT")->AddAttribute(std::make_unique<xfAttribute>(2041, L"T(50);R(PC);"));
    AddRows({{L"A"}, {L"B"}});
    // T(50) ties the keyword to indicator 50. No row has it on yet, so the answer is 0; one row
    // with it on, here the second, is enough for 1.
    EXPECT_EQ(model.EvaluateKeywords2052(), 0);
    model.GetRow(1)->GetIndicators().SetIndicator(50, true);
    EXPECT_EQ(model.EvaluateKeywords2052(), 1);
}

// Takes whatever it is offered and notes it as NAME=value. AllFound is true from the first offer
// on, yet the test expects a second field of the same row, so the model does not stop between
// those two fields.
class RecordingCollector final : public xfCommandValueCollector {
public:
    bool Offer(xfFieldModel& field) override {
        offered.push_back(field.GetName() + L"=" + field.GetValue());
        return true;
    }
    [[nodiscard]] bool AllFound() const override { return !offered.empty(); }
    std::vector<std::wstring> offered;
};

TEST_F(SubfileModel, CommandValuesComeFromTheCurrentRow) {
    AddRows({{L"A", L"X"}, {L"B", L"Y"}});
    RecordingCollector noJob;
    EXPECT_EQ(model.CollectCommandValues(noJob), 0);
    EXPECT_TRUE(noJob.offered.empty());

    kvtest::FakeFormatJob job;
    model.SetJobLink(&job);
    model.SetCurrentRowIndex(1);
    RecordingCollector collector;
    EXPECT_EQ(model.CollectCommandValues(collector), 1);
    ASSERT_GE(collector.offered.size(), 2U);
    EXPECT_EQ(collector.offered[0], L"REGION=B");
    EXPECT_EQ(collector.offered[1], L"AGENT=Y");
    // The job is a local and goes before the fixture's model does, so the link is taken back while
    // the job still exists.
    model.SetJobLink(nullptr);
}

TEST_F(SubfileModel, CodeListsPairCodesAndTexts) {
    xfFieldModel* region = model.FindColumnField(L"REGION");
    // N and S are complete pairs. C has no text after a colon and X:Y no closing semicolon, so
    // neither is listed.
    region->AddAttribute(std::make_unique<xfAttribute>(2177, L"N:Nord;S:Sud;C;X:Y"));
    model.ReadCodeList(*region);
    EXPECT_EQ(model.GetCodes(), (std::vector<std::wstring>{L"N", L"S"}));
    EXPECT_EQ(model.GetItems(), (std::vector<std::wstring>{L"N=Nord", L"S=Sud"}));
    EXPECT_EQ(model.GetCodeFieldName(), L"REGION");
}

TEST_F(SubfileModel, ItemTextsSplitIntoNamedItems) {
    struct Case {
        std::wstring text;
        int result;
        std::vector<std::wstring> items;
    };
    // The result tells three outcomes apart: 1 when the text splits into items, 2 when not even a
    // first item is found, and 0 when a good item is followed by one that is none, which drops the
    // items found before it. Either = or : parts name and text, and the text may hold blanks.
    const std::vector<Case> cases = {
        {L"  K1=uno  K2: due tre  ", 1, {L"K1=uno", L"K2: due tre"}},
        {L"nessun separatore", 2, {}},
        {L"LUNGHISSIMO=1", 2, {}},
        {L"K1=uno LUNGHISSIMO=1", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        xfSubfileModelEx m;
        xfFieldModel field(L"ITEMS", L'A');
        field.SetLength(4);
        field.SetValue(c.text, false);
        EXPECT_EQ(m.SplitItemText(field, true), c.result);
        EXPECT_EQ(m.GetItems(), c.items);
    }
}

TEST_F(SubfileModel, GroupValueReachesTheNodesBelow) {
    struct Case {
        std::vector<std::wstring> levels;
        std::vector<bool> reached;
    };
    // The value goes to the rows that follow the node with a higher level and stops at the first
    // that is back on the node's own: in 1, 2, 3, 2, 1 the three in the middle. The second case
    // shows that levels compare as numbers, since as texts 10 and 11 would come before 9.
    const std::vector<Case> cases = {
        {{L"1", L"2", L"3", L"2", L"1"}, {false, true, true, true, false}},
        {{L"9", L"10", L"11", L"9"}, {false, true, true, false}},
    };
    for (const Case& c : cases) {
        xfSubfileModelEx m;
        kvtest::DisplayFileFixture file("subfileRecord.xml");
        for (xmlNodePtr n = file.Root()->children; n != nullptr; n = n->next) {
            if (xfXmlIsElement(n, "COMP")) {
                m.AddFieldModel(xfFieldModel::CreateFromElement(n, &m));
            }
        }
        m.AddAttribute(std::make_unique<xfAttribute>(604, L"LEVELFLD;"));
        m.FindColumnField(L"AGENT")->AddAttribute(std::make_unique<xfAttribute>(2177, L"A:B;"));
        m.ReadCodeList(*m.FindColumnField(L"AGENT"));
        for (const std::wstring& level : c.levels) {
            m.NewRow(0)->FindField(L"LEVELFLD")->SetValue(level, false);
        }
        xfSubfileRow* node = m.GetRow(0);
        xfFieldModel* agent = node->FindField(L"AGENT");
        agent->SetValue(L"NEW", false);
        m.PropagateGroupValue(*node, *agent, 0);
        for (std::size_t i = 1; i < c.levels.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m.GetRow(static_cast<int>(i))->FindField(L"AGENT")->GetValue() == L"NEW", c.reached[i]);
            EXPECT_EQ(m.GetRow(static_cast<int>(i))->GetChangeCode() == L'C', c.reached[i]);
        }
    }
}

TEST_F(SubfileModel, SavedSettingsStaySortedAndGoOneByOne) {
    for (const wchar_t* name : {L"MARIO", L"ANNA", L"ZENO", L"LUCA"}) {
        model.AddSflSetting(L"C", L"L", L"G", L"U", name, L"602=A;", false, 1);
    }
    // The true files the setting under the default kind, but its place still goes by name, between
    // ANNA and LUCA.
    xfSflSetting* byDefault = model.AddSflSetting(L"C", L"L", L"G", L"U", L"BRUNO", L"x", true, 2);
    EXPECT_EQ(byDefault->entry.keywordId, kSflSettingDefaultKind);
    EXPECT_EQ(byDefault->value, L"x");
    auto names = [this] {
        std::vector<std::wstring> out;
        for (const auto& s : model.GetSflSettings()) {
            out.push_back(s->name);
        }
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"ANNA", L"BRUNO", L"LUCA", L"MARIO", L"ZENO"}));
    model.RemoveSflSetting(model.GetSflSettings()[2]);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"ANNA", L"BRUNO", L"MARIO", L"ZENO"}));
    xfSflSetting stranger{xfAttribute()};
    model.RemoveSflSetting(&stranger);
    model.RemoveSflSetting(nullptr);
    EXPECT_EQ(model.GetSflSettings().GetSize(), 4U);
}

TEST_F(SubfileModel, GroupsNumberRowsAndBuildGroupRows) {
    AddRows({{L"A", L"1"}, {L"A", L"2"}, {L"B", L"1"}});
    model.GetRows().SetGroupingMode(0);
    Keyword(603, L"REGION;");
    model.RunGridPasses();
    EXPECT_EQ(ViewRows(), (std::vector<std::wstring>{L"G:A", L"D:A", L"D:A", L"G:B", L"D:B"}));
    // Groups count from 0 in the order they appear, positions from 1 within their group.
    const int numbers[] = {0, 0, 1};
    const int positions[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        xfSubfileRow* row = model.GetAllRows().GetAt(i);
        EXPECT_EQ(row->GetGroupNumber(), numbers[i]);
        EXPECT_EQ(row->GetPositionInGroup(), positions[i]);
    }
    xfSubfileRows& view = model.GetRows();
    // The view is group A at 0, its rows at 1 and 2, group B at 3 and its row at 4, so the links
    // go from group to group and from a row to its group.
    EXPECT_EQ(view.GetAt(0)->GetNextSibling(), view.GetAt(3));
    EXPECT_EQ(view.GetAt(2)->GetParent(), view.GetAt(0));

    // A null filter lets all data rows through and builds the view from the store, so the group
    // rows are gone from it.
    model.ApplyFilter(nullptr);
    EXPECT_EQ(ViewRows(), (std::vector<std::wstring>{L"D:A", L"D:A", L"D:B"}));
}

TEST_F(SubfileModel, OuterChangeClosesTheInnerGroup) {
    // The second and third rows have the same agent, so the inner field alone shows no change
    // between them. The region does, and must end the group of Y as well.
    AddRows({{L"A", L"X"}, {L"A", L"Y"}, {L"B", L"Y"}});
    model.GetRows().SetGroupingMode(0);
    Keyword(603, L"REGION;AGENT;");
    model.RunGridPasses();
    EXPECT_EQ(ViewRows(),
              (std::vector<std::wstring>{L"G:A", L"G:X", L"D:A", L"G:Y", L"D:A", L"G:B", L"G:Y", L"D:B"}));
    xfSubfileRows& view = model.GetRows();
    EXPECT_EQ(view.GetAt(6)->GetParent(), view.GetAt(5)) << "B's own Y group";
    EXPECT_EQ(view.GetAt(3)->GetNextSibling(), nullptr);
    EXPECT_EQ(view.GetAt(6)->GetLevel(), 1);
}

TEST_F(SubfileModel, TreeLevelsLinkNodes) {
    AddRows({{L"A", L"", L"", L"0"}, {L"B", L"", L"", L"1"}, {L"C", L"", L"", L"1"}, {L"D", L"", L"", L"0"}});
    Keyword(604, L"LEVELFLD;");
    model.GetRows().SetGroupingMode(1);
    model.GetRows().SetTreeLevelField(model.GetTreeLevelFieldName());
    model.RunGridPasses();
    xfSubfileRows& view = model.GetRows();
    // A is marked as a folder because deeper rows follow it. A's sibling is D, past both children,
    // and a root node like D has no parent. The tree adds no rows, so view and store positions are
    // the same here.
    EXPECT_EQ(view.GetAt(0)->IsGroupRow(), 1);
    EXPECT_EQ(view.GetAt(0)->GetFirstChild(), view.GetAt(1));
    EXPECT_EQ(view.GetAt(1)->GetNextSibling(), view.GetAt(2));
    EXPECT_EQ(view.GetAt(2)->GetParent(), view.GetAt(0));
    EXPECT_EQ(view.GetAt(0)->GetNextSibling(), view.GetAt(3));
    EXPECT_EQ(view.GetAt(3)->GetParent(), nullptr);
}

TEST_F(SubfileModel, GroupSummaryThenGeneralSummary) {
    AddRows({{L"A", L"1", L"1.50"}, {L"A", L"2", L"2.25"}});
    model.GetRows().SetGroupingMode(0);
    model.GetSummaryDefinitions().SetLabel(L"AGENT");
    Keyword(603, L"REGION;");
    Keyword(607, L"AMOUNT<SUM>;");
    model.GetSummaryDefinitions().SetLabel(L"AGENT");
    model.RunGridPasses();
    // After the group's rows comes its own summary, a heading and one sub-row for SUM, then the
    // same for the whole list. Both give 1.50 + 2.25 = 3.75, as there is one group.
    EXPECT_EQ(ViewRows(),
              (std::vector<std::wstring>{L"G:A", L"D:A", L"D:A", L"S:Riepilogo - A", L"S:Totale 3.75",
                                         L"S:Riepilogo Generale", L"S:Totale 3.75"}));
    // A second run starts again from the data rows.
    model.RunGridPasses();
    // One group row, two data rows and twice two summary rows. If the second run counted the rows
    // of the first as data, there would be more.
    EXPECT_EQ(model.GetRows().GetCount(), 7);
}

TEST_F(SubfileModel, TotalsWeighEveryDataRowOnce) {
    struct Case {
        std::wstring groups;
        std::vector<std::vector<std::wstring>> rows;
        std::wstring functions;
        std::vector<std::wstring> totals; // the sub-rows of the general summary, in function order
    };
    // The three amounts below zero would give 0 if the maximum started from 0. The grouped average
    // tells rows from groups: (1 + 2 + 3 + 10) / 4 is 4, while the mean of the group averages 1
    // and 5 would be 3.
    const std::vector<Case> cases = {
        {L"", {{L"A", L"", L"-5"}, {L"A", L"", L"-2"}, {L"A", L"", L"-9"}}, L"MAX", {L"Massimo -2.00"}},
        {L"", {{L"A", L"", L"2"}, {L"A", L"", L"4"}, {L"A", L"", L"6"}}, L"AVG", {L"Media 4.00"}},
        {L"REGION;",
         {{L"A", L"", L"1"}, {L"B", L"", L"2"}, {L"B", L"", L"3"}, {L"B", L"", L"10"}},
         L"AVG,COUNT",
         {L"Media 4.00", L"Conteggio 4.00"}},
        {L"",
         {{L"A", L"", L"1"}, {L"A", L"", L"5"}},
         L"SUM,AVG,MIN,MAX,COUNT",
         {L"Totale 6.00", L"Media 3.00", L"Minimo 1.00", L"Massimo 5.00", L"Conteggio 2.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions);
        model.DeleteAllRows();
        AddRows(c.rows);
        // One model serves all cases, so rows, mode, groups and functions are set anew for each;
        // -1 stands for no grouping, and the empty 603 ends the groups of the case before.
        model.GetRows().SetGroupingMode(c.groups.empty() ? -1 : 0);
        Keyword(603, c.groups);
        Keyword(607, L"AMOUNT<" + c.functions + L">;");
        model.GetSummaryDefinitions().SetLabel(L"AGENT");
        model.RunGridPasses();
        const std::vector<std::wstring> view = ViewRows();
        ASSERT_GE(view.size(), c.totals.size());
        // The general summary ends the view, so its sub-rows are the last rows, as many as there
        // are functions.
        const std::vector<std::wstring> tail(view.end() - static_cast<std::ptrdiff_t>(c.totals.size()),
                                             view.end());
        std::vector<std::wstring> expected;
        for (const std::wstring& t : c.totals) {
            expected.push_back(L"S:" + t);
        }
        EXPECT_EQ(tail, expected);
    }
}

TEST(SubfileSummaryRow, ExactSumOfManySmallAmounts) {
    xfSubfileRow source;
    auto amount = std::make_unique<xfFieldModel>(L"AMOUNT", L'N');
    amount->SetLength(9);
    amount->SetDecimals(2);
    source.AddField(amount.release());
    source.GetField(0)->SetValue(L"0.10", false);
    xfSubfileSummaryFields definitions;
    auto sum = std::make_unique<xfSubfileSummaryField>();
    ASSERT_TRUE(sum->Parse(L"AMOUNT<SUM>"));
    definitions.Add(std::move(sum));
    // The definition names its field by text, so it is bound to the row whose values it will read
    // before the first Accumulate.
    definitions.BindToRow(source);
    xfSubfileRow total;
    total.CopyFrom(source);
    // The copy brings the source's 0.10 along, which must not count as a first amount.
    total.ClearValues();
    total.CreateSummarySubRows(definitions);
    for (int i = 0; i < 100000; ++i) {
        total.Accumulate(source, definitions);
    }
    // 100000 times 0.10. The amount has no exact binary fraction, so small errors could add up
    // over that many steps; the sub-row and the total row must both show the exact sum.
    EXPECT_EQ(total.GetSubRows()[0]->GetField(0)->GetValue(), L"10000.00");
    EXPECT_EQ(total.GetField(0)->GetValue(), L"10000.00");
}

} // namespace

TEST_F(SubfileModel, GroupingAfterATreeGroupsTheDataRowsOnceEach) {
    // A tree marks its parent rows as folders; when the screen then groups the same rows instead, those
    // marks must not make the grouping take its own group rows for data and grow without end.
    AddRows({{L"N", L"A1", L"1", L"0"},
             {L"N", L"A2", L"2", L"1"},
             {L"S", L"A1", L"3", L"2"},
             {L"S", L"B", L"4", L"1"},
             {L"C", L"B", L"5", L"0"},
             {L"N", L"A1", L"6", L"1"}});
    Keyword(604, L"LEVELFLD;");
    model.GetRows().SetGroupingMode(1);
    model.GetRows().SetTreeLevelField(model.GetTreeLevelFieldName());
    model.RunGridPasses();
    // The premise of the test: without a row marked as a folder, the grouping below would show
    // nothing.
    ASSERT_GT(std::count_if(model.GetRows().begin(), model.GetRows().end(),
                            [](const xfSubfileRow* row) { return row->IsGroupRow() != 0; }),
              0);

    // The empty keyword takes back the tree in the model, and the rows object, which has its own
    // level field, is cleared separately below.
    Keyword(604, L"");
    Keyword(603, L"REGION;");
    model.GetRows().SetTreeLevelField(L"");
    model.GetRows().SetGroupingMode(0);
    model.RunGridPasses();
    model.RunGridPasses();
    // Without a sort the groups follow the neighbours, so N appears twice: its last row stands
    // after C and opens a group of its own.
    EXPECT_EQ(ViewRows(), (std::vector<std::wstring>{L"G:N", L"D:N", L"D:N", L"G:S", L"D:S", L"D:S", L"G:C",
                                                     L"D:C", L"G:N", L"D:N"}));
}
