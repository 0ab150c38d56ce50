// Condition texts (=, <>, <, >, <=, >=, BETWEEN, LIKE, IN, each optionally under NOT; lists joined by OR)
// tested against a field's shown text, malformed texts included.
#include "FieldDates.h"
#include "xfFieldModel.h"
#include "xfUserSeparators.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Builds a new field on each call, owned by the caller, so no case sees a value left by another.
// Type 'A' compares as text and 'N' as numbers. The length is set before the value, and 10 is more
// than the longest value passed here, the four characters of "2.00".
std::unique_ptr<xfFieldModel> FieldWithValue(wchar_t type, const std::wstring& value) {
    auto field = std::make_unique<xfFieldModel>(L"F", type);
    field->SetLength(10);
    field->SetValue(value, false);
    return field;
}

// Case is treated differently from part to part. Operator words are also accepted in small
// letters, as in "like 'A_C'", but the AND of BETWEEN is not. An IN item is upper-cased while the
// value is not, so 'b' becomes B and misses the value b, whereas the operand of "=" is compared as
// typed.
TEST(ConditionText, TableOfTextsOnAlphanumericAndNumericFields) {
    const struct {
        wchar_t type;
        const wchar_t* value;
        const wchar_t* text;
        bool expected;
    } cases[] = {
        // Comparisons; alphanumeric operands stand in apostrophes.
        {L'A', L"Y", L"= 'X'", false},
        {L'A', L"Y", L"NOT = 'X'", true},
        {L'A', L"Y", L"not   = 'Y'", false},
        {L'A', L"Y", L"<> 'X'", true},
        {L'A', L"B", L"> 'A'", true},
        {L'A', L"B", L">= 'B'", true},
        {L'A', L"B", L"< 'B'", false},
        {L'A', L"B", L"<= 'B'", true},
        {L'A', L"y", L"= 'Y'", false}, // the operand keeps its case
        // Numeric fields compare numbers: 2.00 is below 10 although "2.00" sorts after "10".
        {L'N', L"2.00", L"= 2", true},
        {L'N', L"2.00", L"< 10", true},
        {L'N', L"2.00", L">= 2", true},
        {L'N', L"2.00", L"> 2", false},
        {L'N', L"2.00", L"<= 1.5", false},
        {L'N', L"-3", L"<> -3", false},
        {L'N', L"2.00", L"= '2'", false}, // apostrophes make no number
        {L'N', L"2.00", L"NOT = '2'", true},
        // BETWEEN.
        {L'N', L"3", L"BETWEEN 1 AND 5", true},
        {L'N', L"5", L"BETWEEN 1 AND 5", true},
        {L'N', L"3", L"BETWEEN 4 AND 5", false},
        {L'N', L"3", L"BETWEEN 1 and 5", false}, // the conjunction must be in capitals
        {L'N', L"3", L"NOT BETWEEN 1 and 5", true},
        {L'A', L"C", L"BETWEEN 'A' AND 'D'", true},
        {L'A', L"C", L"between 'D' and 'F'", false},
        {L'A', L"C", L"BETWEEN 'A'", false},
        // LIKE: "%" any run, "_" one character, case-sensitive.
        {L'A', L"ABC", L"LIKE 'A%'", true},
        {L'A', L"abc", L"LIKE 'A%'", false},
        {L'A', L"ABC", L"like 'A_C'", true},
        {L'A', L"ABC", L"LIKE 'A'", false},
        {L'A', L"ABC", L"NOT LIKE 'B%'", true},
        // IN.
        {L'A', L"B", L"IN ('A','B')", true},
        {L'A', L"B", L"IN ('A', 'B')", true},
        {L'A', L"b", L"IN ('A','b')", false}, // items are upper-cased
        {L'A', L"B", L"NOT IN ('A','B')", false},
        {L'N', L"2.00", L"IN (1, 2)", true},
        {L'N', L"2.00", L"IN (1,3)", false},
        // Malformed texts are false, or true under NOT.
        {L'A', L"A", L"", true},
        {L'A', L"A", L"xyz", false},
        {L'A', L"A", L"NOT xyz", true},
        {L'A', L"A", L"NOT", true},
        {L'A', L"A", L"= A", false},
        {L'A', L"A", L"= 'A", false},
        {L'A', L"A", L"LIKE A%", false},
        {L'A', L"A", L"IN 'A'", false},
        {L'A', L"A", L"IN ('A'", false},
        {L'A', L"A", L"IN )'A'(", false},
        {L'N', L"1", L"BETWEEN", false},
        {L'N', L"1", L"BETWEEN 1", false},
        {L'N', L"0", L"=", true},       // an empty operand reads 0
        {L'A', L"A", L" = 'A'", false}, // the operator must come first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)) + " on " +
                     testing::PrintToString(std::wstring(c.value)));
        auto field = FieldWithValue(c.type, c.value);
        EXPECT_EQ(field->EvaluateCondition(c.text), c.expected);
        const std::vector<std::wstring> list{c.text};
        // The empty text is left out because the two calls differ on it: alone it is true, but as
        // a list entry it does not hold, as the list of two empty texts in the next test shows.
        if (!list.front().empty()) {
            EXPECT_EQ(field->EvaluateConditions(list), c.expected);
        }
    }
}

TEST(ConditionText, ListsAreJoinedByOr) {
    auto field = FieldWithValue(L'A', L"Y");
    // A malformed or empty entry simply does not hold, so "= 'Y'" makes its list true whether it
    // stands before "malformed" or after an empty text.
    const struct {
        std::vector<std::wstring> list;
        bool expected;
    } cases[] = {
        {{}, true},
        {{L"= 'X'", L"= 'Y'"}, true},
        {{L"= 'Y'", L"malformed"}, true},
        {{L"= 'X'", L"LIKE 'Z%'"}, false},
        {{L"", L"= 'Y'"}, true},
        {{L"", L""}, false}, // nothing in it holds
        {{L"xyz"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.list));
        EXPECT_EQ(field->EvaluateConditions(c.list), c.expected);
    }
}

TEST(ConditionText, TheStepsGiveOperandsBoundsAndItems) {
    auto text = FieldWithValue(L'A', L"X");
    auto number = FieldWithValue(L'N', L"1");
    std::wstring operand;
    EXPECT_TRUE(text->ExtractOperand(L"= 'ab c' rest", operand, 0));
    EXPECT_EQ(operand, L"ab c");
    // Reading starts at position 3, the second blank after "<>", and skips on to the 1. A bare
    // operand is upper-cased and is taken even when it is no number, so success here does not mean
    // that a numeric field can compare it.
    EXPECT_TRUE(number->ExtractOperand(L"<>  12x", operand, 3));
    EXPECT_EQ(operand, L"12X");
    EXPECT_FALSE(number->ExtractOperand(L"= '1'", operand, 0));

    std::wstring low;
    std::wstring high;
    // Blanks after BETWEEN and after AND are dropped, but the one before AND stays in the low
    // bound. Code that uses the bounds has to accept it.
    EXPECT_TRUE(number->SplitBetweenBounds(L"BETWEEN  -1 AND   7", low, high));
    EXPECT_EQ(low, L"-1 ");
    EXPECT_EQ(high, L"7");
    EXPECT_TRUE(text->SplitBetweenBounds(L"BETWEEN 'a' AND 'b'", low, high));
    EXPECT_EQ(low, L"a");
    EXPECT_EQ(high, L"b");

    std::vector<std::wstring> items;
    // Items come back raw: apostrophes and leading blanks stay, and the comma before ")" adds an
    // empty third item. Cleaning them is left to the caller.
    EXPECT_EQ(xfFieldModel::SplitParenthesisList(L"IN ('A', 'B',)", items), 3u);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"'A'", L" 'B'", L""}));
}

// A numeric date in year-month-day order, typed and read by the user day first: the value and every
// operand compare as year, month and day.
TEST(ConditionText, NumericDatesCompareByYearMonthAndDay) {
    // Separators and date order are shared by the whole process, so they are saved here and put
    // back at the end. Checks in between should stay EXPECT: a failing ASSERT would return early
    // and leave the changed settings to later tests.
    const xfUserSeparators separators = xfGetUserSeparators();
    const int order = xfGetUserDateOrder();
    xfSetUserSeparators({L',', L'.', L'/'});
    xfSetUserDateOrder(kDateOrderDayMonthYear);
    {
        xfFieldModel field(L"DATA", L'N');
        field.SetLength(6);
        // The value is stored year first while operands follow the user's order, so "071231" and
        // "31/12/07" are both 31 December 2007, although their digits differ.
        field.AddAttribute(std::make_unique<xfAttribute>(kKeywordDateConversion, L"R(P=*YMD O=*YMD);"));
        const struct {
            const wchar_t* value;
            const wchar_t* text;
            bool expected;
        } cases[] = {
            {L"071231", L"> 01/12/07", true},
            {L"071231", L"< 01/01/08", true}, // as plain numbers 71231 is not below 10108
            {L"071231", L"= 31/12/07", true},
            {L"071231", L"BETWEEN 01/12/07 AND 31/12/07", true},
            {L"071231", L"IN (01/01/08, 31/12/07)", true},
            {L"991231", L"< 01/01/00", true}, // 1999 before 2000
            {L"000101", L"> 31/12/99", true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
            field.SetValue(c.value, false);
            EXPECT_EQ(field.EvaluateCondition(c.text), c.expected);
        }
    }
    xfSetUserSeparators(separators);
    xfSetUserDateOrder(order);
}

} // namespace
