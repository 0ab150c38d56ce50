#pragma once
// The one place where text changes encoding. The program holds text as wide
// strings; files and the wire carry UTF-8, ISO-8859-1, CP1252 or EBCDIC
// (CCSID 280). Conversions never fail: a character the target cannot hold
// becomes the target's substitution character, a byte sequence that is not
// valid input becomes U+FFFD.
#include <string>
#include <string_view>

enum class xfCodePage {
    Utf8,
    Latin1,   // ISO-8859-1
    Cp1252,   // Windows Western European
    Ebcdic280 // IBM CCSID 280, Italian EBCDIC
};

// Written in place of a character the target code page has no byte for.
inline constexpr char kSubstituteAscii = '?';
inline constexpr unsigned char kSubstituteEbcdic = 0x6F; // '?' in CCSID 280
// Read in place of input that is not valid in its code page.
inline constexpr wchar_t kReplacementChar = 0xFFFD;

[[nodiscard]] std::string xfEncode(std::wstring_view text, xfCodePage cp);
[[nodiscard]] std::wstring xfDecode(std::string_view bytes, xfCodePage cp);

[[nodiscard]] inline std::string xfToUtf8(std::wstring_view text) {
    return xfEncode(text, xfCodePage::Utf8);
}
[[nodiscard]] inline std::wstring xfFromUtf8(std::string_view bytes) {
    return xfDecode(bytes, xfCodePage::Utf8);
}

// Upper case of the ASCII letters only: names, keywords and references compare this way whatever the
// locale says about other letters.
[[nodiscard]] inline std::wstring xfAsciiUpper(std::wstring_view text) {
    std::wstring upper(text);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return upper;
}

// The text with its percent escapes undone ("%2F" is "/"); an escape that is not one stays as written.
// Each escape becomes the one character of its code, as addresses and form values are read here.
[[nodiscard]] std::wstring xfPercentDecoded(std::wstring_view text);

// Code page names as iconv and XML declarations spell them.
[[nodiscard]] const char* xfCodePageName(xfCodePage cp);
