/*
 * Turns exact decimals into the text a host screen shows, and such text back into decimals. Text,
 * doubles and integers go through one parser into a normal form of stripped digits and a power of
 * ten. Editing then asks that form for a rounded, zero-filled digit string and sets separators,
 * blanks and sign around it, guided by a mask, a date layout or an edit word. Reading edited text
 * collects a plain number text, hands it to the same parser and checks the result against the
 * field. The digit string lives in a per-thread buffer, so its content lasts only until the next
 * editing or reading call on that thread.
 */
#include "EditCodes.h"

#include "DateFunctions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// Field lengths come from the host; a length beyond any real field is held
// here so a broken description cannot ask for gigabytes of blanks.
constexpr int kMaxDigits = 1000;
// Exponents in number texts are limited alike: far beyond every field and
// every double, and small enough that no digit string grows without bound.
constexpr long long kMaxExponent = 4000;

// A negative count becomes 0, so the casts to size_t further down cannot wrap to a huge size.
int clampCount(int n) {
    return std::clamp(n, 0, kMaxDigits);
}

// Per-thread work strings: editing runs for every numeric cell of a grid, so
// the digits are not allocated afresh for each value.
std::string& scratchDigits() {
    // Each call on a thread returns the same string, so a function that holds the reference may
    // call another user of it only once its own digits are no longer needed. xfApplyEditWord
    // relies on this when it returns straight through xfEditUnedited.
    thread_local std::string s;
    return s;
}
// Separate from the digit buffer because xfApplyEditWord reads its pattern and its digits side by
// side.
std::wstring& scratchWord() {
    thread_local std::wstring s;
    return s;
}

// Also true for an empty string.
bool allZeros(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

// Adds one to a string of decimal digits ("" counts as 0).
void increment(std::string& s) {
    // The carry runs from the right: "199" becomes "200". If every digit was 9, a new "1" goes in
    // front, so "99" becomes "100" and the string grows by one.
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] != '9') {
            ++s[i];
            return;
        }
        s[i] = '0';
    }
    s.insert(s.begin(), '1');
}

// Only ever lengthens: a string already longer than minDigits keeps all its digits, so callers
// must not take minDigits for the exact length.
void padLeft(std::string& s, int minDigits) {
    if (static_cast<int>(s.size()) < minDigits) {
        s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
    }
}

template <class Char> bool isSpace(Char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
template <class Char> bool isDigit(Char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// ---------------------------------------------------------------------------
// xfDecimal

xfDecimal xfDecimal::Make(std::string digits, long long exponent, bool negative) {
    // Starts as plain zero and is returned as such for empty or all-zero digits. The sign is
    // dropped there, so there is no negative zero and the defaulted == works member by member.
    xfDecimal d;
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return d;
    }
    const size_t last = digits.find_last_not_of('0');
    // Each trailing zero cut off is made up for in the exponent: "01200" with exponent -2 becomes
    // "12" with exponent 0. One value thus has one form, which == and Compare depend on.
    exponent += static_cast<long long>(digits.size() - 1 - last);
    // The tail goes first, because erasing the front would shift the position held in `last`.
    digits.erase(last + 1);
    digits.erase(0, first);
    if (exponent + static_cast<long long>(digits.size()) < -kMaxExponent) {
        return d; // far below every field's last decimal
    }
    d.m_digits = std::move(digits);
    // A larger exponent is cut to the limit, which changes the value but leaves it far beyond a
    // field of kMaxDigits digits.
    d.m_exponent = static_cast<int>(std::min(exponent, kMaxExponent));
    d.m_negative = negative;
    return d;
}

template <class Char> xfDecimal xfDecimal::Parse(std::basic_string_view<Char> text) {
    // Gathers the digits without the point and counts the point's place in `exponent`. For
    // "-12.50e3" the digits are "1250" and the exponent is -2 + 3 = 1; Make then turns this into
    // "125" with exponent 2, that is -12500.
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    long long exponent = 0;
    bool any = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        any = true;
        // Leading zeros are not stored, but they still count as a number seen through `any`, so
        // "0" is a number and "-" alone is not.
        if (!digits.empty() || text[i] != '0') {
            digits.push_back(static_cast<char>(text[i]));
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            any = true;
            // Counted for every decimal, also for a zero that is not stored: "0.05" gives the
            // digit "5" with exponent -2.
            --exponent;
            if (!digits.empty() || text[i] != '0') {
                digits.push_back(static_cast<char>(text[i]));
            }
        }
    }
    if (!any) {
        return {};
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // An "e" with no digits after it leaves e at 0, so "5e" reads as 5.
        size_t j = i + 1;
        long long sign = 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
            sign = text[j] == '-' ? -1 : 1;
            ++j;
        }
        long long e = 0;
        for (; j < text.size() && isDigit(text[j]); ++j) {
            // The cap is applied at each digit, so a very long exponent cannot overflow; Make then
            // applies the narrower limits.
            e = std::min(e * 10 + (text[j] - '0'), 10 * kMaxExponent);
        }
        exponent += sign * e;
    }
    return Make(std::move(digits), exponent, negative);
}

int xfDecimal::Compare(const xfDecimal& a, const xfDecimal& b) {
    // Differing signs settle the order at once, and two zeros are equal; past these checks both
    // values are nonzero and of the same sign.
    const auto sign = [](const xfDecimal& d) { return d.IsZero() ? 0 : (d.m_negative ? -1 : 1); };
    const int signA = sign(a);
    const int signB = sign(b);
    if (signA != signB) {
        return signA < signB ? -1 : 1;
    }
    if (signA == 0) {
        return 0;
    }
    // The place of the leading digit decides; at the same place the digit strings (no trailing zeros)
    // compare as text.
    const long long topA = static_cast<long long>(a.m_digits.size()) + a.m_exponent;
    // 1.25 is "125" x 10^-2 and 1.3 is "13" x 10^-1; both have their top at 1, and "125" sorts
    // before "13" as text, so 1.25 is the smaller. A string that is the beginning of the other
    // sorts first, which is right for 1.2 and 1.25.
    const long long topB = static_cast<long long>(b.m_digits.size()) + b.m_exponent;
    int magnitude = 0;
    if (topA != topB) {
        magnitude = topA < topB ? -1 : 1;
    } else if (const int c = a.m_digits.compare(b.m_digits); c != 0) {
        magnitude = c < 0 ? -1 : 1;
    }
    // Of two negative values the one with the larger magnitude is the lower, hence the factor.
    return signA * magnitude;
}

xfDecimal xfDecimal::FromText(std::wstring_view text) {
    return Parse(text);
}
xfDecimal xfDecimal::FromText(std::string_view text) {
    return Parse(text);
}

xfDecimal xfDecimal::FromDouble(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    char buf[64];
    // May write the exponent form, such as "1e+20", which Parse reads too. No terminator is
    // written, so the length has to come from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Parse(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

xfDecimal xfDecimal::FromInteger(long long value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Parse(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

double xfDecimal::ToDouble() const {
    if (IsZero()) {
        return 0.0;
    }
    // Builds a text such as "-125e-2" and lets from_chars convert it, which rounds correctly and
    // ignores the locale.
    std::string s = m_negative ? "-" : "";
    s += m_digits;
    s += 'e';
    s += std::to_string(m_exponent);
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the doubles: the largest one, or zero, with the sign.
        v = m_exponent > 0 ? HUGE_VAL : 0.0;
        return m_negative ? -v : v;
    }
    return v;
}

void xfDecimal::ScaledDigits(std::string& out, int decimals, int minDigits) const {
    out.clear();
    // The power of ten still open after scaling. At 0 or above the result is exact and only needs
    // zeros behind it; below 0 the last -e digits are cut off. 12.345 at two decimals has e = -1,
    // keeps "1234", sees the "5" and gives "1235".
    const long long e = static_cast<long long>(m_exponent) + decimals;
    if (IsZero()) {
    } else if (e >= 0) {
        out = m_digits;
        out.append(static_cast<size_t>(e), '0');
    } else {
        const long long keep = static_cast<long long>(m_digits.size()) + e;
        // With keep at 0 nothing is left but the first digit may still round up: 0.5 at no
        // decimals turns "" into "1". With keep below 0 the value is less than a tenth of the last
        // place and gives 0.
        if (keep >= 0) {
            out.assign(m_digits, 0, static_cast<size_t>(keep));
            // The first dropped digit alone decides. The sign plays no part here, so halves move
            // away from zero for negative values as well.
            if (m_digits[static_cast<size_t>(keep)] >= '5') {
                increment(out);
            }
        }
    }
    if (out.empty()) {
        out = "0";
    }
    padLeft(out, minDigits);
}

void xfDecimal::IntegerDigits(std::string& out, int minDigits) const {
    out.clear();
    if (!IsZero() && m_exponent >= 0) {
        out = m_digits;
        out.append(static_cast<size_t>(m_exponent), '0');
    } else if (!IsZero()) {
        // The fraction is cut, not rounded: 12.9 gives "12". A value below 1 keeps nothing and
        // ends as "0".
        const long long keep = static_cast<long long>(m_digits.size()) + m_exponent;
        if (keep > 0) {
            out.assign(m_digits, 0, static_cast<size_t>(keep));
        }
    }
    if (out.empty()) {
        out = "0";
    }
    padLeft(out, minDigits);
}

bool xfDecimal::ExceedsField(int digits, int decimals) const {
    if (IsZero()) {
        return false;
    }
    digits = clampCount(digits);
    decimals = clampCount(decimals);
    if (digits == 0) {
        return true; // the field holds nothing but 0
    }
    // |value| x 10^decimals against 10^digits - 1.
    const long long e = static_cast<long long>(m_exponent) + decimals;
    // Length of the integer part of the scaled value; when it differs from the field's digit
    // count, that alone decides. For 5 digits with 2 decimals, 999.995 scales to 99999.5: five
    // integer digits, all nines, with a fraction behind, so it exceeds the field, while 999.985
    // does not.
    const long long intLen = static_cast<long long>(m_digits.size()) + e;
    if (intLen != digits) {
        return intLen > digits;
    }
    // As many integer digits as the field: beyond it only when they are all
    // nines and a fraction follows.
    return e < 0 && std::all_of(m_digits.begin(), m_digits.begin() + static_cast<std::ptrdiff_t>(intLen),
                                [](char c) { return c == '9'; });
}

xfDecimal xfDecimal::Rounded(int decimals) const {
    decimals = clampCount(decimals);
    std::string s;
    ScaledDigits(s, decimals, 0);
    // Going through Make strips the zeros again and drops the sign of a value that rounded to 0.
    return Make(std::move(s), -static_cast<long long>(decimals), m_negative);
}

std::wstring xfDecimal::ToText(int decimals) const {
    decimals = clampCount(decimals);
    std::string s;
    // One digit more than the decimals guarantees a digit in front of the point: 0.05 at two
    // decimals is "005" and becomes "0.05".
    ScaledDigits(s, decimals, decimals + 1);
    std::wstring out;
    out.reserve(s.size() + 2);
    // Tested on the rounded digits, so -0.004 at two decimals shows as "0.00" without a sign.
    if (m_negative && !allZeros(s)) {
        out.push_back(L'-');
    }
    const size_t intLen = s.size() - static_cast<size_t>(decimals);
    for (size_t i = 0; i < s.size(); ++i) {
        // Without decimals intLen equals the length, so this is never met and no point is written.
        if (i == intLen) {
            out.push_back(L'.');
        }
        out.push_back(static_cast<wchar_t>(s[i]));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Edit codes

xfEditMask xfEditMaskFromDescriptor(std::wstring_view descriptor) {
    // Positions past the end read as blanks, so a short or empty descriptor is valid and leaves
    // the remaining settings off. Indexes count from 0, one less than the positions named in the
    // header.
    auto at = [&](size_t i) { return i < descriptor.size() ? descriptor[i] : L' '; };
    xfEditMask m;
    m.decimal = at(0) == L' ' ? 0 : at(0);
    m.group = at(1) == L' ' ? 0 : at(1);
    m.zeroSuppress = at(2) == L'Y';
    if (at(4) == L'-') {
        m.sign = xfEditSign::Front;
    } else if (at(5) == L'-') {
        m.sign = xfEditSign::Behind;
    } else if (at(4) == L'C' && at(5) == L'R') {
        m.sign = xfEditSign::CreditBehind;
    }
    m.showZero = at(6) == L'0';
    return m;
}

std::optional<xfEditMask> xfEditCodeMask(wchar_t code, const xfUserSeparators& separators) {
    // Codes of one row of the edit-code table share the sign; the column
    // says whether digits are grouped and whether zero shows.
    struct Row {
        wchar_t codes[4];
        xfEditSign sign;
    };
    static constexpr Row rows[] = {
        {{L'1', L'2', L'3', L'4'}, xfEditSign::None},
        {{L'A', L'B', L'C', L'D'}, xfEditSign::CreditBehind},
        {{L'J', L'K', L'L', L'M'}, xfEditSign::Behind},
        {{L'N', L'O', L'P', L'Q'}, xfEditSign::Front},
    };
    for (const Row& row : rows) {
        for (int col = 0; col < 4; ++col) {
            if (row.codes[col] != code) {
                continue;
            }
            xfEditMask m;
            m.decimal = separators.decimal;
            // Columns 0 and 1 group, columns 0 and 2 show zero. 'K' stands in the row with the
            // sign behind, at column 1: grouped, and empty for zero.
            m.group = col < 2 ? separators.thousands : 0;
            m.zeroSuppress = true;
            m.sign = row.sign;
            m.showZero = col % 2 == 0;
            return m;
        }
    }
    // Leading zeros stay and the sign stays at None, so a negative value shows its digits only.
    if (code == L'X') {
        xfEditMask m;
        m.showZero = true;
        return m;
    }
    // showZero keeps its default of false, so a zero value gives the empty text.
    if (code == L'Z') {
        xfEditMask m;
        m.zeroSuppress = true;
        return m;
    }
    return std::nullopt;
}

namespace {

// The digits laid out from the right with the decimal separator after the
// decimals and a group separator every three integer digits.
void layOut(std::wstring& out, const std::string& s, int decimals, const xfEditMask& m) {
    // Grouping counts from the units, so the text is built backwards and turned round at the end.
    // "1234567" with two decimals, "." and "," is pushed as 76.543,21 and comes out as 12,345.67.
    // The test k > 0 prevents a group separator in front of the first digit.
    out.clear();
    out.reserve(s.size() + s.size() / 3 + 4);
    bool done = decimals == 0; // the decimals are laid (there are none)
    int laid = 0;
    int integers = 0;
    for (size_t k = s.size(); k-- > 0;) {
        out.push_back(static_cast<wchar_t>(s[k]));
        ++laid;
        if (!done) {
            if (m.decimal != 0 && laid == decimals) {
                out.push_back(m.decimal);
                done = true;
            }
        } else if (m.group != 0 && ++integers % 3 == 0 && k > 0) {
            out.push_back(m.group);
        }
    }
    std::reverse(out.begin(), out.end());
}

// Leading zeros and the separators among them become blanks; a "0" just in
// front of the decimal separator stays.
void suppressZeros(std::wstring& out, wchar_t decimal) {
    // Overwrites in place, so the width stays and columns remain aligned: "00,012.50" becomes four
    // blanks and "12.50". Without a decimal separator an all-zero text is blanked completely,
    // which xfApplyEditMask puts right for zero.
    for (size_t i = 0; i < out.size(); ++i) {
        const wchar_t c = out[i];
        if (decimal != 0 && c == decimal) {
            return;
        }
        if (c >= L'1' && c <= L'9') {
            return;
        }
        if (c == L'0' && decimal != 0 && i + 1 < out.size() && out[i + 1] == decimal) {
            return;
        }
        out[i] = L' ';
    }
}

} // namespace

std::size_t xfApplyEditMask(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            const xfEditMask& mask) {
    digits = clampCount(digits);
    decimals = clampCount(decimals);
    std::string& s = scratchDigits();
    value.ScaledDigits(s, decimals, digits);
    // Decided after rounding, so 0.004 in a field with two decimals takes the zero path, and
    // -0.004 does too, without a sign.
    const bool zero = allZeros(s);
    if (zero) {
        out.clear();
        if (!mask.showZero) {
            return 0;
        }
        if (!mask.zeroSuppress) {
            // No separators here, just the field's zeros; a field of no digits still shows one
            // "0".
            out.assign(static_cast<size_t>(std::max(digits, 1)), L'0');
            return out.size();
        }
        // Zero is laid out like any value of the field, so it is as wide as
        // they are, and keeps one "0" where the units go.
        layOut(out, s, decimals, mask);
        suppressZeros(out, mask.decimal);
        // Happens when no decimal separator stops the blanking: five digits without decimals
        // become four blanks and "0". With two decimals the text is already "  0.00" and is left
        // alone.
        if (out.find_first_not_of(L' ') == std::wstring::npos && !out.empty()) {
            out.back() = L'0';
        }
        return out.size();
    }
    layOut(out, s, decimals, mask);
    // A mask that groups suppresses leading zeros even when it does not ask for it, so no
    // separator is left among them.
    if (mask.zeroSuppress || mask.group != 0) {
        suppressZeros(out, mask.decimal);
    }
    // Comes after the suppression, so a sign in front stands before the blanks and not next to the
    // first digit. With None the sign is lost.
    if (value.IsNegative()) {
        switch (mask.sign) {
        case xfEditSign::Front:
            out.insert(out.begin(), L'-');
            break;
        case xfEditSign::Behind:
            out.push_back(L'-');
            break;
        case xfEditSign::CreditBehind:
            out.append(L"CR");
            break;
        case xfEditSign::None:
            break;
        }
    }
    return out.size();
}

std::size_t xfApplyEditMask(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            std::wstring_view descriptor) {
    return xfApplyEditMask(out, value, digits, decimals, xfEditMaskFromDescriptor(descriptor));
}

std::size_t xfEditUnedited(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                           wchar_t decimalSeparator) {
    digits = clampCount(digits);
    decimals = clampCount(decimals);
    std::string& s = scratchDigits();
    value.ScaledDigits(s, decimals, decimals + 1);
    out.clear();
    if (value.IsNegative() && !allZeros(s)) {
        out.push_back(L'-');
    }
    const size_t intLen = s.size() - static_cast<size_t>(decimals);
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == intLen) {
            out.push_back(decimalSeparator != 0 ? decimalSeparator : L'.');
        }
        out.push_back(static_cast<wchar_t>(s[i]));
    }
    // Digits, separator and sign: for 5 digits with 2 decimals the width is 7, and -1.5 shows as
    // two blanks and "-1.50". A longer value is not cut.
    const size_t width = static_cast<size_t>(digits) + (decimals > 0 ? 1 : 0) + 1;
    if (out.size() < width) {
        out.insert(0, width - out.size(), L' ');
    }
    return out.size();
}

std::size_t xfEditDateY(std::wstring& out, const xfDecimal& value, int digits, wchar_t separator) {
    out.clear();
    if (digits != 4 && digits != 6 && digits != 8) {
        return 0;
    }
    std::string& s = scratchDigits();
    value.IntegerDigits(s, digits);
    // Must come before the layouts are chosen, since the all-zero string it leaves also picks the
    // eight-digit layout below.
    if (value.IsNegative() || allZeros(s)) {
        s.assign(static_cast<size_t>(digits), '0'); // below 1: zeros in the layout of the length
    }
    auto number = [&](size_t from, size_t count) {
        int v = 0;
        for (size_t i = from; i < from + count; ++i) {
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    // The parts as (first digit, count), joined by the separator.
    auto join = [&](std::initializer_list<std::pair<size_t, size_t>> parts) {
        for (const auto& [from, count] : parts) {
            if (from > 0) {
                out.push_back(separator);
            }
            for (size_t i = from; i < from + count; ++i) {
                out.push_back(static_cast<wchar_t>(s[i]));
            }
        }
    };
    // Four and six digits are laid out without a date check. With eight, day first is tried before
    // year first: 20240115 fails as day 20 of month 24 and becomes 2024/01/15, while 10121012 is a
    // date both ways and shows as 10/12/1012. Zeros skip the check, as they are no real date, and
    // a number that is no date either way leaves `out` empty.
    if (digits == 4) {
        join({{0, 2}, {2, 2}});
    } else if (digits == 6) {
        join({{0, 2}, {2, 2}, {4, 2}});
    } else if (allZeros(s) || xfIsValidDate(number(0, 2), number(2, 2), number(4, 4))) {
        join({{0, 2}, {2, 2}, {4, 4}});
    } else if (xfIsValidDate(number(6, 2), number(4, 2), number(0, 4))) {
        join({{0, 4}, {4, 2}, {6, 2}});
    }
    return out.size();
}

std::size_t xfEditNumberByEditCode(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                                   wchar_t code, const xfUserSeparators& separators) {
    if (code == L'Y') {
        if (digits == 4 || digits == 6 || digits == 8) {
            return xfEditDateY(out, value, digits, separators.date);
        }
        return xfEditUnedited(out, value, digits, decimals, separators.decimal);
    }
    const std::optional<xfEditMask> mask = xfEditCodeMask(code, separators);
    if (!mask) {
        return xfEditUnedited(out, value, digits, decimals, separators.decimal);
    }
    return xfApplyEditMask(out, value, digits, decimals, *mask);
}

std::size_t xfEditNumberByEditCode(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                                   wchar_t code) {
    return xfEditNumberByEditCode(out, value, digits, decimals, code, xfGetUserSeparators());
}

// ---------------------------------------------------------------------------
// Edit words

std::size_t xfApplyEditWord(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            std::wstring_view word, wchar_t decimalSeparator, wchar_t thousandsSeparator) {
    // The word is reduced to a pattern with `width` digit positions and the value to as many
    // digits; one pass from the left then uses up one digit per position. The checks before that
    // send a value or word that does not fit to xfEditUnedited.
    digits = clampCount(digits);
    decimals = clampCount(decimals);

    // Digit positions of the word: blanks, "0" and "*"; a "0" or "*" in
    // front is a marker, not a position.
    const bool zeroMarker = !word.empty() && (word[0] == L'0' || word[0] == L'*');
    int positions = 0;
    for (size_t i = zeroMarker ? 1 : 0; i < word.size(); ++i) {
        positions += word[i] == L' ' || word[i] == L'0' || word[i] == L'*';
    }
    int width = digits;
    bool zeroInFront = false;
    if (positions > digits) {
        width = positions; // the value gets leading zeros, as on the host
    } else if (positions == digits - 1 && zeroMarker) {
        // One position is missing, so the marker itself takes the first digit. With 5 digits and a
        // "0" followed by four blanks, 12 gives " 0012": the marker's zero is blanked and ends the
        // suppression.
        zeroInFront = true;
    } else if (positions < digits) {
        // Too few positions: editing would drop digits.
        return xfEditUnedited(out, value, digits, decimals, decimalSeparator);
    }
    std::string& s = scratchDigits();
    value.ScaledDigits(s, decimals, width);
    if (static_cast<int>(s.size()) > width) {
        // Too long for the word: editing would drop digits.
        return xfEditUnedited(out, value, digits, decimals, decimalSeparator);
    }
    const bool zero = allZeros(s);
    const bool negative = value.IsNegative() && !zero;
    const bool hasMinus = word.find(L'-') != std::wstring_view::npos;
    const bool minusBehind = !word.empty() && word.back() == L'-';

    // The work word: the edit word up to its last digit position.
    bool suppress = word.empty() || word.find(L'0') == std::wstring_view::npos;
    // `suppress` starts as true only for a word without "0". Otherwise it is switched on when a
    // "0" or "*" is copied as a position, so a front "0" that is a mere marker leaves leading
    // zeros visible.
    std::wstring& b = scratchWord();
    b.clear();
    if (zeroInFront) {
        b.push_back(L'0');
        suppress = true;
    }
    int copied = zeroInFront ? 1 : 0;
    // Ends with the last digit position, so what follows it in the word, such as a closing "-", is
    // not copied; the sign is dealt with after the main loop.
    for (size_t i = zeroMarker ? 1 : 0; i < word.size() && copied < width; ++i) {
        const wchar_t c = word[i];
        if (c == L'$') {
            continue;
        }
        b.push_back(c);
        if (c == L' ') {
            ++copied;
        } else if (c == L'0' || c == L'*') {
            ++copied;
            suppress = true;
        }
    }

    out.clear();
    out.reserve(b.size() + 2);
    if (negative) {
        out.push_back(L' '); // room for the sign
    }
    bool signPlaced = false;
    bool anyDigit = false;
    // Called just before the first digit shown. It turns the blank to the left into "-", or adds
    // "-" after a constant: -5 in three blank positions gives two blanks and "-5", using the extra
    // place reserved above.
    auto minusLeft = [&] {
        if (!negative || signPlaced || minusBehind) {
            return;
        }
        if (!out.empty() && out.back() == L' ') {
            out.back() = L'-';
        } else {
            out.push_back(L'-');
        }
        signPlaced = true;
    };
    auto digit = [&](char c) {
        minusLeft();
        out.push_back(static_cast<wchar_t>(c));
        anyDigit = true;
    };
    size_t i = 0; // next digit of s
    // Each digit position advances `i`, whatever it writes; "&" and constants do not.
    for (size_t k = 0; k < b.size() && i < s.size(); ++k) {
        switch (b[k]) {
        case L' ':
            if (suppress && s[i] == '0') {
                out.push_back(L' ');
            } else {
                suppress = false;
                digit(s[i]);
            }
            ++i;
            break;
        case L'&':
            out.push_back(L' ');
            break;
        case L'*':
            // Asterisk protection: a zero here shows as "*"; a significant
            // digit shows as itself.
            if (suppress && s[i] == '0') {
                out.push_back(L'*');
            } else {
                digit(s[i]);
            }
            // Ends the suppression whatever the digit was, so zeros further right show as digits.
            suppress = false;
            ++i;
            break;
        case L'0':
            if (suppress && !anyDigit && s[i] == '0') {
                // A negative value gets its "0" here so that the sign has a digit to stand by:
                // with the word "  0.  " and "." as separator, -0.05 shows as "  -0.05", while
                // 0.05 leaves the place blank.
                if (negative && k + 1 < b.size() && b[k + 1] == decimalSeparator) {
                    minusLeft();
                    out.push_back(L'0');
                    anyDigit = true;
                } else if (k > 0 && b[k - 1] == L'*') {
                    out.push_back(L'0');
                } else {
                    out.push_back(L' ');
                }
            } else {
                digit(s[i]);
            }
            suppress = false;
            ++i;
            break;
        default:
            // thousandsSeparator serves only as a switch: when it is not 0, constants before the
            // first significant digit are blanked. The character shown comes from the word itself:
            // 12 in "  ,   " gives four blanks and "12".
            out.push_back(suppress && thousandsSeparator != 0 ? L' ' : b[k]);
            break;
        }
    }

    if (!negative && hasMinus) {
        out.push_back(L' '); // where a negative value has its sign
    }
    // Reached when the word ends with "-". The reserved place in front is removed again, so both
    // signs give the same width: in "   -", -5 shows as "  5-" and 5 as "  5 ".
    if (negative && !signPlaced) {
        out.push_back(L'-');
        out.erase(0, 1);
    }
    // An empty date shows as no text instead of a row of blanks. If the slashes were not blanked,
    // the text stays.
    if (zero && (word == L"  /  /  " || word == L"  /  /    ") &&
        out.find_first_not_of(L' ') == std::wstring::npos) {
        out.clear();
    }
    return out.size();
}

std::size_t xfApplyEditWord(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            std::wstring_view word) {
    const xfUserSeparators separators = xfGetUserSeparators();
    return xfApplyEditWord(out, value, digits, decimals, word, separators.decimal, separators.thousands);
}

// ---------------------------------------------------------------------------
// Edited numbers

xfEditedNumber xfParseEditedNumber(std::wstring_view text, int digits, int decimals,
                                   wchar_t decimalSeparator) {
    digits = clampCount(digits);
    decimals = clampCount(decimals);
    std::string& kept = scratchDigits();
    kept.clear();
    // Holds the place of the sign, which may only turn up after the digits: "1,234.50-" is
    // gathered as "+1234.50" and then becomes "-1234.50". A text without digits reads as 0 with
    // status Ok.
    kept.push_back('+');
    bool point = false;
    bool twoPoints = false;
    bool negative = false;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            kept.push_back(static_cast<char>(c));
        } else if (decimals > 0 && decimalSeparator != 0 && c == decimalSeparator) {
            if (point) {
                // The second separator is left out but the digits go on: "1.2.3" with "." gives
                // the value 1.23 together with the error status.
                twoPoints = true;
            } else {
                point = true;
                kept.push_back('.');
            }
        } else if (c == L'-') {
            negative = true;
        }
    }
    if (!negative && text.find(L"CR") != std::wstring_view::npos) {
        negative = true;
    }
    if (negative) {
        kept[0] = '-';
    }
    xfEditedNumber r;
    // The parser copies the digits it needs, so the value does not depend on the shared buffer
    // afterwards.
    r.value = xfDecimal::FromText(std::string_view(kept));
    if (twoPoints) {
        // Checked before rounding: in a field of 5 digits with 2 decimals 999.995 is too large,
        // while 999.994 passes and is rounded to 999.99. A value with an error status stays
        // unrounded.
        r.status = xfEditedNumberStatus::TwoDecimalSeparators;
    } else if (r.value.ExceedsField(digits, decimals)) {
        r.status = xfEditedNumberStatus::TooLarge;
    } else {
        r.value = r.value.Rounded(decimals);
    }
    return r;
}

xfEditedNumber xfParseEditedNumber(std::wstring_view text, int digits, int decimals) {
    return xfParseEditedNumber(text, digits, decimals, xfGetUserSeparators().decimal);
}
