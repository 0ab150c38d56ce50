#pragma once
// Plain profile files (grid settings, command caches, font and navigation bar
// files, version files) with the rules of the Windows private-profile calls:
// - "[section]" lines and "key=value" lines; sections and keys are compared
//   without regard to case; blanks around names and values do not count; a
//   value in matching quotes ('' or "") loses them; ";" lines are comments;
// - the first section of a name and the first key of a name in it count;
// - a write replaces the key's line in place, adds a missing key at the end
//   of its section and a missing section at the end of the file; every other
//   line stays as it was.
// Files are read as UTF-8 (a file that is not valid UTF-8 is read as
// Windows-1252, the code page of files brought from Windows; a UTF-16 file
// with its byte-order mark is read too) and written as UTF-8.
// No escaping of any kind: a value is the text of its line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The value of a key; nothing when the file, the section or the key is missing.
[[nodiscard]] std::optional<std::wstring> xfIniReadValue(const std::filesystem::path& file,
                                                         std::wstring_view section, std::wstring_view key);

// Every key of a section, the file read once: the key upper-cased, its value (the first key of a name
// counts). Empty when the file or the section is missing.
[[nodiscard]] std::unordered_map<std::wstring, std::wstring> xfIniReadSection(const std::filesystem::path& file,
                                                                              std::wstring_view section);

// Sets a key; false when the file cannot be written (the folder must exist),
// leaving the file as it was. A line break ends the value, because the file
// has no way to hold one; a section or key that would break the file's lines
// (line breaks, "]" in a section, "=" in a key, or one starting with "[" or
// ";") is refused.
bool xfIniWriteValue(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key,
                     std::wstring_view value);

// The text of a profile file by the rules above.
[[nodiscard]] std::wstring xfDecodeProfileText(std::string_view bytes);
