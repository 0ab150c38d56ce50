// What a typed filter text becomes: its alternatives and conditions in the stored form, and the rows
// that pass the filter it makes.
#include "FieldDates.h"
#include "kvFormatTree.h"
#include "kvSubfileFixture.h"
#include "xfSubfileModelEx.h"
#include "xfUserSeparators.h"

#include <gtest/gtest.h>

namespace {

// The stored groups of a field filter, "/" between groups and "; " between conditions, as the
// examples write them.
std::wstring Groups(const xfSflFilterField& filter) {
    std::wstring out;
    for (const auto& group : filter.GetOrRules()) {
        if (!out.empty()) {
            out += L" / ";
        }
        bool first = true;
        for (const std::wstring& condition : group->GetAndRules()) {
            out += first ? L"" : L"; ";
            out += condition;
            first = false;
        }
    }
    return out;
}

struct GrammarCase {
    bool numeric;
    const wchar_t* typed;
    const wchar_t* stored;
};

TEST(SubfileFilterRules, TypedTextsBecomeTheirStoredConditions) {
    xfFieldModel text(L"REGION", L'A');
    xfFieldModel number(L"AMOUNT", L'N');
    const GrammarCase cases[] = {
        // The examples of the filter's grammar.
        {false, L"ROSSI OR LIKE BIAN%", L"='ROSSI' / LIKE 'BIAN%'"},
        {true, L">= '10' AND <20", L">= 10; <20"},
        {false, L"A AND B OR D AND E", L"='A'; ='B' / ='D'; ='E'"},
        {false, L"BETWEEN A AND F", L"BETWEEN 'A' AND 'F'"},
        {true, L"BETWEEN 1 AND 5 AND >2", L"BETWEEN 1 AND 5; >2"},
        // Letters stay as typed; a numeric value loses its apostrophes.
        {false, L"Rossi", L"='Rossi'"},
        {true, L"5", L"=5"},
        {true, L"'5'", L"=5"},
        {false, L"=INVOICE", L"='INVOICE'"},
        {false, L"=", L"=''"},
        {false, L"  <> X  ", L"<> 'X'"},
        {false, L"='quoted'", L"='quoted'"},
        // Lower-case or and and split nothing, and a lower-case between is still one.
        {false, L"a or b and c", L"='a or b and c'"},
        {false, L"between 1 and 5", L"between '1' and '5'"},
        // A second group is split at its own AND, after a BETWEEN in the first.
        {false, L"BETWEEN A AND C OR X AND Y", L"BETWEEN 'A' AND 'C' / ='X'; ='Y'"},
        {false, L"P OR BETWEEN 1 AND 5 AND Q", L"='P' / BETWEEN '1' AND '5'; ='Q'"},
        // NOT is carried in front of its operator.
        {false, L"NOT LIKE B%", L"NOT LIKE 'B%'"},
        {false, L"NOT ROSSI", L"NOT ='ROSSI'"},
        {false, L"NOT BETWEEN A AND C AND Z", L"NOT BETWEEN 'A' AND 'C'; ='Z'"},
        {false, L"NOTHING", L"='NOTHING'"},
        // An operator word counts only before a blank, "(" or an apostrophe.
        {false, L"INTERSPORT", L"='INTERSPORT'"},
        {false, L"INVOICE", L"='INVOICE'"},
        {false, L"LIKEWISE", L"='LIKEWISE'"},
        {false, L"BETWEENS AND X", L"='BETWEENS'; ='X'"},
        {false, L"LIKE'B%'", L"LIKE'B%'"},
        // A bare operator word never reads past the text.
        {false, L"LIKE", L"LIKE ''"},
        {false, L"BETWEEN", L"BETWEEN '"},
        {false, L"BETWEEN A", L"BETWEEN 'A"},
        // Nothing after a trailing OR lets every row pass: the empty alternative is not kept.
        {false, L"ROSSI OR ", L"='ROSSI'"},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.typed, c.typed + wcslen(c.typed)));
        xfSflFilterField filter(c.numeric ? L"AMOUNT" : L"REGION", c.typed);
        filter.ParseRules(c.numeric ? &number : &text);
        EXPECT_EQ(Groups(filter), c.stored);
    }
}

TEST(SubfileFilterRules, NothingIsStoredWithoutAFieldOrACondition) {
    xfAndRulesArray rules;
    std::wstring condition = L"ROSSI";
    rules.AddCondition(condition, nullptr);
    std::wstring blank = L"   ";
    xfFieldModel text(L"REGION", L'A');
    rules.AddCondition(blank, &text);
    EXPECT_TRUE(rules.IsEmpty());
}

// Typed texts filter the rows of a subfile through the rows' own test.
TEST(SubfileFilterRules, TypedFiltersKeepTheRowsTheyDescribe) {
    const kv::SubfileRecord record;
    ASSERT_FALSE(record.fields.empty());
    xfSubfileModelEx model;
    for (const auto& field : record.fields) {
        model.AddFieldModel(std::make_unique<xfFieldModel>(*field));
    }
    model.RebuildColumnMap();
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> values = {
        {L"Nord", L"1"}, {L"Sud", L"2"}, {L"INTERSPORT", L"3"}, {L"Nord", L"40"}, {L"Est", L"5"}};
    for (const auto& [region, amount] : values) {
        xfSubfileRow* row = model.NewRow(model.GetAllRows().GetCount() + 1);
        row->FindField(L"REGION")->SetValue(region, false);
        row->FindField(L"AMOUNT")->SetValue(amount, false);
    }
    struct Case {
        const wchar_t* region;
        const wchar_t* amount;
        std::vector<int> records;
    };
    const Case cases[] = {
        {L"Nord", L"", {1, 4}},
        {L"INTERSPORT", L"", {3}},
        {L"Nord OR Sud", L"", {1, 2, 4}},
        {L"Nord", L"> 10", {4}},
        {L"", L"BETWEEN 2 AND 5", {2, 3, 5}},
        {L"NOT LIKE N%", L"", {2, 3, 5}},
        {L"LIKE", L"", {}},
        {L"BETWEEN", L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records.size());
        auto filterRow = std::make_unique<xfSflFilterRow>();
        for (const auto& [name, typed] : {std::pair{L"REGION", c.region}, std::pair{L"AMOUNT", c.amount}}) {
            if (*typed == 0) {
                continue;
            }
            auto field = std::make_unique<xfSflFilterField>(name, typed);
            field->ParseRules(model.FindColumnField(name));
            filterRow->GetFields().Add(std::move(field));
        }
        xfSflFilterList filter;
        filter.GetRows().Add(std::move(filterRow));
        model.ApplyFilter(&filter);
        std::vector<int> passed;
        for (xfSubfileRow* row : model.GetRows()) {
            passed.push_back(row->GetRecordNumber());
        }
        EXPECT_EQ(passed, c.records);
    }
    // An empty list lets every row through again.
    xfSflFilterList empty;
    model.ApplyFilter(&empty);
    EXPECT_EQ(model.GetRows().GetCount(), 5);
}

// However a row keeps its fields (values only, or field models), the filter keeps exactly the rows whose
// own test, a field model evaluating each condition text, passes: texts, numbers, numeric dates read day
// first, and a column showing its default value while empty.
TEST(SubfileFilterRules, FilteredRowsAreThoseTheRowsOwnTestPasses) {
    const xfUserSeparators separators = xfGetUserSeparators();
    const int order = xfGetUserDateOrder();
    xfSetUserSeparators({L',', L'.', L'/'});
    xfSetUserDateOrder(kDateOrderDayMonthYear);
    const auto describe = [](xfSubfileModelEx& subfile) {
        kvtest::DisplayFileFixture file("subfileRecord.xml");
        subfile.SetName(L"SFL01");
        for (xmlNodePtr n = file.Root()->children; n != nullptr; n = n->next) {
            if (xfXmlIsElement(n, "COMP")) {
                subfile.AddFieldModel(xfFieldModel::CreateFromElement(n, &subfile));
            }
        }
        auto date = std::make_unique<xfFieldModel>(L"DUE", L'N');
        date->SetLength(6);
        date->AddAttribute(std::make_unique<xfAttribute>(kKeywordDateConversion, L"R(P=*YMD O=*YMD);"));
        subfile.AddFieldModel(std::move(date));
        auto zone = std::make_unique<xfFieldModel>(L"ZONE", L'A');
        zone->AddAttribute(std::make_unique<xfAttribute>(kKeywordDefaultValue, L"R('EST');"));
        subfile.AddFieldModel(std::move(zone));
        subfile.RebuildColumnMap();
    };
    xfSubfileModelEx values;
    xfSubfileModelEx fields;
    describe(values);
    describe(fields);
    const struct {
        const wchar_t *region, *amount, *due, *zone;
    } rows[] = {
        {L"NORD", L"12.50", L"071231", L""}, {L"Nord", L"-3", L"080101", L"OVEST"}, {L"SUD", L"0", L"991231", L""},
        {L"", L"100", L"000101", L"EST"},     {L"NORDEST", L"7", L"071201", L"SUD"}, {L"B'X", L"1", L"", L""},
    };
    const wchar_t* names[] = {L"REGION", L"AMOUNT", L"DUE", L"ZONE"};
    for (const auto& r : rows) {
        const wchar_t* texts[] = {r.region, r.amount, r.due, r.zone};
        xfSubfileRow* kept = values.NewRow(values.GetAllRows().GetCount() + 1);
        xfSubfileRow* made = fields.NewRow(fields.GetAllRows().GetCount() + 1);
        for (int i = 0; i < 4; ++i) {
            kept->SetValue(kept->FindLastFieldIndex(names[i]), texts[i], false);
            made->FindField(names[i])->SetValue(texts[i], false);
        }
    }
    const std::pair<const wchar_t*, const wchar_t*> typed[] = {
        {L"REGION", L"NORD"},
        {L"REGION", L"Nord OR SUD"},
        {L"REGION", L"<> NORD"},
        {L"REGION", L">= N AND < O"},
        {L"REGION", L"LIKE NORD%"},
        {L"REGION", L"NOT LIKE N%"},
        {L"REGION", L"LIKE _UD"},
        {L"REGION", L"="},
        {L"REGION", L"BETWEEN A AND O"},
        {L"REGION", L"NOT BETWEEN A AND O"},
        {L"REGION", L"IN ('SUD','Nord')"},
        {L"REGION", L"NOT NORD"},
        {L"REGION", L"LIKE"},
        {L"REGION", L"BETWEEN"},
        {L"REGION", L"='B'X'"},
        {L"AMOUNT", L"> 0"},
        {L"AMOUNT", L">= '12.5'"},
        {L"AMOUNT", L"= 12.5 OR = -3"},
        {L"AMOUNT", L"BETWEEN -5 AND 7"},
        {L"AMOUNT", L"NOT BETWEEN -5 AND 7 AND <> 100"},
        {L"AMOUNT", L"IN (1, 7,100)"},
        {L"AMOUNT", L"NOT IN (0)"},
        {L"AMOUNT", L"LIKE 1%"},
        {L"DUE", L"> 01/12/07"},
        {L"DUE", L"< 01/01/08"},
        {L"DUE", L"BETWEEN 01/12/07 AND 31/12/07"},
        {L"DUE", L"IN (01/01/08, 31/12/99)"},
        {L"ZONE", L"EST"},
        {L"ZONE", L"<> EST"},
    };
    for (const auto& [name, text] : typed) {
        SCOPED_TRACE(testing::Message() << std::string(text, text + wcslen(text)));
        auto field = std::make_unique<xfSflFilterField>(name, text);
        field->ParseRules(values.FindColumnField(name));
        auto filterRow = std::make_unique<xfSflFilterRow>();
        filterRow->GetFields().Add(std::move(field));
        xfSflFilterList filter;
        filter.GetRows().Add(std::move(filterRow));
        for (xfSubfileModelEx* subfile : {&values, &fields}) {
            subfile->ApplyFilter(&filter);
            std::vector<int> passed;
            for (xfSubfileRow* row : subfile->GetRows()) {
                passed.push_back(row->GetRecordNumber());
            }
            std::vector<int> own;
            for (xfSubfileRow* row : subfile->GetAllRows()) {
                if (row->MatchesFilter(&filter)) {
                    own.push_back(row->GetRecordNumber());
                }
            }
            EXPECT_EQ(passed, own);
        }
    }
    for (const xfSubfileRow* row : values.GetAllRows()) {
        EXPECT_TRUE(row->HoldsValuesOnly());
    }
    xfSetUserSeparators(separators);
    xfSetUserDateOrder(order);
}

} // namespace
