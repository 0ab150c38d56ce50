/*
 * Reads the host's date and time texts by cutting digits from fixed positions, and turns its
 * six-digit stamps into a local time_t. The two text parsers choose a layout by the format name
 * and take whatever digits they find there; the only thing they report is an unknown format. The W
 * forms narrow both arguments and pass them on. The stamp conversion stands apart and is strict:
 * digits, calendar and clock are checked before mktime sees them.
 */
#include "xfHostDates.h"

#include "xfText.h"

#include <cctype>
#include <string>

namespace {

// The decimal number at positions [from, to] of the text; it ends at the
// first character that is not a digit or at the end of the text.
short numberAt(std::string_view text, size_t from, size_t to) {
    int v = 0;
    // A position past the end gives 0 instead of a read outside the text. The callers ask for four
    // digits at most, so the largest result is 9999, which fits a short.
    for (size_t i = from; i <= to && i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            break;
        }
        v = v * 10 + (text[i] - '0');
    }
    return static_cast<short>(v);
}

// Only the first four characters count, and case matters, so a name padded with blanks at the end
// still matches.
bool isFormat(std::string_view format, const char* name) { return format.substr(0, 4) == std::string_view(name, 4); }

// Wide arguments are narrowed to at most 32 characters, as the host's names and values are.
std::string narrow32(std::wstring_view w) { return xfEncode(w.substr(0, 32), xfCodePage::Latin1); }

} // namespace

int xfParseHostDate(short& day, short& month, short& year, std::string_view text, std::string_view format) {
    struct Layout {
        const char* name;
        size_t d, m, y, yLen;
    };
    static const Layout layouts[] = {
        {"*MDY", 3, 0, 6, 2}, {"*DMY", 0, 3, 6, 2}, {"*YMD", 6, 3, 0, 2},
        {"*ISO", 8, 5, 0, 4}, {"*USA", 3, 0, 6, 4}, {"*EUR", 0, 3, 6, 4},
    };
    for (const Layout& l : layouts) {
        if (!isFormat(format, l.name)) {
            continue;
        }
        day = numberAt(text, l.d, l.d + 1);
        month = numberAt(text, l.m, l.m + 1);
        // For "*ISO" and "2024-03-15" the year comes from positions 0 to 3, the month from 5 and
        // 6, the day from 8 and 9.
        year = numberAt(text, l.y, l.y + l.yLen - 1);
        if (year >= 0 && year <= 69) {
            year = static_cast<short>(year + 2000);
        } else if (year >= 70 && year <= 99) {
            year = static_cast<short>(year + 1900);
        }
        return 0;
    }
    return -1;
}

int xfParseHostTime(short& hour, short& minute, short& second, std::string_view text, std::string_view format) {
    if (isFormat(format, "*HMS") || isFormat(format, "*ISO") || isFormat(format, "*EUR")) {
        hour = numberAt(text, 0, 1);
        minute = numberAt(text, 3, 4);
        second = numberAt(text, 6, 7);
    } else if (isFormat(format, "*USA")) {
        hour = numberAt(text, 0, 1);
        minute = numberAt(text, 3, 4);
        second = 0;
        // Behind "hh:mm " the letter at position 6 decides: 01:05 PM becomes 13:05, 12:30 AM
        // becomes 0:30, and 12 PM stays 12.
        const bool pm = text.size() > 6 && std::toupper(static_cast<unsigned char>(text[6])) == 'P';
        if (pm && hour >= 1 && hour <= 11) {
            hour = static_cast<short>(hour + 12);
        } else if (!pm && hour == 12) {
            hour = 0;
        }
    } else {
        return -1;
    }
    // Midnight written as 24 becomes hour 0; the date, which this function does not see, is not
    // moved on.
    if (hour == 24) {
        hour = 0;
    }
    return 0;
}

int xfParseHostDateW(short& day, short& month, short& year, std::wstring_view text, std::wstring_view format) {
    return xfParseHostDate(day, month, year, narrow32(text), narrow32(format));
}

int xfParseHostTimeW(short& hour, short& minute, short& second, std::wstring_view text, std::wstring_view format) {
    return xfParseHostTime(hour, minute, second, narrow32(text), narrow32(format));
}

std::optional<std::time_t> xfHostStampToLocalTime(std::wstring_view yymmdd, std::wstring_view hhmmss) {
    auto sixDigits = [](std::wstring_view t, int out[3]) {
        if (t.size() != 6) {
            return false;
        }
        for (wchar_t c : t) {
            if (c < L'0' || c > L'9') {
                return false;
            }
        }
        for (int i = 0; i < 3; ++i) {
            out[i] = (t[2 * i] - L'0') * 10 + (t[2 * i + 1] - L'0');
        }
        return true;
    };
    int d[3], t[3];
    if (!sixDigits(yymmdd, d) || !sixDigits(hhmmss, t)) {
        return std::nullopt;
    }
    const int year = 2000 + d[0], month = d[1], day = d[2];
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // The month is checked before it indexes the table. mktime would quietly turn 30 February into
    // a day in March, so impossible days have to be refused here; "240229" passes because 2024 is
    // a leap year.
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && leap ? 1 : 0)) {
        return std::nullopt;
    }
    if (t[0] > 23 || t[1] > 59 || t[2] > 59) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = t[0];
    tm.tm_min = t[1];
    tm.tm_sec = t[2];
    tm.tm_isdst = -1; // the system decides whether daylight saving applies
    const std::time_t r = std::mktime(&tm);
    // As a time, -1 lies in 1969, so it cannot be a real result for years from 2000 on.
    if (r == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return r;
}
