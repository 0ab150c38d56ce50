#pragma once
// The column order texts of the grid settings: entries of a field name, ":W" and a width, each ended by
// ";" ("A:W5;B:W3;"), and the hidden fields (names each ended by ";").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A grid has at most this many columns; a longer saved text (a damaged file) is cut there.
inline constexpr std::size_t kMaxColumnOrderEntries = 1000;

// The pieces before each ";", at most kMaxColumnOrderEntries; text after the last ";" is no entry.
[[nodiscard]] std::vector<std::wstring> xfSplitColumnOrder(std::wstring_view text);
// Every entry followed by ";".
[[nodiscard]] std::wstring xfJoinColumnOrder(const std::vector<std::wstring>& entries);
// The name of an entry: the text before its first ":", the whole entry when it has none.
[[nodiscard]] std::wstring_view xfColumnOrderName(std::wstring_view entry);
// "<name>:W<width>".
[[nodiscard]] std::wstring xfColumnOrderEntry(std::wstring_view name, int width);
