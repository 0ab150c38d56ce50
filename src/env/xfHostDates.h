#pragma once
// Dates and times as the host writes them.
#include <ctime>
#include <optional>
#include <string_view>

// A date in one of the host's named formats ("*MDY", "*DMY", "*YMD", "*ISO",
// "*USA", "*EUR"). The digits sit at fixed positions whatever the separators
// are. Two-digit years 0-69 are 2000-2069, 70-99 are 1970-1999.
// 0, or -1 for a format it does not know (the outputs are then untouched).
int xfParseHostDate(short& day, short& month, short& year, std::string_view text, std::string_view format);
int xfParseHostDateW(short& day, short& month, short& year, std::wstring_view text, std::wstring_view format);

// A time in "*HMS", "*ISO", "*EUR" (hh.mm.ss) or "*USA" (hh:mm AM/PM).
int xfParseHostTime(short& hour, short& minute, short& second, std::string_view text, std::string_view format);
int xfParseHostTimeW(short& hour, short& minute, short& second, std::wstring_view text, std::wstring_view format);

// The host's six-digit stamps of its answers: a date yymmdd (years 2000 to
// 2099) and a time hhmmss, read as local time. Anything that is not six
// digits, or not a real date or time, is refused.
[[nodiscard]] std::optional<std::time_t> xfHostStampToLocalTime(std::wstring_view yymmdd, std::wstring_view hhmmss);
