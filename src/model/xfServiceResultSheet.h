#pragma once
// The note an interactive SQL service answer leaves when it brings no rows, and the worksheet that carries
// it: one label at the second row, first column.
#include <cstdio>
#include <string>
#include <string_view>

class xfQQueryFile;

// A label cell of an exported sheet holds at most this many bytes of CP1252 before the worksheet's own
// cut.
inline constexpr std::size_t kServiceSheetCellBytes = 4096;

// The failure note for a code that is neither empty nor "0" ("SQL SINTAX ERROR" in place of the message
// for -104), the notification for code "0" with the message "NO QUERY RESULTS", else empty.
[[nodiscard]] std::wstring xfServiceResultNote(const xfQQueryFile& result);

// Writes a worksheet with the note at row 1, column 0 (in CP1252) to the file opened "wb", and closes
// the file. An empty note gives a sheet without cells.
void xfWriteServiceNoteSheet(std::FILE* file, std::wstring_view note);
