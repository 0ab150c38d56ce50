#pragma once
// Numbers shown as the host edits them: edit codes, edit words, edit code Y,
// and edited text read back into a number.
//
// Values travel as xfDecimal, an exact decimal, so a field of 31 digits keeps
// all of them: nothing here passes through a double. The editing functions
// write into a caller's string (reused from call to call, so a grid that
// edits thousands of cells allocates nothing) and return its length.
//
// The user's separators: the overloads without them read the environment's
// once per call; a caller that edits many values (a grid refresh) reads them
// once with xfGetUserSeparators() and passes them.
#include "xfUserSeparators.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// An exact decimal number: sign, significant digits and a power of ten.
class xfDecimal {
public:
    xfDecimal() = default; // zero

    // A number as the host and the files write it (C locale): leading white
    // space, an optional sign, digits with an optional "." and an optional
    // exponent; reading stops at the first character that does not fit, and
    // a text with no number in front reads as 0.
    [[nodiscard]] static xfDecimal FromText(std::wstring_view text);
    [[nodiscard]] static xfDecimal FromText(std::string_view text);
    // The shortest decimal that reads back as the same double (0.1 is 0.1).
    // Not-a-number and infinities read as 0.
    [[nodiscard]] static xfDecimal FromDouble(double value);
    [[nodiscard]] static xfDecimal FromInteger(long long value);

    [[nodiscard]] bool IsZero() const { return m_digits.empty(); }
    [[nodiscard]] bool IsNegative() const { return m_negative; }
    [[nodiscard]] double ToDouble() const;
    // The value rounded to `decimals` places (half away from zero).
    [[nodiscard]] xfDecimal Rounded(int decimals) const;
    // The text for the host and the files: "-1234.50" for two decimals, as
    // "%1.2lf" writes it in the C locale, rounded half away from zero.
    [[nodiscard]] std::wstring ToText(int decimals) const;

    // The digits of |value| x 10^decimals, rounded half away from zero (or,
    // for IntegerDigits, the integer part), left-filled with "0" to
    // `minDigits`; at least one digit.
    void ScaledDigits(std::string& out, int decimals, int minDigits) const;
    void IntegerDigits(std::string& out, int minDigits) const;
    // True when |value| is beyond the largest value of a field of `digits`
    // digits with `decimals` decimals (n - d nines, ".", d nines).
    [[nodiscard]] bool ExceedsField(int digits, int decimals) const;
    // -1, 0 or 1 as a is below, equal to or above b, exactly (a double would lose the digits of a long
    // field).
    [[nodiscard]] static int Compare(const xfDecimal& a, const xfDecimal& b);

    friend bool operator==(const xfDecimal&, const xfDecimal&) = default;

private:
    std::string m_digits; // significant digits, no leading or trailing "0"; empty for 0
    int m_exponent = 0;   // value = digits x 10^exponent
    bool m_negative = false;

    template <class Char> static xfDecimal Parse(std::basic_string_view<Char> text);
    static xfDecimal Make(std::string digits, long long exponent, bool negative);
};

// How an edit code edits: what its 7-character descriptor says.
enum class xfEditSign { None, Front, Behind, CreditBehind };
struct xfEditMask {
    wchar_t decimal = 0;       // separator before the decimals; 0 none
    wchar_t group = 0;         // separator every three integer digits; 0 none
    bool zeroSuppress = false; // leading zeros (and the separators among them) become blanks
    xfEditSign sign = xfEditSign::None;
    bool showZero = false; // false: a zero value gives the empty text
};

// The descriptor "d g Y N s s 0": position 1 the decimal separator, 2 the
// group separator (blank: none), 3 "Y" zero suppression, 5-6 "-" in front,
// "-" behind or "CR" behind, 7 "0" when zero is shown.
[[nodiscard]] xfEditMask xfEditMaskFromDescriptor(std::wstring_view descriptor);
// The mask of an edit code ('1'-'4', 'A'-'D', 'J'-'Q', 'X', 'Z') with the
// given separators; nothing for 'Y' (a date, see xfEditDateY) and for codes
// that do not exist. A separator that is a blank (some languages group digits
// with spaces) is a real separator here.
[[nodiscard]] std::optional<xfEditMask> xfEditCodeMask(wchar_t code, const xfUserSeparators& separators);

// `digits` digits of which `decimals` decimals, edited by the mask.
std::size_t xfApplyEditMask(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            const xfEditMask& mask);
std::size_t xfApplyEditMask(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            std::wstring_view descriptor);

// The value edited by a DDS edit code. A code that does not exist (user
// defined ones included) and edit code Y on a length other than 4, 6 or 8
// show the value unedited (xfEditUnedited), so the field still shows.
std::size_t xfEditNumberByEditCode(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                                   wchar_t code, const xfUserSeparators& separators);
std::size_t xfEditNumberByEditCode(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                                   wchar_t code);

// Edit code Y: 4 digits "nn/nn", 6 "nn/nn/nn", 8 "nn/nn/nnnn" (day first)
// or "nnnn/nn/nn" (year first), whichever is a real date, else the empty
// text; a value below 1 gives zeros in the same layout. The integer part of
// the value counts. Other lengths give the empty text (xfEditNumberByEditCode
// shows those unedited).
std::size_t xfEditDateY(std::wstring& out, const xfDecimal& value, int digits, wchar_t separator);

// The value without editing: sign, integer digits, the decimal separator and
// the decimals, right-aligned in room for the field's widest value
// (sign + digits + separator).
std::size_t xfEditUnedited(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                           wchar_t decimalSeparator);

// The value edited by an edit word (blanks, "0" and "*" are digit positions,
// "&" a blank, "$" dropped, anything else a constant). A negative value shows
// "-" in front of its first digit, or at the end when the word ends with "-".
// A word with more digit positions than the field gets leading zeros; a word
// with too few (the value would lose digits), or a value too long for the
// field, shows the value unedited.
std::size_t xfApplyEditWord(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            std::wstring_view editWord, wchar_t decimalSeparator, wchar_t thousandsSeparator);
std::size_t xfApplyEditWord(std::wstring& out, const xfDecimal& value, int digits, int decimals,
                            std::wstring_view editWord);

// Edited text read back: its digits in order, the decimal separator (only
// when the field has decimals), "-" anywhere or else "CR" makes it negative;
// everything else is ignored. The value is rounded to the field's decimals.
enum class xfEditedNumberStatus {
    Ok,
    TooLarge,             // beyond the field's largest value (n - d nines, d nines)
    TwoDecimalSeparators, // the text has the decimal separator more than once
};
struct xfEditedNumber {
    xfEditedNumberStatus status = xfEditedNumberStatus::Ok;
    xfDecimal value; // what the text says, also when the status is not Ok
    [[nodiscard]] bool IsValid() const { return status == xfEditedNumberStatus::Ok; }
};
[[nodiscard]] xfEditedNumber xfParseEditedNumber(std::wstring_view text, int digits, int decimals,
                                                 wchar_t decimalSeparator);
[[nodiscard]] xfEditedNumber xfParseEditedNumber(std::wstring_view text, int digits, int decimals);
