/*
 * Turns titles, library names and paths into text usable as document and folder names. The
 * one-argument functions at the end only pick a table; the work happens in one replacement pass,
 * which title names follow with a second pass that filters and capitalises. A title that yields
 * nothing falls back to the chosen file's own name. Apart from the time stamp, results depend only
 * on the arguments and, for the file name, the locale's upper-casing.
 */
#include "xfDocumentNames.h"

#include "xfClock.h"

#include <array>
#include <ctime>
#include <cwctype>

namespace {

constexpr std::array<xfNameReplacement, 4> kFolderNames{{
    {L'$', L"_d"},
    {L'\u00A3', L"_p"}, // £
    {L'\u00A7', L"_s"}, // §
    {L'&', L"_a"},
}};

// The accented letters come first: they are a table of their own as well.
constexpr std::size_t kAccentedLetters = 14;
// Order matters here: the first fourteen rows also serve as the accented-letter table, so a row
// inserted among them, or moved across that boundary, changes both tables.
constexpr std::array<xfNameReplacement, kAccentedLetters + 3> kHostNames{{
    {L'\u00E0', L"a"}, // à
    {L'\u00E8', L"e"}, // è
    {L'\u00EC', L"i"}, // ì
    {L'\u00F2', L"o"}, // ò
    {L'\u00F9', L"u"}, // ù
    {L'\u00C0', L"A"}, // À
    {L'\u00C8', L"E"}, // È
    {L'\u00CC', L"I"}, // Ì
    {L'\u00D2', L"O"}, // Ò
    {L'\u00D9', L"U"}, // Ù
    {L'\u00E9', L"E"}, // é: upper case, as the host's names have always had it
    {L'\u00C9', L"E"}, // É
    {L'\u00E7', L"c"}, // ç
    {L'\u00C7', L"C"}, // Ç
    {L'$', L"_d_"},
    {L'\u00A3', L"_p_"}, // £
    {L'\u00A7', L"_r_"}, // §
}};

bool IsAsciiLetterOrDigit(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

wchar_t AsciiUpper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

} // namespace

// The tables are views that own nothing; the arrays behind them have static storage. Being
// constant-initialised, they can already be used by initialisers that run at start-up.
constinit const xfNameTable kFolderNameTable{kFolderNames};
constinit const xfNameTable kHostNameTable{kHostNames};
constinit const xfNameTable kAccentedLetterTable{kHostNames.data(), kAccentedLetters};

// One pass, first matching row wins, and replacement text is not scanned again. The reserved size
// is only a starting point, since "$" may grow to three characters.
std::wstring xfReplaceNameCharacters(std::wstring_view text, xfNameTable table) {
    std::wstring result;
    result.reserve(text.size());
    for (const wchar_t c : text) {
        const xfNameReplacement* found = nullptr;
        for (const xfNameReplacement& r : table) {
            if (r.from == c) {
                found = &r;
                break;
            }
        }
        if (found != nullptr) {
            result += found->to;
        } else {
            result += c;
        }
    }
    return result;
}

std::wstring xfMakeTitleName(std::wstring_view title, xfNameTable table) {
    std::size_t start = 0;
    while (start < title.size() && std::iswspace(static_cast<wint_t>(title[start])) != 0) {
        ++start;
    }
    // Replacing must come before filtering: "$conto" first becomes "_d_conto", then loses its
    // underscores and gives "DConto". With the accented-letter table the "$" stays, is dropped
    // below, and the result is "Conto".
    const std::wstring replaced = xfReplaceNameCharacters(title.substr(start), table);
    std::wstring name;
    name.reserve(replaced.size());
    // The first character is upper-cased whatever follows; after that, only a character that follows a
    // dropped run is.
    bool upper = true;
    for (const wchar_t c : replaced) {
        // A letter missing from the table is dropped like punctuation and still starts a new word:
        // "Müller" gives "MLler".
        if (!IsAsciiLetterOrDigit(c)) {
            upper = true;
            continue;
        }
        name += upper ? AsciiUpper(c) : c;
        upper = false;
    }
    return name;
}

std::wstring xfMakeFileTitleName(std::wstring_view file) {
    const std::size_t slash = file.find_last_of(L"/\\");
    std::wstring_view title = slash == std::wstring_view::npos ? file : file.substr(slash + 1);
    // The extension goes before the dash is looked for: "rep.v2-final.pdf" becomes "rep.v2-final",
    // then "REP.V2". A name such as ".pdf" ends up empty.
    if (const std::size_t dot = title.rfind(L'.'); dot != std::wstring_view::npos) {
        title = title.substr(0, dot);
    }
    if (const std::size_t dash = title.find(L'-'); dash != std::wstring_view::npos) {
        title = title.substr(0, dash);
    }
    std::wstring name(title);
    for (wchar_t& c : name) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return name;
}

// The result can still be empty, when the file name has nothing before its dot or dash either.
std::wstring xfMakeTitleOrFileName(std::wstring_view title, std::wstring_view file, xfNameTable table) {
    std::wstring name = xfMakeTitleName(title, table);
    return name.empty() ? xfMakeFileTitleName(file) : name;
}

std::wstring xfMakeDocumentTimeStamp() {
    const std::time_t now = xfNowTime();
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 18 characters for a four-digit year, well within the buffer. It resolves to
    // minutes, so calls within the same minute give equal text.
    wchar_t stamp[32] = {};
    std::wcsftime(stamp, std::size(stamp), L"-Id(%Y%m%d.%H%M)", &local);
    return stamp;
}

std::wstring MakeFolderName(std::wstring_view library) {
    return xfReplaceNameCharacters(library, kFolderNameTable);
}

std::wstring MakeHostName(std::wstring_view path) {
    return xfReplaceNameCharacters(path, kHostNameTable);
}

std::wstring MakeDocumentName(std::wstring_view title) {
    return xfMakeTitleName(title, kHostNameTable);
}
