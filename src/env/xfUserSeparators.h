#pragma once
// The user's decimal, thousands and date separators: what the user sees in
// edited numbers and dates uses these, never fixed characters. The current
// environment (za400EnvironmentControl) holds them, read from the user's
// locale when it is made; these functions read and set the current
// environment's separators (tests set them).
#include <string>

struct xfUserSeparators {
    wchar_t decimal = L',';
    wchar_t thousands = L'.';
    wchar_t date = L'/';
};

[[nodiscard]] xfUserSeparators xfGetUserSeparators();
void xfSetUserSeparators(const xfUserSeparators& separators);

// The separators of the user's locale (LC_ALL, LC_NUMERIC, LC_TIME, LANG) as
// the system gives them; a text is empty where the locale has none or cannot
// be loaded.
struct xfLocaleSeparatorTexts {
    std::wstring decimal;
    std::wstring thousands;
    std::wstring date;
};
[[nodiscard]] xfLocaleSeparatorTexts xfQueryLocaleSeparators();

// The separators kept from the locale's texts: the first character of each,
// "." "," and "/" where a text is empty. When the decimal and thousands
// separators are equal, the decimal one becomes "," if it was "." and "."
// otherwise, so numbers can still be read back.
[[nodiscard]] xfUserSeparators xfSeparatorsFromLocale(const xfLocaleSeparatorTexts& texts);
