#pragma once
// Names matched against patterns with two wildcard characters, as the
// command parameters, the condition texts and the grid filters use them.
#include <string_view>

// True when `pattern` matches the whole of `text` (case-sensitive): `run`
// stands for any run of characters (also none), `one` for exactly one.
// The callers pass "*" and "%", or "%" and "_" for LIKE conditions.
[[nodiscard]] bool xfMatchWildcard(std::wstring_view pattern, std::wstring_view text, wchar_t run,
                                   wchar_t one);
