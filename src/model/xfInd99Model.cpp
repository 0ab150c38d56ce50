#include "xfInd99Model.h"

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

std::wstring Pack(const char* flags, bool packed) {
    std::wstring text;
    if (!packed) {
        text.assign(flags, flags + xfInd99Model::kCount);
        return text;
    }
    text.reserve(xfInd99Model::kPackedDigits);
    for (int first = 0; first < xfInd99Model::kCount; first += 4) {
        int digit = 0;
        for (int bit = 0; bit < 4 && first + bit < xfInd99Model::kCount; ++bit) {
            if (flags[first + bit] == '1') {
                digit |= 1 << bit;
            }
        }
        text += kHexDigits[digit];
    }
    return text;
}

// A decimal number as the C library's atoi reads it: an optional sign, then digits up to the first other
// character; 0 when there are none. Tokens are short, so the value cannot overflow.
long long ReadDecimal(const wchar_t* text, std::size_t length) {
    std::size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long n = 0;
    for (; i < length && IsDigit(text[i]); ++i) {
        n = n * 10 + (text[i] - L'0');
    }
    return negative ? -n : n;
}

} // namespace

xfInd99Model::xfInd99Model() {
    m_indicators.fill('0');
    m_changed.fill('0');
    m_indicators[kCount] = '\0';
    m_changed[kCount] = '\0';
}

bool xfInd99Model::IsOn(int n) const {
    return n >= 1 && n <= kCount && m_indicators[n - 1] == '1';
}

int xfInd99Model::SetIndicator(int n, bool on) {
    if (n >= 1 && n <= kCount) {
        m_changed[n - 1] = '1';
        m_indicators[n - 1] = on ? '1' : '0';
    }
    return n;
}

std::wstring xfInd99Model::PackIndicators(bool packed) const {
    return Pack(m_indicators.data(), packed);
}

std::wstring xfInd99Model::PackChangedFlags(bool packed) const {
    return Pack(m_changed.data(), packed);
}

void xfInd99Model::UnpackIndicators(std::wstring_view text, bool packed) {
    for (int i = 0; i < kCount; ++i) {
        m_indicators[i] = '0';
        m_changed[i] = '0';
    }
    if (!packed) {
        for (int i = 0; i < kCount && static_cast<std::size_t>(i) < text.size(); ++i) {
            m_indicators[i] = text[i] == L'1' ? '1' : '0';
        }
        return;
    }
    for (std::size_t d = 0; d < kPackedDigits && d < text.size(); ++d) {
        const wchar_t c = text[d];
        // A letter is a hexadecimal digit in either case; any other character counts as its distance from
        // "0", of which only the four low bits are used.
        const int value = IsAsciiLetter(c) ? (c | 0x20) - L'a' + 10 : c - L'0';
        const unsigned bits = static_cast<unsigned>(value);
        for (std::size_t bit = 0; bit < 4; ++bit) {
            const std::size_t n = d * 4 + bit;
            if (n < kCount) {
                m_indicators[n] = ((bits >> bit) & 1u) != 0 ? '1' : '0';
            }
        }
    }
}

bool xfInd99Model::TestCondition(std::wstring_view condition) const {
    // The text ends at a NUL, as it does on the host.
    condition = condition.substr(0, condition.find(L'\0'));
    if (condition.empty()) {
        return true;
    }
    // Every piece before an "O" is a group (a leading "O" makes an empty one); the piece after the last
    // "O" is a group only when it is not empty.
    std::size_t start = 0;
    for (;;) {
        const std::size_t o = condition.find(L'O', start);
        if (o == std::wstring_view::npos) {
            return start < condition.size() && TestAndGroup(condition.substr(start));
        }
        if (TestAndGroup(condition.substr(start, o - start))) {
            return true;
        }
        start = o + 1;
    }
}

bool xfInd99Model::TestAndGroup(std::wstring_view group) const {
    wchar_t text[kMaxGroupLength];
    std::size_t length = 0;
    for (const wchar_t c : group) {
        if (c == L' ') {
            continue;
        }
        if (length == kMaxGroupLength) {
            return false;
        }
        text[length++] = c;
    }
    if (length < 2) {
        return true;
    }
    wchar_t token[kMaxTokenLength];
    std::size_t tokenLength = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        const wchar_t c = i < length ? text[i] : L'\0';
        if (c == L'\0' || c == L'A') {
            // A separator with no token before it (an empty group, a leading "A", two in a row) ends the
            // group with what it has so far: every token before it held.
            if (tokenLength == 0 || !TestToken(token, tokenLength)) {
                return tokenLength == 0;
            }
            tokenLength = 0;
            continue;
        }
        // "0102N03" needs no separators: a two-digit token, or any three-character one, ends where a digit
        // or an "N" follows.
        const bool full = (tokenLength == 2 && IsDigit(token[0])) || tokenLength == 3;
        if (full && (IsDigit(c) || c == L'N')) {
            if (!TestToken(token, tokenLength)) {
                return false;
            }
            tokenLength = 0;
        } else if (tokenLength == kMaxTokenLength) {
            return false;
        }
        token[tokenLength++] = c;
    }
    return true;
}

bool xfInd99Model::TestToken(const wchar_t* token, std::size_t length) const {
    const bool negated = token[0] == L'N';
    // A negated token reads its last two characters ("N1" reads "N1" and gives 0); any other reads the
    // whole token, and one that begins with a letter gives 0.
    const std::size_t from = negated && length > 2 ? length - 2 : 0;
    const long long n = ReadDecimal(token + from, length - from);
    if (n < 1) {
        return true;
    }
    const bool on = n <= kCount && IsOn(static_cast<int>(n));
    return negated ? !on : on;
}
