/*
 * Looks up the host's date formats in one table, works out the order in which the user writes
 * dates, and does calendar arithmetic on day numbers. The date order is shared by the whole
 * process in one atomic value: it is read from the locale on first need unless it was set before.
 * A special date is resolved by taking a base from today's local date, turning it into a day
 * number, adding the offset and turning it back, so month and year ends need no treatment of their
 * own.
 */
#include "FieldDates.h"

#include "xfClock.h"

#include <atomic>
#include <climits>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace {

// Rows must stay in the order of their kinds and codes: the lookups by number compute the row as
// kind - 1 or code - 11 and do not search.
constexpr xfDateFormatInfo kFormats[] = {
    {L"*ISO", 1, 11, L'-', L"####%c##%c##"}, {L"*USA", 2, 12, L'/', L"##%c##%c####"},
    {L"*EUR", 3, 13, L'.', L"##%c##%c####"}, {L"*JIS", 4, 14, L'-', L"####%c##%c##"},
    {L"*JUL", 5, 15, L'/', L"##%c###"},      {L"*YMD", 6, 16, L'/', L"##%c##%c##"},
    {L"*DMY", 7, 17, L'/', L"##%c##%c##"},   {L"*MDY", 8, 18, L'/', L"##%c##%c##"},
};

// Not read from the locale yet.
constexpr int kDateOrderUnread = INT_MIN;
// xfSetUserDateOrder stores any negative order as -1, so a caller can never put the "unread" mark
// back by setting a value.
std::atomic<int> g_dateOrder{kDateOrderUnread};

// The number after position `from`: leading blanks, then digits (0 when there are none); held below
// INT_MAX so that no offset overflows.
long long numberAfter(std::wstring_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) {
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + (text[i] - L'0');
        // The limit is applied after every digit, so the next step works on at most INT_MAX * 10 +
        // 9, which fits a long long however many digits follow.
        if (v > INT_MAX) {
            v = INT_MAX;
        }
    }
    return v;
}

bool contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != std::wstring_view::npos;
}

} // namespace

const xfDateFormatInfo* xfFindDateFormat(std::wstring_view name) {
    for (const xfDateFormatInfo& f : kFormats) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

const xfDateFormatInfo* xfFindDateKind(int kind) {
    return kind >= 1 && kind <= 8 ? &kFormats[kind - 1] : nullptr;
}

const xfDateFormatInfo* xfFindDateCode(int code) {
    return code >= 11 && code <= 18 ? &kFormats[code - 11] : nullptr;
}

std::wstring xfFillDateMask(std::wstring_view mask, wchar_t separator) {
    std::wstring out;
    out.reserve(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i) {
        // "##%c##%c####" with "/" becomes "##/##/####". A "%" not followed by "c", or at the very
        // end, is copied as it is.
        if (mask[i] == L'%' && i + 1 < mask.size() && mask[i + 1] == L'c') {
            out.push_back(separator);
            ++i;
        } else {
            out.push_back(mask[i]);
        }
    }
    return out;
}

int xfGetUserDateOrder() {
    int order = g_dateOrder.load();
    if (order == kDateOrderUnread) {
        int expected = kDateOrderUnread;
        // The locale's order is stored only if the value is still unread, so an order set by
        // another thread in the meantime wins. The second load then returns whichever was stored.
        g_dateOrder.compare_exchange_strong(expected, xfQueryLocaleDateOrder());
        order = g_dateOrder.load();
    }
    return order;
}

void xfSetUserDateOrder(int order) {
    g_dateOrder.store(order < 0 ? -1 : order);
}

int xfDateOrderFromFormat(std::wstring_view format) {
    // The place of the first conversion of each part.
    int day = -1;
    int month = -1;
    int year = -1;
    int seen = 0;
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != L'%') {
            continue;
        }
        // Stepping over the character after "%" also consumes "%%" as a pair, so the "d" in "%%d"
        // is not taken for a day.
        ++i;
        // Flags and modifiers ("%-d", "%Ey") do not change what is written.
        while (i < format.size() &&
               (format[i] == L'E' || format[i] == L'O' || format[i] == L'-' || format[i] == L'_' ||
                format[i] == L'0' || format[i] == L'^' || format[i] == L'#')) {
            ++i;
        }
        if (i >= format.size()) {
            break;
        }
        switch (format[i]) {
        case L'D':
            return kDateOrderMonthDayYear;
        case L'F':
            return kDateOrderYearMonthDay;
        case L'd':
        case L'e':
            // Only the first conversion of each part gets a place: "%d/%m/%Y" gives day 0, month 1
            // and year 2, hence day-month-year.
            day = day < 0 ? seen++ : day;
            break;
        case L'm':
        case L'b':
        case L'B':
        case L'h':
            month = month < 0 ? seen++ : month;
            break;
        case L'y':
        case L'Y':
        case L'C':
        case L'G':
        case L'g':
            year = year < 0 ? seen++ : year;
            break;
        default:
            break;
        }
    }
    if (day < 0 || month < 0 || year < 0) {
        return -1;
    }
    // Three of the six possible orders have a constant; one such as year, day, month ends as -1,
    // like a format with a part missing.
    if (year < month && month < day) {
        return kDateOrderYearMonthDay;
    }
    if (day < month && month < year) {
        return kDateOrderDayMonthYear;
    }
    if (month < day && day < year) {
        return kDateOrderMonthDayYear;
    }
    return -1;
}

int xfQueryLocaleDateOrder() {
    // A separate locale object leaves the locale of the process untouched.
    const locale_t user = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) {
        return -1;
    }
    // The conversions of a date format are ASCII in every locale; other characters do not matter here.
    std::wstring format;
    // The format string belongs to the locale object, so it has to be copied before freelocale.
    for (const char* p = ::nl_langinfo_l(D_FMT, user); p != nullptr && *p != 0; ++p) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and pass the
        // test.
        format.push_back(static_cast<unsigned char>(*p) < 0x80 ? static_cast<wchar_t>(*p) : L'?');
    }
    ::freelocale(user);
    return xfDateOrderFromFormat(format);
}

// 2000 is a leap year, 1900 is not.
bool xfIsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int xfDaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Also keeps the table index in range; 0 tells the caller that the month does not exist.
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && xfIsLeapYear(year) ? 29 : kDays[month - 1];
}

// The civil-calendar conversions count in eras of 400 years, which repeat exactly.
long long xfDaysFromDate(const xfCalendarDate& date) {
    // Years are counted from March, so that the leap day is the last day of a year; January and
    // February belong to the year before.
    const long long y = static_cast<long long>(date.year) - (date.month <= 2 ? 1 : 0);
    // Division rounds towards zero, so negative years are shifted first to land in the era below.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long m = date.month;
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970. For that date era is
    // 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

xfCalendarDate xfDateFromDays(long long days) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    // The corrections take out the leap days, so that dividing by 365 does not run into the next
    // year at the end of a leap year.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 are March to December; 10 and 11 are January and February, for which the year
    // goes up by one below.
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

xfCalendarDate xfLocalDate(long long time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    // A time that cannot be converted gives the default date, 1 January 1970.
    if (::localtime_r(&t, &tm) == nullptr) {
        return {};
    }
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

xfCalendarDate xfResolveSpecialDate(std::wstring_view text) {
    long long offset = 0;
    if (const std::size_t plus = text.find(L'+'); plus != std::wstring_view::npos) {
        offset = numberAfter(text, plus + 1);
    } else if (const std::size_t minus = text.find(L'-'); minus != std::wstring_view::npos) {
        offset = -numberAfter(text, minus + 1);
    }

    xfCalendarDate base;
    // The clock is read once, so year, month and day come from the same moment even around
    // midnight.
    const xfCalendarDate today = xfLocalDate(static_cast<long long>(xfNowTime()));
    if (contains(text, L"*TDY") || contains(text, L"*TODAY")) {
        base = today;
    } else if (contains(text, L"*STRMNT") || contains(text, L"*STRMONTH")) {
        base = {today.year, today.month, 1};
    } else if (contains(text, L"*ENDMNT") || contains(text, L"*ENDMONTH")) {
        base = {today.year, today.month, xfDaysInMonth(today.year, today.month)};
    } else if (contains(text, L"*STRYR") || contains(text, L"*STRYEAR")) {
        base = {today.year, 1, 1};
    } else if (contains(text, L"*ENDYR") || contains(text, L"*ENDYEAR")) {
        base = {today.year, 12, 31};
    } else {
        base = xfLocalDate(0);
    }
    // Going through day numbers carries over month and year ends: "*ENDMONTH+1" in December gives
    // 1 January of the next year.
    return xfDateFromDays(xfDaysFromDate(base) + offset);
}
