#include "xfPathConfinement.h"

std::wstring xfConfineName(std::wstring_view name) {
    auto isSeparator = [](wchar_t c) { return c == L'/' || c == L'\\' || c == L'\0'; };
    std::size_t end = name.size();
    while (end > 0 && isSeparator(name[end - 1])) {
        --end;
    }
    std::size_t begin = end;
    while (begin > 0 && !isSeparator(name[begin - 1])) {
        --begin;
    }
    const std::wstring_view last = name.substr(begin, end - begin);
    if (last.empty() || last == L"." || last == L"..") {
        return {};
    }
    return std::wstring(last);
}
