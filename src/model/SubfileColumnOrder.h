#pragma once
// The column order texts of the grid settings: entries of a field name, ":W" and a width, each ended by
// ";" ("A:W5;B:W3;"), and the hidden fields (names each ended by ";").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class xfSubfileModel;

// The label column the model makes when no column of the record can hold the summary labels.
inline constexpr wchar_t kSummaryLabelColumn[] = L"XFSUMLABEL";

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

// Whether the user has arranged the subfile's columns by dragging their headings since its layout was last
// reset (key ColumnsMoved of its grid settings): the arrangement then stands as saved, and the sort fields
// no longer move to the front. Without a settings file: not arranged, and nothing is stored.
[[nodiscard]] bool xfGetColumnsMoved(const xfSubfileModel& subfile);
void xfSetColumnsMoved(const xfSubfileModel& subfile, bool moved);
