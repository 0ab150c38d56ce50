#pragma once
// Temporary names. The process has one temporary folder ("@KV" and a random
// part, mode 0700, in the system temporary folder), made on first use and
// removed when the process ends; temporary files and folders live inside it.
// Names are made with mkstemp and mkdtemp, so a name is never handed out twice
// and nobody else can slip a file in under it.
#include <filesystem>
#include <string_view>

// The process temporary folder, made when needed; empty when it cannot be made.
[[nodiscard]] std::filesystem::path xfGetProcessTempFolder();
// Removes the process temporary folder with all it holds.
void xfRemoveProcessTempFolder();

// A new empty file (mode 0600) named by the first three characters of
// `prefix` ("@KV", "@XF", "@QF", "@MA", "@HL", "@DF", "KVC", ...) and a unique
// part, in the process temporary folder (the system temporary folder when
// there is none). Its full path; empty when no file could be made.
[[nodiscard]] std::filesystem::path xfGetTempFileName(std::wstring_view prefix);

// A new folder "@KV" and a unique part (mode 0700) inside the process
// temporary folder; its path ends with a separator (empty when it cannot be
// made). Without a process temporary folder: the system temporary folder,
// and nothing is made.
[[nodiscard]] std::filesystem::path xfCreateUniqueTempFolder();
