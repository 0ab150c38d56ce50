#pragma once
// What the field model checks before the user's input goes to the host (the range and comparison
// keywords, the date formats) and the messages of a refused value; and the operators of the condition
// texts that command parameters, subfile filters and controls test against a field's shown text. The
// checks themselves are operations of xfFieldModel (FieldValidation.cpp).
#include <string>
#include <string_view>

// Keyword ids of the input rules; the result of a refused value is the id of its rule (the date rules
// give kKeywordDateFormat, 2197).
inline constexpr int kKeywordRange = 2115;
inline constexpr int kKeywordComparison = 2032;

// Message ids of refused values.
inline constexpr int kMsgValueNotInRange = 57477;
inline constexpr int kMsgValueNotEqual = 57478;          // "EQ"
inline constexpr int kMsgValueNotDifferent = 57479;      // "NE"
inline constexpr int kMsgValueNotLess = 57480;           // "LT"
inline constexpr int kMsgValueNotNotLess = 57481;        // "NL"
inline constexpr int kMsgValueNotGreater = 57482;        // "GT"
inline constexpr int kMsgValueNotNotGreater = 57483;     // "NG"
inline constexpr int kMsgValueNotLessOrEqual = 57484;    // "LE"
inline constexpr int kMsgValueNotGreaterOrEqual = 57485; // "GE"
inline constexpr int kMsgValueNotADate = 57352;

// The text of one of the messages above from the string table (the loaded language's, else the built-in
// Italian one), with its inserts as the table writes them ("%s" in order, "%1" the field name); empty
// for any other id.
[[nodiscard]] std::wstring xfValidationMessageText(int messageId);
// The message of a comparison operator ("EQ" ... "GE"); 0 for any other text.
[[nodiscard]] int xfComparisonMessageId(std::wstring_view op);

// The comparison operators of the condition texts, by their code.
enum class xfConditionOperator : int {
    Equal = 0,          // "="
    Less = 1,           // "<"
    Greater = 2,        // ">"
    NotEqual = 3,       // "<>"
    LessOrEqual = 4,    // "<="
    GreaterOrEqual = 5, // ">="
};

// A number the host writes without its decimal point: the field's last `decimals` digits are its
// decimals ("1" with 2 decimals is "0.01", "-150" is "-1.50"). Leading white space goes; a text that
// already holds "." or no digits is returned as it stands. `point` is the separator written: "." for
// the value texts, the user's decimal separator for messages.
[[nodiscard]] std::wstring xfPlaceImpliedDecimals(std::wstring_view text, int decimals, wchar_t point);
