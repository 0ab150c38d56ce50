/*
 * Checks the conversion of host date and time texts into numbers and into local time. The first
 * two tests pass a format name with each text and cover short, malformed and unknown input. The
 * last one turns six-digit date and time stamps into a time value and reads it back through
 * localtime_r, in a fixed time zone.
 */
#include "xfHostDates.h"

#include "kvTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Two-digit years turn at 70: 69 is read as 2069 and 70 as 1970.
TEST(xfHostDates, NamedDateFormats) {
    const struct {
        const char* text;
        const char* format;
        int day, month, year;
    } cases[] = {
        {"2008-03-15", "*ISO", 15, 3, 2008}, {"15/03/08", "*DMY", 15, 3, 2008}, {"03/15/75", "*MDY", 15, 3, 1975},
        {"08/03/15", "*YMD", 15, 3, 2008},   {"03/15/2008", "*USA", 15, 3, 2008}, {"15.03.2008", "*EUR", 15, 3, 2008},
        {"15/03/69", "*DMY", 15, 3, 2069},   {"15/03/70", "*DMY", 15, 3, 1970},
        {"2008-03", "*ISO", 0, 3, 2008},     // short text: the missing digits count as the end
        {"2008-xx-15", "*ISO", 15, 0, 2008}, // not a number: 0
        {"2008-03-15", "*ISOxyz", 15, 3, 2008}, // only four characters of the name count
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that every part is written, even where the expected value is 0.
        short d = -1, m = -1, y = -1;
        ASSERT_EQ(xfParseHostDate(d, m, y, c.text, c.format), 0) << c.text;
        EXPECT_EQ(d, c.day) << c.text;
        EXPECT_EQ(m, c.month) << c.text;
        EXPECT_EQ(y, c.year) << c.text;
    }
    short d = 1, m = 2, y = 3;
    EXPECT_EQ(xfParseHostDate(d, m, y, "2008-03-15", "*JUL"), -1);
    EXPECT_EQ(xfParseHostDateW(d, m, y, L"2008-03-15", L"*JUL"), -1);
    EXPECT_EQ(d + m + y, 6); // untouched
    ASSERT_EQ(xfParseHostDateW(d, m, y, L"2008-03-15", L"*ISO"), 0);
    EXPECT_EQ(y, 2008);
}

// In *USA 12 AM is hour 0 and 12 PM stays 12, while other PM hours gain 12. Hour 24 is turned into
// 0. The separator need not be the format's usual one: *HMS takes "13.45.10" with dots.
TEST(xfHostDates, NamedTimeFormats) {
    const struct {
        const char* text;
        const char* format;
        int hour, minute, second;
    } cases[] = {
        {"12:30 PM", "*USA", 12, 30, 0}, {"12:30 AM", "*USA", 0, 30, 0}, {"01:05 PM", "*USA", 13, 5, 0},
        {"01:05 pm", "*USA", 13, 5, 0},  {"11:59 AM", "*USA", 11, 59, 0}, {"24.00.00", "*ISO", 0, 0, 0},
        {"13.45.10", "*HMS", 13, 45, 10}, {"07:08:09", "*EUR", 7, 8, 9},
    };
    for (const auto& c : cases) {
        short h = -1, mi = -1, s = -1;
        ASSERT_EQ(xfParseHostTime(h, mi, s, c.text, c.format), 0) << c.text;
        EXPECT_EQ(h, c.hour) << c.text;
        EXPECT_EQ(mi, c.minute) << c.text;
        EXPECT_EQ(s, c.second) << c.text;
    }
    short h, mi, s;
    EXPECT_EQ(xfParseHostTimeW(h, mi, s, L"10:00", L"*JIS"), -1);
}

// Here the century is fixed: 99 means 2099, with no turn at 70 as in the named formats. Impossible
// dates, hour 24, minute 60, wrong lengths and non-digits all give no value.
TEST(xfHostDates, SixDigitStampsAreLocalTime) {
    setenv("TZ", "Europe/Rome", 1);
    // localtime_r need not look at TZ by itself, so tzset is called after each change of the
    // variable.
    tzset();
    const struct {
        const wchar_t* date;
        const wchar_t* time;
        bool valid;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {L"240229", L"235959", true, 2024, 2, 29, 23, 59, 59},
        {L"000101", L"000000", true, 2000, 1, 1, 0, 0, 0},
        {L"990731", L"120000", true, 2099, 7, 31, 12, 0, 0},   // summer time
        {L"260329", L"030000", true, 2026, 3, 29, 3, 0, 0},    // just after the clocks go forward
        {L"230229", L"100000", false}, {L"241301", L"100000", false}, {L"240100", L"100000", false},
        {L"240101", L"240000", false}, {L"240101", L"126000", false}, {L"24011", L"100000", false},
        {L"2401011", L"100000", false}, {L"24o101", L"100000", false}, {L"240101", L"", false},
    };
    for (const auto& c : cases) {
        const auto t = xfHostStampToLocalTime(c.date, c.time);
        // Stops the test before an empty result could be dereferenced below.
        ASSERT_EQ(t.has_value(), c.valid) << static_cast<const void*>(c.date);
        // Rejected stamps have no expected fields; those of the table are just zero.
        if (!c.valid) {
            continue;
        }
        std::tm tm{};
        localtime_r(&*t, &tm);
        EXPECT_EQ(tm.tm_year + 1900, c.year);
        EXPECT_EQ(tm.tm_mon + 1, c.month);
        EXPECT_EQ(tm.tm_mday, c.day);
        EXPECT_EQ(tm.tm_hour, c.hour);
        EXPECT_EQ(tm.tm_min, c.minute);
        EXPECT_EQ(tm.tm_sec, c.second);
    }
    // Gives later tests in this process the system's time zone again.
    unsetenv("TZ");
    tzset();
}

} // namespace
