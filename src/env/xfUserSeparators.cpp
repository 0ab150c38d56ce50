/*
 * Finds the user's decimal, thousands and date separators in the locale, and passes reads and
 * changes of the separators in use to the current environment. xfQueryLocaleSeparators collects
 * the locale's texts; xfSeparatorsFromLocale reduces each to one character, fills gaps and settles
 * a clash.
 */
#include "xfUserSeparators.h"

#include "za400EnvironmentControl.h"

#include <clocale>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>

namespace {

// A locale text (in the locale's own character set) as wide text.
std::wstring wideText(const char* text) {
    std::wstring out;
    if (!text) {
        return out;
    }
    std::mbstate_t state{};
    const char* end = text + std::char_traits<char>::length(text);
    while (text < end) {
        wchar_t c = 0;
        const std::size_t n = std::mbrtowc(&c, text, static_cast<std::size_t>(end - text), &state);
        // A zero, invalid or incomplete sequence ends the conversion; the characters before it are
        // kept.
        if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            break;
        }
        out += c;
        text += n;
    }
    return out;
}

// The first literal character of a date format ("%d/%m/%Y" gives "/").
std::wstring dateSeparatorOf(std::wstring_view format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') {
            if (format[i] != L' ') {
                return std::wstring(1, format[i]);
            }
            continue;
        }
        // Skip the conversion with its flags and modifiers.
        ++i;
        // Stops on the conversion letter, which the loop's own increment then passes: in
        // "%-d.%m.%Y" the "-" and "d" are skipped and "." is the result.
        while (i < format.size() && (format[i] == L'E' || format[i] == L'O' || format[i] == L'-' ||
                                     format[i] == L'_' || format[i] == L'0' || format[i] == L'^')) {
            ++i;
        }
        // "%D" is short for "%m/%d/%y" and "%F" for "%Y-%m-%d", so the separator lies inside the
        // conversion.
        if (i < format.size() && format[i] == L'D') {
            return L"/";
        }
        if (i < format.size() && format[i] == L'F') {
            return L"-";
        }
    }
    return {};
}

} // namespace

xfUserSeparators xfGetUserSeparators() {
    return xfGetEnvironment()->GetUserSeparators();
}

void xfSetUserSeparators(const xfUserSeparators& separators) {
    xfGetEnvironment()->SetUserSeparators(separators);
}

xfLocaleSeparatorTexts xfQueryLocaleSeparators() {
    xfLocaleSeparatorTexts texts;
    const locale_t user =
        ::newlocale(LC_CTYPE_MASK | LC_NUMERIC_MASK | LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) {
        return texts;
    }
    // The texts come in the locale's character set; convert them under it, on this thread only.
    const locale_t previous = ::uselocale(user);
    texts.decimal = wideText(::nl_langinfo_l(RADIXCHAR, user));
    texts.thousands = wideText(::nl_langinfo_l(THOUSEP, user));
    texts.date = dateSeparatorOf(wideText(::nl_langinfo_l(D_FMT, user)));
    ::uselocale(previous);
    ::freelocale(user);
    return texts;
}

xfUserSeparators xfSeparatorsFromLocale(const xfLocaleSeparatorTexts& texts) {
    xfUserSeparators s;
    s.decimal = texts.decimal.empty() ? L'.' : texts.decimal.front();
    s.thousands = texts.thousands.empty() ? L',' : texts.thousands.front();
    s.date = texts.date.empty() ? L'/' : texts.date.front();
    // With decimal "," and no thousands text, both are "," at this point; the decimal separator
    // turns into "." and the thousands separator stays ",".
    if (s.decimal == s.thousands) {
        s.decimal = s.decimal == L'.' ? L',' : L'.';
    }
    return s;
}
