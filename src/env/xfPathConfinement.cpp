/*
 * Checks names and paths before they are used on the file system. Two functions judge text alone,
 * reducing a path to its last part or testing a folder name; the third asks the file system where
 * a path really leads.
 */
#include "xfPathConfinement.h"

#include "xfFileHelpers.h"
#include "xfText.h"

#include <climits>
#include <cstdint>
#include <filesystem>

// Trailing separators are skipped first: "a/b.jpg/" gives "b.jpg", while "a/.." gives an empty
// name.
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

bool xfIsPlainFolderName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L".." || name.size() > NAME_MAX) {
        return false;
    }
    for (const wchar_t c : name) {
        const auto u = static_cast<std::uint32_t>(c);
        // A character the UTF-8 form cannot hold would be written as a substitute and meet another name.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF ||
            c == L'/' || c == L'\\') {
            return false;
        }
    }
    // The limit counts bytes: 200 characters of two bytes each pass the first test but fail here.
    return xfToUtf8(name).size() <= NAME_MAX;
}

bool xfIsWithinFolder(const std::wstring& folder, const std::wstring& path) {
    if (folder.empty() || path.empty()) {
        return false;
    }
    std::error_code ec;
    // canonical() resolves links and "..", and fails for a path that does not exist.
    const std::filesystem::path base = std::filesystem::canonical(xfToPath(folder), ec);
    if (ec) {
        return false;
    }
    const std::filesystem::path file = std::filesystem::canonical(xfToPath(path), ec);
    if (ec) {
        return false;
    }
    auto b = base.begin();
    auto f = file.begin();
    // Comparing whole components keeps "/a/bc" out of "/a/b".
    for (; b != base.end(); ++b, ++f) {
        if (f == file.end() || *f != *b) {
            return false;
        }
    }
    // The folder itself is not within itself.
    return f != file.end();
}
