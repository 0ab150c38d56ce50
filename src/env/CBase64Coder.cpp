/*
 * Converts between bytes and Base64 text through two buffers that the object owns. Encoding copies
 * the input into the byte buffer and builds the text from it; decoding copies the input without
 * its skipped characters into the text buffer and builds the bytes from that. A conversion
 * therefore replaces the contents of both, and pointers fetched before it must be fetched again.
 */
#include "CBase64Coder.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers lie above the 6-bit values 0 to 63, so one table lookup tells data, padding and
// foreign characters apart.
constexpr unsigned char kPad = 255;
constexpr unsigned char kInvalid = 254;

constexpr std::array<unsigned char, 256> makeReverse() {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) {
        // Without this fill, characters outside the alphabet would keep the value 0 and read as
        // "A".
        v = kInvalid;
    }
    for (unsigned char i = 0; i < 64; ++i) {
        t[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    t['='] = kPad;
    return t;
}
constexpr std::array<unsigned char, 256> kReverse = makeReverse();

// Buffers grow in steps of 4096 bytes and are cleared on every reserve.
size_t roundedCapacity(size_t n) { return (n / 4096 + 1) * 4096; }

} // namespace

void CBase64Coder::ReserveText(size_t n) {
    // The extra byte keeps a zero after the contents: n = 4095 needs 4096 bytes, while n = 4096
    // already takes 8192.
    if (m_text.size() < n + 1) {
        m_text.assign(roundedCapacity(n), '\0');
    } else {
        std::fill(m_text.begin(), m_text.end(), '\0');
    }
    m_textLength = 0;
}

void CBase64Coder::ReserveBytes(size_t n) {
    if (m_bytes.size() < n + 1) {
        m_bytes.assign(roundedCapacity(n), 0);
    } else {
        std::fill(m_bytes.begin(), m_bytes.end(), 0);
    }
    m_byteLength = 0;
}

void CBase64Coder::SetBytes(const unsigned char* bytes, size_t length) {
    ReserveBytes(length);
    // EncodeText passes a null pointer with length 0 for a null text, and memcpy must not be given
    // one even for zero bytes.
    if (length) {
        std::memcpy(m_bytes.data(), bytes, length);
    }
    m_byteLength = length;
}

void CBase64Coder::SetText(const char* chars, size_t length) {
    ReserveText(length);
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!IsSkippedChar(static_cast<unsigned char>(chars[i]))) {
            m_text[kept++] = chars[i];
        }
    }
    m_textLength = kept;
}

void CBase64Coder::EncodeBytes(const unsigned char* bytes, size_t length) {
    SetBytes(bytes, length);
    // Four characters for each started group of three bytes: 1 byte needs 4, 4 bytes need 8.
    ReserveText((length + 2) / 3 * 4);
    const unsigned char* in = m_bytes.data();
    char* out = m_text.data();
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: "Hi!" gives 18, 6, 36, 33, which
        // is "SGkh".
        const unsigned v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
        *out++ = kAlphabet[v >> 18 & 63];
        *out++ = kAlphabet[v >> 12 & 63];
        *out++ = kAlphabet[v >> 6 & 63];
        *out++ = kAlphabet[v & 63];
    }
    // One or two bytes left over are filled up with zero bits and the group with padding: "Hi"
    // becomes "SGk=" and "H" becomes "SA==".
    if (const size_t rest = length - i; rest) {
        const unsigned v = in[i] << 16 | (rest == 2 ? in[i + 1] << 8 : 0);
        *out++ = kAlphabet[v >> 18 & 63];
        *out++ = kAlphabet[v >> 12 & 63];
        *out++ = rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        *out++ = '=';
    }
    m_textLength = static_cast<size_t>(out - m_text.data());
}

void CBase64Coder::EncodeBytesChecked(const unsigned char* bytes, size_t length) {
    if (bytes) {
        EncodeBytes(bytes, length);
    }
}

void CBase64Coder::EncodeText(const char* text) {
    EncodeBytes(reinterpret_cast<const unsigned char*>(text), text ? std::strlen(text) : 0);
}

bool CBase64Coder::DecodeText(const char* text) { return DecodeBytes(text, text ? std::strlen(text) : 0); }

bool CBase64Coder::DecodeBytes(const char* chars, size_t length) {
    SetText(chars, length);
    // The text length is more than enough room, since four characters yield at most three bytes.
    ReserveBytes(m_textLength);
    const auto* in = reinterpret_cast<const unsigned char*>(m_text.data());
    unsigned char* out = m_bytes.data();
    const size_t n = m_textLength;
    bool ok = true;
    size_t i = 0;
    for (; i < n && ok; i += 4) {
        // The last group may be short, so missing padding is accepted: "SGk" decodes like "SGk=".
        // Padding that does appear must complete its group, so "SG=" is refused.
        const size_t group = n - i < 4 ? n - i : 4;
        unsigned char v[4] = {0, 0, 0, 0};
        size_t data = 0; // characters of the group that carry bits
        for (size_t k = 0; k < group; ++k) {
            const unsigned char c = kReverse[in[i + k]];
            if (c == kInvalid) {
                ok = false;
            } else if (c == kPad) {
                // Padding only in the third or fourth place of the last group,
                // and nothing but padding after it.
                if (k < 2 || i + 4 < n || group < 4 || (k == 2 && kReverse[in[i + 3]] != kPad)) {
                    ok = false;
                }
                break;
            } else {
                v[k] = c;
                ++data;
            }
        }
        if (!ok || data < 2) {
            ok = false; // a lone character cannot make a byte
            break;
        }
        const unsigned bits = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
        *out++ = static_cast<unsigned char>(bits >> 16);
        if (data > 2) {
            *out++ = static_cast<unsigned char>(bits >> 8);
        }
        if (data > 3) {
            *out++ = static_cast<unsigned char>(bits);
        }
    }
    if (!ok) {
        // Wipes the bytes of the groups decoded before the error and sets the length to 0; the
        // filtered text stays in the text buffer.
        ReserveBytes(0);
        return false;
    }
    // Empty input, or nothing but skipped characters, never enters the loop and succeeds with zero
    // bytes.
    m_byteLength = static_cast<size_t>(out - m_bytes.data());
    return true;
}
