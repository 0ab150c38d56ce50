#pragma once
// Dates as digit strings in the host's date formats, and date and time checks.
//
// Date-format codes: 11 "*ISO" and 14 "*JIS" YYYYMMDD, 12 "*USA" MMDDYYYY,
// 13 "*EUR" DDMMYYYY, 15 "*JUL" YYDDD, 16 "*YMD" YYMMDD, 17 "*DMY" DDMMYY,
// 18 "*MDY" MMDDYY. Codes 1 to 8 are the same layouts (1 and 4 YYYYMMDD, 2
// MMDDYYYY, ...) without zero fill and without two-digit-year expansion.
// Two-digit years 70 to 99 are 19yy, the others 20yy.
#include <cstdint>
#include <string>
#include <string_view>

// The numbers of characters 1-2, 3-4 and 5-6; all three 0 for a text
// shorter than 6.
void xfSplitDate6(std::wstring_view text, int& first, int& second, int& third);
// The numbers of characters 5-6, 3-4 and 1-2; a text shorter than 6 leaves
// the outputs as they are.
void xfSplitDate6Ex(std::wstring_view text, int& first, int& second, int& third);
// The numbers of characters 1-2, 3-4 and 5-8; all three 0 for a text
// shorter than 8.
void xfSplitDate8(std::wstring_view text, int& first, int& second, int& third);
// YYYYMMDD as day (7-8), month (5-6) and year (1-4); a text shorter than 8
// leaves the outputs as they are.
void xfSplitDate8Swapped(std::wstring_view text, int& day, int& month, int& year);

// Cuts a date into day, month and year texts by a date-format code. Every
// character that is not a digit is first removed from `digits` (in place);
// codes 11-14 then left-fill it with "0" to 8 digits, 16-18 to 6. With
// `expand`, a two-digit year of a code above 10 other than 15 becomes four
// digits. For YYDDD (5, 15) the day is the day of the year and the month is
// emptied (15) or left as it is (5). A code without a layout leaves the
// outputs as they are. Parts beyond the end of a short text come out short.
void xfSplitDateByFormat(std::wstring& digits, std::wstring& day, std::wstring& month, std::wstring& year,
                         int code, bool expand);

// Joins year, month and day in the order of a date-format code 11 to 18:
// month and day get a "0" in front when shorter than 2, and codes 16 to 18
// keep only the last two digits of the year. Codes 15 ("*JUL") and those
// outside 11-18 leave `out` as it is.
void xfFormatDate(int code, std::wstring& out, std::wstring_view year, std::wstring_view month,
                  std::wstring_view day);

// A day of the Gregorian calendar (year 0 counts as a leap year, as 2000).
[[nodiscard]] bool xfIsValidDate(int day, int month, int year);
// A day of the year (1 to 365, 366 in a leap year) for the YYDDD formats.
[[nodiscard]] bool xfIsValidJulianDate(int dayOfYear, int year);
// A time of day from 00:00:00 to 24:00:00.
[[nodiscard]] bool xfIsValidTime(unsigned hours, unsigned minutes, unsigned seconds);

// The local time value (seconds since 1970) of a host date at midnight.
// Mode 1 reads `text` as YYYYMMDD; any other mode gives 2 January 1970.
// Two-digit years are expanded; a year before 1970 is taken as 1970, and
// 1 January 1970 is taken at 01:00 so that the value is positive in every
// time zone east of Greenwich. False, with `out` unchanged, when the text is
// shorter than 8 characters or not a real date.
[[nodiscard]] bool xfTimeFromDateText(std::int64_t& out, std::wstring_view text, int mode);
