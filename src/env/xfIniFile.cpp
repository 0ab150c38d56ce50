/*
 * Reads and rewrites profile files as lists of lines. The bytes are decoded, split into lines and
 * searched with sectionName and keyLine, which the single read, the section read and the write all
 * rely on. A write does this inside a locked update, changes or adds a line, and joins all the
 * lines again, so comments and unrelated keys are carried through. The line numbers from locate
 * belong to the IniText they were found in and hold only until a line is inserted.
 */
#include "xfIniFile.h"

#include "xfLockedFile.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <vector>

namespace fs = std::filesystem;

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring_view trim(std::wstring_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::wstring decodeUtf16Le(std::string_view bytes) {
    std::wstring out;
    // Two bytes make one unit, low byte first; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t u = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t lo =
                static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
                // skips the low half. A half without its partner is kept as it stands.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        out += static_cast<wchar_t>(u);
    }
    return out;
}

// A parsed file: its lines without line ends, and how to write them back.
struct IniText {
    std::vector<std::wstring> lines;
    bool crlf = false;
    bool bom = false;
};

IniText split(std::string_view bytes) {
    IniText t;
    t.bom = bytes.starts_with("\xEF\xBB\xBF");
    const std::wstring text = xfDecodeProfileText(bytes);
    size_t pos = 0;
    // A line break at the very end starts no further line: two lines that both end in a break give
    // two entries, not three.
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
            // One such line is enough for the whole file to be written back with CR LF.
            t.crlf = true;
        }
        t.lines.push_back(std::move(line));
        pos = end + 1;
    }
    return t;
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::wstring_view> sectionName(std::wstring_view line) {
    line = trim(line);
    if (line.empty() || line.front() != L'[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    // A header without "]" still counts, and text behind the "]" is ignored.
    if (const size_t close = line.find(L']'); close != std::wstring_view::npos) {
        line = line.substr(0, close);
    }
    return trim(line);
}

// The key and the raw value of a key line; nothing for blank and comment lines.
std::optional<std::pair<std::wstring_view, std::wstring_view>> keyLine(std::wstring_view line) {
    line = trim(line);
    if (line.empty() || line.front() == L';') {
        return std::nullopt;
    }
    // The first "=" divides, so "a=b=c" has the key "a" and the value "b=c". A line without one is
    // a key with an empty value. Both views point into the caller's line and must not outlive it.
    const size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) {
        return std::make_pair(line, std::wstring_view());
    }
    return std::make_pair(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
}

// Line numbers within one IniText. npos means not found, and lastContent has a meaning only when
// section was found.
struct Position {
    size_t section = std::wstring::npos; // header line
    size_t key = std::wstring::npos;     // key line
    size_t lastContent = 0;              // last non-blank line of the section
};

Position locate(const IniText& t, std::wstring_view section, std::wstring_view key) {
    Position p;
    const std::wstring wantSection = xfUpperName(trim(section));
    const std::wstring wantKey = xfUpperName(trim(key));
    for (size_t i = 0; i < t.lines.size(); ++i) {
        if (const auto name = sectionName(t.lines[i])) {
            if (p.section != std::wstring::npos) {
                break; // only the first section of that name counts
            }
            if (xfUpperName(*name) == wantSection) {
                p.section = i;
                p.lastContent = i;
            }
            continue;
        }
        if (p.section == std::wstring::npos) {
            continue;
        }
        // Comments count as content and blank lines do not, so a new key lands ahead of the blank
        // lines that precede the next header.
        if (!trim(t.lines[i]).empty()) {
            p.lastContent = i;
        }
        if (const auto kv = keyLine(t.lines[i]);
            kv && p.key == std::wstring::npos && xfUpperName(kv->first) == wantKey) {
            p.key = i;
        }
    }
    return p;
}

std::wstring_view unquote(std::wstring_view v) {
    // The size check keeps a lone quote from serving as both ends. Only one pair is removed, and
    // blanks inside it survive because trimming came earlier.
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

bool breaksLines(std::wstring_view s) {
    return s.find_first_of(L"\r\n") != std::wstring_view::npos;
}

} // namespace

std::wstring xfDecodeProfileText(std::string_view bytes) {
    // A byte-order mark settles the encoding and is cut off; without one, the round trip below
    // decides.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return xfFromUtf8(bytes.substr(3));
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return decodeUtf16Le(bytes.substr(2));
    }
    std::wstring text = xfFromUtf8(bytes);
    // Only valid UTF-8 comes back unchanged; anything else was written in
    // the Windows code page.
    if (xfToUtf8(text) != bytes) {
        text = xfDecode(bytes, xfCodePage::Cp1252);
    }
    return text;
}

std::optional<std::wstring> xfIniReadValue(const fs::path& file, std::wstring_view section,
                                           std::wstring_view key) {
    const std::optional<std::string> bytes = xfReadFileBytes(file);
    if (!bytes) {
        return std::nullopt;
    }
    const IniText t = split(*bytes);
    const Position p = locate(t, section, key);
    // No value means a missing section or key; a key with nothing after its "=" gives an empty
    // string instead.
    if (p.key == std::wstring::npos) {
        return std::nullopt;
    }
    return std::wstring(unquote(keyLine(t.lines[p.key])->second));
}

std::unordered_map<std::wstring, std::wstring> xfIniReadSection(const fs::path& file, std::wstring_view section) {
    std::unordered_map<std::wstring, std::wstring> values;
    const std::optional<std::string> bytes = xfReadFileBytes(file);
    if (!bytes) {
        return values;
    }
    const IniText t = split(*bytes);
    const std::wstring wanted = xfUpperName(trim(section));
    bool inside = false;
    for (const std::wstring& line : t.lines) {
        if (const auto name = sectionName(line)) {
            if (inside) {
                break; // only the first section of that name counts
            }
            inside = xfUpperName(*name) == wanted;
            continue;
        }
        if (!inside) {
            continue;
        }
        if (const auto kv = keyLine(line)) {
            // emplace leaves an existing entry alone, which is what makes the first key of a name
            // win.
            values.emplace(xfUpperName(kv->first), std::wstring(unquote(kv->second)));
        }
    }
    return values;
}

bool xfIniWriteValue(const fs::path& file, std::wstring_view section, std::wstring_view key,
                     std::wstring_view value) {
    const std::wstring_view s = trim(section);
    const std::wstring_view k = trim(key);
    // Such names would be read back as something else: a key "[x" as a header, ";x" as a comment,
    // "a=b" as the key "a".
    if (breaksLines(s) || breaksLines(k) || s.find(L']') != std::wstring_view::npos ||
        k.find(L'=') != std::wstring_view::npos || k.starts_with(L'[') || k.starts_with(L';')) {
        return false;
    }
    value = value.substr(0, value.find_first_of(L"\r\n"));
    // Writers of one file lock its folder: no lock files beside the settings.
    const std::error_code ec = xfUpdateFileLocked(file, fs::path(), 0600, [&](std::string& content) {
        // The lookup runs on the content handed to this callback, since positions from an earlier
        // read could point at other lines.
        IniText t = split(content);
        const Position p = locate(t, s, k);
        if (p.key != std::wstring::npos) {
            // Keep the key as the file spells it.
            const std::wstring stored(keyLine(t.lines[p.key])->first);
            // The stored key has to be a copy, because the view from keyLine points into the very
            // line replaced here.
            t.lines[p.key] = stored + L'=' + std::wstring(value);
        } else if (p.section != std::wstring::npos) {
            t.lines.insert(t.lines.begin() + static_cast<std::ptrdiff_t>(p.lastContent) + 1,
                           std::wstring(k) + L'=' + std::wstring(value));
        } else {
            // A blank line sets the new section apart, unless the file is empty or already ends
            // with one.
            if (!t.lines.empty() && !trim(t.lines.back()).empty()) {
                t.lines.emplace_back();
            }
            t.lines.push_back(L'[' + std::wstring(s) + L']');
            t.lines.push_back(std::wstring(k) + L'=' + std::wstring(value));
        }
        std::wstring text;
        // Each line gets an end, so a last line that had none gains one.
        for (const std::wstring& line : t.lines) {
            text += line;
            text += t.crlf ? L"\r\n" : L"\n";
        }
        // Only the UTF-8 mark is put back; a file that came as UTF-16 leaves as UTF-8 without a
        // mark.
        content = (t.bom ? "\xEF\xBB\xBF" : "") + xfToUtf8(text);
        return true;
    });
    return !ec;
}
