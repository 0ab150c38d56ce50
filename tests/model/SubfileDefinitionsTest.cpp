// Summary, column-function and group definitions of a subfile: reading them and binding them to the
// fields and cells of a row.
#include "SubfileDefinitions.h"
#include "kvSubfileFixture.h"

#include <gtest/gtest.h>

namespace {

// Functions add up as bits: SUM 1, AVG 2, MIN 4, MAX 8, COUNT 16. MIN, MAX and COUNT give 4 + 8 +
// 16 = 28, while "sum,AVG,XYZ" gives 3 because an unknown name adds nothing and case is ignored.
TEST(SubfileDefinitions, SummaryAndColumnFunctionTexts) {
    enum Reader { Summary, ColumnFunction };
    // Both readers drop a leading "R(". The summary reader also drops quotes and keeps the case of
    // the name; the column-function reader keeps the quotes and turns the name into upper case. A
    // name of one character, an empty list or a missing ">" is refused, yet a list of unknown
    // functions is accepted with the value 0.
    const struct {
        Reader reader;
        std::wstring text;
        bool ok;
        std::wstring name;
        int functions;
    } cases[] = {
        {Summary, L"R(AMOUNT<sum,AVG,XYZ>", true, L"AMOUNT", 3},
        {ColumnFunction, L"R(amount<sum>", true, L"AMOUNT", 1},
        {Summary, L"AMOUNT<MIN,MAX,COUNT>", true, L"AMOUNT", 28},
        {Summary, L"\"AMOUNT\"<MAX>", true, L"AMOUNT", 8},
        {ColumnFunction, L"\"amount\"<max>", true, L"\"AMOUNT\"", 8},
        // Only the summary reader keeps the case: a lower-case prefix is part of its name.
        {Summary, L"r(AMOUNT<SUM>", true, L"r(AMOUNT", 1},
        {Summary, L"AMOUNT<XYZ>", true, L"AMOUNT", 0},
        // An empty name between separators ends the list.
        {Summary, L"AMOUNT<SUM,,AVG>", true, L"AMOUNT", 1},
        {Summary, L"A<SUM>", false, L"", 0},
        {Summary, L"AMOUNT<>", false, L"", 0},
        {Summary, L"AMOUNT", false, L"", 0},
        {Summary, L"AMOUNT<SUM", false, L"", 0},
        {Summary, L"R(<SUM>", false, L"", 0},
        {ColumnFunction, L"A<SUM>", false, L"", 0},
        {ColumnFunction, L"AMOUNT<>", false, L"", 0},
        {ColumnFunction, L"AMOUNT", false, L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.reader == Summary ? "summary " : "column function ")
                                        << std::string(c.text.begin(), c.text.end()));
        xfSubfileSummaryField summary;
        xfColumnFunctionField columnFunction;
        // Both kinds are read back through the summary type, but Parse below is called on the
        // concrete object so that each reader applies its own rules to the name.
        xfSubfileSummaryField& definition = c.reader == Summary ? summary : columnFunction;
        const bool ok = c.reader == Summary ? summary.Parse(c.text) : columnFunction.Parse(c.text);
        EXPECT_EQ(ok, c.ok);
        // A refused text leaves the name empty and the functions at 0, as the rows with `ok` false
        // expect.
        EXPECT_EQ(definition.GetFieldName(), c.name);
        EXPECT_EQ(definition.GetFunctions(), c.functions);
    }
}

TEST(SubfileDefinitions, BindingToARowFindsFieldsCellsAndTheFirstColumn) {
    const kv::SubfileRecord record;
    const auto row = record.MakeRow();
    xfSubfileSummaryFields summaries;
    // An empty list answers with kSubfileNoIndex, the same value as for a definition without a
    // field or an index past the end.
    EXPECT_EQ(summaries.GetFieldIndex(0), kSubfileNoIndex);
    EXPECT_EQ(summaries.GetFirstColumn(), kSubfileNoIndex);
    for (const wchar_t* text : {L"AMOUNT<SUM>", L"AGENT<COUNT>", L"NOPE<MAX>", L"RECKEY<MIN>"}) {
        auto definition = std::make_unique<xfSubfileSummaryField>();
        ASSERT_TRUE(definition->Parse(text));
        summaries.Add(std::move(definition));
    }
    summaries.BindToRow(*row);
    // The functions of all four definitions are combined, including the MAX of NOPE, which matches
    // no field of the row.
    EXPECT_EQ(summaries.GetFunctionsUsed(), 1 | 16 | 8 | 4);
    EXPECT_EQ(summaries.GetFieldIndex(0), kv::kAmount);
    EXPECT_EQ(summaries.GetColumnIndex(0), 2);
    EXPECT_EQ(summaries.GetFieldIndex(1), kv::kAgent);
    EXPECT_EQ(summaries.GetColumnIndex(1), 1);
    EXPECT_EQ(summaries.GetFieldIndex(2), kSubfileNoIndex);
    EXPECT_EQ(summaries.GetColumnIndex(2), kSubfileNoIndex);
    // A hidden field is found, but it has no cell.
    EXPECT_EQ(summaries.GetFieldIndex(3), kv::kRecordKey);
    EXPECT_EQ(summaries.GetColumnIndex(3), kSubfileNoIndex);
    // The first column is the lowest cell among the bound definitions: AGENT's 1 comes before
    // AMOUNT's 2 although AMOUNT was added first. Definitions without a cell do not count.
    EXPECT_EQ(summaries.GetFirstColumn(), 1);
    EXPECT_EQ(summaries.GetFieldIndex(4), kSubfileNoIndex);
}

TEST(SubfileDefinitions, MoreThan256DefinitionsAreAllBound) {
    const kv::SubfileRecord record;
    const auto row = record.MakeRow();
    xfSubfileSummaryFields summaries;
    xfColumnFunctionFields columnFunctions;
    for (int k = 0; k < 300; ++k) {
        auto definition = std::make_unique<xfSubfileSummaryField>();
        // Just the last of the 300 definitions names a field of the row, so the checks at index
        // 299 fail if binding stops early.
        ASSERT_TRUE(definition->Parse(k < 299 ? L"NOPE<SUM>" : L"AMOUNT<SUM>"));
        summaries.Add(std::move(definition));
        columnFunctions.Add(std::make_unique<xfColumnFunctionField>());
    }
    summaries.BindToRow(*row);
    EXPECT_EQ(summaries.GetFieldIndex(299), kv::kAmount);
    EXPECT_EQ(summaries.GetColumnIndex(299), 2);
    EXPECT_EQ(summaries.GetFirstColumn(), 2);
    // Column functions can also be given their column by index. The neighbour at 298 stays unset,
    // and 300, one past the end, is refused.
    EXPECT_TRUE(columnFunctions.SetColumnIndex(299, 7));
    EXPECT_EQ(columnFunctions.GetColumnIndex(299), 7);
    EXPECT_EQ(columnFunctions.GetColumnIndex(298), kSubfileNoIndex);
    EXPECT_FALSE(columnFunctions.SetColumnIndex(300, 7));
    EXPECT_EQ(columnFunctions.GetColumnIndex(300), kSubfileNoIndex);
}

// One expected group field. `firstFieldIndex` is -1 for the head of a chain and otherwise the
// field index of that head; `columnIndex` is the head's cell for the whole chain. `totals` and
// `details` are 1 unless T:N or D:N switches them off.
struct GroupExpectation {
    std::wstring name;
    int fieldIndex;
    int firstFieldIndex;
    int columnIndex;
    int chainPosition;
    int totals;
    int details;
};

TEST(SubfileDefinitions, GroupDefinitionsOnARow) {
    // Options written at the end of a chain go to its head: "REGION+AGENT<T:N>" switches off the
    // totals of REGION and leaves those of AGENT on. A missing field still uses up its position,
    // so in "NOPE+AGENT" AGENT is the head but has chain position 1.
    const struct {
        const char* what;
        std::vector<std::wstring> definitions;
        std::vector<GroupExpectation> groups;
    } cases[] = {
        {"a chain with options",
         {L"REGION+AGENT<T:N>"},
         {{L"REGION", 0, -1, 0, 0, 0, 1}, {L"AGENT", 1, 0, 0, 1, 1, 1}}},
        {"a single field", {L"AGENT"}, {{L"AGENT", 1, -1, 1, 0, 1, 1}}},
        {"two definitions",
         {L"REGION", L"AGENT+REGION"},
         {{L"REGION", 0, -1, 0, 0, 1, 1}, {L"AGENT", 1, -1, 1, 0, 1, 1}, {L"REGION", 0, 1, 1, 1, 1, 1}}},
        {"options after a bare comma", {L"REGION<T:N,D:N>"}, {{L"REGION", 0, -1, 0, 0, 0, 0}}},
        {"options after a comma and a blank", {L"REGION<T:N, D:N>"}, {{L"REGION", 0, -1, 0, 0, 0, 0}}},
        {"Y and unknown options", {L"REGION<D:N,X:N,T:Y>"}, {{L"REGION", 0, -1, 0, 0, 1, 0}}},
        {"a missing field", {L"NOPE"}, {}},
        {"a missing first field: the next one heads the chain",
         {L"NOPE+AGENT<D:N>"},
         {{L"AGENT", 1, -1, 1, 1, 1, 0}}},
        {"options with no field to take them", {L"NOPE<T:N>"}, {}},
        {"a name of one character before options", {L"A<T:N>"}, {}},
        {"nothing after the last +", {L"REGION+"}, {{L"REGION", 0, -1, 0, 0, 1, 1}}},
        {"an empty definition", {L""}, {}},
    };
    const kv::SubfileRecord record;
    const auto row = record.MakeRow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xfSubfileGroupFieldList groups;
        // The result counts the definitions handled and not the groups built: "NOPE" returns 1 and
        // leaves the list empty.
        EXPECT_EQ(xfBuildSubfileGroupFields(c.definitions, *row, groups), c.definitions.size());
        // The sizes must agree before the loop, which uses the same index in both lists.
        ASSERT_EQ(groups.GetSize(), c.groups.size());
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            const xfSubfileGroupField& got = *groups.GetAt(g);
            const GroupExpectation& want = c.groups[g];
            EXPECT_EQ(got.GetFieldName(), want.name);
            EXPECT_EQ(got.GetFieldIndex(), want.fieldIndex);
            EXPECT_EQ(got.GetFirstFieldIndex(), want.firstFieldIndex);
            EXPECT_EQ(got.GetColumnIndex(), want.columnIndex);
            EXPECT_EQ(got.GetChainPosition(), want.chainPosition);
            EXPECT_EQ(got.GetTotals(), want.totals);
            EXPECT_EQ(got.GetDetails(), want.details);
            // A field is secondary when another field heads its chain. The test is >= 0 because
            // the head may be field 0, as REGION is.
            EXPECT_EQ(got.IsSecondary(), want.firstFieldIndex >= 0);
        }
    }
}

TEST(SubfileDefinitions, SecondaryGroupFieldsAreShownInTheirChainsCell) {
    const kv::SubfileRecord record;
    const auto row = record.MakeRow({{L"REGION", L"North"}, {L"AGENT", L"Rossi"}});
    xfSubfileGroupFieldList groups;
    xfBuildSubfileGroupFields({L"REGION+AGENT"}, *row, groups);
    // The groups have to be built before they are attached; attaching them is what changes the
    // text a cell shows.
    row->AttachGroupFields(groups);
    // The head's cell joins the values of the chain with a blank, while AGENT's own cell goes on
    // showing its value alone.
    EXPECT_EQ(row->GetCell(0)->GetShownText(), L"North Rossi");
    EXPECT_EQ(row->GetCell(1)->GetShownText(), L"Rossi");
}

} // namespace
