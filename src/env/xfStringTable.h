#pragma once
// The program's string table: the built-in (Italian) texts compiled into the program, and over them the
// texts of the language loaded at start. A language is data, never code.
//
// Language files ("kv400<ABB>.lang", ABB the three-letter abbreviation of the language: ITA, ENU, ...)
// and the built-in table share one format:
//   - UTF-8 text, one entry per line (LF or CRLF); empty lines and lines starting with "#" are skipped;
//   - the first other line is the header "LANGUAGE <id>", the Windows language id in decimal (1..65535);
//     a file without it has no language and is never offered nor loaded;
//   - an entry is "<id>, <text>" or "<id><TAB><text>": the string id in decimal (1..65535), then the text
//     to the end of the line, with the C escapes \\ \" \' \n \r \t \xHH and \uHHHH; a text wrapped in
//     double quotes keeps its leading and trailing blanks;
//   - limits: 4 MiB for the file, 4096 characters for one text, 65535 entries. A line that breaks them or
//     cannot be read is skipped with a trace line; a later entry of the same id replaces an earlier one.
// A translation must take exactly the inserts of the built-in text of its id (xfSamePlaceholders): one
// that does not is refused and traced, and the built-in text stays.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kLanguageFileMaxBytes = 4u << 20;
inline constexpr std::size_t kStringTextMaxChars = 4096;
inline constexpr std::size_t kStringTableMaxEntries = 65535;

struct xfLanguageFile {
    uint16_t language = 0; // 0: the file has no language header
    std::map<unsigned, std::wstring> texts;
    std::size_t skippedLines = 0;
};

// Reads the text of a language file; lines that cannot be read are skipped and counted.
[[nodiscard]] xfLanguageFile xfParseLanguageText(std::string_view bytes);
// Reads a language file from disk; nothing (language 0, no texts) for a missing, unreadable or oversized
// file.
[[nodiscard]] xfLanguageFile xfReadLanguageFile(const std::filesystem::path& file);
// The language of a file's header; 0 when it has none or cannot be read.
[[nodiscard]] uint16_t GetLangIdFromFile(const std::filesystem::path& file);

class xfStringTable {
public:
    // The table every text of the program is loaded from.
    static xfStringTable& Current();

    // The text of the id: the loaded language's, else the built-in one; nothing when neither has it.
    [[nodiscard]] std::optional<std::wstring> Find(unsigned id) const;
    // The language of the built-in texts (the program's own language).
    [[nodiscard]] uint16_t GetProgramLanguage() const { return m_programLanguage; }
    // The language whose texts are loaded over the built-in ones; the program language when none is.
    [[nodiscard]] uint16_t GetLanguage() const;

    // Puts a language's texts over the built-in ones, replacing the language loaded before. Texts whose
    // inserts differ from the built-in text's are refused. Answers how many texts were taken.
    std::size_t SetLanguage(const xfLanguageFile& file);
    // Back to the built-in texts alone.
    void ResetLanguage();

    xfStringTable();

private:
    mutable std::mutex m_mutex;
    std::map<unsigned, std::wstring> m_builtIn;
    std::map<unsigned, std::wstring> m_language;
    uint16_t m_programLanguage = 0;
    uint16_t m_languageId = 0;
};
