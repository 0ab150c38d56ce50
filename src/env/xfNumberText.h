#pragma once
// Integers in host texts and local files, read as the C runtime's conversion reads them: leading white
// space, an optional sign, then digits up to the first other character; 0 when there are none. Values
// beyond the limits stop at them instead of wrapping, so a hostile text cannot turn into a negative size.
#include <climits>
#include <string_view>

[[nodiscard]] long long xfReadDecimalInRange(std::wstring_view text, long long low, long long high);
[[nodiscard]] inline int xfReadInt(std::wstring_view text) {
    return static_cast<int>(xfReadDecimalInRange(text, INT_MIN, INT_MAX));
}
