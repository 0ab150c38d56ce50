/*
 * Converts text between wide strings and UTF-8 or three single-byte code pages. UTF-8 is encoded
 * and decoded by hand here, while the other pages go through lookup tables that iconv fills once
 * and that are only read afterwards. Bad input never stops a conversion: it is replaced and the
 * loop goes on with what follows. The percent decoder at the end stands apart and uses no code
 * page.
 */
#include "xfText.h"

#include <array>
#include <cstdint>
#include <iconv.h>
#include <vector>

namespace {

// A single-byte code page as two tables: byte to character, and character
// (Basic Multilingual Plane only; nothing above it has a byte) to byte.
struct SingleByteTable {
    std::array<wchar_t, 256> toWide{};
    // Wider than a byte so that -1 can mark a character without a byte, apart from the valid 0 to
    // 255.
    std::vector<int16_t> fromWide = std::vector<int16_t>(0x10000, -1);
};

// Builds the table from the system's iconv, once per code page. A byte that
// iconv cannot convert reads as U+FFFD and has no way back.
SingleByteTable buildTable(const char* name) {
    // If iconv_open fails, the loop still runs: each byte then reads as U+FFFD and each character
    // encodes as the substitute. Naming the byte order in "UTF-32LE" keeps iconv from writing a
    // byte order mark, which would fill the first four output bytes.
    SingleByteTable t;
    iconv_t cd = iconv_open("UTF-32LE", name);
    for (int b = 0; b < 256; ++b) {
        wchar_t wc = kReplacementChar;
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char in = static_cast<char>(b);
            unsigned char out[8] = {};
            char* pin = &in;
            char* pout = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            // Returns the descriptor to its initial state, so a byte that failed cannot affect the
            // next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Four of the eight output bytes left means that exactly one UTF-32 character was
            // written.
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1) && outLeft == 4) {
                wc = static_cast<wchar_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
            }
        }
        t.toWide[b] = wc;
        // When two bytes decode to the same character, the lower byte keeps the way back, because
        // a filled slot is not overwritten.
        if (wc != kReplacementChar && static_cast<uint32_t>(wc) < 0x10000 && t.fromWide[wc] < 0) {
            t.fromWide[wc] = static_cast<int16_t>(b);
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(cd);
    }
    return t;
}

// The first call builds all three tables, whichever page is asked for. UTF-8 has no table and
// would fall into the default case, so callers must handle it before coming here.
const SingleByteTable& tableFor(xfCodePage cp) {
    static const SingleByteTable latin1 = buildTable("ISO-8859-1");
    static const SingleByteTable cp1252 = buildTable("WINDOWS-1252");
    static const SingleByteTable ebcdic = buildTable("IBM280");
    switch (cp) {
    case xfCodePage::Latin1:
        return latin1;
    case xfCodePage::Cp1252:
        return cp1252;
    default:
        return ebcdic;
    }
}

// Appends one code point in the shortest form. U+20AC takes the three-byte branch and gives E2 82
// AC.
void appendUtf8(std::string& out, uint32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
        c = kReplacementChar; // a lone surrogate has no UTF-8 form
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Recurses once at most, since U+FFFD fits the three-byte branch.
        appendUtf8(out, kReplacementChar);
    }
}

std::string encodeUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        appendUtf8(out, static_cast<uint32_t>(wc));
    }
    return out;
}

// Strict UTF-8: overlong forms, surrogates and values above U+10FFFF are
// invalid; each maximal invalid subpart becomes one U+FFFD.
std::wstring decodeUtf8(std::string_view in) {
    std::wstring out;
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
    while (i < n) {
        const unsigned char b0 = byte(i);
        if (b0 < 0x80) {
            out += static_cast<wchar_t>(b0);
            ++i;
            continue;
        }
        int len = 0;
        uint32_t c = 0;
        // The range allowed for the second byte; later bytes take 80 to BF. The narrowed limits
        // below shut out overlong forms (after E0 and F0), surrogates (after ED) and values above
        // U+10FFFF (after F4).
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, so they drop to the last branch with stray
        // continuation bytes.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            c = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            c = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            out += kReplacementChar;
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < static_cast<size_t>(len); ++k) {
            if (i + k >= n) break;
            const unsigned char b = byte(i + k);
            const unsigned char l = (k == 1) ? lo : 0x80;
            const unsigned char h = (k == 1) ? hi : 0xBF;
            if (b < l || b > h) break;
            c = (c << 6) | (b & 0x3F);
        }
        if (k == static_cast<size_t>(len)) {
            out += static_cast<wchar_t>(c);
        } else {
            out += kReplacementChar;
        }
        // Skips only the bytes that were accepted, at least the lead byte, so the one that broke
        // the sequence is read again as a new start. E2 82 41 gives one U+FFFD and then "A".
        i += k;
    }
    return out;
}

} // namespace

std::string xfEncode(std::wstring_view text, xfCodePage cp) {
    if (cp == xfCodePage::Utf8) {
        return encodeUtf8(text);
    }
    const SingleByteTable& t = tableFor(cp);
    const char substitute =
        static_cast<char>(cp == xfCodePage::Ebcdic280 ? kSubstituteEbcdic : kSubstituteAscii);
    std::string out(text.size(), '\0');
    // One byte goes out per wide character, so the length is kept even where the substitute is
    // written.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint32_t>(text[i]);
        const int16_t b = c < 0x10000 ? t.fromWide[c] : int16_t{-1};
        out[i] = b < 0 ? substitute : static_cast<char>(b);
    }
    return out;
}

std::wstring xfDecode(std::string_view bytes, xfCodePage cp) {
    if (cp == xfCodePage::Utf8) {
        return decodeUtf8(bytes);
    }
    const SingleByteTable& t = tableFor(cp);
    std::wstring out(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast, bytes from 80 up would be negative indexes where char is signed.
        out[i] = t.toWide[static_cast<unsigned char>(bytes[i])];
    }
    return out;
}

const char* xfCodePageName(xfCodePage cp) {
    switch (cp) {
    case xfCodePage::Utf8:
        return "UTF-8";
    case xfCodePage::Latin1:
        return "ISO-8859-1";
    case xfCodePage::Cp1252:
        return "WINDOWS-1252";
    case xfCodePage::Ebcdic280:
        return "IBM280";
    }
    // Reached only by a value outside the enumeration.
    return "UTF-8";
}

std::wstring xfPercentDecoded(std::wstring_view text) {
    const auto hex = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') {
            return c - L'0';
        }
        if (c >= L'a' && c <= L'f') {
            return c - L'a' + 10;
        }
        if (c >= L'A' && c <= L'F') {
            return c - L'A' + 10;
        }
        return -1;
    };
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is "/". The result is not scanned again, so
            // "%252F" becomes "%2F", and "%C3%A9" becomes two characters, not one.
            out.push_back(static_cast<wchar_t>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
