#include "EditCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

const xfUserSeparators kItalian{L',', L'.', L'/'};
const xfUserSeparators kEnglish{L'.', L',', L'/'};

xfDecimal dec(const char* text) {
    return xfDecimal::FromText(std::string_view(text));
}

std::wstring code(const char* value, int digits, int decimals, wchar_t c,
                  const xfUserSeparators& s = kItalian) {
    std::wstring out = L"previous";
    const std::size_t n = xfEditNumberByEditCode(out, dec(value), digits, decimals, c, s);
    EXPECT_EQ(n, out.size());
    return out;
}

std::wstring word(const char* value, int digits, int decimals, std::wstring_view w, wchar_t d = L',',
                  wchar_t t = L'.') {
    std::wstring out = L"previous";
    const std::size_t n = xfApplyEditWord(out, dec(value), digits, decimals, w, d, t);
    EXPECT_EQ(n, out.size());
    return out;
}

// The same text with "," and "." exchanged: the other separator convention.
std::wstring swapSeparators(std::wstring s) {
    for (wchar_t& c : s) {
        c = c == L',' ? L'.' : c == L'.' ? L',' : c;
    }
    return s;
}

// Every edit code on positive, negative and zero values, with and without
// decimals, in both separator conventions. Fields of 7 digits: 1234.5 with 2
// decimals, 12345 without.
TEST(EditCodes, EveryCodeSignAndDecimals) {
    const struct {
        wchar_t code;
        const wchar_t *pos2, *neg2, *zero2, *pos0, *neg0, *zero0;
    } cases[] = {
        {L'1', L" 1.234,50", L" 1.234,50", L"     0,00", L"   12.345", L"   12.345", L"        0"},
        {L'2', L" 1.234,50", L" 1.234,50", L"", L"   12.345", L"   12.345", L""},
        {L'3', L" 1234,50", L" 1234,50", L"    0,00", L"  12345", L"  12345", L"      0"},
        {L'4', L" 1234,50", L" 1234,50", L"", L"  12345", L"  12345", L""},
        {L'A', L" 1.234,50", L" 1.234,50CR", L"     0,00", L"   12.345", L"   12.345CR", L"        0"},
        {L'B', L" 1.234,50", L" 1.234,50CR", L"", L"   12.345", L"   12.345CR", L""},
        {L'C', L" 1234,50", L" 1234,50CR", L"    0,00", L"  12345", L"  12345CR", L"      0"},
        {L'D', L" 1234,50", L" 1234,50CR", L"", L"  12345", L"  12345CR", L""},
        {L'J', L" 1.234,50", L" 1.234,50-", L"     0,00", L"   12.345", L"   12.345-", L"        0"},
        {L'K', L" 1.234,50", L" 1.234,50-", L"", L"   12.345", L"   12.345-", L""},
        {L'L', L" 1234,50", L" 1234,50-", L"    0,00", L"  12345", L"  12345-", L"      0"},
        {L'M', L" 1234,50", L" 1234,50-", L"", L"  12345", L"  12345-", L""},
        {L'N', L" 1.234,50", L"- 1.234,50", L"     0,00", L"   12.345", L"-   12.345", L"        0"},
        {L'O', L" 1.234,50", L"- 1.234,50", L"", L"   12.345", L"-   12.345", L""},
        {L'P', L" 1234,50", L"- 1234,50", L"    0,00", L"  12345", L"-  12345", L"      0"},
        {L'Q', L" 1234,50", L"- 1234,50", L"", L"  12345", L"-  12345", L""},
        {L'X', L"0123450", L"0123450", L"0000000", L"0012345", L"0012345", L"0000000"},
        {L'Z', L" 123450", L" 123450", L"", L"  12345", L"  12345", L""},
    };
    for (const auto& c : cases) {
        for (const bool english : {false, true}) {
            const xfUserSeparators& s = english ? kEnglish : kItalian;
            auto expect = [&](const wchar_t* text) {
                return english ? swapSeparators(text) : std::wstring(text);
            };
            SCOPED_TRACE(testing::Message()
                         << "code " << static_cast<char>(c.code) << (english ? " en" : " it"));
            EXPECT_EQ(code("1234.5", 7, 2, c.code, s), expect(c.pos2));
            EXPECT_EQ(code("-1234.5", 7, 2, c.code, s), expect(c.neg2));
            EXPECT_EQ(code("0", 7, 2, c.code, s), expect(c.zero2));
            EXPECT_EQ(code("12345", 7, 0, c.code, s), expect(c.pos0));
            EXPECT_EQ(code("-12345", 7, 0, c.code, s), expect(c.neg0));
            EXPECT_EQ(code("0", 7, 0, c.code, s), expect(c.zero0));
            // A value that rounds to zero is zero: no sign, and empty where zero is.
            EXPECT_EQ(code("-0.004", 7, 2, c.code, s), expect(c.zero2));
        }
    }
}

TEST(EditCodes, HostExamples) {
    EXPECT_EQ(code("12345.67", 9, 2, L'1'), L"   12.345,67");
    EXPECT_EQ(code("0", 7, 2, L'1'), L"     0,00");
    EXPECT_EQ(code("-5", 3, 0, L'N'), L"-  5");
    EXPECT_EQ(code("-5", 3, 0, L'J'), L"  5-");
    EXPECT_EQ(code("5", 3, 0, L'J'), L"  5");
    EXPECT_EQ(code("42", 5, 0, L'X'), L"00042");
    EXPECT_EQ(code("0", 5, 0, L'Z'), L"");
    EXPECT_EQ(code("0.12", 2, 2, L'1'), L",12");    // no integer digits: nothing in front of the separator
    EXPECT_EQ(code("0.05", 5, 2, L'3'), L"  0,05"); // the units "0" stays in front of the decimals
    // A zero is exactly as wide as the other values of its field.
    for (int n = 1; n <= 12; ++n) {
        for (int d = 0; d < std::min(n, 4); ++d) {
            EXPECT_EQ(code("0", n, d, L'1').size(), code("1", n, d, L'1').size()) << n << "," << d;
        }
    }
}

TEST(EditCodes, DescriptorsAndOtherSeparators) {
    std::wstring out;
    // The 7-character descriptor, as written for code 'N' and for 'X'.
    xfApplyEditMask(out, dec("-1234.5"), 7, 2, L",.YN- 0");
    EXPECT_EQ(out, L"- 1.234,50");
    xfApplyEditMask(out, dec("-1234.5"), 7, 2, L"  NN  0");
    EXPECT_EQ(out, L"0123450");
    xfApplyEditMask(out, dec("0"), 7, 2, L",.YNCR ");
    EXPECT_EQ(out, L"");
    // Digits grouped by spaces (a blank cannot be told from "none" in a descriptor).
    EXPECT_EQ(code("1234567.89", 9, 2, L'1', {L',', L' ', L'/'}), L"1 234 567,89");
    EXPECT_EQ(code("1234567.89", 9, 2, L'J', {L',', L'\u00a0', L'/'}), L"1\u00a0234\u00a0567,89");
    EXPECT_EQ(code("-1234567", 9, 0, L'N', {L'.', L'\'', L'/'}), L"-  1'234'567");
}

// Digits beyond what a double holds are edited and read back exactly.
TEST(EditCodes, LongValuesKeepEveryDigit) {
    const struct {
        const char* value;
        int digits, decimals;
        wchar_t code;
        const wchar_t* edited;
    } cases[] = {
        {"12345678901234567890.12", 22, 2, L'1', L"12.345.678.901.234.567.890,12"},
        {"-9999999999999999999999999999.999", 31, 3, L'N', L"-9.999.999.999.999.999.999.999.999.999,999"},
        {"1234567890123456789", 19, 0, L'X', L"1234567890123456789"},
        {"0.000000000000000000001", 25, 21, L'3', L"   0,000000000000000000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code(c.value, c.digits, c.decimals, c.code), c.edited) << c.value;
        const xfEditedNumber back = xfParseEditedNumber(c.edited, c.digits, c.decimals, L',');
        EXPECT_TRUE(back.IsValid()) << c.value;
        EXPECT_EQ(back.value, dec(c.value)) << c.value;
    }
    EXPECT_EQ(dec("12345678901234567890.12").ToText(2), L"12345678901234567890.12");
    EXPECT_EQ(dec("-12345678901234567890.125").ToText(2), L"-12345678901234567890.13");
}

// A code the host may send but this client does not edit by (user-defined
// codes 5-9, unknown letters) shows the value plainly instead of nothing.
TEST(EditCodes, UnknownCodeShowsTheValueUnedited) {
    for (const wchar_t c : {L'5', L'9', L'E', L'x', L' ', L'\0'}) {
        EXPECT_EQ(code("1234.5", 7, 2, c), L"  1234,50");
        EXPECT_EQ(code("-1234.5", 7, 2, c), L" -1234,50");
        EXPECT_EQ(code("0", 7, 2, c), L"     0,00");
        EXPECT_EQ(code("-1", 5, 0, c), L"    -1"); // the display width comes from -1: never 0
        EXPECT_EQ(code("12", 3, 0, c, kEnglish), L"  12");
    }
}

TEST(EditCodes, EditCodeY) {
    const struct {
        const char* value;
        int digits;
        wchar_t separator;
        const wchar_t* edited;
    } cases[] = {
        {"1231", 4, L'/', L"12/31"},
        {"0", 4, L'/', L"00/00"},
        {"311299", 6, L'/', L"31/12/99"},
        {"10199", 6, L'/', L"01/01/99"},
        {"311299", 6, L'.', L"31.12.99"},
        {"0", 6, L'.', L"00.00.00"},   // zeros use the user's separator too
        {"-5", 6, L'/', L"00/00/00"},  // below 1
        {"0.7", 6, L'/', L"00/00/00"}, // below 1
        {"31122024", 8, L'/', L"31/12/2024"},
        {"20241231", 8, L'/', L"2024/12/31"},
        {"29022024", 8, L'-', L"29-02-2024"},
        {"29022023", 8, L'/', L""}, // not a date either way round
        {"99999999", 8, L'/', L""},
        {"0", 8, L'/', L"00/00/0000"},
        {"311299.9", 6, L'/', L"31/12/99"}, // the integer part counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code(c.value, c.digits, 0, L'Y', {L',', L'.', c.separator}), c.edited) << c.value;
    }
    // Lengths the date layouts do not cover show the value unedited.
    EXPECT_EQ(code("12345", 5, 0, L'Y'), L" 12345");
    EXPECT_EQ(code("-1", 7, 0, L'Y'), L"      -1");
    std::wstring out = L"x";
    EXPECT_EQ(xfEditDateY(out, dec("12345"), 5, L'/'), 0u);
}

TEST(EditWords, BlanksConstantsAmpersandAndSign) {
    const struct {
        const char* value;
        int digits, decimals;
        const wchar_t* word;
        const wchar_t* edited;
    } cases[] = {
        // Zero suppression blanks the leading zeros and the constants among them.
        {"1234.5", 7, 2, L"  .   ,  ", L" 1.234,50"},
        {"5.5", 7, 2, L"  .   ,  ", L"     5,50"},
        {"0", 7, 2, L"  .   ,  ", L"         "},
        // A negative value gets "-" in front of its first digit, with room kept for it.
        {"-1234.5", 7, 2, L"  .   ,  ", L" -1.234,50"},
        {"-123", 3, 0, L"   ", L"-123"},
        // "0" ends zero suppression; a negative value keeps "0" in front of the decimal separator.
        {"1234.5", 7, 2, L"  .  0,  ", L" 1.234,50"},
        {"0.5", 7, 2, L"  .  0,  ", L"      ,50"},
        {"-0.5", 7, 2, L"  .  0,  ", L"     -0,50"},
        // A word ending with "-": the sign goes at the end, a blank there for positive values.
        {"1234.5", 7, 2, L"  .   ,  -", L" 1.234,50 "},
        {"-1234.5", 7, 2, L"  .   ,  -", L" 1.234,50-"},
        {"-0.5", 7, 2, L"  .  0,  -", L"     0,50-"},
        // "&" is a blank that uses no digit; "$" is dropped; constants stay once a digit is shown.
        {"551234567", 10, 0, L"   &   /    ", L" 55 123/4567"},
        {"1234", 4, 0, L"$    ", L"1234"},
        // Asterisk protection: "*" where a zero would be blank; a digit there is shown.
        {"12.34", 7, 2, L"  *  ,  ", L"  *12,34"},
        {"123.45", 7, 2, L"  *  ,  ", L"  123,45"},
        {"12345.67", 7, 2, L"  *  ,  ", L"12345,67"},
        // A leading "0" keeps the leading zeros; with one position short it is the first position.
        {"1.5", 5, 2, L"0   ,  ", L"001,50"},
        {"-1.5", 5, 2, L"0   ,  ", L"-001,50"},
        {"1.5", 5, 2, L"0  ,  ", L" 01,50"},
        // More positions than digits: leading zeros, as on the host.
        {"1234.5", 7, 2, L"   .   ,  ", L"  1.234,50"},
        // Dates: a zero date is empty.
        {"311299", 6, 0, L"  /  /  ", L"31/12/99"},
        {"0", 6, 0, L"  /  /  ", L""},
        {"0", 8, 0, L"  /  /    ", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(word(c.value, c.digits, c.decimals, c.word), c.edited)
            << c.value << " [" << testing::PrintToString(std::wstring(c.word)) << "]";
    }
}

TEST(EditWords, WordsThatCannotHoldTheValueShowItUnedited) {
    EXPECT_EQ(word("1234.5", 7, 2, L"  ,  "), L"  1234,50"); // too few positions
    EXPECT_EQ(word("-1234.5", 7, 2, L""), L" -1234,50");     // no word at all
    EXPECT_EQ(word("123456", 5, 0, L"  .   "), L"123456");   // value too long for the field
    // A long word and a long value: no fixed buffer to overrun.
    std::wstring longWord;
    std::string longValue;
    for (int i = 0; i < 60; ++i) {
        longWord += L"   .";
        longValue += "987";
    }
    longWord.pop_back();
    const std::wstring edited = word(longValue.c_str(), 180, 0, longWord);
    EXPECT_EQ(edited.size(), longWord.size());
    EXPECT_EQ(xfParseEditedNumber(edited, 180, 0, L',').value, dec(longValue.c_str()));
}

TEST(EditedNumbers, ParsedBack) {
    const struct {
        const wchar_t* text;
        int digits, decimals;
        wchar_t decimal;
        xfEditedNumberStatus status;
        const wchar_t* value; // as written for the host
    } cases[] = {
        {L"1.234,50-", 7, 2, L',', xfEditedNumberStatus::Ok, L"-1234.50"},
        {L"1,234.50-", 7, 2, L'.', xfEditedNumberStatus::Ok, L"-1234.50"},
        {L"- 1.234,50", 7, 2, L',', xfEditedNumberStatus::Ok, L"-1234.50"},
        {L" 1.234,50CR", 7, 2, L',', xfEditedNumberStatus::Ok, L"-1234.50"},
        {L"   12.345", 7, 0, L',', xfEditedNumberStatus::Ok, L"12345"},
        {L"31/12/99", 6, 0, L',', xfEditedNumberStatus::Ok, L"311299"},
        {L"", 7, 2, L',', xfEditedNumberStatus::Ok, L"0.00"},
        {L"-0", 7, 2, L',', xfEditedNumberStatus::Ok, L"0.00"},
        {L"12,345", 7, 2, L',', xfEditedNumberStatus::Ok, L"12.35"}, // rounded to the field
        {L"-12,344", 7, 2, L',', xfEditedNumberStatus::Ok, L"-12.34"},
        {L"999,99", 5, 2, L',', xfEditedNumberStatus::Ok, L"999.99"},
        {L"-999,99", 5, 2, L',', xfEditedNumberStatus::Ok, L"-999.99"},
        // Beyond the field: reported, never read as 0.
        {L"99999,99", 5, 2, L',', xfEditedNumberStatus::TooLarge, L"99999.99"},
        {L"999,991", 5, 2, L',', xfEditedNumberStatus::TooLarge, L"999.99"},
        {L"-1000", 5, 2, L',', xfEditedNumberStatus::TooLarge, L"-1000.00"},
        {L"123456", 5, 0, L',', xfEditedNumberStatus::TooLarge, L"123456"},
        {L"1,2,3", 5, 2, L',', xfEditedNumberStatus::TwoDecimalSeparators, L"1.23"},
    };
    for (const auto& c : cases) {
        const xfEditedNumber r = xfParseEditedNumber(c.text, c.digits, c.decimals, c.decimal);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(r.value.ToText(c.decimals), c.value) << testing::PrintToString(std::wstring(c.text));
    }
}

// What a code shows, read back, is the value again (codes that show the sign).
TEST(EditedNumbers, EveryCodeRoundTrips) {
    const char* values[] = {"1234.5", "-1234.5", "0", "0.01", "-99999.99", "99999.99"};
    for (const wchar_t c : std::wstring_view(L"ABCDJKLMNOPQ1234")) {
        for (const char* v : values) {
            for (const bool english : {false, true}) {
                const xfUserSeparators& s = english ? kEnglish : kItalian;
                if (v[0] == '-' && c >= L'1' && c <= L'4') {
                    continue; // these codes show no sign
                }
                std::wstring out;
                xfEditNumberByEditCode(out, dec(v), 7, 2, c, s);
                const xfEditedNumber back = xfParseEditedNumber(out, 7, 2, s.decimal);
                EXPECT_TRUE(back.IsValid());
                EXPECT_EQ(back.value, dec(v)) << static_cast<char>(c) << " " << v;
            }
        }
    }
}

TEST(EditCodes, UserSeparatorsFromTheEnvironment) {
    const xfUserSeparators saved = xfGetUserSeparators();
    xfSetUserSeparators({L'.', L',', L'-'});
    std::wstring out;
    xfEditNumberByEditCode(out, dec("-1234.5"), 7, 2, L'J');
    EXPECT_EQ(out, L" 1,234.50-");
    xfEditNumberByEditCode(out, dec("311299"), 6, 0, L'Y');
    EXPECT_EQ(out, L"31-12-99");
    xfApplyEditWord(out, dec("1234.5"), 7, 2, L"  ,   .  ");
    EXPECT_EQ(out, L" 1,234.50");
    EXPECT_EQ(xfParseEditedNumber(L"1,234.50", 7, 2).value, dec("1234.5"));
    xfSetUserSeparators(saved);
}

TEST(Decimal, ReadFromTextAndDoubles) {
    const struct {
        const char* text;
        const wchar_t* twoDecimals;
        double asDouble;
    } cases[] = {
        {"  -12.5", L"-12.50", -12.5}, {"+1e3", L"1000.00", 1000.0}, {"1.5E-1", L"0.15", 0.15},
        {"abc", L"0.00", 0.0},         {"1.2.3", L"1.20", 1.2},      {"-0.000", L"0.00", 0.0},
        {"007", L"7.00", 7.0},         {".5", L"0.50", 0.5},         {"2.675", L"2.68", 2.675},
        {"1e", L"1.00", 1.0},          {"1e999999999", L"", 0},      {"1e-999999999", L"0.00", 0.0},
    };
    for (const auto& c : cases) {
        const xfDecimal d = dec(c.text);
        if (*c.twoDecimals != 0) {
            EXPECT_EQ(d.ToText(2), c.twoDecimals) << c.text;
            EXPECT_DOUBLE_EQ(d.ToDouble(), c.asDouble) << c.text;
        }
    }
    EXPECT_FALSE(dec("-0").IsNegative());
    EXPECT_EQ(xfDecimal::FromText(std::wstring_view(L"-12.50")), dec("-12.5"));
    EXPECT_EQ(dec("1e999999999").ToDouble(), HUGE_VAL); // held, not wrapped round
    // Doubles give their shortest decimal: 0.1 is 0.1, and 2.675 rounds up as written.
    EXPECT_EQ(xfDecimal::FromDouble(0.1).ToText(20), L"0.10000000000000000000");
    EXPECT_EQ(xfDecimal::FromDouble(2.675).ToText(2), L"2.68");
    EXPECT_EQ(xfDecimal::FromDouble(-1e20).ToText(0), L"-100000000000000000000");
    EXPECT_TRUE(xfDecimal::FromDouble(std::nan("")).IsZero());
    EXPECT_EQ(xfDecimal::FromInteger(LLONG_MIN).ToText(0), L"-9223372036854775808");
    EXPECT_TRUE(dec("999.99").Rounded(1) == dec("1000"));
}

TEST(Decimal, FieldLimits) {
    const struct {
        const char* value;
        int digits, decimals;
        bool exceeds;
    } cases[] = {
        {"999.99", 5, 2, false}, {"999.991", 5, 2, true}, {"1000", 5, 2, true}, {"-999.99", 5, 2, false},
        {"99999", 5, 0, false},  {"99999.5", 5, 0, true}, {"0.5", 0, 0, true},  {"0", 0, 0, false},
        {"0.99", 2, 2, false},   {"1", 2, 2, true},       {"1e3", 4, 0, false}, {"1e4", 4, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dec(c.value).ExceedsField(c.digits, c.decimals), c.exceeds) << c.value << " " << c.digits;
    }
}

// Lengths come from the host: an absurd one is held to a sane size.
TEST(EditCodes, AbsurdLengthsAreHeld) {
    std::wstring out;
    xfEditNumberByEditCode(out, dec("-1"), INT_MAX, INT_MAX, L'N', kItalian);
    EXPECT_LT(out.size(), 3000u);
    xfEditNumberByEditCode(out, dec("-1"), -5, -5, L'J', kItalian);
    EXPECT_EQ(out, L"1-");
    xfApplyEditWord(out, dec("1"), INT_MAX, 0, L"   ", L',', L'.');
    EXPECT_LT(out.size(), 3000u);
    EXPECT_FALSE(xfParseEditedNumber(L"123", INT_MAX, INT_MAX, L',').IsValid());
}

} // namespace
