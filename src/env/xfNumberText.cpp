/*
 * Turns wide text into a whole number in one pass: skip white space, note the sign, gather digits,
 * then clamp to the caller's limits.
 */
#include "xfNumberText.h"

#include <algorithm>
#include <cwctype>

long long xfReadDecimalInRange(std::wstring_view text, long long low, long long high) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Past this every further digit only pushes the value further beyond any int-sized limit.
    constexpr long long kCeiling = LLONG_MAX / 10 - 10;
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Since value never exceeds kCeiling, value * 10 + 9 stays below LLONG_MAX and cannot
        // overflow.
        value = std::min(value * 10 + (text[i] - L'0'), kCeiling);
    }
    return std::clamp(negative ? -value : value, low, high);
}
