/*
 * Keeps registry-like settings in one text file per root, as keys holding named strings and 32-bit
 * numbers. A get reads and parses the whole file each time, so it sees what other processes have
 * written since. A set parses the file again under a lock, changes one value and writes everything
 * back. Keys and values are found by their upper-case names, while the spelling they were first
 * written with is what goes back into the file. Nothing is cached between calls.
 */
#include "xfRegistry.h"

#include "xfFolders.h"
#include "xfLockedFile.h"
#include "xfText.h"

#include <cstdio>
#include <locale.h>
#include <map>
#include <wctype.h>

namespace fs = std::filesystem;

namespace {

// It begins with a semicolon, so parse skips it, and serialize writes it afresh each time.
const char kHeader[] = "; Kestrav400 settings hive: [key path], then name=sz:text or name=dword:hex\n";

struct Value {
    std::wstring name; // as first written
    xfRegistryValue data;
};

struct Key {
    std::wstring path;                    // as first written
    std::map<std::wstring, Value> values; // by upper-case name
};

using Hive = std::map<std::wstring, Key>; // by upper-case path

// Leading and trailing backslashes do not make a different key.
std::wstring_view trimBackslashes(std::wstring_view path) {
    while (!path.empty() && path.front() == L'\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == L'\\') {
        path.remove_suffix(1);
    }
    return path;
}

// Control characters are escaped so that a line break in a text cannot end its line, and the
// percent sign so that unescape gives back the same text. Names and paths also escape the
// characters that parse gives a meaning: a name starting with a semicolon would otherwise be read
// as a comment.
bool mustEscape(unsigned char b, bool isName) {
    if (b < 0x20 || b == 0x7F || b == '%') {
        return true;
    }
    return isName && (b == '=' || b == '[' || b == ']' || b == ';');
}

std::string escape(std::wstring_view text, bool isName) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Works on UTF-8 bytes; those from 0x80 up pass through as they are. A line feed becomes %0A
    // and a percent sign %25.
    for (const char c : xfToUtf8(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (mustEscape(b, isName)) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::wstring unescape(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign without two hex digits after it stays as it is, so a hand-written "100%"
        // reads as typed.
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexDigit(text[i + 1]) << 4 | hexDigit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    // Decoded only once all bytes are together, because one character may span several escapes:
    // %C3%A9 is a single letter.
    return xfFromUtf8(bytes);
}

// Lines that do not parse are skipped and the rest still counts. Since serialize writes only what
// is in the hive, comments and skipped lines disappear from the file at the next change.
Hive parse(std::string_view content) {
    Hive hive;
    Key* current = nullptr;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1); // edited by hand with CR LF line ends
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string_view::npos || close == 0) {
                // Without a current key the values below a broken header are dropped; otherwise
                // they would land in the key before it.
                current = nullptr;
                continue;
            }
            const std::wstring path(trimBackslashes(unescape(line.substr(1, close - 1))));
            // A key whose header appears twice, in whatever case, is merged into one, and the
            // first spelling of the path stays.
            Key& key = hive[xfUpperName(path)];
            if (key.path.empty()) {
                key.path = path;
            }
            current = &key;
            continue;
        }
        // The first equals sign separates name and value, since escape writes one inside a name as
        // %3D. The text may hold more of them: a%3Db=sz:x=1 is the name a=b with the text x=1.
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) {
            continue;
        }
        const std::string_view typed = line.substr(eq + 1);
        Value v;
        v.name = unescape(line.substr(0, eq));
        if (typed.starts_with("sz:")) {
            v.data.type = xfRegistryValue::Type::String;
            v.data.text = unescape(typed.substr(3));
        } else if (typed.starts_with("dword:")) {
            unsigned long n = 0;
            const std::string digits(typed.substr(6));
            // The width of 8 keeps the number within 32 bits: 0000001f gives 31, and digits after
            // the eighth are ignored.
            if (digits.empty() || std::sscanf(digits.c_str(), "%8lx", &n) != 1) {
                continue;
            }
            v.data.type = xfRegistryValue::Type::Dword;
            v.data.number = static_cast<uint32_t>(n);
        } else {
            continue;
        }
        // When a name is repeated within a key, the last line wins. The move is only a cast here,
        // so the name is still whole when its upper-case form is made.
        current->values.insert_or_assign(xfUpperName(v.name), std::move(v));
    }
    return hive;
}

// The maps are sorted by upper-case name, so the same hive gives the same file whatever order its
// values were set in.
std::string serialize(const Hive& hive) {
    std::string out = kHeader;
    for (const auto& [folded, key] : hive) {
        out += '[' + escape(key.path, true) + "]\n";
        for (const auto& [n, v] : key.values) {
            out += escape(v.name, true);
            if (v.data.type == xfRegistryValue::Type::String) {
                out += "=sz:" + escape(v.data.text, false) + '\n';
            } else {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(v.data.number));
                out += std::string("=dword:") + hex + '\n';
            }
        }
    }
    return out;
}

Hive readHive(xfRegistryRoot root) {
    // A hive that cannot be read holds nothing: every value takes its default.
    const std::optional<std::string> content = xfReadFileBytes(xfRegistryHiveFile(root));
    return content ? parse(*content) : Hive{};
}

// Compares only the field that the type uses; the other one carries no meaning.
bool sameValue(const xfRegistryValue& a, const xfRegistryValue& b) {
    if (a.type != b.type) {
        return false;
    }
    return a.type == xfRegistryValue::Type::String ? a.text == b.text : a.number == b.number;
}

bool setValue(xfRegistryRoot root, std::wstring_view keyPath, std::wstring_view name,
              const xfRegistryValue& value) {
    const fs::path file = xfRegistryHiveFile(root);
    if (!xfMakeFolders(file.parent_path())) {
        return false; // no rights on the machine folder: dropped without a word
    }
    // Others on the machine may read the machine hive, but only the owner may read the user's.
    const mode_t mode = root == xfRegistryRoot::LocalMachine ? 0644 : 0600;
    const std::wstring path(trimBackslashes(keyPath));
    const std::error_code ec =
        xfUpdateFileLocked(file, file.parent_path() / "registry.lock", mode, [&](std::string& content) {
            // Parsed from the content read under the lock, so values another process wrote in the
            // meantime are kept. A missing file arrives as empty content and gives an empty hive.
            Hive hive = parse(content);
            Key& key = hive[xfUpperName(path)];
            if (key.path.empty()) {
                key.path = path;
            }
            const std::wstring folded = xfUpperName(name);
            if (auto it = key.values.find(folded); it != key.values.end()) {
                if (sameValue(it->second.data, value)) {
                    // An unchanged value leaves the file alone, and setValue still answers true
                    // because no error occurred.
                    return false;
                }
                // Only the data is replaced, so the name keeps its first spelling.
                it->second.data = value;
            } else {
                key.values.emplace(folded, Value{std::wstring(name), value});
            }
            content = serialize(hive);
            return true;
        });
    return !ec;
}

// Made once and kept for the life of the process. When it cannot be made it is null, and
// xfUpperName then folds only a to z.
locale_t unicodeLocale() {
    // The process's own locale may be "C"; names fold the same way whatever it is.
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

const wchar_t* xfRegistryRootName(xfRegistryRoot root) {
    return root == xfRegistryRoot::LocalMachine ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
}

fs::path xfRegistryHiveFile(xfRegistryRoot root) {
    if (root == xfRegistryRoot::LocalMachine) {
        return xfMachineDataFolder() / "registry.txt";
    }
    return xfUserConfigFolder() / "kestrav400" / "registry.txt";
}

std::optional<xfRegistryValue> xfRegistryGet(xfRegistryRoot root, std::wstring_view keyPath,
                                             std::wstring_view name) {
    const Hive hive = readHive(root);
    const auto key = hive.find(xfUpperName(trimBackslashes(keyPath)));
    if (key == hive.end()) {
        return std::nullopt;
    }
    const auto value = key->second.values.find(xfUpperName(name));
    if (value == key->second.values.end()) {
        return std::nullopt;
    }
    return value->second.data;
}

std::optional<std::wstring> xfRegistryGetString(xfRegistryRoot root, std::wstring_view keyPath,
                                                std::wstring_view name) {
    std::optional<xfRegistryValue> v = xfRegistryGet(root, keyPath, name);
    // A value of the other type counts as missing and is not converted.
    if (!v || v->type != xfRegistryValue::Type::String) {
        return std::nullopt;
    }
    return std::move(v->text);
}

std::optional<uint32_t> xfRegistryGetDword(xfRegistryRoot root, std::wstring_view keyPath,
                                           std::wstring_view name) {
    const std::optional<xfRegistryValue> v = xfRegistryGet(root, keyPath, name);
    if (!v || v->type != xfRegistryValue::Type::Dword) {
        return std::nullopt;
    }
    return v->number;
}

bool xfRegistrySetString(xfRegistryRoot root, std::wstring_view keyPath, std::wstring_view name,
                         std::wstring_view text) {
    xfRegistryValue v;
    v.type = xfRegistryValue::Type::String;
    v.text = std::wstring(text);
    return setValue(root, keyPath, name, v);
}

bool xfRegistrySetDword(xfRegistryRoot root, std::wstring_view keyPath, std::wstring_view name,
                        uint32_t number) {
    xfRegistryValue v;
    v.type = xfRegistryValue::Type::Dword;
    v.number = number;
    return setValue(root, keyPath, name, v);
}

// Gives the lookup form of key paths and value names. Both reading and writing must go through it,
// or a stored value would not be found again. Each character is folded by itself, so the length
// stays the same.
std::wstring xfUpperName(std::wstring_view name) {
    std::wstring out(name);
    const locale_t loc = unicodeLocale();
    for (wchar_t& c : out) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        } else if (c >= 0x80 && loc != static_cast<locale_t>(nullptr)) {
            c = static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(c), loc));
        }
    }
    return out;
}
