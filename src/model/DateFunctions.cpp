#include "DateFunctions.h"

#include <algorithm>
#include <ctime>

namespace {

// The number written at [from, from + count) of the text, read as atoi reads
// it: leading blanks, an optional sign, then digits up to the first other
// character (0 when there are none).
int numberAt(std::wstring_view text, size_t from, size_t count) {
    if (from >= text.size()) {
        return 0;
    }
    const std::wstring_view s = text.substr(from, count);
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) {
        negative = s[i] == L'-';
        ++i;
    }
    int v = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        v = v * 10 + (s[i] - L'0');
    }
    return negative ? -v : v;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

void xfSplitDate6(std::wstring_view text, int& first, int& second, int& third) {
    if (text.size() < 6) {
        first = second = third = 0;
        return;
    }
    first = numberAt(text, 0, 2);
    second = numberAt(text, 2, 2);
    third = numberAt(text, 4, 2);
}

void xfSplitDate6Ex(std::wstring_view text, int& first, int& second, int& third) {
    if (text.size() < 6) {
        return;
    }
    first = numberAt(text, 4, 2);
    second = numberAt(text, 2, 2);
    third = numberAt(text, 0, 2);
}

void xfSplitDate8(std::wstring_view text, int& first, int& second, int& third) {
    if (text.size() < 8) {
        first = second = third = 0;
        return;
    }
    first = numberAt(text, 0, 2);
    second = numberAt(text, 2, 2);
    third = numberAt(text, 4, 4);
}

void xfSplitDate8Swapped(std::wstring_view text, int& day, int& month, int& year) {
    if (text.size() < 8) {
        return;
    }
    day = numberAt(text, 6, 2);
    month = numberAt(text, 4, 2);
    year = numberAt(text, 0, 4);
}

void xfSplitDateByFormat(std::wstring& digits, std::wstring& day, std::wstring& month, std::wstring& year,
                         int code, bool expand) {
    std::erase_if(digits, [](wchar_t c) { return c < L'0' || c > L'9'; });
    const size_t fill = code >= 11 && code <= 14 ? 8 : code >= 16 && code <= 18 ? 6 : 0;
    if (digits.size() < fill) {
        digits.insert(0, fill - digits.size(), L'0');
    }
    auto part = [&](size_t from, size_t count) {
        return from < digits.size() ? digits.substr(from, count) : std::wstring();
    };
    auto last = [&](size_t count) {
        return digits.substr(digits.size() > count ? digits.size() - count : 0);
    };
    switch (code) {
    case 1:
    case 4:
    case 11:
    case 14:
        year = part(0, 4);
        month = part(4, 2);
        day = part(6, 2);
        break;
    case 2:
    case 12:
        month = part(0, 2);
        day = part(2, 2);
        year = last(4);
        break;
    case 3:
    case 13:
        day = part(0, 2);
        month = part(2, 2);
        year = last(4);
        break;
    case 5:
    case 15:
        year = part(0, 2);
        day = last(3);
        if (code == 15) {
            month.clear();
        }
        break;
    case 6:
    case 16:
        year = part(0, 2);
        month = part(2, 2);
        day = part(4, 2);
        break;
    case 7:
    case 17:
        day = part(0, 2);
        month = part(2, 2);
        year = part(4, 2);
        break;
    case 8:
    case 18:
        month = part(0, 2);
        day = part(2, 2);
        year = part(4, 2);
        break;
    default:
        return;
    }
    if (expand && year.size() == 2 && code > 10 && code != 15) {
        const int yy = numberAt(year, 0, 2);
        year = std::to_wstring(yy >= 70 && yy <= 99 ? 1900 + yy : 2000 + yy);
    }
}

void xfFormatDate(int code, std::wstring& out, std::wstring_view year, std::wstring_view month,
                  std::wstring_view day) {
    auto two = [](std::wstring_view s) { return s.size() < 2 ? L"0" + std::wstring(s) : std::wstring(s); };
    const std::wstring m = two(month);
    const std::wstring d = two(day);
    // "*JIS" keeps its four-digit year, as it is read back.
    std::wstring y(code >= 16 && code <= 18 && year.size() > 2 ? year.substr(year.size() - 2) : year);
    switch (code) {
    case 11:
    case 14:
    case 16:
        out = y + m + d;
        break;
    case 12:
    case 18:
        out = m + d + y;
        break;
    case 13:
    case 17:
        out = d + m + y;
        break;
    default:
        break;
    }
}

bool xfIsValidDate(int day, int month, int year) {
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    if (month == 2) {
        return day <= 28 || (day == 29 && isLeapYear(year));
    }
    if (day == 31) {
        return month == 1 || month == 3 || month == 5 || month == 7 || month == 8 || month == 10 ||
               month == 12;
    }
    return true;
}

bool xfIsValidJulianDate(int dayOfYear, int year) {
    return year >= 0 && dayOfYear >= 1 && dayOfYear <= (isLeapYear(year) ? 366 : 365);
}

bool xfIsValidTime(unsigned hours, unsigned minutes, unsigned seconds) {
    if (hours > 24 || minutes > 59 || seconds > 59) {
        return false;
    }
    // 24:00:00 is the end of the day; nothing comes after it.
    return hours < 24 || (minutes == 0 && seconds == 0);
}

bool xfTimeFromDateText(std::int64_t& out, std::wstring_view text, int mode) {
    int day = 2;
    int month = 1;
    int year = 1970;
    if (mode == 1) {
        if (text.size() < 8) {
            return false; // no date: not 2 January 1970
        }
        xfSplitDate8Swapped(text, day, month, year);
    }
    if (!xfIsValidDate(day, month, year)) {
        return false;
    }
    if (year >= 70 && year <= 99) {
        year += 1900;
    } else if (year >= 0 && year <= 38) {
        year += 2000;
    }
    year = std::max(year, 1970);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = month == 1 && day == 1 && year == 1970 ? 1 : 0;
    tm.tm_isdst = -1; // the system decides whether daylight saving applies
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        return false;
    }
    out = static_cast<std::int64_t>(t);
    return true;
}
