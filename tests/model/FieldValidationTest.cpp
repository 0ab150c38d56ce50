// Validation of the user's input against the range, comparison and date keywords of a field, and the
// messages of a refused value.
#include "FieldValidation.h"
#include "FieldDates.h"
#include "xfFieldModel.h"
#include "xfUserSeparators.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Italian separators and day-month-year dates while a test runs.
class ItalianUser {
public:
    // The current settings are copied in the initialiser list, before the body replaces them. The
    // order matters: saved afterwards, they would be the Italian ones and the destructor would
    // restore nothing.
    ItalianUser() : m_separators(xfGetUserSeparators()), m_order(xfGetUserDateOrder()) {
        xfSetUserSeparators({L',', L'.', L'/'});
        xfSetUserDateOrder(kDateOrderDayMonthYear);
    }
    // Restoring in the destructor also covers a test that leaves early, so later tests in the
    // process see the settings they started with.
    ~ItalianUser() {
        xfSetUserSeparators(m_separators);
        xfSetUserDateOrder(m_order);
    }
    // A copy would restore the settings a second time, at the end of its own life, so copying is
    // ruled out.
    ItalianUser(const ItalianUser&) = delete;
    ItalianUser& operator=(const ItalianUser&) = delete;

private:
    xfUserSeparators m_separators;
    int m_order;
};

using Keywords = std::vector<std::pair<int, std::wstring>>;

// Builds a field without an owning format, since the rules tested here need only its type, size
// and keywords. The name CAMPO is what the expected messages quote.
std::unique_ptr<xfFieldModel> MakeField(wchar_t type, int length, int decimals, const Keywords& keywords) {
    auto field = std::make_unique<xfFieldModel>(L"CAMPO", type);
    field->SetLength(length);
    field->SetDecimals(decimals);
    for (const auto& [id, text] : keywords) {
        field->AddAttribute(std::make_unique<xfAttribute>(id, text));
    }
    return field;
}

// Each case passes through Validate and, where a message is given, on to GetValidationMessage with
// the result of that call. A range or comparison is applied only to an armed field under a full
// check, while the date rules apply without either.
TEST(FieldValidation, EveryRuleWithItsResultAndMessage) {
    // Must exist before any value is checked: typed values such as "2.500,00" are read with these
    // separators, and the bounds in the messages are written with them.
    const ItalianUser user;
    const Keywords range2dec{{kKeywordRange, L"R(1 100);"}};
    // The lower bound comes first, so -10 precedes -1. The input "5-" reads as -5 and lies inside,
    // while a plain 5 lies outside.
    const Keywords negativeRange{{kKeywordRange, L"R(-10 -1);"}};
    const Keywords greaterThanZero{{kKeywordComparison, L"R(GT 0);"}};
    // On a field with two decimals the bound 150 means 1,50, so 1,50 passes and 1,51 is refused.
    const Keywords atMost150{{kKeywordComparison, L"R(LE 150);"}};
    const Keywords equalsAbc{{kKeywordComparison, L"R(EQ 'ABC');"}};
    const Keywords aToM{{kKeywordRange, L"R('A' 'M');"}};
    const Keywords dmy{{kKeywordDateFormat, L"R(*dmy);"}};
    const Keywords iso{{kKeywordDateFormat, L"R(*ISO);"}};
    const Keywords numericDate{{kKeywordDateConversion, L"R(P=*YMD O=*YMD);"}};
    // Differs from the entry above only by M=Y, which makes an empty value fail instead of pass.
    const Keywords requiredDate{{kKeywordDateConversion, L"R(P=*YMD O=*YMD M=Y);"}};
    const struct {
        const char* what;
        wchar_t type;
        int length;
        int decimals;
        Keywords keywords;
        const wchar_t* input;
        // Stands for the user having changed the field. With false, 1,50 passes a range that ends
        // at 1,00.
        bool armed;
        bool full;
        // 1 means accepted; otherwise it is the id of the rule that refused the value. A numeric
        // date refused under kKeywordDateConversion also reports kKeywordDateFormat, so both kinds
        // of date share one message.
        int result;
        // Null where only the result is checked.
        const wchar_t* message; // the text of a refused value
    } cases[] = {
        // Range: the bounds carry the field's decimals unmarked, so "1 100" is 0.01 to 1.00.
        {"range, inside", L'N', 5, 2, range2dec, L"0,50", true, true, 1, nullptr},
        {"range, the low bound itself", L'N', 5, 2, range2dec, L"0,01", true, true, 1, nullptr},
        {"range, above", L'N', 5, 2, range2dec, L"1,50", true, true, kKeywordRange,
         L"Il valore del campo CAMPO deve essere compreso tra 0,01 e 1,00."},
        {"range, thousands separators typed",
         L'N',
         7,
         2,
         {{kKeywordRange, L"R(100000 500000);"}},
         L"2.500,00",
         true,
         true,
         1,
         nullptr},
        {"range, an unchanged field is not checked", L'N', 5, 2, range2dec, L"1,50", false, true, 1, nullptr},
        {"range, not a full check", L'N', 5, 2, range2dec, L"1,50", true, false, 1, nullptr},
        {"range, an empty value reads 0",
         L'N',
         3,
         0,
         {{kKeywordRange, L"R(1 100);"}},
         L"",
         true,
         true,
         kKeywordRange,
         L"Il valore del campo CAMPO deve essere compreso tra 1 e 100."},
        {"range, a trailing minus negates once", L'N', 3, 0, negativeRange, L"5-", true, true, 1, nullptr},
        {"range, the same number positive", L'N', 3, 0, negativeRange, L"5", true, true, kKeywordRange,
         nullptr},
        {"range, trailing minus on an alphanumeric field", L'A', 5, 0, negativeRange, L"5-", true, true, 1,
         nullptr},
        {"range of texts, inside", L'A', 1, 0, aToM, L"C", true, true, 1, nullptr},
        {"range of texts, outside", L'A', 1, 0, aToM, L"Z", true, true, kKeywordRange,
         L"Il valore del campo CAMPO deve essere compreso tra 'A' e 'M'."},
        // The bounds are read in upper case, the value as typed: lower case lies above every capital.
        {"range of texts, a lower-case value", L'A', 1, 0, aToM, L"c", true, true, kKeywordRange, nullptr},
        {"range of texts, lower-case bounds",
         L'A',
         1,
         0,
         {{kKeywordRange, L"R('a' 'm');"}},
         L"C",
         true,
         true,
         1,
         nullptr},
        {"range decides before the comparison",
         L'N',
         3,
         0,
         {{kKeywordRange, L"R(1 10);"}, {kKeywordComparison, L"R(EQ 99);"}},
         L"5",
         true,
         true,
         1,
         nullptr},
        // Comparisons.
        {"GT 0 refuses -5", L'N', 5, 0, greaterThanZero, L"-5", true, true, kKeywordComparison,
         L"Il valore  del campo CAMPO deve essere maggiore di 0."},
        {"GT 0 takes 3", L'N', 5, 0, greaterThanZero, L"3", true, true, 1, nullptr},
        {"LE with implied decimals, equal", L'N', 5, 2, atMost150, L"1,50", true, true, 1, nullptr},
        {"LE with implied decimals, above", L'N', 5, 2, atMost150, L"1,51", true, true, kKeywordComparison,
         L"Il valore  del campo CAMPO deve essere minore o uguale di 1,50."},
        {"text comparison, equal", L'A', 3, 0, equalsAbc, L"ABC", true, true, 1, nullptr},
        {"text comparison, lower case differs", L'A', 3, 0, equalsAbc, L"abc", true, true, kKeywordComparison,
         L"Il valore  del campo CAMPO deve essere uguale a 'ABC'."},
        {"an unknown operator lets every value pass",
         L'N',
         3,
         0,
         {{kKeywordComparison, L"R(XX 5);"}},
         L"9",
         true,
         true,
         1,
         nullptr},
        {"comparison of an unchanged field", L'N', 5, 0, greaterThanZero, L"-5", false, true, 1, nullptr},
        // Date formats: checked whether or not the user typed the value.
        {"*DMY, a real day", L'A', 8, 0, dmy, L"31/12/07", false, false, 1, nullptr},
        {"*DMY, no such day", L'A', 8, 0, dmy, L"31/02/07", false, false, kKeywordDateFormat,
         L"Il valore del campo CAMPO non \u00E8 una data consentita."},
        {"*ISO, leap day", L'A', 10, 0, iso, L"2008-02-29", false, false, 1, nullptr},
        {"*ISO, no leap day", L'A', 10, 0, iso, L"2007-02-29", false, false, kKeywordDateFormat, nullptr},
        {"a date format the client does not know",
         L'A',
         10,
         0,
         {{kKeywordDateFormat, L"R(*LONGJUL);"}},
         L"x",
         false,
         false,
         1,
         nullptr},
        // A numeric date typed in the user's order.
        {"numeric date, a real day", L'N', 6, 0, numericDate, L"31/12/07", false, false, 1, nullptr},
        {"numeric date, month 13", L'N', 6, 0, numericDate, L"31/13/07", false, false, kKeywordDateFormat,
         nullptr},
        {"numeric date, empty", L'N', 6, 0, numericDate, L"", false, false, 1, nullptr},
        {"numeric date, empty but required", L'N', 6, 0, requiredDate, L"", false, false, kKeywordDateFormat,
         nullptr},
        {"no rule at all", L'N', 5, 0, {}, L"abc", true, true, 1, nullptr},
    };
    // A field holding both a range and a comparison is decided by the range alone: 5 lies within 1
    // to 10 and passes although EQ 99 would refuse it. Text is compared by character code, so "c"
    // lies above 'M'.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = MakeField(c.type, c.length, c.decimals, c.keywords);
        // Set before Validate, which reads it to decide whether the range and comparison rules
        // apply.
        field->SetEditArmed(c.armed);
        const int result = field->Validate(c.input, c.full);
        EXPECT_EQ(result, c.result);
        if (c.message != nullptr) {
            std::wstring text = L"unchanged";
            // The result of the check doubles as the key of the message, so the two calls must be
            // made on the same field.
            field->GetValidationMessage(result, text);
            EXPECT_EQ(text, c.message);
        }
    }
}

// The field carries a comparison and a range, so the id passed in, not the order of the entries,
// has to select the message. Ids that stand for no rule, here 1 (the accepted result) and 4711,
// give 0.
TEST(FieldValidation, TheMessageNamesItsIdAndDisarmsTheField) {
    const ItalianUser user;
    auto field = MakeField(L'N', 5, 0, {{kKeywordComparison, L"R(NL 10);"}, {kKeywordRange, L"R(1 9);"}});
    const struct {
        int id;
        int message;
    } cases[] = {
        {kKeywordComparison, kMsgValueNotNotLess},
        {kKeywordRange, kMsgValueNotInRange},
        {kKeywordDateFormat, kMsgValueNotADate},
        {1, 0},
        {4711, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Armed again in each round, because the call in the round before has disarmed the field
        // and the last check would otherwise prove nothing.
        field->SetEditArmed(true);
        std::wstring text = L"unchanged";
        EXPECT_EQ(field->GetValidationMessage(c.id, text), c.message);
        // The text is written exactly when a message number is returned, so a caller may keep its
        // old text on 0.
        EXPECT_EQ(text == L"unchanged", c.message == 0);
        // Disarming happens on every call made here, including those that find no message.
        EXPECT_FALSE(field->IsEditArmed());
    }
    // A field without the entry has no message for it.
    auto plain = MakeField(L'A', 5, 0, {});
    std::wstring text = L"unchanged";
    EXPECT_EQ(plain->GetValidationMessage(kKeywordRange, text), 0);
    EXPECT_EQ(text, L"unchanged");
}

// NL and NG are "not less" and "not greater": they accept the same values as GE and LE but have
// messages of their own. The values 4, 5 and 6 against 5 cover below, equal and above, which is
// enough to tell the other operators apart.
TEST(FieldValidation, EveryComparisonOperatorAndItsMessage) {
    const struct {
        const wchar_t* op;
        int message;
        bool passes4; // the value 4 against 5
        bool passes5; // 5 against 5
        bool passes6; // 6 against 5
    } cases[] = {
        {L"EQ", kMsgValueNotEqual, false, true, false},
        {L"NE", kMsgValueNotDifferent, true, false, true},
        {L"LT", kMsgValueNotLess, true, false, false},
        {L"NL", kMsgValueNotNotLess, false, true, true},
        {L"GT", kMsgValueNotGreater, false, false, true},
        {L"NG", kMsgValueNotNotGreater, true, true, false},
        {L"LE", kMsgValueNotLessOrEqual, true, true, false},
        {L"GE", kMsgValueNotGreaterOrEqual, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.op)));
        EXPECT_EQ(xfComparisonMessageId(c.op), c.message);
        EXPECT_FALSE(xfValidationMessageText(c.message).empty());
        // With no decimals the bound stays 5; with two it would be read as 0.05.
        auto field = MakeField(L'N', 3, 0, {{kKeywordComparison, std::wstring(L"R(") + c.op + L" 5);"}});
        // The entry was added just above, so the lookup cannot fail here. The reference points
        // into the field, which must stay alive for the three checks.
        const xfAttribute& entry = *field->FindAttribute(kKeywordComparison);
        // This function answers 1 or 0, unlike Validate, which turns a refusal into the id of the
        // keyword. The operator is handed over separately from the entry that holds the bound.
        EXPECT_EQ(field->CheckNumericComparison(entry, L"4", c.op), c.passes4 ? 1 : 0);
        EXPECT_EQ(field->CheckNumericComparison(entry, L"5", c.op), c.passes5 ? 1 : 0);
        EXPECT_EQ(field->CheckNumericComparison(entry, L"6", c.op), c.passes6 ? 1 : 0);
    }
    // An unknown operator has no message number, and a number without a message gives an empty
    // text, not an error.
    EXPECT_EQ(xfComparisonMessageId(L"XX"), 0);
    EXPECT_TRUE(xfValidationMessageText(1).empty());
}

// The rows of kinds 5 and 15 have no month, and their day counts from 1 to the length of the year.
// 2000 is a leap year because 400 divides it, so day 366 exists; 1900 is not, so 366 and 29
// February are refused. Day 0 and a wholly empty date are refused too.
TEST(FieldValidation, JulianDatesCountTheDaysOfTheirYear) {
    const struct {
        const wchar_t* day;
        const wchar_t* month;
        const wchar_t* year;
        int kind;
        int result;
    } cases[] = {
        {L"366", L"", L"2000", 5, 1},           {L"366", L"", L"1900", 5, kKeywordDateFormat},
        {L"365", L"", L"1900", 15, 1},          {L"0", L"", L"2007", 15, kKeywordDateFormat},
        {L"29", L"02", L"2000", 3, 1},          {L"29", L"02", L"1900", 3, kKeywordDateFormat},
        {L"", L"", L"", 3, kKeywordDateFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.day) + L"/" + c.month + L"/" + c.year));
        // Called on the class, without a field: the result depends only on the three texts and the
        // kind, and uses the same 1 or keyword id as Validate.
        EXPECT_EQ(xfFieldModel::CheckDate(c.day, c.month, c.year, c.kind), c.result);
    }
}

// Text without a decimal point gets one counted from the right, with zeros put in front when it is
// too short: "1" with two decimals becomes 0.01. The sign stays in front and a leading blank is
// dropped. Text that has its own point, is empty or is not a number comes back as it was, as does
// a number when there are no decimals to place.
TEST(FieldValidation, ImpliedDecimalsAndExactComparisons) {
    const struct {
        const wchar_t* text;
        int decimals;
        wchar_t point;
        const wchar_t* placed;
    } cases[] = {
        {L"1", 2, L'.', L"0.01"},  {L" 100", 2, L'.', L"1.00"}, {L"-150", 2, L',', L"-1,50"},
        {L"1.5", 2, L'.', L"1.5"}, {L"", 2, L'.', L""},         {L"12", 0, L'.', L"12"},
        {L"abc", 2, L'.', L"abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfPlaceImpliedDecimals(c.text, c.decimals, c.point), c.placed)
            << testing::PrintToString(std::wstring(c.text));
    }

    // Turns both texts into xfDecimal first, so what is checked is the numeric order, given as -1,
    // 0 or 1, and not the order of the characters.
    const auto compare = [](const wchar_t* a, const wchar_t* b) {
        return xfDecimal::Compare(xfDecimal::FromText(a), xfDecimal::FromText(b));
    };
    // Trailing zeros after the point and the sign of a zero make no difference.
    EXPECT_EQ(compare(L"2.00", L"2"), 0);
    EXPECT_EQ(compare(L"-0", L"0"), 0);
    EXPECT_EQ(compare(L"-5", L"3"), -1);
    // Among negative numbers the larger magnitude is the smaller number, so -5 is above -30.
    EXPECT_EQ(compare(L"-5", L"-30"), 1);
    EXPECT_EQ(compare(L"0.12", L"0.123"), -1);
    EXPECT_EQ(compare(L"100", L"99.99"), 1);
    // Digits a double cannot hold still count.
    EXPECT_EQ(compare(L"1234567890123456789012345678901", L"1234567890123456789012345678900"), 1);
}

} // namespace

// The check looks at what the field would contain after the key, not at the key alone. With the
// values ATTIVO and SOSPESO, "SOS" can still become one of them, but "ATX" cannot.
TEST(FieldValidation, AKeyedCharacterIsTakenOnlyWhenTheFieldCanHoldIt) {
    struct Case {
        wchar_t type;
        Keywords keywords;
        // The character typed, passed along with the full text it leads to.
        wchar_t keyed;
        const wchar_t* after;
        bool taken;
    };
    // The allowed values are in entry 2169, and the list binds the user only when entry 2041 is
    // present too: the same N and U without it accept an X. Case does not matter, so "u" counts as
    // a start of U, and a single blank is accepted although it is not in the list.
    const Keywords priority = {{2041, L"T();R(CS MDT);E()"}, {2169, L"T();R(N U);E()"}};
    // Entry 2041 has different contents here, yet the list is enforced just the same.
    const Keywords state = {{2041, L"T();R(MDT);E()"}, {2169, L"T();R(ATTIVO SOSPESO);E()"}};
    const Case cases[] = {
        // A number or a date kept as a number: digits, signs and separators, never a letter.
        {L'N', {}, L'7', L"270317", true},
        {L'N', {}, L'/', L"03/", true},
        {L'N', {}, L',', L"12,", true},
        {L'N', {}, L'-', L"-", true},
        {L'N', {}, L'X', L"03X", false},
        {L'N', {}, L'a', L"a", false},
        // A value that must be one of the list: only the beginning of one of them.
        {L'A', priority, L'U', L"U", true},
        {L'A', priority, L'u', L"u", true},
        {L'A', priority, L'X', L"X", false},
        {L'A', priority, L' ', L" ", true},
        {L'A', state, L'S', L"SOS", true},
        {L'A', state, L'X', L"ATX", false},
        // A list the host does not enforce, and a plain field, take anything.
        {L'A', {{2169, L"T();R(N U);E()"}}, L'X', L"X", true},
        {L'A', {}, L'X', L"X", true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Eight characters are enough for every text in the table, so a refusal comes from the
        // type or the list and not from the length.
        auto field = MakeField(c.type, 8, 0, c.keywords);
        // The cases carry no description, so the index is printed to identify the one that failed.
        EXPECT_EQ(field->CanTakeKeyed(c.keyed, c.after), c.taken) << "case " << i;
    }
}
