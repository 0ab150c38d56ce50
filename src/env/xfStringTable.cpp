/*
 * Parses language texts and looks up strings by id in two layers, the loaded language over the
 * compiled-in table. Both come through the same parser: LineReader hands over the meaningful
 * lines, the first must be the header, and each later one becomes an id with its text or is
 * skipped. SetLanguage then checks a parsed file against the built-in texts before it replaces the
 * upper layer. The built-in map and the program language are written only in the constructor, so
 * they may be read without the mutex, which guards the loaded texts and their language id.
 */
#include "xfStringTable.h"

#include "xfMessageFormat.h"
#include "xfText.h"
#include "xfTrace.h"

#include <charconv>
#include <fstream>
#include <system_error>

// The bytes of src/res/strings.tsv, compiled in.
extern const unsigned char kvBuiltinStrings[];
extern const std::size_t kvBuiltinStringsSize;

namespace {

constexpr std::string_view kHeader = "LANGUAGE ";

bool ParseNumber(std::string_view text, unsigned& value) {
    // Five digits always fit an unsigned, so the range test below does the rest: "70000" passes
    // here and fails there, "00007" is 7, "000007" is refused.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 65535;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes the C escapes of a text; nothing for an unknown or cut escape.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // Steps from the backslash to the letter after it; a backslash that ends the text is a cut
        // escape.
        if (++i >= text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case '\\':
            out.push_back('\\');
            break;
        case '"':
            out.push_back('"');
            break;
        case '\'':
            out.push_back('\'');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'x':
        case 'u': {
            const std::size_t digits = text[i] == 'x' ? 2 : 4;
            // i stands on the letter, so the last digit is at i + digits. For "\x41" that is 1 + 2
            // = 3 in a text of size 4; "\x4" has size 3 and is refused.
            if (i + digits >= text.size()) {
                return std::nullopt;
            }
            unsigned code = 0;
            for (std::size_t d = 1; d <= digits; ++d) {
                const int h = HexDigit(text[i + d]);
                if (h < 0) {
                    return std::nullopt;
                }
                code = code * 16 + static_cast<unsigned>(h);
            }
            // Leaves i on the last digit; the loop's own increment moves past it.
            i += digits;
            // A NUL or a lone surrogate has no place in a text.
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
                return std::nullopt;
            }
            out += xfToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// One entry line: "<id>, <text>" or "<id>\t<text>".
bool ParseEntry(std::string_view line, unsigned& id, std::wstring& text) {
    // npos means the line holds nothing but digits and so no separator; a line that starts with
    // another character gives an empty number, which ParseNumber refuses.
    const std::size_t digits = line.find_first_not_of("0123456789");
    if (digits == std::string_view::npos || !ParseNumber(line.substr(0, digits), id)) {
        return false;
    }
    std::string_view rest = line.substr(digits);
    if (rest.starts_with(",")) {
        rest.remove_prefix(1);
        // Blanks are dropped after a comma only; after a tab they belong to the text.
        while (rest.starts_with(" ")) {
            rest.remove_prefix(1);
        }
    } else if (rest.starts_with("\t")) {
        rest.remove_prefix(1);
    } else {
        return false;
    }
    // The wrapping quotes go before the escapes are undone, so "\"Hi\"" in the file becomes \"Hi\"
    // and then "Hi" with its quotes. The size test keeps a lone quote as text.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        rest = rest.substr(1, rest.size() - 2);
    }
    const auto bytes = Unescape(rest);
    if (!bytes) {
        return false;
    }
    std::wstring decoded = xfFromUtf8(*bytes);
    // Bytes that are no UTF-8 decode to replacement characters: the line is not a text of ours.
    if (decoded.find(L'\uFFFD') != std::wstring::npos || decoded.size() > kStringTextMaxChars) {
        return false;
    }
    text = std::move(decoded);
    return true;
}

// The lines of a language text that say something: the byte-order mark, line ends, empty lines and
// comments are passed over.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : m_rest(bytes) {
        if (m_rest.starts_with("\xEF\xBB\xBF")) {
            m_rest.remove_prefix(3);
        }
    }
    // The line is a view into the reader's bytes, which must outlive it. Passed-over lines are
    // counted too, so Number() matches the line in the file.
    bool Next(std::string_view& line) {
        while (!m_rest.empty()) {
            const std::size_t end = m_rest.find('\n');
            line = m_rest.substr(0, end);
            m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
            ++m_number;
            // Done before the empty test, so that a blank CRLF line counts as empty.
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            if (!line.empty() && !line.starts_with('#')) {
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] long Number() const { return static_cast<long>(m_number); }

private:
    std::string_view m_rest;
    std::size_t m_number = 0;
};

// The language of a header line "LANGUAGE <id>"; 0 when the line is none.
uint16_t HeaderLanguage(std::string_view line) {
    unsigned language = 0;
    // The number must reach the end of the line: a trailing blank after it makes the header
    // invalid.
    if (!line.starts_with(kHeader) || !ParseNumber(line.substr(kHeader.size()), language)) {
        return 0;
    }
    return static_cast<uint16_t>(language);
}

} // namespace

xfLanguageFile xfParseLanguageText(std::string_view bytes) {
    xfLanguageFile file;
    if (bytes.size() > kLanguageFileMaxBytes) {
        return file;
    }
    LineReader reader(bytes);
    std::string_view line;
    if (!reader.Next(line) || (file.language = HeaderLanguage(line)) == 0) {
        xfTraceFormat(L"Language file: no language header at line %d", reader.Number());
        return {};
    }
    while (reader.Next(line)) {
        unsigned id = 0;
        std::wstring text;
        // A full table still takes a line whose id it already has, because that replaces a text
        // and adds none.
        if (!ParseEntry(line, id, text) ||
            (file.texts.size() >= kStringTableMaxEntries && !file.texts.contains(id))) {
            xfTraceFormat(L"Language file: line %d skipped", reader.Number());
            ++file.skippedLines;
            continue;
        }
        file.texts[id] = std::move(text);
    }
    return file;
}

xfLanguageFile xfReadLanguageFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before the buffer is allocated, so its size never exceeds the limit.
    if (ec || size > kLanguageFileMaxBytes) {
        xfTraceFormat(L"Language file %s: missing or too large", path);
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return {};
    }
    return xfParseLanguageText(bytes);
}

uint16_t GetLangIdFromFile(const std::filesystem::path& path) {
    xfTrace(L"GetLangIdFromFile()");
    // The header stands before any entry: the start of the file is enough, whatever its size.
    std::string head(16 * 1024, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer makes the read fail, yet gcount still tells how much arrived;
    // for a file that did not open it is 0, which ends in language 0.
    head.resize(static_cast<std::size_t>(in.gcount()));
    LineReader reader(head);
    std::string_view line;
    return reader.Next(line) ? HeaderLanguage(line) : 0;
}

xfStringTable& xfStringTable::Current() {
    static xfStringTable table;
    return table;
}

xfStringTable::xfStringTable() {
    xfLanguageFile builtIn = xfParseLanguageText(
        std::string_view(reinterpret_cast<const char*>(kvBuiltinStrings), kvBuiltinStringsSize));
    m_builtIn = std::move(builtIn.texts);
    m_programLanguage = builtIn.language;
    m_languageId = m_programLanguage;
}

std::optional<std::wstring> xfStringTable::Find(unsigned id) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_language.find(id); it != m_language.end()) {
        // Returns a copy made under the lock, so the caller's text survives a later change of
        // language.
        return it->second;
    }
    if (auto it = m_builtIn.find(id); it != m_builtIn.end()) {
        return it->second;
    }
    return std::nullopt;
}

uint16_t xfStringTable::GetLanguage() const {
    std::lock_guard lock(m_mutex);
    return m_languageId;
}

std::size_t xfStringTable::SetLanguage(const xfLanguageFile& file) {
    // Built aside without the lock, so lookups go on meanwhile and never see a half-filled
    // language.
    std::map<unsigned, std::wstring> taken;
    for (const auto& [id, text] : file.texts) {
        const auto builtIn = m_builtIn.find(id);
        // A text the program has no built-in form of may not take inserts at all: nothing says which.
        const std::wstring_view reference =
            builtIn != m_builtIn.end() ? std::wstring_view(builtIn->second) : L"";
        if (!xfSamePlaceholders(reference, text)) {
            xfTraceFormat(L"Language %u: string %u refused, its inserts differ from the program's",
                          static_cast<unsigned long>(file.language), static_cast<unsigned long>(id));
            continue;
        }
        taken.emplace(id, text);
    }
    std::lock_guard lock(m_mutex);
    m_language = std::move(taken);
    // Set even when every text was refused; lookups then fall back to the built-in texts.
    m_languageId = file.language;
    return m_language.size();
}

void xfStringTable::ResetLanguage() {
    std::lock_guard lock(m_mutex);
    m_language.clear();
    m_languageId = m_programLanguage;
}
