/*
 * Checks the date and time helpers: splitting a date text by a format code, writing it back,
 * testing days and times for validity, and turning a date into a time value. Tables give the
 * inputs and expected results, and several outputs are filled with a marker beforehand, so that a
 * call that must write nothing can be told from one that writes blanks or zeros. Splitting and
 * formatting are also chained, the result of one being the input of the other. Time values depend
 * on the local zone, so a guard object sets TZ for that test and restores it afterwards.
 */
#include "DateFunctions.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>

namespace {

// Every date format: the digits left after cleaning, and day, month, year.
TEST(DateFunctions, SplitDateByFormat) {
    // Cleaning removes the separators and then fills with zeros on the left: "1.12.2024" becomes
    // 1122024 and then 01122024, which puts day, month and year at their fixed positions. With
    // expand set, codes 16 to 18 turn years 70 to 99 into 19xx and 00 to 69 into 20xx.
    const struct {
        const wchar_t* text;
        int code;
        bool expand;
        const wchar_t *digits, *day, *month, *year;
    } cases[] = {
        {L"20241231", 1, true, L"20241231", L"31", L"12", L"2024"},
        {L"12312024", 2, true, L"12312024", L"31", L"12", L"2024"},
        {L"31122024", 3, true, L"31122024", L"31", L"12", L"2024"},
        {L"20241231", 4, true, L"20241231", L"31", L"12", L"2024"},
        {L"24366", 5, true, L"24366", L"366", L"--", L"24"}, // month untouched
        {L"241231", 6, true, L"241231", L"31", L"12", L"24"},
        {L"31/12/24", 7, true, L"311224", L"31", L"12", L"24"}, // no expansion below 11
        {L"123124", 8, true, L"123124", L"31", L"12", L"24"},
        {L"2024-12-31", 11, true, L"20241231", L"31", L"12", L"2024"},
        {L"12/31/2024", 12, true, L"12312024", L"31", L"12", L"2024"},
        {L"1.12.2024", 13, true, L"01122024", L"01", L"12", L"2024"}, // zero fill to 8
        {L"2024-12-31", 14, true, L"20241231", L"31", L"12", L"2024"},
        {L"24/366", 15, true, L"24366", L"366", L"", L"24"}, // Julian: month emptied, year kept
        {L"24/12/31", 16, true, L"241231", L"31", L"12", L"2024"},
        {L"50101", 16, true, L"050101", L"01", L"01", L"2005"}, // zero fill to 6
        {L"31/12/24", 17, true, L"311224", L"31", L"12", L"2024"},
        {L"31/12/99", 17, true, L"311299", L"31", L"12", L"1999"},
        {L"31/12/70", 17, true, L"311270", L"31", L"12", L"1970"},
        {L"31/12/69", 17, true, L"311269", L"31", L"12", L"2069"},
        {L"31/12/24", 17, false, L"311224", L"31", L"12", L"24"},
        {L"12/31/24", 18, true, L"123124", L"31", L"12", L"2024"},
        {L"", 11, true, L"00000000", L"00", L"00", L"0000"},
        {L"31/12/24", 9, true, L"311224", L"--", L"--", L"--"}, // no layout: outputs untouched
        {L"31/12/24", 0, true, L"311224", L"--", L"--", L"--"},
        {L"31/12/24", 19, true, L"311224", L"--", L"--", L"--"},
    };
    for (const auto& c : cases) {
        // The digits string is both input and output: it enters as the typed text and returns
        // cleaned. The "--" marks show which parts a code leaves alone, as code 5 does with the
        // month.
        std::wstring digits = c.text, day = L"--", month = L"--", year = L"--";
        xfSplitDateByFormat(digits, day, month, year, c.code, c.expand);
        SCOPED_TRACE(testing::Message()
                     << "code " << c.code << " " << testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(digits, c.digits);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.year);
    }
    // Texts too short for their layout give short parts, never a read past the end.
    for (int code = 0; code <= 20; ++code) {
        for (const wchar_t* text : {L"", L"1", L"123", L"12345"}) {
            std::wstring digits = text, day, month, year;
            xfSplitDateByFormat(digits, day, month, year, code, true);
            EXPECT_LE(day.size(), digits.size());
            EXPECT_LE(month.size(), digits.size());
            // The year has its own bound because expansion can lengthen it, as from "05" to
            // "2005", while day and month are plain pieces of the digits.
            EXPECT_LE(year.size(), std::max<size_t>(digits.size(), 4));
        }
    }
}

TEST(DateFunctions, FormatDateAndRoundTrip) {
    const struct {
        int code;
        const wchar_t* formatted;
    } cases[] = {
        {11, L"20240305"}, {12, L"03052024"}, {13, L"05032024"}, {14, L"20240305"}, {15, L"unchanged"},
        {16, L"240305"},   {17, L"050324"},   {18, L"030524"},   {5, L"unchanged"}, {0, L"unchanged"},
    };
    for (const auto& c : cases) {
        std::wstring out = L"unchanged";
        // The order here is year, month, day, but xfSplitDateByFormat takes day, month, year. All
        // are strings, so the compiler does not notice a swap. Short parts are padded, "3" to
        // "03", and codes 16 to 18 keep the last two digits of the year.
        xfFormatDate(c.code, out, L"2024", L"3", L"5");
        EXPECT_EQ(out, c.formatted) << c.code;
        // These codes left out at "unchanged", so there is no date text to split.
        if (c.code < 11 || c.code == 15) {
            continue;
        }
        // Formatted, split and formatted again by the same code: the same digits.
        std::wstring digits = out, day, month, year;
        // Expansion has to be on: codes 16 to 18 carry only "24", and the check below expects
        // 2024.
        xfSplitDateByFormat(digits, day, month, year, c.code, true);
        EXPECT_EQ(day, L"05") << c.code;
        EXPECT_EQ(month, L"03") << c.code;
        EXPECT_EQ(year, L"2024") << c.code;
        std::wstring again;
        xfFormatDate(c.code, again, year, month, day);
        EXPECT_EQ(again, out) << c.code;
    }
    std::wstring out;
    xfFormatDate(16, out, L"24", L"12", L"31");
    EXPECT_EQ(out, L"241231");
}

TEST(DateFunctions, SplitFixedPositions) {
    // The calls share these variables and their order matters. A short text sets all three to 0 in
    // xfSplitDate6 and xfSplitDate8, but the Ex and Swapped calls keep the old values, so their
    // short calls must directly follow a successful one. Every call returns day, month, year,
    // whichever way round the text is.
    int a = 7, b = 7, c = 7;
    xfSplitDate6(L"311299", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(31, 12, 99));
    xfSplitDate6(L"3112", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(0, 0, 0));
    xfSplitDate6Ex(L"991231", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(31, 12, 99));
    xfSplitDate6Ex(L"9912", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(31, 12, 99)); // untouched
    xfSplitDate8(L"31122024", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(31, 12, 2024));
    xfSplitDate8(L"311220", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(0, 0, 0));
    xfSplitDate8Swapped(L"20241231", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(31, 12, 2024));
    xfSplitDate8Swapped(L"202412", a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(31, 12, 2024)); // untouched
}

TEST(DateFunctions, ValidDatesAndJulianDays) {
    const struct {
        int day, month, year;
        bool valid;
    } dates[] = {
        {29, 2, 1900, false}, {28, 2, 1900, true},  {29, 2, 2000, true},  {29, 2, 2024, true},
        {29, 2, 2023, false}, {30, 2, 2024, false}, {31, 4, 2024, false}, {30, 4, 2024, true},
        {31, 12, 2024, true}, {31, 7, 2024, true},  {31, 9, 2024, false}, {0, 1, 2024, false},
        {32, 1, 2024, false}, {1, 0, 2024, false},  {1, 13, 2024, false}, {1, 1, -1, false},
        {29, 2, 0, true}, // two-digit year 00 (2000)
    };
    for (const auto& d : dates) {
        EXPECT_EQ(xfIsValidDate(d.day, d.month, d.year), d.valid) << d.day << "/" << d.month << "/" << d.year;
    }
    // Day 366 needs a leap year: 1900 divides by 100 but not by 400 and fails, while 2000 passes.
    // Two-digit years work unexpanded, as 24 divides by 4 and 0 counts as a leap year.
    const struct {
        int dayOfYear, year;
        bool valid;
    } julian[] = {
        {366, 2024, true}, {366, 2023, false}, {366, 2000, true}, {366, 1900, false},
        {365, 2023, true}, {1, 2023, true},    {0, 2024, false},  {367, 2024, false},
        {366, 24, true},   {366, 0, true},     {1, -1, false},
    };
    for (const auto& j : julian) {
        EXPECT_EQ(xfIsValidJulianDate(j.dayOfYear, j.year), j.valid) << j.dayOfYear << "/" << j.year;
    }
    // A Julian text split and checked as the field does it.
    std::wstring digits = L"24/366", day, month, year;
    // For code 15 the day part holds the day of the year, here 366, and the month is emptied. Do
    // not convert the month, because std::stoi throws on an empty string.
    xfSplitDateByFormat(digits, day, month, year, 15, true);
    EXPECT_TRUE(xfIsValidJulianDate(std::stoi(day), std::stoi(year)));
    digits = L"23/366";
    xfSplitDateByFormat(digits, day, month, year, 15, true);
    EXPECT_FALSE(xfIsValidJulianDate(std::stoi(day), std::stoi(year)));
}

TEST(DateFunctions, ValidTimes) {
    const struct {
        unsigned h, m, s;
        bool valid;
    } cases[] = {
        {0, 0, 0, true},    {23, 59, 59, true},  {24, 0, 0, true},
        {24, 1, 0, false},  {24, 0, 30, false}, // nothing after the end of the day
        {23, 60, 0, false}, {12, 30, 60, false}, {25, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfIsValidTime(c.h, c.m, c.s), c.valid) << c.h << ":" << c.m << ":" << c.s;
    }
}

// Holds TZ for one test so local times are the same on every machine.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied into a string before setenv runs, since setenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) {
            m_saved = old;
        }
        setenv("TZ", zone, 1);
        // localtime_r need not reread TZ by itself, so tzset has to follow each change of the
        // variable.
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_saved) {
            setenv("TZ", m_saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set at all. That differs from TZ set to an empty string, so the
    // destructor unsets the variable in the first case and restores the empty text in the second.
    std::optional<std::string> m_saved;
};

TEST(DateFunctions, TimeFromDateText) {
    // The guard needs a name: an unnamed temporary would restore the old zone at the end of this
    // statement. Its destructor also runs when an ASSERT below leaves the test early.
    const ScopedTimeZone rome("Europe/Rome");
    const struct {
        const wchar_t* text;
        int mode;
        bool ok;
        int year, month, day, hour;
    } cases[] = {
        {L"19700101", 1, true, 1970, 1, 1, 1},  // 01:00, so the value is not negative
        {L"19650315", 1, true, 1970, 3, 15, 0}, // before 1970: taken as 1970
        {L"19650101", 1, true, 1970, 1, 1, 1},
        {L"20240715", 1, true, 2024, 7, 15, 0},  // summer time
        {L"00991231", 1, true, 1999, 12, 31, 0}, // two-digit years
        {L"00380101", 1, true, 2038, 1, 1, 0},
        {L"20991231", 1, true, 2099, 12, 31, 0},
        {L"", 0, true, 1970, 1, 2, 0}, // other modes: 2 January 1970
        {L"20240230", 1, false},
        {L"20241301", 1, false},
        {L"2024123", 1, false}, // too short to be a date
        {L"", 1, false},
    };
    for (const auto& c : cases) {
        // The marker -42 proves that a refused text leaves the output alone.
        std::int64_t t = -42;
        ASSERT_EQ(xfTimeFromDateText(t, c.text, c.mode), c.ok)
            << testing::PrintToString(std::wstring(c.text));
        if (!c.ok) {
            EXPECT_EQ(t, -42);
            continue;
        }
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        localtime_r(&tt, &tm);
        EXPECT_EQ(tm.tm_year + 1900, c.year);
        EXPECT_EQ(tm.tm_mon + 1, c.month);
        EXPECT_EQ(tm.tm_mday, c.day);
        EXPECT_EQ(tm.tm_hour, c.hour);
        EXPECT_EQ(tm.tm_min, 0);
    }
    std::int64_t t = 0;
    // Midnight of this day in Rome is 23:00 UTC of the day before, or -3600. Taking 01:00 instead
    // gives exactly 0.
    ASSERT_TRUE(xfTimeFromDateText(t, L"19700101", 1));
    EXPECT_EQ(t, 0); // 01:00 in Rome is the epoch
}

} // namespace
