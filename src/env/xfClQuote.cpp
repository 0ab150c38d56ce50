/*
 * Quotes text for host CL commands and tests host object names. The quoting wraps the doubled
 * text, so an empty value still becomes a pair of apostrophes.
 */
#include "xfClQuote.h"

std::wstring xfDoubleApostrophes(std::wstring_view value) {
    std::wstring out;
    out.reserve(value.size() + 2);
    for (wchar_t c : value) {
        out += c;
        if (c == L'\'') {
            out += L'\'';
        }
    }
    return out;
}

std::wstring xfClString(std::wstring_view value) {
    return L"'" + xfDoubleApostrophes(value) + L"'";
}

bool xfIsHostObjectName(std::wstring_view name) {
    if (name.empty() || name.size() > 10) {
        return false;
    }
    // Capitals only: "MYLIB" and "$A1" pass, "mylib" fails, and "1LIB" fails on its first
    // character.
    const auto isLetter = [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || c == L'$' || c == L'#' || c == L'@';
    };
    if (!isLetter(name.front())) {
        return false;
    }
    for (const wchar_t c : name.substr(1)) {
        if (!isLetter(c) && !(c >= L'0' && c <= L'9') && c != L'_' && c != L'.') {
            return false;
        }
    }
    return true;
}
