// Date fields: masks and separators per date kind, the date conversion keyword, composing and splitting
// date texts, the special dates on the program's clock (across daylight-saving changes too), and the
// conversion between the user's date order and the host's digits.
#include "FieldDates.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfUserSeparators.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The user's separators and date order a test sets, put back when it ends.
class UserDates {
public:
    // Both settings are saved in the initialiser list, before the body overwrites them. An order
    // of -1 stands for a date order that is not known.
    explicit UserDates(int order, wchar_t dateSeparator = L'/')
        : m_separators(xfGetUserSeparators()), m_order(xfGetUserDateOrder()) {
        xfSetUserSeparators({L',', L'.', dateSeparator});
        xfSetUserDateOrder(order);
    }
    ~UserDates() {
        xfSetUserSeparators(m_separators);
        xfSetUserDateOrder(m_order);
    }
    // A copy would put the old settings back a second time, perhaps over those of a later object.
    UserDates(const UserDates&) = delete;
    UserDates& operator=(const UserDates&) = delete;

private:
    xfUserSeparators m_separators;
    int m_order;
};

// Local time is Central European, with its daylight-saving changes (last Sunday of March at 02:00, last
// Sunday of October at 03:00), without depending on the system's zone files.
class CentralEuropeanTime {
public:
    CentralEuropeanTime() {
        if (const char* tz = std::getenv("TZ")) {
            // Copied into a string because the pointer from getenv may no longer be valid once
            // setenv has changed the variable.
            m_saved = tz;
        }
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    // Puts back the zone and calls tzset again, so that local time follows the restored variable.
    ~CentralEuropeanTime() {
        if (m_saved) {
            ::setenv("TZ", m_saved->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    CentralEuropeanTime(const CentralEuropeanTime&) = delete;
    CentralEuropeanTime& operator=(const CentralEuropeanTime&) = delete;

private:
    // Empty when TZ was not set at all. The destructor then removes the variable, which is
    // different from leaving it set to an empty text.
    std::optional<std::string> m_saved;
};

using kvtest::LocalTime;

std::unique_ptr<xfAttribute> Entry(int id, const std::wstring& text) {
    return std::make_unique<xfAttribute>(id, text);
}

// A numeric date field: its length, its width on the screen and its keyword-2310 text.
std::unique_ptr<xfFieldModel> DateField(int length, int sizeX, const std::wstring& conversion) {
    // Type N makes the field numeric. An empty conversion leaves keyword 2310 out, which gives a
    // field without any order of its own.
    auto field = std::make_unique<xfFieldModel>(L"DATA", L'N');
    field->SetLength(length);
    field->SetSizeX(sizeX);
    if (!conversion.empty()) {
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(field->AddAttribute(Entry(2310, L"R(" + conversion + L");")));
    }
    return field;
}

// Counts the updates a field announces, whatever they say, so a test can require exactly one.
class CountingObserver final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel&, const xfModelMessage&) override { ++count; }
    int count = 0;
};

TEST(xfFieldDates, EachDateFormatHasItsKindSeparatorAndMask) {
    // The full stop differs from the slash of kinds such as *YMD. A slash in their result
    // therefore comes from the kind and not from the user's settings.
    const UserDates user(kDateOrderDayMonthYear, L'.');
    const struct {
        std::wstring format;
        const wchar_t* separator; // keyword 2198, or nullptr
        int kind;
        wchar_t inUse;
        wchar_t standard;
        std::wstring mask;
    } cases[] = {
        {L"*ISO", nullptr, 1, L'-', L'-', L"####-##-##"},
        {L"*USA", nullptr, 2, L'/', L'/', L"##/##/####"},
        {L"*EUR", nullptr, 3, L'.', L'.', L"##.##.####"},
        {L"*JIS", nullptr, 4, L'-', L'-', L"####-##-##"},
        {L"*JUL", nullptr, 5, L'/', L'/', L"##/###"},
        {L"*YMD", nullptr, 6, L'/', L'/', L"##/##/##"},
        {L"*DMY", nullptr, 7, L'/', L'/', L"##/##/##"},
        {L"*MDY", nullptr, 8, L'/', L'/', L"##/##/##"},
        {L"*eur", nullptr, 3, L'.', L'.', L"##.##.####"},
        {L"*EUR", L"'-'", 3, L'-', L'.', L"##-##-####"},
        {L"*EUR", L"''", 3, L'.', L'.', L"##.##.####"},
        // A format outside the table sets nothing but leaves the separator unchosen.
        {L"*XYZ", nullptr, 0, L'$', L'.', L"unchanged"},
    };
    for (const auto& c : cases) {
        xfFieldModel field(L"D", L'L');
        ASSERT_TRUE(field.AddAttribute(Entry(2197, L"R(" + c.format + L");")));
        if (c.separator != nullptr) {
            // Keyword 2198 changes the separator in use but not the standard one: *EUR with '-'
            // uses "-" and keeps "." as its standard. Empty quotes leave the kind's own separator
            // in use.
            ASSERT_TRUE(field.AddAttribute(Entry(2198, L"R(" + std::wstring(c.separator) + L");")));
        }
        // A marker text, so that a call that leaves the mask alone can be told from one that
        // clears it.
        std::wstring mask = L"unchanged";
        field.SetupDateFormat(mask);
        EXPECT_EQ(mask, c.mask) << c.format;
        EXPECT_EQ(field.GetDateKind(), c.kind) << c.format;
        EXPECT_EQ(field.GetDateSeparator(), c.inUse) << c.format;
        EXPECT_EQ(field.GetStandardDateSeparator(), c.standard) << c.format;
    }

    xfFieldModel plain(L"D", L'A');
    std::wstring mask = L"unchanged";
    plain.SetupDateFormat(mask);
    EXPECT_EQ(mask, L"unchanged");
    // Without keyword 2197 the separator in use is the user's, here a full stop. With the unknown
    // format *XYZ it is "$" instead, and only the standard one is the user's.
    EXPECT_EQ(plain.GetDateSeparator(), L'.');
}

// P gives the source order alone and leaves the value order at -1. O gives both and replaces what
// P set, so "P=*YMD O=*ISO" ends as 11 and 11. Unknown or cut-off orders leave 0 and -1, an
// unknown letter such as X is passed over, and M takes "y" in either case.
TEST(xfFieldDates, TheDateConversionKeywordSetsTheOrdersSeparatorRequiredFlagAndDefault) {
    // The user's separator is a hyphen so that it can be recognised in the result: edit code Y
    // takes it over, while S=/ in the conversion or a separator inside the edit word comes before
    // it.
    const UserDates user(kDateOrderDayMonthYear, L'-');
    const struct {
        const char* name;
        std::vector<std::pair<int, std::wstring>> before; // edit keywords filed first
        std::wstring rPart;
        int source;
        int value;
        wchar_t separator;
        int required;
        std::wstring defaultDate;
    } cases[] = {
        {"host order", {}, L"P=*YMD", 16, -1, 0, 0, L""},
        {"host order with colon", {}, L"P:*DMY", 17, -1, 0, 0, L""},
        {"order written back", {}, L"P=*YMD O=*ISO", 11, 11, 0, 0, L""},
        {"everything", {}, L"O=*EUR S=. M=y D=*TODAY-1 X=1", 13, 13, L'.', 1, L"*TODAY-1"},
        {"not required", {}, L"M=N", 0, -1, 0, 0, L""},
        {"unknown orders", {}, L"P=*XYZ O=*ABC", 0, -1, 0, 0, L""},
        {"cut short", {}, L"P=*Y S=", 0, -1, 0, 0, L""},
        {"edit code Y", {{2046, L"R(Y);"}}, L"O=*DMY", 17, 17, L'-', 0, L""},
        {"separator given", {{2046, L"R(Y);"}}, L"O=*DMY S=/", 17, 17, L'/', 0, L""},
        {"edit word", {{2048, L"R('  .  .    ');"}}, L"O=*EUR", 13, 13, L'.', 0, L""},
        {"edit word with zero mark", {{2048, L"R('0  /  /  ');"}}, L"O=*DMY", 17, 17, L'/', 0, L""},
    };
    for (const auto& c : cases) {
        xfFieldModel field(L"D", L'N');
        field.SetLength(8);
        // The edit keywords go in ahead of 2310, so the edit code or word is already there when
        // the conversion arrives. In the word '0  /  /  ' the zero is not taken for the separator;
        // the slash is.
        for (const auto& [id, text] : c.before) {
            ASSERT_TRUE(field.AddAttribute(Entry(id, text)));
        }
        ASSERT_TRUE(field.AddAttribute(Entry(2310, L"R(" + c.rPart + L");")));
        EXPECT_EQ(field.GetSourceDateCode(), c.source) << c.name;
        EXPECT_EQ(field.GetValueDateCode(), c.value) << c.name;
        EXPECT_EQ(field.GetEditDateSeparator(), c.separator) << c.name;
        EXPECT_EQ(field.GetDateRequired(), c.required) << c.name;
        EXPECT_EQ(field.GetDefaultDateText(), c.defaultDate) << c.name;
    }

    // 5 is not a code expected here, so 18 shows that the call wrote its answer.
    int code = 5;
    xfFieldModel::GetDateFormatCode(L"*MDY", code);
    EXPECT_EQ(code, 18);
    xfFieldModel::GetDateFormatCode(L"*mdy", code);
    EXPECT_EQ(code, 18);
}

// Parts are stripped of blanks and filled with zeros: " 1" and "2 " give 02/01 in *USA. Kinds with
// a four-digit year turn "7" into 0007, and those with two digits keep the last two, so 2007
// becomes 07. In *JUL the day is the day of the year in three digits, 32 as 032, and the month is
// left empty.
TEST(xfFieldDates, DatesAreComposedInTheOrderOfTheirKind) {
    // The user's order is day first, yet *USA and *MDY still put the month first: ComposeDate
    // follows the kind of the field.
    const UserDates user(kDateOrderDayMonthYear);
    const struct {
        std::wstring format;
        std::wstring day, month, year;
        std::wstring composed;
    } cases[] = {
        {L"*ISO", L"31", L"12", L"2007", L"2007-12-31"}, {L"*USA", L" 1", L"2 ", L"2007", L"02/01/2007"},
        {L"*EUR", L"1", L"2", L"7", L"01.02.0007"},      {L"*JIS", L"1", L"2", L"2007", L"2007-02-01"},
        {L"*JUL", L"32", L"", L"2007", L"07/032"},       {L"*YMD", L"31", L"12", L"2007", L"07/12/31"},
        {L"*DMY", L"31", L"12", L"07", L"31/12/07"},     {L"*MDY", L"31", L"12", L"7", L"12/31/07"},
    };
    for (const auto& c : cases) {
        xfFieldModel field(L"D", L'L');
        ASSERT_TRUE(field.AddAttribute(Entry(2197, L"R(" + c.format + L");")));
        std::wstring mask;
        field.SetupDateFormat(mask);
        std::wstring out;
        field.ComposeDate(out, c.day, c.month, c.year);
        EXPECT_EQ(out, c.composed) << c.format;
    }

    // Without a date kind there is nothing to compose.
    xfFieldModel none(L"D", L'L');
    std::wstring out = L"as it was";
    none.ComposeDate(out, L"1", L"2", L"2007");
    EXPECT_EQ(out, L"as it was");

    // A date typed as digits is split by its kind and composed again.
    xfFieldModel eur(L"D", L'L');
    ASSERT_TRUE(eur.AddAttribute(Entry(2197, L"R(*EUR);")));
    std::wstring mask;
    eur.SetupDateFormat(mask);
    std::wstring text = L"31122007";
    std::wstring day, month, year;
    // The text is input and output at once: the digits 31122007 are cut as 31, 12 and 2007 by the
    // *EUR order and come back as 31.12.2007.
    eur.FormatDateParts(text, day, month, year);
    EXPECT_EQ(text, L"31.12.2007");
    EXPECT_EQ(day, L"31");
    EXPECT_EQ(year, L"2007");
}

// Blanks, underscores and separators alone count as empty. The first date is year 40 for the kinds
// with a two-digit year and year 0001 for those with four. Keyword 2199 with *BLANK, in either
// case, takes precedence: its quoted text is used in capitals, or an empty text if it has none.
// With another word such as *NONE the text stays as it came.
TEST(xfFieldDates, AnEmptyDateBecomesTheBlankTextOrTheFirstDateOfItsKind) {
    const UserDates user(kDateOrderDayMonthYear);
    const struct {
        const char* name;
        std::wstring format;  // empty: no date kind
        const wchar_t* blank; // keyword 2199, or nullptr
        std::wstring text;
        std::wstring result;
    } cases[] = {
        {"ymd", L"*YMD", nullptr, L"__/__/__", L"40/01/01"},
        {"iso", L"*ISO", nullptr, L"", L"0001-01-01"},
        {"julian", L"*JUL", nullptr, L" / ", L"40/001"},
        {"eur", L"*EUR", nullptr, L"  .  .    ", L"01.01.0001"},
        {"blank text", L"*YMD", L"R(*blank 'n.d.');", L"  /  /  ", L"N.D."},
        {"blank without text", L"*YMD", L"R(*BLANK);", L"  /  /  ", L""},
        {"other blank keyword", L"*YMD", L"R(*NONE);", L"  /  /  ", L"  /  /  "},
        {"a date is not empty", L"*YMD", nullptr, L"07/12/31", L"07/12/31"},
        {"no kind", L"", nullptr, L"", L""},
    };
    for (const auto& c : cases) {
        xfFieldModel field(L"D", L'L');
        if (!c.format.empty()) {
            ASSERT_TRUE(field.AddAttribute(Entry(2197, L"R(" + c.format + L");")));
        }
        if (c.blank != nullptr) {
            ASSERT_TRUE(field.AddAttribute(Entry(2199, c.blank)));
        }
        std::wstring mask;
        field.SetupDateFormat(mask);
        std::wstring text = c.text;
        // The text is replaced in place, so a date that is not empty, or a field without a kind,
        // must come back unchanged.
        field.GetBlankText(text);
        EXPECT_EQ(text, c.result) << c.name;
    }
}

TEST(xfFieldDates, SpecialDatesCountCalendarDaysAcrossDaylightSavingChanges) {
    // The zone must be set before the table is built, because its instants are worked out as local
    // time.
    const CentralEuropeanTime zone;
    xfManualClock clock;
    // The clock is declared first so that it outlives this object. Times set on it later in the
    // loop are the ones the date functions see.
    const xfScopedClock scoped(clock);
    const struct {
        std::time_t now;
        std::wstring text;
        xfCalendarDate date;
    } cases[] = {
        {LocalTime(2024, 2, 10, 12, 0), L"*TODAY-1", {2024, 2, 9}},
        {LocalTime(2024, 2, 10, 12, 0), L"*TDY+20", {2024, 3, 1}},
        {LocalTime(2024, 2, 10, 12, 0), L"*TODAY", {2024, 2, 10}},
        {LocalTime(2024, 2, 10, 12, 0), L"*ENDMONTH", {2024, 2, 29}},
        {LocalTime(2023, 2, 10, 12, 0), L"*ENDMNT", {2023, 2, 28}},
        {LocalTime(2024, 2, 10, 12, 0), L"*STRMONTH", {2024, 2, 1}},
        {LocalTime(2024, 2, 10, 12, 0), L"*STRYEAR+31", {2024, 2, 1}},
        {LocalTime(2024, 2, 10, 12, 0), L"*STRYR-1", {2023, 12, 31}},
        {LocalTime(2024, 2, 10, 12, 0), L"*ENDYEAR-365", {2024, 1, 1}},
        {LocalTime(2024, 2, 10, 12, 0), L"*ENDYR", {2024, 12, 31}},
        {LocalTime(2024, 2, 10, 12, 0), L"*TODAY+ 2", {2024, 2, 12}},
        // Summer time ends on 27 October 2024: the month's first day counts 30 days to its last.
        {LocalTime(2024, 10, 15, 9, 0), L"*STRMONTH+30", {2024, 10, 31}},
        {LocalTime(2024, 10, 28, 0, 30), L"*TODAY-1", {2024, 10, 27}},
        // Summer time begins on 31 March 2024, half an hour after midnight it is still the 1st.
        {LocalTime(2024, 4, 1, 0, 30), L"*TODAY-1", {2024, 3, 31}},
        {LocalTime(2024, 3, 31, 0, 30), L"*TODAY+1", {2024, 4, 1}},
        {LocalTime(2024, 3, 1, 0, 0), L"*ENDMONTH-30", {2024, 3, 1}},
        // Any other text counts from the calendar's time 0, in local time.
        {LocalTime(2024, 2, 10, 12, 0), L"*OGGI", {1970, 1, 1}},
        {LocalTime(2024, 2, 10, 12, 0), L"+3", {1970, 1, 4}},
    };
    // Days must be counted on the calendar, not as 24 hours each. 31 March 2024 has 23 hours, so
    // going back 24 hours from 1 April 00:30 would end at 23:30 on 30 March. Likewise 30 times 24
    // hours after 1 October 00:00 is 30 October 23:00, not the 31st. Leap years count too: 10
    // February 2024 plus 20 days is 1 March.
    for (const auto& c : cases) {
        clock.SetTime(c.now);
        const xfCalendarDate date = xfResolveSpecialDate(c.text);
        EXPECT_EQ(date, c.date) << testing::PrintToString(c.text) << " " << date.year << "-" << date.month
                                << "-" << date.day;
        int year = 0, month = 0, day = 0;
        // The field's function returns the same date through three output arguments and must agree
        // with the free function.
        xfFieldModel::ResolveSpecialDate(c.text, year, month, day);
        EXPECT_EQ((xfCalendarDate{year, month, day}), c.date);
    }

    // An offset as large as a number can be stays a date.
    clock.SetTime(LocalTime(2024, 2, 10, 12, 0));
    // Even an offset held to the largest 32-bit number, 2147483647 days, reaches about 5.88
    // million years and so passes the bound. An offset that overflowed to the other sign would
    // fail.
    EXPECT_GT(xfResolveSpecialDate(L"*TODAY+99999999999").year, 5000000);
    EXPECT_LT(xfResolveSpecialDate(L"*TODAY-99999999999").year, -5000000);
}

TEST(xfFieldDates, CalendarDaysCountThroughLeapYearsBothWays) {
    // The day before the walk starts, so that the first date compared, 1 January 1600, must be
    // exactly one more.
    long long previous = xfDaysFromDate({1599, 12, 31});
    // These years hold two whole 400-year cycles and the start of a third: 1600, 2000 and 2400 are
    // leap years, while 1700, 1800, 1900, 2100, 2200 and 2300 are not. Dates before 1970 have
    // negative numbers.
    for (int year = 1600; year <= 2404; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= xfDaysInMonth(year, month); ++day) {
                const xfCalendarDate date{year, month, day};
                const long long days = xfDaysFromDate(date);
                // ASSERT stops at the first wrong day; since the dates build on one another, going
                // on could report thousands more.
                ASSERT_EQ(days, previous + 1) << year << "-" << month << "-" << day;
                ASSERT_EQ(xfDateFromDays(days), date);
                previous = days;
            }
        }
    }
    // The walk proves only the steps between days. This fixes the zero point.
    EXPECT_EQ(xfDaysFromDate({1970, 1, 1}), 0);
    EXPECT_EQ(xfDaysInMonth(1900, 2), 28);
    EXPECT_EQ(xfDaysInMonth(2000, 2), 29);
    // A month outside the year has no days and gives 0.
    EXPECT_EQ(xfDaysInMonth(2024, 13), 0);
}

// The typed text is read in the user's order and written in the field's. Day first, "31/12/07" for
// *YMD gives the digits 071231, and the number drops the leading zero. A four-digit order expands
// a short year: 38 and 45 become 2038 and 2045, 70 becomes 1970. A two-digit order such as *DMY
// keeps 45, even in a field of length 8.
TEST(xfFieldDates, ADateTypedInTheUsersOrderBecomesTheHostsDigits) {
    const struct {
        const char* name;
        int order;
        int length;
        std::wstring conversion;
        std::wstring typed;
        std::wstring digits;
        std::wstring number;
    } cases[] = {
        {"day first, six digits", kDateOrderDayMonthYear, 6, L"O=*YMD", L"31/12/07", L"071231", L"71231"},
        {"month first, six digits", kDateOrderMonthDayYear, 6, L"O=*YMD", L"12/31/07", L"071231", L"71231"},
        {"year first, six digits", kDateOrderYearMonthDay, 6, L"O=*DMY", L"07/12/31", L"311207", L"311207"},
        {"eight digits typed", kDateOrderDayMonthYear, 8, L"O=*ISO", L"31.12.2007", L"20071231", L"20071231"},
        {"year first, eight digits", kDateOrderYearMonthDay, 8, L"O=*EUR", L"2007-12-31", L"31122007",
         L"31122007"},
        {"short year expanded", kDateOrderYearMonthDay, 8, L"O=*ISO S=/", L"07/12/31", L"20071231",
         L"20071231"},
        {"month first, separator", kDateOrderMonthDayYear, 8, L"O=*USA S=/", L"12/31/07", L"12312007",
         L"12312007"},
        {"year 38", kDateOrderDayMonthYear, 8, L"O=*EUR S=/", L"31/12/38", L"31122038", L"31122038"},
        {"year 70", kDateOrderDayMonthYear, 8, L"O=*EUR S=/", L"31/12/70", L"31121970", L"31121970"},
        // In an eight-digit value "45" would be the year 45: it is 2045.
        {"year 45, four-digit order", kDateOrderDayMonthYear, 8, L"O=*EUR S=/", L"31/12/45", L"31122045",
         L"31122045"},
        {"year 45, two-digit order", kDateOrderDayMonthYear, 8, L"O=*DMY S=/", L"31/12/45", L"311245",
         L"311245"},
        {"ten characters", kDateOrderDayMonthYear, 10, L"O=*ISO S=-", L"31-12-2007", L"20071231",
         L"20071231"},
        {"julian order leaves the digits", kDateOrderDayMonthYear, 6, L"O=*JUL", L"31/12/07", L"before",
         L"0"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the order of one case is put back before the next sets its
        // own.
        const UserDates user(c.order);
        const auto field = DateField(c.length, c.length, c.conversion);
        // The marker shows the *JUL case, where the digits are not written at all and the number
        // is 0.
        std::wstring digits = L"before";
        const xfDecimal number = field->GetNumericValue(c.typed, digits);
        EXPECT_EQ(digits, c.digits) << c.name;
        EXPECT_EQ(number.ToText(0), c.number) << c.name;
    }
}

// The width chooses the form. Six gives a two-digit year without separators; eight gives a
// two-digit year if the field has a separator and a four-digit year if not; ten gives a four-digit
// year with separators, the user's own if the field has none. Short years up to 70 become 20xx
// here and 71 becomes 1971, whereas a typed 70 in the test above is read as 1970.
TEST(xfFieldDates, DatesAreComposedInTheUsersOrderForTheFieldsWidth) {
    const struct {
        const char* name;
        int order;
        int sizeX;
        wchar_t separator;
        std::wstring day, month, year;
        std::wstring composed;
    } cases[] = {
        {"six", kDateOrderDayMonthYear, 6, 0, L"31", L"12", L"2007", L"311207"},
        {"eight with separator", kDateOrderDayMonthYear, 8, L'/', L"31", L"12", L"2007", L"31/12/07"},
        {"eight", kDateOrderDayMonthYear, 8, 0, L"31", L"12", L"07", L"31122007"},
        {"eight, year 70", kDateOrderDayMonthYear, 8, 0, L"1", L"2", L"70", L"01022070"},
        {"eight, year 71", kDateOrderDayMonthYear, 8, 0, L"1", L"2", L"71", L"01021971"},
        {"ten, standard separator", kDateOrderDayMonthYear, 10, 0, L"31", L"12", L"70", L"31/12/2070"},
        {"ten, year 71", kDateOrderDayMonthYear, 10, 0, L"31", L"12", L"71", L"31/12/1971"},
        {"ten, year first", kDateOrderYearMonthDay, 10, L'-', L" 1", L" 2", L"2007", L"2007-02-01"},
        {"ten, month first", kDateOrderMonthDayYear, 10, L'.', L"31", L"12", L"2007", L"12.31.2007"},
        {"one-digit year", kDateOrderDayMonthYear, 8, 0, L"31", L"12", L"5", L"31122005"},
        {"other width", kDateOrderDayMonthYear, 7, 0, L"31", L"12", L"2007", L"as it was"},
        {"order not known", -1, 10, 0, L"31", L"12", L"2007", L"as it was"},
    };
    for (const auto& c : cases) {
        const UserDates user(c.order);
        xfFieldModel field(L"D", L'N');
        field.SetSizeX(c.sizeX);
        // 0 means the field has no separator of its own.
        field.SetEditDateSeparator(c.separator);
        // The marker must survive for a width other than 6, 8 or 10 and for an unknown order,
        // where nothing is composed.
        std::wstring out = L"as it was";
        field.ComposeDateByUserOrder(out, c.day, c.month, c.year);
        EXPECT_EQ(out, c.composed) << c.name;
    }
}

// Each value goes both ways: 20071231 in *ISO is shown as 31/12/2007 to a user who writes the day
// first, and that text must lead back to 20071231.
TEST(xfFieldDates, HostDigitsAreShownAndSentBackInTheUsersOrder) {
    const struct {
        const char* name;
        int order;
        int length, sizeX;
        std::wstring conversion;
        std::wstring value;
        std::wstring shown;
    } cases[] = {
        {"iso as day first", kDateOrderDayMonthYear, 8, 10, L"O=*ISO", L"20071231", L"31/12/2007"},
        {"iso as month first", kDateOrderMonthDayYear, 8, 10, L"O=*ISO S=-", L"20071231", L"12-31-2007"},
        {"ymd as day first", kDateOrderDayMonthYear, 6, 8, L"O=*YMD S=/", L"071231", L"31/12/07"},
        {"ymd without leading zero", kDateOrderDayMonthYear, 6, 8, L"O=*YMD S=/", L"71231", L"31/12/07"},
        {"eur eight wide", kDateOrderYearMonthDay, 8, 8, L"O=*EUR", L"31122007", L"20071231"},
    };
    for (const auto& c : cases) {
        const UserDates user(c.order);
        const auto field = DateField(c.length, c.sizeX, c.conversion);
        std::wstring shown;
        field->FormatForDisplay(shown, c.value);
        EXPECT_EQ(shown, c.shown) << c.name;
        std::wstring plain;
        field->FormatPlainValue(plain, shown);
        // Compared as numbers, because a host value such as 71231 has lost the leading zero that
        // the six-digit date 071231 needs.
        EXPECT_EQ(xfDecimal::FromText(plain), xfDecimal::FromText(c.value)) << c.name;
    }

    // Without the user's date order the digits are shown as a number.
    const UserDates unknown(-1);
    const auto field = DateField(8, 10, L"O=*ISO");
    std::wstring shown;
    field->FormatForDisplay(shown, L"20071231");
    // The field has an order, but without the user's there is nothing to convert to, so the host's
    // digits appear as they are.
    EXPECT_EQ(shown, L"20071231");
}

TEST(xfFieldDates, AnEmptyDateWithADefaultTakesTheDefaultAsItsValue) {
    const CentralEuropeanTime zone;
    xfManualClock clock;
    clock.SetTime(LocalTime(2024, 2, 10, 23, 30));
    const xfScopedClock scoped(clock);
    const UserDates user(kDateOrderDayMonthYear);

    // D gives the default. It is worked out from the clock when the field is shown, so *TODAY+1 on
    // 10 February means the 11th.
    const auto field = DateField(8, 10, L"O=*ISO D=*TODAY+1");
    CountingObserver observer;
    field->AddObserver(&observer);
    std::wstring shown;
    // Formatting has a side effect here: a value of zeros makes the field take the default. The
    // text is in the user's order, 11/02/2024, while the stored value is in the field's *ISO
    // order, 20240211.
    field->FormatForDisplay(shown, L"00000000");
    EXPECT_EQ(shown, L"11/02/2024");
    EXPECT_EQ(field->GetValue(), L"20240211");
    EXPECT_TRUE(field->IsChanged());
    // Storing the default must be announced once, so observers learn of a value that nobody typed.
    EXPECT_EQ(observer.count, 1);

    // Without a default an empty date shows nothing new and the value stays.
    const auto plain = DateField(8, 10, L"O=*ISO");
    // "0" is an empty date as well. Without a default the output text, the value and the changed
    // flag must all stay as they were.
    shown = L"as it was";
    plain->FormatForDisplay(shown, L"0");
    EXPECT_EQ(shown, L"as it was");
    EXPECT_EQ(plain->GetValue(), L"");
    EXPECT_FALSE(plain->IsChanged());
}

// The order given by O in the conversion comes before the format argument: with O=*ISO the format
// *DMY still gives 20240210. It does so only while the user's date order is known; at -1 the
// argument decides and gives 10022024. A length of 6 takes a two-digit year and 8 a four-digit
// one.
TEST(xfFieldDates, ASpecialDateDefaultIsWrittenInTheFieldsOrder) {
    const CentralEuropeanTime zone;
    xfManualClock clock;
    clock.SetTime(LocalTime(2024, 2, 10, 12, 0));
    const xfScopedClock scoped(clock);
    const struct {
        const char* name;
        int order;
        int length;
        std::wstring conversion;
        std::wstring format;
        std::wstring value;
    } cases[] = {
        {"dmy, six digits", kDateOrderDayMonthYear, 6, L"", L"*DMY", L"100224"},
        {"dmy, eight digits", kDateOrderDayMonthYear, 8, L"", L"*DMY", L"10022024"},
        {"mdy", kDateOrderDayMonthYear, 8, L"", L"*MDY", L"02102024"},
        {"ymd, six digits", kDateOrderDayMonthYear, 6, L"", L"*YMD", L"240210"},
        {"other format", kDateOrderDayMonthYear, 8, L"", L"*ISO", L""},
        {"value order", kDateOrderDayMonthYear, 8, L"O=*ISO", L"*DMY", L"20240210"},
        {"two-digit value order", kDateOrderDayMonthYear, 6, L"O=*DMY", L"*YMD", L"100224"},
        {"order not known", -1, 8, L"O=*ISO", L"*DMY", L"10022024"},
    };
    for (const auto& c : cases) {
        const UserDates user(c.order);
        const auto field = DateField(c.length, c.length, c.conversion);
        // A value that has to disappear, also in the *ISO case without O, where the result is
        // empty. It is set before the observer is added, so this change is not counted.
        field->SetValue(L"before", false);
        CountingObserver observer;
        field->AddObserver(&observer);
        field->SetSpecialDateValue(c.format, L"*TODAY");
        EXPECT_EQ(field->GetValue(), c.value) << c.name;
        // One update is expected in every case, the one that empties the value included.
        EXPECT_EQ(observer.count, 1) << c.name;
    }
}

// The three orders listed are the only ones known, so year, day, month gives -1, as does a format
// lacking one of the parts. %D stands for %m/%d/%y and %F for %Y-%m-%d. Modifiers between the
// percent sign and the letter, as in %Ey and %-m, are skipped, and a lone percent sign at the end
// must not be read past.
TEST(xfFieldDates, TheUsersDateOrderComesFromTheLocalesDateFormat) {
    const struct {
        std::wstring format;
        int order;
    } cases[] = {
        {L"%d/%m/%Y", kDateOrderDayMonthYear},
        {L"%m/%d/%y", kDateOrderMonthDayYear},
        {L"%Y-%m-%d", kDateOrderYearMonthDay},
        {L"%D", kDateOrderMonthDayYear},
        {L"%F", kDateOrderYearMonthDay},
        {L"%e. %B %Y", kDateOrderDayMonthYear},
        {L"%Ey/%-m/%d", kDateOrderYearMonthDay},
        {L"%x", -1},
        {L"%d/%m", -1},
        {L"", -1},
        {L"%Y/%d/%m", -1},
        {L"%", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfDateOrderFromFormat(c.format), c.order) << testing::PrintToString(c.format);
    }

    // Saved and put back by hand, since the setter itself is being checked. The checks in between
    // are EXPECTs, which do not return early, so the last line is reached even if one fails.
    const int saved = xfGetUserDateOrder();
    xfSetUserDateOrder(kDateOrderYearMonthDay);
    EXPECT_EQ(xfGetUserDateOrder(), kDateOrderYearMonthDay);
    // A value that is not one of the orders is stored as -1, so readers have a single value for
    // "not known".
    xfSetUserDateOrder(-7);
    EXPECT_EQ(xfGetUserDateOrder(), -1);
    xfSetUserDateOrder(saved);
}

} // namespace
