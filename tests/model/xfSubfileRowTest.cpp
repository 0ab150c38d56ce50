// Subfile rows and their cells: which fields get cells and which one a shared cell shows, copies of rows,
// removal and lookup of fields, marked changes, the filter tests and the ownership of fields.
#include "xfSubfileRow.h"
#include "kvSubfileFixture.h"
#include "xfSflFilterList.h"

#include <gtest/gtest.h>

namespace {

// Eight fields give four cells: three fields get none, and five fill four cells because the two
// status fields sit at one place. The cell indexes used in the later tests rest on this layout: 0
// is the region, 1 the agent, 2 the amount and the last one the shared status cell.
TEST(xfSubfileRow, CellsAreMadeForShownFieldsAndSharedByDFieldsAtOnePlace) {
    const kv::SubfileRecord record;
    // Asserted, not just expected, because the fixed field and cell indexes below have a meaning
    // only for a record of this size.
    ASSERT_EQ(record.fields.size(), 8u);
    const auto row = record.MakeRow();
    // Hidden fields and the kind-805 field get no cell; the two status fields share one.
    ASSERT_EQ(row->GetCellCount(), 4);
    EXPECT_EQ(row->GetFieldCount(), 8);
    xfSubfileCell* status = row->GetCell(kv::kStatusCell);
    ASSERT_EQ(status->GetFieldCount(), 2);
    EXPECT_EQ(status->GetField(0), row->GetField(kv::kStatusA));
    EXPECT_EQ(status->GetField(1), row->GetField(kv::kStatusB));
    EXPECT_EQ(status->GetRow(), row.get());
    // The cell and its fields take the widest field's width.
    EXPECT_EQ(status->GetSizeX(), 8);
    EXPECT_EQ(row->GetField(kv::kStatusA)->GetSizeX(), 8);
    EXPECT_EQ(row->GetCell(2)->GetName(), L"AMOUNT");
    // An index outside gives null, not an error. 4 is one past the last cell, just as 8 is one
    // past the last field.
    EXPECT_EQ(row->GetCell(4), nullptr);
    EXPECT_EQ(row->GetCell(-1), nullptr);
    EXPECT_EQ(row->GetField(8), nullptr);
}

// Each case lists the indicators set on. STATUSB is shown only when 41 is on without 40. With both
// on, the field added first wins. With neither on, the cell falls back to that same first field
// and reports the choice as defaulted, which is the only difference from the {40} case.
TEST(xfSubfileRow, ASharedCellShowsTheFieldWhoseDConditionHolds) {
    const struct {
        std::initializer_list<int> on;
        int shown;
        int defaulted;
    } cases[] = {
        {{}, kv::kStatusA, 1},
        {{41}, kv::kStatusB, 0},
        {{40}, kv::kStatusA, 0},
        {{40, 41}, kv::kStatusA, 0},
    };
    const kv::SubfileRecord record;
    for (const auto& c : cases) {
        // A new row for each case, as the write at the end of the loop changes one of the status
        // values.
        const auto row = record.MakeRow({{L"STATUSA", L"OPEN"}, {L"STATUSB", L"CLOSED"}});
        for (const int n : c.on) {
            row->GetIndicators().SetIndicator(n, true);
        }
        xfSubfileCell* cell = row->GetCell(kv::kStatusCell);
        // The first field added is shown until the indicators are looked at.
        EXPECT_EQ(cell->GetMainField(), row->GetField(kv::kStatusA));
        // Setting indicators does not change the shown field by itself; this call evaluates them
        // and makes the choice.
        cell->ChooseMainField(true);
        EXPECT_EQ(cell->GetMainField(), row->GetField(c.shown));
        EXPECT_EQ(cell->IsMainFieldDefaulted(), c.defaulted);
        EXPECT_EQ(cell->GetShownText(), row->GetField(c.shown)->GetValue());
        // Writing through the cell must reach the chosen field. With {41} on, the text has to land
        // in STATUSB although STATUSA was the cell's main field at first.
        cell->SetValue(L"NEW", false);
        EXPECT_EQ(row->GetField(c.shown)->GetValue(), L"NEW");
    }
}

TEST(xfSubfileRow, CellsCompareTheirMainAndThenTheirSecondaryFields) {
    const kv::SubfileRecord record;
    // The secondary field belongs to the same row as the cell, so the returned row keeps alive all
    // that its cell points to.
    const auto make = [&](const wchar_t* region, const wchar_t* agent, bool secondary) {
        auto row = record.MakeRow({{L"REGION", region}, {L"AGENT", agent}});
        if (secondary) {
            row->GetCell(0)->AddSecondaryField(row->GetField(kv::kAgent));
        }
        return row;
    };
    const auto a = make(L"North", L"Bianchi", true);
    const auto b = make(L"North", L"Rossi", true);
    // Abate sorts before Bianchi while South sorts after North, so a can come out below c only if
    // the main field decides before the secondary one is looked at.
    const auto c = make(L"South", L"Abate", true);
    // By agent this row would differ from a, so a result of 0 shows that the agent is left out
    // when only one of the two cells has it as a secondary field.
    const auto d = make(L"North", L"Abate", false);
    EXPECT_EQ(a->GetCell(0)->GetShownText(), L"North Bianchi");
    EXPECT_LT(xfSubfileCell::CompareCells(a->GetCell(0), b->GetCell(0)), 0);
    EXPECT_GT(xfSubfileCell::CompareCells(b->GetCell(0), a->GetCell(0)), 0);
    EXPECT_LT(xfSubfileCell::CompareCells(a->GetCell(0), c->GetCell(0)), 0);
    // A secondary field the other cell lacks counts as equal.
    EXPECT_EQ(xfSubfileCell::CompareCells(a->GetCell(0), d->GetCell(0)), 0);
    EXPECT_EQ(xfSubfileCell::CompareCells(d->GetCell(0), a->GetCell(0)), 0);
    // Built from a record field but never given a field to show. Such a cell has an empty text and
    // compares as equal even to a filled one.
    xfSubfileCell empty(*record.fields[kv::kRegion]);
    EXPECT_EQ(xfSubfileCell::CompareCells(&empty, a->GetCell(0)), 0);
    EXPECT_EQ(empty.GetShownText(), L"");
}

TEST(xfSubfileRow, CopyFromCopiesTheSourcesWithTheShownTextsAndRebuildsTheCells) {
    const kv::SubfileRecord record;
    const auto other = record.MakeRow({{L"REGION", L"North"}, {L"AMOUNT", L"12.50"}, {L"STATUSB", L"X"}}, 17);
    // These properties get values that a new row would not have, so that a property CopyFrom left
    // out would show up as a difference.
    other->SetChangeCode(L'C');
    other->SetGroupRow(1);
    other->SetGenerated(1);
    other->SetCollapsed(1);
    other->SetVisible(0, false);
    other->SetLevel(2);
    other->SetGroupNumber(5);
    other->SetGroupMainField(other->GetField(kv::kRegion));
    other->SetGroupCell(other->GetCell(0));
    other->SetPositionInGroup(9);

    xfSubfileRow copy;
    copy.CopyFrom(*other);
    ASSERT_EQ(copy.GetFieldCount(), 8);
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(f);
        EXPECT_NE(copy.GetField(f), other->GetField(f));
        // Copied from what the other row's field was copied from: the record's field.
        EXPECT_EQ(copy.GetField(f)->GetSource(), record.fields[static_cast<std::size_t>(f)].get());
        // The value comes from the shown text of the other row's field, not from its stored value.
        EXPECT_EQ(copy.GetField(f)->GetValue(), other->GetField(f)->GetShownText());
    }
    ASSERT_EQ(copy.GetCellCount(), 4);
    EXPECT_EQ(copy.GetCell(kv::kStatusCell)->GetFieldCount(), 2);
    EXPECT_EQ(copy.GetCell(kv::kStatusCell)->GetField(1), copy.GetField(kv::kStatusB));
    EXPECT_EQ(copy.GetCell(0)->GetRow(), &copy);
    EXPECT_EQ(copy.GetRecordNumber(), 17);
    EXPECT_EQ(copy.GetChangeCode(), L'C');
    EXPECT_EQ(copy.IsGroupRow(), 1);
    EXPECT_EQ(copy.IsGenerated(), 1);
    EXPECT_EQ(copy.IsCollapsed(), 1);
    EXPECT_EQ(copy.IsVisible(), 0);
    EXPECT_EQ(copy.GetLevel(), 2);
    EXPECT_EQ(copy.GetGroupNumber(), 5);
    // The group field and group cell are taken over as plain pointers. They still point into the
    // other row, not at the copy's own field and cell, so they are good only while that row keeps
    // them.
    EXPECT_EQ(copy.GetGroupMainField(), other->GetField(kv::kRegion));
    EXPECT_EQ(copy.GetGroupCell(), other->GetCell(0));
    // The position in the group is the exception: 9 was set on the other row, but the copy starts
    // at 0.
    EXPECT_EQ(copy.GetPositionInGroup(), 0);
    EXPECT_EQ(copy.OwnsFields(), 1);

    // A field that is no copy is copied itself.
    xfSubfileRow plain;
    plain.AddField(new xfFieldModel(L"NOTE", L'A'));
    plain.GetField(0)->SetValue(L"hello", false);
    xfSubfileRow plainCopy;
    plainCopy.CopyFrom(plain);
    // Here the source is the field of the row copied from. Above it was the record's field,
    // because a copy of a copy refers to the first source and does not build a chain.
    EXPECT_EQ(plainCopy.GetField(0)->GetSource(), plain.GetField(0));
    EXPECT_EQ(plainCopy.GetField(0)->GetValue(), L"hello");
}

TEST(xfSubfileRow, ACopyOfARowOverSharedFieldsOwnsItsCopies) {
    const kv::SubfileRecord record;
    const auto owner = record.MakeRow({{L"AGENT", L"Rossi"}});
    xfSubfileRow shared;
    // With the flag at 0 the row only lists the fields. The owner is declared first and so is
    // destroyed after this row.
    shared.SetOwnsFields(0);
    for (const xfFieldModel* field : owner->GetFields()) {
        shared.AddField(const_cast<xfFieldModel*>(field));
    }
    {
        xfSubfileRow copy;
        copy.CopyFrom(shared);
        // The copy makes fields of its own, so it owns them whatever the flag of the row it was
        // copied from says.
        EXPECT_EQ(copy.OwnsFields(), 1);
        EXPECT_EQ(copy.GetField(kv::kAgent)->GetValue(), L"Rossi");
        // Copying again drops the first copies.
        copy.CopyFrom(shared);
        // Without dropping the first copies there would be 16 fields here.
        EXPECT_EQ(copy.GetFieldCount(), 8);
    }
    // The shared row leaves the owner's fields alone, and the owner deletes them once (the sanitizer
    // build reports a leak or a second delete).
    shared.RemoveAllFieldsAndCells();
    EXPECT_EQ(owner->GetField(kv::kAgent)->GetValue(), L"Rossi");
}

TEST(xfSubfileRow, RemoveCellTakesItsFieldAndIgnoresIndexesOutside) {
    const kv::SubfileRecord record;
    const auto row = record.MakeRow({{L"AGENT", L"Rossi"}});
    // The cells are 0 to 3, so these are one below, one past the end and far past it. None of them
    // may remove anything.
    for (const int outside : {-1, 4, 1000}) {
        row->RemoveCell(outside);
    }
    EXPECT_EQ(row->GetCellCount(), 4);
    EXPECT_EQ(row->GetFieldCount(), 8);

    // The agent is also shown after the region; removing its cell leaves no cell showing a deleted field.
    row->GetCell(0)->AddSecondaryField(row->GetField(kv::kAgent));
    // Together with the secondary field above, this gives the row two more references to the agent
    // field. Removing the cell deletes the field, so both must be cleared or they would dangle.
    row->SetGroupMainField(row->GetField(kv::kAgent));
    row->RemoveCell(1);
    EXPECT_EQ(row->GetCellCount(), 3);
    EXPECT_EQ(row->GetFieldCount(), 7);
    EXPECT_EQ(row->FindField(L"AGENT"), nullptr);
    EXPECT_EQ(row->GetGroupMainField(), nullptr);
    EXPECT_TRUE(row->GetCell(0)->GetSecondaryFields().IsEmpty());
    // The region was given no value, so nothing is left to show once the agent is gone.
    EXPECT_EQ(row->GetCell(0)->GetShownText(), L"");
}

TEST(xfSubfileRow, FindFieldGivesTheLaterOfTwoFieldsOfOneName) {
    xfSubfileRow row;
    // The row takes over both fields; the pointers are kept only to tell the two apart. Lookup by
    // name gives the one added last, the index search gives the first, and case matters in names.
    auto* first = new xfFieldModel(L"CODE", L'A');
    auto* second = new xfFieldModel(L"CODE", L'A');
    row.AddField(first);
    row.AddField(second);
    EXPECT_EQ(row.FindField(L"CODE"), second);
    EXPECT_EQ(row.FindFirstFieldIndex(L"CODE"), 0);
    EXPECT_EQ(row.FindField(L"code"), nullptr);
}

TEST(xfSubfileRow, MarkedSettersSetTheChangeCode) {
    const kv::SubfileRecord record;
    const auto row = record.MakeRow();
    xfFieldModel* agent = row->GetField(kv::kAgent);
    // The last argument decides about the mark: false changes the value but leaves both the
    // field's changed flag and the row's change code as they were.
    row->SetFieldValue(agent, L"Rossi", false);
    EXPECT_EQ(agent->GetValue(), L"Rossi");
    EXPECT_FALSE(agent->IsChanged());
    EXPECT_EQ(row->GetChangeCode(), L' ');
    row->SetFieldValue(agent, L"Verdi", true);
    EXPECT_TRUE(agent->IsChanged());
    EXPECT_EQ(row->GetChangeCode(), L'C');
    row->SetFieldNumber(row->GetField(kv::kAmount), 3, false);
    EXPECT_DOUBLE_EQ(row->GetField(kv::kAmount)->GetNumber(), 3.0);
    // A null field must be ignored, even with the mark asked for.
    row->SetFieldValue(nullptr, L"x", true);
    row->ClearValues();
    EXPECT_EQ(agent->GetValue(), L"");
}

// A filter written as rows of fields of alternatives of conditions.
using Alternatives = std::vector<std::vector<std::wstring>>;
using FilterLayout = std::vector<std::vector<std::pair<std::wstring, Alternatives>>>;

// Each nesting level of the layout becomes one level of filter objects, and each finished object
// is moved into its parent, so the returned filter owns them all. Empty inner lists still produce
// their object, which lets the table tell a field without alternatives from an alternative without
// rules.
std::unique_ptr<xfSflFilterList> MakeFilter(const FilterLayout& layout) {
    auto filter = std::make_unique<xfSflFilterList>();
    for (const auto& rowLayout : layout) {
        auto filterRow = std::make_unique<xfSflFilterRow>();
        for (const auto& [name, alternatives] : rowLayout) {
            auto field = std::make_unique<xfSflFilterField>(name, L"");
            for (const auto& conditions : alternatives) {
                auto orRules = std::make_unique<xfSflFilterFieldOrRules>();
                for (const auto& condition : conditions) {
                    orRules->GetAndRules().Add(condition);
                }
                field->GetOrRules().Add(std::move(orRules));
            }
            filterRow->GetFields().Add(std::move(field));
        }
        filter->GetRows().Add(std::move(filterRow));
    }
    return filter;
}

// The levels differ when empty. A filter without rows and a row without fields pass, and so does
// an alternative without rules, since no rule fails. A field without alternatives fails, since
// none of them holds. For the amount 150, the rules >100 and <120 fail together because the second
// does not hold.
TEST(xfSubfileRow, FilterRowsOrFieldsAndAlternativesOrRulesAnd) {
    const struct {
        const char* what;
        FilterLayout filter;
        bool passes;
    } cases[] = {
        {"an empty filter", {}, true},
        {"an empty filter row", {{}}, true},
        {"one rule that holds", {{{L"REGION", {{L"='North'"}}}}}, true},
        {"one rule that fails", {{{L"REGION", {{L"='South'"}}}}}, false},
        {"rows: one of them", {{{L"REGION", {{L"='South'"}}}}, {{{L"AMOUNT", {{L">100"}}}}}}, true},
        {"fields: all of them", {{{L"REGION", {{L"='North'"}}}, {L"AMOUNT", {{L"<100"}}}}}, false},
        {"alternatives: one of them", {{{L"REGION", {{L"='South'"}, {L"='North'"}}}}}, true},
        {"rules: all of them", {{{L"AMOUNT", {{L">100", L"<200"}}}}}, true},
        {"rules: one fails", {{{L"AMOUNT", {{L">100", L"<120"}}}}}, false},
        {"a field filter without alternatives", {{{L"REGION", {}}}}, false},
        {"a field the row does not have", {{{L"NOPE", {{L"='North'"}}}}}, false},
        {"an alternative without rules", {{{L"REGION", {{}}}}}, true},
    };
    const kv::SubfileRecord record;
    const auto row = record.MakeRow({{L"REGION", L"North"}, {L"AMOUNT", L"150"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto filter = MakeFilter(c.filter);
        EXPECT_EQ(row->MatchesFilter(filter.get()), c.passes);
    }
    // Null means no restriction at each level, so everything passes.
    EXPECT_TRUE(row->MatchesFilter(nullptr));
    EXPECT_TRUE(row->MatchesFilterRow(nullptr));
    EXPECT_TRUE(xfSubfileRow::MatchesFilterValues(nullptr, row->GetField(0)));
}

TEST(xfSubfileRow, RowsSubRowsAndSharedFieldsAreDeletedOnceEach) {
    const kv::SubfileRecord record;
    auto owner = record.MakeRow({{L"REGION", L"North"}});
    auto shared = std::make_unique<xfSubfileRow>();
    shared->SetOwnsFields(0);
    for (const xfFieldModel* field : owner->GetFields()) {
        shared->AddField(const_cast<xfFieldModel*>(field));
    }
    owner->GetSubRows().Add(record.MakeRow());
    // This sub-row has no fields but holds a sub-row itself, so that deletion has to go down two
    // levels.
    auto subRow = std::make_unique<xfSubfileRow>();
    subRow->GetSubRows().Add(record.MakeRow());
    owner->GetSubRows().Add(std::move(subRow));
    EXPECT_EQ(shared->GetCellCount(), 4);
    // The sharing row goes first and leaves the fields to their owner.
    shared.reset();
    EXPECT_EQ(owner->GetField(kv::kRegion)->GetValue(), L"North");
    // Deletes the fields, both sub-rows and the nested one. Nothing is left to compare afterwards;
    // a leak or a second delete shows only in a sanitizer build.
    owner.reset();
}

} // namespace
