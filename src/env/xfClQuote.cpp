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
