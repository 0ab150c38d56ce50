#pragma once
// Local copies of host catalogues: where they live and whether today's copy can serve.
#include <ctime>
#include <filesystem>
#include <string_view>

// True when both times fall on the same local date: day, month and year.
[[nodiscard]] bool xfIsSameLocalDate(std::time_t first, std::time_t second);
// True when the file exists and was last written on today's local date: the whole date, so a copy from
// the same day of another month or year is not today's (the injected clock's today).
[[nodiscard]] bool xfIsFileModifiedToday(const std::filesystem::path& path);
// A catalogue copy serves when it opens, is not empty and was written today.
[[nodiscard]] bool xfIsCatalogueFileCurrent(const std::filesystem::path& path);
// "<Xml>/<folder>/<file>" ("<Xml>/<file>" for an empty folder), the folders made when missing. Empty when
// there is no per-user host folder or the folder (a library name from the host) is no plain folder name.
[[nodiscard]] std::filesystem::path xfCatalogueFile(std::wstring_view folder, std::string_view file);
