#pragma once
// What date fields share: the host's eight date formats with their masks and standard separators, the
// order in which the user reads and types dates, calendar arithmetic, and the special date values
// ("*TODAY", "*STRMONTH", "*ENDMONTH", "*STRYEAR", "*ENDYEAR", each with an optional day offset).
//
// Special dates are computed on calendar days, never as seconds plus a multiple of 86400: a day that
// crosses a daylight-saving change is 23 or 25 hours long, and counting seconds would land on the day
// before or after. "Now" comes from the program's clock (xfClock.h), so tests fix it.
#include <string>
#include <string_view>

// One of the host's date formats: its kind (keyword 2197), its date-format code (keyword 2310 and the
// date functions), its standard separator and its input mask ("#" one digit, "%c" the separator).
struct xfDateFormatInfo {
    std::wstring_view name; // "*ISO" ... "*MDY"
    int kind;               // 1 to 8
    int code;               // 11 to 18
    wchar_t standardSeparator;
    std::wstring_view mask;
};

// The format of that name (exact comparison, "*ISO" to "*MDY"), of that kind (1 to 8) or of that code (11
// to 18); nullptr for any other.
[[nodiscard]] const xfDateFormatInfo* xfFindDateFormat(std::wstring_view name);
[[nodiscard]] const xfDateFormatInfo* xfFindDateKind(int kind);
[[nodiscard]] const xfDateFormatInfo* xfFindDateCode(int code);
// The mask with every "%c" replaced by the separator.
[[nodiscard]] std::wstring xfFillDateMask(std::wstring_view mask, wchar_t separator);

// The order in which the user reads and types dates; negative when it is not known.
inline constexpr int kDateOrderYearMonthDay = 0;
inline constexpr int kDateOrderDayMonthYear = 1;
inline constexpr int kDateOrderMonthDayYear = 2;
// The user's date order: the one set last, else the one of the user's locale (read once).
[[nodiscard]] int xfGetUserDateOrder();
// Sets the user's date order for the whole process (a negative value: not known).
void xfSetUserDateOrder(int order);
// The order of a date format as strftime writes it ("%d/%m/%Y" gives day-month-year; "%D" is
// month-day-year and "%F" year-month-day); -1 when the format names no day, month and year.
[[nodiscard]] int xfDateOrderFromFormat(std::wstring_view format);
// The date order of the user's locale (LC_ALL, LC_TIME, LANG); -1 when it cannot be told.
[[nodiscard]] int xfQueryLocaleDateOrder();

// A day of the proleptic Gregorian calendar.
struct xfCalendarDate {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    friend bool operator==(const xfCalendarDate&, const xfCalendarDate&) = default;
};
[[nodiscard]] bool xfIsLeapYear(int year);
[[nodiscard]] int xfDaysInMonth(int year, int month);
// Days since 1 January 1970, and back.
[[nodiscard]] long long xfDaysFromDate(const xfCalendarDate& date);
[[nodiscard]] xfCalendarDate xfDateFromDays(long long days);
// The local date of a time value (seconds since 1970).
[[nodiscard]] xfCalendarDate xfLocalDate(long long time);

// A special date value, on the local date of the program's clock. The base is the first of these the text
// contains: "*TDY" or "*TODAY" today, "*STRMNT" or "*STRMONTH" the first of this month, "*ENDMNT" or
// "*ENDMONTH" the last of this month, "*STRYR" or "*STRYEAR" 1 January, "*ENDYR" or "*ENDYEAR" 31 December;
// any other text the local date of time 0. The offset in days is the number after the first "+", else
// minus the number after the first "-", else 0.
[[nodiscard]] xfCalendarDate xfResolveSpecialDate(std::wstring_view text);
