/*
 * Checks the conversions between wide text and bytes: three single-byte code pages, UTF-8 and
 * percent escapes. The code page tests decode all 256 byte values and compare them with an
 * independent reference, which is the system's iconv for EBCDIC 280, the code point numbers for
 * Latin-1 and a written-out table for 1252. Encoding is then checked in the other direction. The
 * remaining tests cover input that has no exact result, where a substitute must appear or the text
 * must stay as it was. The tests share no state and can run in any order.
 */
#include "xfText.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// The system's own conversion of all 256 bytes, done in one call, as the
// reference the program's tables must agree with.
std::u32string iconvAll(const char* from) {
    // The byte order is named because plain UTF-32 may put a byte order mark before the first
    // character. The four bytes go straight into a char32_t, which suits a little-endian machine.
    iconv_t cd = iconv_open("UTF-32LE", from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from;
    std::u32string out;
    // Each byte is converted by its own call, so one without a character affects only its own
    // entry and the result always has 256 entries.
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char32_t c = U'\uFFFD';
        char* pin = &in;
        char* pout = reinterpret_cast<char*>(&c);
        size_t inLeft = 1, outLeft = 4;
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1)) {
            c = U'\uFFFD';
            // The call without buffers puts the converter back in its initial state, so a failed
            // byte cannot disturb the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        out += c;
    }
    iconv_close(cd);
    return out;
}

std::string allBytes() {
    // The length is given explicitly because the first byte is zero, which would end a C string.
    std::string s(256, '\0');
    for (int b = 0; b < 256; ++b) {
        s[b] = static_cast<char>(b);
    }
    return s;
}

TEST(xfText, Ebcdic280AllBytesRoundTripAndAgreeWithIconv) {
    const std::string bytes = allBytes();
    const std::wstring wide = xfDecode(bytes, xfCodePage::Ebcdic280);
    // Must hold before the loop, which indexes wide up to 255.
    ASSERT_EQ(wide.size(), 256u);
    const std::u32string ref = iconvAll("IBM280");
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(static_cast<char32_t>(wide[b]), ref[b]) << "byte " << b;
    }
    // Getting all 256 bytes back also proves that no two of them share a character.
    EXPECT_EQ(xfEncode(wide, xfCodePage::Ebcdic280), bytes);
}

TEST(xfText, Ebcdic280ItalianCharacters) {
    // Points of the published CCSID 280 table that differ from CCSID 37.
    const struct {
        unsigned char byte;
        wchar_t ch;
    } cases[] = {{0x4A, L'°'}, {0x5A, L'é'}, {0x5B, L'$'}, {0x7B, L'£'}, {0x7C, L'§'}, {0xC0, L'à'},
                 {0xD0, L'è'}, {0xE0, L'ç'}, {0xA1, L'ì'}, {0x79, L'ù'}, {0x6F, L'?'}, {0x40, L' '},
                 {0xF0, L'0'}, {0xC1, L'A'}, {0x81, L'a'}, {0x25, L'\n'}};
    for (const auto& c : cases) {
        EXPECT_EQ(xfDecode(std::string(1, static_cast<char>(c.byte)), xfCodePage::Ebcdic280), std::wstring(1, c.ch))
            << std::hex << int(c.byte);
        EXPECT_EQ(xfEncode(std::wstring(1, c.ch), xfCodePage::Ebcdic280), std::string(1, static_cast<char>(c.byte)));
    }
}

TEST(xfText, Latin1IsTheFirst256CodePoints) {
    const std::string bytes = allBytes();
    const std::wstring wide = xfDecode(bytes, xfCodePage::Latin1);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(static_cast<int>(wide[b]), b);
    }
    EXPECT_EQ(xfEncode(wide, xfCodePage::Latin1), bytes);
}

TEST(xfText, Cp1252AgreesWithThePublishedTable) {
    // 0x80..0x9F of the published table; 0 marks the five unassigned bytes.
    const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    const std::wstring wide = xfDecode(allBytes(), xfCodePage::Cp1252);
    for (int b = 0; b < 256; ++b) {
        // Byte 0x80 takes high[0], the euro sign 0x20AC; 0x81 takes high[1], which is 0, and so
        // expects 0xFFFD; 0x41 lies outside the range and stands for itself.
        const int expected = (b >= 0x80 && b < 0xA0) ? (high[b - 0x80] ? high[b - 0x80] : 0xFFFD) : b;
        EXPECT_EQ(static_cast<int>(wide[b]), expected) << "byte " << b;
        // The unassigned bytes all decode to the same replacement character, so there is no single
        // byte to encode it back to.
        if (expected != 0xFFFD) {
            EXPECT_EQ(xfEncode(std::wstring(1, wide[b]), xfCodePage::Cp1252), std::string(1, static_cast<char>(b)));
        }
    }
}

TEST(xfText, CharactersWithoutAByteBecomeTheSubstitute) {
    // With the 32-bit wchar_t of Linux these are four elements, the emoji included, so each result
    // has exactly four bytes.
    const std::wstring text = L"a\u20AC\u4E2D\U0001F600";
    EXPECT_EQ(xfEncode(text, xfCodePage::Latin1), "a???");
    EXPECT_EQ(xfEncode(text, xfCodePage::Cp1252), "a\x80??");
    // The substitute is the question mark of the target page: 0x6F in EBCDIC, where 0x81 is the
    // letter a.
    EXPECT_EQ(xfEncode(text, xfCodePage::Ebcdic280), "\x81\x6F\x6F\x6F");
    // Byte 0x81 is unassigned in 1252, so the code point of the same number must not slip through
    // as that byte.
    EXPECT_EQ(xfEncode(L"\u0081", xfCodePage::Cp1252), "?");
}

TEST(xfText, Utf8RoundTripsEveryPlane) {
    // Covers all UTF-8 lengths: one byte for the space, two for à, three for € and four for the
    // emoji.
    const std::wstring text = L"àèìòù €ß \u4E2D\u6587 \U0001F600 \u0000x";
    EXPECT_EQ(xfFromUtf8(xfToUtf8(text)), text);
    EXPECT_EQ(xfToUtf8(L"€"), "\xE2\x82\xAC");
}

TEST(xfText, InvalidUtf8BecomesReplacementCharacters) {
    // A sequence that is well formed so far but cut short gives one replacement character for all
    // its bytes: E2 82 becomes one. Bytes that can never start or continue a valid sequence give
    // one each, so the surrogate ED A0 80 becomes three and F4 90 80 80 becomes four.
    const struct {
        const char* name;
        std::string in;
        std::wstring out;
    } cases[] = {
        {"lone continuation", "a\x80z", L"a\uFFFDz"},
        {"truncated at end", "a\xE2\x82", L"a\uFFFD"},
        {"truncated before ascii", "\xE2\x82z", L"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xFF", L"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfFromUtf8(c.in), c.out) << c.name;
    }
    // A lone surrogate in wide text has no UTF-8 form either.
    EXPECT_EQ(xfToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    // 0x110000 is the first number past the end of Unicode. The expected bytes are the UTF-8 form
    // of U+FFFD.
    EXPECT_EQ(xfToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

TEST(xfText, PercentEscapesAreUndoneAndBrokenOnesStayAsWritten) {
    // A percent sign without two hex digits after it is kept, and reading resumes at the next
    // character: in %%41 the first sign stays and %41 still becomes A. An escape gives the
    // character with that number, so %E8 is è on its own and not part of a UTF-8 sequence.
    const struct {
        std::wstring in;
        std::wstring out;
    } cases[] = {
        {L"a%2Fb%2fc", L"a/b/c"},
        {L"%41", L"A"},
        {L"100%", L"100%"},
        {L"%4", L"%4"},
        {L"%zz%41", L"%zzA"},
        {L"%%41", L"%A"},
        {L"%E8", L"\u00E8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfPercentDecoded(c.in), c.out) << xfToUtf8(c.in);
    }
}

} // namespace
