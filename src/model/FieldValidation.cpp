// The input rules of a field (range, comparison, date formats), the messages of a refused value and the
// condition texts tested against a field's shown text.
#include "FieldValidation.h"

#include "ConditionOrder.h"
#include "DateFunctions.h"
#include "FieldDates.h"
#include "WildcardMatch.h"
#include "xfFieldModel.h"
#include "xfMessageFormat.h"
#include "xfResourceString.h"
#include "xfUserSeparators.h"

#include <algorithm>
#include <cwctype>
#include <initializer_list>

namespace {

struct ComparisonOperator {
    std::wstring_view name;
    int message;
};
// The table is read both ways: xfComparisonMessageId goes from operator to message, and
// xfValidationMessageText accepts the messages listed here. NL and GE decide alike in
// PassesComparison, as do NG and LE, but each keeps its own message. An operator added here needs
// a branch there too, or it lets every value pass.
constexpr ComparisonOperator kComparisonOperators[] = {
    {L"EQ", kMsgValueNotEqual},       {L"NE", kMsgValueNotDifferent},      {L"LT", kMsgValueNotLess},
    {L"NL", kMsgValueNotNotLess},     {L"GT", kMsgValueNotGreater},        {L"NG", kMsgValueNotNotGreater},
    {L"LE", kMsgValueNotLessOrEqual}, {L"GE", kMsgValueNotGreaterOrEqual},
};

bool IsWhite(wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// compare() promises only the sign of its result, not its size, so it is folded to -1, 0 or 1
// before an operator sees it.
int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Whether `order` (the value against the comparand: -1, 0, 1) passes the operator; an operator the rules
// do not know lets every value pass.
bool PassesComparison(std::wstring_view op, int order) {
    if (op == L"EQ") {
        return order == 0;
    }
    if (op == L"NE") {
        return order != 0;
    }
    if (op == L"LT") {
        return order < 0;
    }
    if (op == L"NL" || op == L"GE") {
        return order >= 0;
    }
    if (op == L"GT") {
        return order > 0;
    }
    if (op == L"NG" || op == L"LE") {
        return order <= 0;
    }
    return true;
}

// The R part of a range split at its first blank: the text before it and the text from it on.
void SplitAtFirstBlank(std::wstring_view r, std::wstring_view& before, std::wstring_view& after) {
    // For "1 100" this gives "1" and " 100": the blank stays with the second part, and the callers
    // rely on xfPlaceImpliedDecimals or xfTrimLeadingWhite to drop it. Both results are views into
    // r, which must outlive them. Without a blank, everything goes to `before`.
    const std::size_t blank = r.find(L' ');
    before = r.substr(0, blank);
    after = blank == std::wstring_view::npos ? std::wstring_view() : r.substr(blank);
}

// The date kind of a date-format keyword's R part: 1 to 8, or 0 for a format the client does not know.
int DateKindOfFormat(std::wstring_view r) {
    // The lookup is made in upper case, so the case in which the keyword writes its format does
    // not matter.
    const xfDateFormatInfo* info = xfFindDateFormat(xfUserUpper(r));
    return info != nullptr ? info->kind : 0;
}

// A text is blank when it holds nothing but white space.
bool IsBlank(std::wstring_view text) {
    // all_of is true for an empty range, so an empty text counts as blank too; Validate needs that
    // to let an empty optional date pass.
    return std::all_of(text.begin(), text.end(), IsWhite);
}

} // namespace

std::wstring xfValidationMessageText(int messageId) {
    // Only the messages of the input rules are looked up, so another id cannot bring an unrelated
    // string out of the table.
    const bool known = messageId == kMsgValueNotInRange || messageId == kMsgValueNotADate ||
                       std::any_of(std::begin(kComparisonOperators), std::end(kComparisonOperators),
                                   [&](const ComparisonOperator& op) { return op.message == messageId; });
    if (!known) {
        return {};
    }
    // The texts live in the string table alone: the built-in set always has them.
    xfResourceString text;
    text.Load(static_cast<unsigned>(messageId), L"");
    return text;
}

int xfComparisonMessageId(std::wstring_view op) {
    // The match is exact, case included. For "eq" or a single letter the result is 0, and
    // GetValidationMessage then reports no message at all.
    for (const ComparisonOperator& o : kComparisonOperators) {
        if (o.name == op) {
            return o.message;
        }
    }
    return 0;
}

std::wstring xfPlaceImpliedDecimals(std::wstring_view text, int decimals, wchar_t point) {
    // The sign is set aside, the run of digits after it is padded with zeros on the left, and the
    // point goes in before the last `decimals` digits. "-5" with 2 decimals: "5" becomes "005",
    // then "0.05", and the sign makes it "-0.05". What follows the digits is put back unchanged.
    const std::wstring_view trimmed = xfTrimLeadingWhite(text);
    if (decimals <= 0) {
        return std::wstring(trimmed);
    }
    std::size_t i = 0;
    std::wstring sign;
    if (i < trimmed.size() && (trimmed[i] == L'-' || trimmed[i] == L'+')) {
        sign.assign(1, trimmed[i]);
        ++i;
    }
    const std::size_t first = i;
    while (i < trimmed.size() && trimmed[i] >= L'0' && trimmed[i] <= L'9') {
        ++i;
    }
    // An empty text and a lone sign end here, as does a text whose digits are followed by ".",
    // whatever character `point` is.
    if (i == first || (i < trimmed.size() && trimmed[i] == L'.')) {
        return std::wstring(trimmed);
    }
    std::wstring digits(trimmed.substr(first, i - first));
    // One digit more than the decimals, so that a digit stands before the point and the insert
    // position below cannot fall under zero.
    const auto needed = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < needed) {
        digits.insert(0, needed - digits.size(), L'0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, point);
    return sign + digits + std::wstring(trimmed.substr(i));
}

// ---------------------------------------------------------------------------
// Validation

bool xfFieldModel::CanTakeKeyed(wchar_t keyed, std::wstring_view after) const {
    // A numeric field judges the one character alone, without regard to where it lands: "1-2" can
    // be typed, and `after` plays no part.
    if (GetDataType() == L'N') {
        // Signs, decimal and thousands separators of either convention, and the separators of dates.
        constexpr std::wstring_view kNumericMarks = L" +-.,/:";
        return (keyed >= L'0' && keyed <= L'9') || kNumericMarks.find(keyed) != std::wstring_view::npos;
    }
    const std::vector<std::wstring>& values = GetValueList();
    // The list restricts typing only when the SetChangedData flag is on and it holds at least two
    // values; otherwise each key is taken.
    if ((GetDisplayFlags() & xfDisplayFlag(xfDisplayAttr::SetChangedData)) == 0 || values.size() <= 1) {
        return true;
    }
    // Trailing blanks are not held against the list. A text of blanks alone passes, since every
    // value can still follow from it.
    const std::size_t last = after.find_last_not_of(L' ');
    if (last == std::wstring_view::npos) {
        return true;
    }
    const std::wstring_view typed = after.substr(0, last + 1);
    // The list is kept upper case; so is what is keyed into a field that takes no lower case.
    const bool anyCase = !IsLowerCaseAllowed();
    const auto same = [anyCase](wchar_t a, wchar_t b) {
        return a == b ||
               (anyCase && std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b)));
    };
    // The text passes when it is the beginning of at least one value: with "OPEN" and "ORDER", "O"
    // and "OR" pass and "OX" does not. The size test must come first, because std::equal reads as
    // many characters of the value as were typed.
    return std::any_of(values.begin(), values.end(), [&](const std::wstring& value) {
        return value.size() >= typed.size() && std::equal(typed.begin(), typed.end(), value.begin(), same);
    });
}

int xfFieldModel::Validate(std::wstring_view value, bool full) {
    // The result is 1 for an accepted value, else the id of the rule that refused it, which
    // GetValidationMessage turns into text. The first rule found decides alone: a range hides a
    // comparison, and either of them hides the date checks. When `full` is false or m_editArmed is
    // 0, only the date checks are left.
    if (full && m_editArmed != 0) {
        if (const xfAttribute* range = FindAttribute(kKeywordRange)) {
            return CheckKeyword2115(*range, value);
        }
        if (const xfAttribute* comparison = FindAttribute(kKeywordComparison)) {
            return CheckKeyword2032(*comparison, value);
        }
    }
    if (const xfAttribute* format = FindAttribute(kKeywordDateFormat)) {
        const int kind = DateKindOfFormat(format->value);
        // A format the client does not know cannot be cut into day, month and year; refusing every value
        // would lock the user out of the field, so the host has the last word on it.
        if (kind == 0) {
            return 1;
        }
        std::wstring digits(value);
        std::wstring day;
        std::wstring month;
        std::wstring year;
        xfSplitDateByFormat(digits, day, month, year, kind, true);
        return CheckDate(day, month, year, kind);
    }
    // A numeric date typed in the user's order; without the user's order the field takes plain numbers.
    if (!UsesDateConversion()) {
        return 1;
    }
    // A blank entry skips the date check unless m_dateRequired is set; then it goes on to the
    // split, and CheckDate decides.
    if (IsBlank(value) && m_dateRequired == 0) {
        return 1;
    }
    std::wstring digits;
    (void)GetNumericValue(value, digits);
    std::wstring day;
    std::wstring month;
    std::wstring year;
    // m_valueDateCode takes the place of the keyword's kind here, and the same code goes to
    // CheckDate, so the text is cut and judged by one order of day, month and year.
    xfSplitDateByFormat(digits, day, month, year, m_valueDateCode, true);
    return CheckDate(day, month, year, m_valueDateCode);
}

int xfFieldModel::CheckKeyword2115(const xfAttribute& entry, std::wstring_view value) {
    // A single apostrophe anywhere in the R part makes this a text rule: "'A' 'F'" goes to
    // CheckTextRange, "1 100" to CheckNumericRange. The field's data type is not asked.
    const bool text = entry.value.find(L'\'') != std::wstring::npos;
    const int passes = text ? CheckTextRange(entry, value) : CheckNumericRange(entry, value);
    return passes != 0 ? 1 : kKeywordRange;
}

int xfFieldModel::CheckKeyword2032(const xfAttribute& entry, std::wstring_view value) {
    // The operator is the first two characters, as in "GT 100". A shorter R part yields what there
    // is, which matches no operator, so the value passes.
    const std::wstring_view op = std::wstring_view(entry.value).substr(0, 2);
    const bool text = entry.value.find(L'\'') != std::wstring::npos;
    const int passes =
        text ? CheckTextComparison(entry, value, op) : CheckNumericComparison(entry, value, op);
    return passes != 0 ? 1 : kKeywordComparison;
}

int xfFieldModel::CheckDate(std::wstring_view day, std::wstring_view month, std::wstring_view year,
                            int kind) {
    const int d = xfReadDecimal(day);
    const int m = xfReadDecimal(month);
    const int y = xfReadDecimal(year);
    // Kinds 5 and 15 are checked as Julian dates, from the day and year alone; the month is read
    // but plays no part in them.
    const bool valid = (kind == 5 || kind == 15) ? xfIsValidJulianDate(d, y) : xfIsValidDate(d, m, y);
    return valid ? 1 : kKeywordDateFormat;
}

// The number the user typed, as the host will receive it. The plain value already carries the sign of a
// trailing "-" for a numeric field; only a text that still ends with it (a number in a field of another
// type) takes the sign here, so "5-" is -5 and never +5.
xfDecimal xfFieldModel::ReadInputNumber(std::wstring_view value, bool trailingMinus) {
    std::wstring text(value);
    if (GetDataType() == L'N') {
        // Thousands separators go before the text is converted, and only in a numeric field: with
        // "." as the separator, "1.234,50" becomes "1234,50".
        const wchar_t thousands = xfGetUserSeparators().thousands;
        std::erase(text, thousands);
    }
    std::wstring plain;
    FormatPlainValue(plain, text);
    xfDecimal number = xfDecimal::FromText(plain);
    const bool endsWithMinus =
        (!text.empty() && text.back() == L'-') || (!plain.empty() && plain.back() == L'-');
    // The minus is applied only to a number above zero, so a sign the conversion has already taken
    // in is not applied twice. A leading "+" has to go first, or the text would read "-+5".
    if (trailingMinus && endsWithMinus && !number.IsNegative() && !number.IsZero()) {
        std::wstring_view digits = xfTrimLeadingWhite(plain);
        if (digits.starts_with(L'+')) {
            digits.remove_prefix(1);
        }
        number = xfDecimal::FromText(L"-" + std::wstring(digits));
    }
    return number;
}

int xfFieldModel::CheckNumericRange(const xfAttribute& entry, std::wstring_view value) {
    const xfDecimal number = ReadInputNumber(value, true);
    std::wstring_view low;
    std::wstring_view high;
    SplitAtFirstBlank(entry.value, low, high);
    // The bounds carry the field's decimals unmarked: "1 100" on two decimals is 0.01 to 1.00.
    const int decimals = GetDecimals();
    // The point is "." here because the text is parsed; GetValidationMessage builds the same
    // bounds with the user's separator because there they are read by people.
    const xfDecimal lowNumber = xfDecimal::FromText(xfPlaceImpliedDecimals(low, decimals, L'.'));
    const xfDecimal highNumber = xfDecimal::FromText(xfPlaceImpliedDecimals(high, decimals, L'.'));
    // Both ends belong to the range: with bounds of 0.01 and 1.00, an input of 1.00 passes and
    // 1.01 is refused.
    return xfDecimal::Compare(lowNumber, number) <= 0 && xfDecimal::Compare(number, highNumber) <= 0 ? 1 : 0;
}

int xfFieldModel::CheckTextRange(const xfAttribute& entry, std::wstring_view value) const {
    std::wstring r = entry.value;
    // With the apostrophes gone, "'A' 'F'" is "A F" and splits at its blank into A and F. The copy
    // is needed because the entry itself must stay as it is: GetValidationMessage shows the bounds
    // with their apostrophes.
    std::erase(r, L'\'');
    const std::size_t blank = r.find(L' ');
    const std::wstring low = xfUserUpper(xfTrimLeadingWhite(std::wstring_view(r).substr(0, blank)));
    const std::wstring high =
        xfUserUpper(blank == std::wstring::npos ? std::wstring_view()
                                                : xfTrimLeadingWhite(std::wstring_view(r).substr(blank + 1)));
    // A range that only caps a number lets an empty or zero entry through.
    if (low.empty() && (xfWtof(high) > 0 || high == L"0") && xfWtof(value) == 0 && value != L"0") {
        return 1;
    }
    // This is the order of characters, not of numbers: between "1" and "5", the entry "10" passes
    // because it sorts after "1" and before "5".
    return std::wstring_view(low) <= value && value <= std::wstring_view(high) ? 1 : 0;
}

int xfFieldModel::CheckNumericComparison(const xfAttribute& entry, std::wstring_view value,
                                         std::wstring_view op) {
    const xfDecimal number = ReadInputNumber(value, false);
    std::wstring_view before;
    std::wstring_view comparand;
    SplitAtFirstBlank(entry.value, before, comparand);
    // For "GT 100" on two decimals the comparand " 100" is read as 1.00. An input of 1.50 then
    // compares as greater and passes, while 1.00 compares as equal and is refused.
    const xfDecimal other = xfDecimal::FromText(xfPlaceImpliedDecimals(comparand, GetDecimals(), L'.'));
    return PassesComparison(op, xfDecimal::Compare(number, other)) ? 1 : 0;
}

int xfFieldModel::CheckTextComparison(const xfAttribute& entry, std::wstring_view value,
                                      std::wstring_view op) const {
    std::wstring r = entry.value;
    std::erase(r, L'\'');
    const std::size_t blank = r.find(L' ');
    // "EQ 'abc'" leaves "ABC": the apostrophes are erased, everything up to the first blank is cut
    // off and the rest is upper-cased. Without a blank the comparand is empty, and "NE" then
    // refuses only an empty value.
    const std::wstring comparand =
        blank == std::wstring::npos ? std::wstring()
                                    : xfUserUpper(xfTrimLeadingWhite(std::wstring_view(r).substr(blank + 1)));
    return PassesComparison(op, Sign(value.compare(comparand))) ? 1 : 0;
}

int xfFieldModel::GetValidationMessage(int id, std::wstring& out, std::wstring_view shownName) {
    // The message is built anew from the keyword, so the id returned by Validate is all that is
    // needed. `out` is written only when there is a text: a missing keyword, an operator without a
    // message or an empty string from the table gives 0 and leaves `out` as it was.
    int message = 0;
    const std::wstring name = shownName.empty() ? GetName() : std::wstring(shownName);
    std::wstring text;
    const int decimals = GetDecimals();
    const wchar_t point = xfGetUserSeparators().decimal;
    // What the user reads: the bounds as the user writes numbers, the decimal point where it belongs.
    const auto shown = [&](std::wstring_view bound, bool quoted) {
        // A quoted bound is shown as the keyword writes it, apostrophes included, since implied
        // decimals belong to numbers. Unquoted, "1 100" on two decimals with "," as the decimal
        // separator reads "0,01" and "1,00".
        return quoted ? std::wstring(xfTrimLeadingWhite(bound))
                      : xfPlaceImpliedDecimals(bound, decimals, point);
    };
    if (id == kKeywordComparison) {
        if (const xfAttribute* entry = FindAttribute(kKeywordComparison)) {
            message = xfComparisonMessageId(std::wstring_view(entry->value).substr(0, 2));
            if (message != 0) {
                std::wstring_view before;
                std::wstring_view comparand;
                SplitAtFirstBlank(entry->value, before, comparand);
                const bool quoted = entry->value.find(L'\'') != std::wstring::npos;
                text =
                    xfFormatMessage(xfValidationMessageText(message), {name, shown(comparand, quoted)});
            }
        }
    } else if (id == kKeywordRange) {
        if (const xfAttribute* entry = FindAttribute(kKeywordRange)) {
            std::wstring_view low;
            std::wstring_view high;
            SplitAtFirstBlank(entry->value, low, high);
            const bool quoted = entry->value.find(L'\'') != std::wstring::npos;
            message = kMsgValueNotInRange;
            text = xfFormatMessage(xfValidationMessageText(message),
                                   {name, shown(low, quoted), shown(high, quoted)});
        }
    } else if (id == kKeywordDateFormat) {
        message = kMsgValueNotADate;
        text = xfFormatMessage(xfValidationMessageText(message), {name});
    }
    if (!text.empty()) {
        out = std::move(text);
    } else {
        message = 0;
    }
    // Asking for the message ends the armed state, even when no text was found. Until m_editArmed
    // is set again, Validate passes over the range and comparison rules and applies only the date
    // checks.
    m_editArmed = 0;
    return message;
}

// ---------------------------------------------------------------------------
// Condition texts

bool xfFieldModel::EvaluateConditions(std::span<const std::wstring> list) {
    // The texts are alternatives, and the first that holds ends the loop. No list at all counts as
    // true, but a list of nothing but empty texts gives false, because they are skipped and
    // `result` keeps its starting value.
    if (list.empty()) {
        return true;
    }
    bool result = false;
    for (const std::wstring& text : list) {
        if (text.empty()) {
            continue;
        }
        result = EvaluateCondition(text);
        if (result) {
            return true;
        }
    }
    return result;
}

bool xfFieldModel::EvaluateCondition(std::wstring_view text) {
    if (text.empty()) {
        return true;
    }
    // The upper-case copy finds the operator; the evaluators read the text as written (the operands in
    // apostrophes keep their case). Upper-casing keeps every character in its place.
    const std::wstring upperText = xfUserUpper(text);
    std::wstring_view upper = upperText;
    bool negated = false;
    // NOT and the blanks after it are cut from both views by the same count, which keeps them
    // aligned: "NOT = 5" leaves "= 5". The answer is turned round only at the end, so a text the
    // evaluators cannot read, which they answer with false, holds under NOT.
    if (upper.starts_with(L"NOT")) {
        negated = true;
        std::size_t skip = 3;
        while (skip < upper.size() && upper[skip] == L' ') {
            ++skip;
        }
        upper.remove_prefix(skip);
        text.remove_prefix(skip);
    }
    bool result = false;
    if (upper.starts_with(L"BETWEEN")) {
        result = EvaluateBetween(text);
    } else if (upper.starts_with(L"LIKE")) {
        result = EvaluateLike(text);
    } else if (upper.starts_with(L"IN")) {
        result = EvaluateInList(text);
    } else {
        // The two-character operators stand first because the first prefix that fits wins. With
        // "<" ahead of "<=", the text "<=5" would be taken for "<" and leave "=5" as its operand.
        // A text that begins with none of them stays false.
        static constexpr struct {
            std::wstring_view prefix;
            xfConditionOperator code;
        } kOperators[] = {
            {L"<>", xfConditionOperator::NotEqual},    {L">=", xfConditionOperator::GreaterOrEqual},
            {L"<=", xfConditionOperator::LessOrEqual}, {L">", xfConditionOperator::Greater},
            {L"<", xfConditionOperator::Less},         {L"=", xfConditionOperator::Equal},
        };
        for (const auto& op : kOperators) {
            if (upper.starts_with(op.prefix)) {
                result = EvaluateComparison(text, static_cast<int>(op.code));
                break;
            }
        }
    }
    return negated ? !result : result;
}

bool xfFieldModel::ComparesConditionDates() const {
    // ConditionValue and ConditionOperand both ask this, so the two sides of a comparison change
    // to year, month, day together. A rule changed in only one of them would compare two different
    // notations.
    return GetDataType() == L'N' && UsesDateConversion();
}

std::wstring xfFieldModel::ConditionValue() {
    const std::wstring shown = GetShownText();
    if (!ComparesConditionDates()) {
        return shown;
    }
    std::wstring digits = shown;
    std::wstring day;
    std::wstring month;
    std::wstring year;
    xfSplitDateByFormat(digits, day, month, year, m_valueDateCode, true);
    // Year first makes the order of the numbers the order of the dates. With four-digit years, 31
    // December 2023 gives 20231231 and 1 January 2024 gives 20240101; with the day first, 31122023
    // would come out above 01012024.
    return year + month + day;
}

std::wstring xfFieldModel::ConditionOperand(std::wstring_view operand) const {
    if (!ComparesConditionDates()) {
        return std::wstring(operand);
    }
    std::wstring digits;
    (void)GetNumericValue(operand, digits);
    std::wstring day;
    std::wstring month;
    std::wstring year;
    // The operand is cut with the same m_valueDateCode as the shown value, so a condition has to
    // write its dates in the field's own order.
    xfSplitDateByFormat(digits, day, month, year, m_valueDateCode, true);
    return year + month + day;
}

int xfFieldModel::CompareConditionTexts(std::wstring_view a, std::wstring_view b) const {
    // In a numeric field "010" equals "10" and "9" is less than "10". In other fields characters
    // decide: "9" comes after "10", and case and trailing blanks count.
    if (GetDataType() == L'N') {
        return xfDecimal::Compare(xfDecimal::FromText(a), xfDecimal::FromText(b));
    }
    return Sign(a.compare(b));
}

bool xfFieldModel::ExtractOperand(std::wstring_view text, std::wstring& out, int code) const {
    // A numeric field takes everything behind the operator and turns down a text with an
    // apostrophe: ">= 100" skips two characters and gives "100". Other fields take what the first
    // two apostrophes enclose, case kept, and do not look at `code`: "= 'Abc'" gives Abc. On
    // false, `out` is untouched.
    if (GetDataType() == L'N') {
        if (text.find(L'\'') != std::wstring_view::npos) {
            return false;
        }
        const auto op = static_cast<xfConditionOperator>(code);
        const bool twoCharacters = op == xfConditionOperator::NotEqual ||
                                   op == xfConditionOperator::LessOrEqual ||
                                   op == xfConditionOperator::GreaterOrEqual;
        // substr throws when it starts past the end, so the skip is held to the length of the
        // text.
        const std::size_t skip = std::min<std::size_t>(twoCharacters ? 2 : 1, text.size());
        out = xfUserUpper(xfTrimLeadingWhite(text.substr(skip)));
        return true;
    }
    const std::size_t open = text.find(L'\'');
    const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'\'', open + 1);
    if (close == std::wstring_view::npos) {
        return false;
    }
    out.assign(text.substr(open + 1, close - open - 1));
    return true;
}

bool xfFieldModel::EvaluateComparison(std::wstring_view text, int code) {
    std::wstring operand;
    if (!ExtractOperand(text, operand, code)) {
        return false;
    }
    // The order is that of the value against the operand; swapping the two would make "<" answer
    // as ">".
    const int order = CompareConditionTexts(ConditionValue(), ConditionOperand(operand));
    return xfOrderSatisfies(static_cast<xfConditionOperator>(code), order);
}

bool xfFieldModel::SplitBetweenBounds(std::wstring_view text, std::wstring& low, std::wstring& high) const {
    if (GetDataType() == L'N') {
        // "BETWEEN " is eight characters; the conjunction is looked for as written, in capitals.
        constexpr std::size_t kFirstBound = 8;
        if (text.size() <= kFirstBound) {
            return false;
        }
        // In "BETWEEN 10 AND 20" the search starts at index 8 and finds AND at 11, which gives "10
        // " and "20"; only leading blanks are trimmed. Starting behind the keyword also lets the
        // length below be a plain difference.
        const std::size_t conjunction = text.find(L"AND", kFirstBound);
        if (conjunction == std::wstring_view::npos) {
            return false;
        }
        low = xfUserUpper(xfTrimLeadingWhite(text.substr(kFirstBound, conjunction - kFirstBound)));
        high = xfUserUpper(xfTrimLeadingWhite(text.substr(conjunction + 3)));
        return true;
    }
    std::size_t quotes[4];
    std::size_t from = 0;
    // Four apostrophes must be present: the first pair encloses the low bound, the second the high
    // one, and what stands between the pairs is not examined. `from` moves past each hit, or the
    // same apostrophe would be found again.
    for (std::size_t& q : quotes) {
        q = text.find(L'\'', from);
        if (q == std::wstring_view::npos) {
            return false;
        }
        from = q + 1;
    }
    low.assign(text.substr(quotes[0] + 1, quotes[1] - quotes[0] - 1));
    high.assign(text.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1));
    return true;
}

bool xfFieldModel::EvaluateBetween(std::wstring_view text) {
    std::wstring low;
    std::wstring high;
    if (!SplitBetweenBounds(text, low, high)) {
        return false;
    }
    // The value is fetched once for both tests, and both ends count as inside. Bounds are not put
    // in order, so "BETWEEN 20 AND 10" holds for no number.
    const std::wstring value = ConditionValue();
    return CompareConditionTexts(ConditionOperand(low), value) <= 0 &&
           CompareConditionTexts(value, ConditionOperand(high)) <= 0;
}

bool xfFieldModel::EvaluateLike(std::wstring_view text) {
    // The pattern needs its apostrophes whatever the data type, and keeps its case. In a field
    // that compares dates it is matched against year, month and day run together, not against the
    // text on the screen.
    const std::size_t open = text.find(L'\'');
    const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'\'', open + 1);
    if (close == std::wstring_view::npos) {
        return false;
    }
    return xfMatchWildcard(text.substr(open + 1, close - open - 1), ConditionValue(), L'%', L'_');
}

std::size_t xfFieldModel::SplitParenthesisList(std::wstring_view text, std::vector<std::wstring>& list) {
    // The pieces are appended to `list`, which is not cleared, and the count is of those added
    // here. Blanks and apostrophes stay with them: "IN ('A', 'B')" gives "'A'" and " 'B'". Empty
    // parentheses still give one empty piece, so 0 means that the parentheses are absent or the
    // wrong way round.
    const std::size_t open = text.find(L'(');
    const std::size_t close = text.find(L')');
    if (open == std::wstring_view::npos || close == std::wstring_view::npos || close < open) {
        return 0;
    }
    const std::wstring_view inside = text.substr(open + 1, close - open - 1);
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = inside.find(L',', start);
        list.emplace_back(inside.substr(start, comma == std::wstring_view::npos ? comma : comma - start));
        ++count;
        if (comma == std::wstring_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return count;
}

bool xfFieldModel::EvaluateInList(std::wstring_view text) {
    std::vector<std::wstring> items;
    if (SplitParenthesisList(text, items) == 0) {
        return false;
    }
    const std::wstring value = ConditionValue();
    const bool numeric = GetDataType() == L'N';
    for (const std::wstring& raw : items) {
        // Leading blanks must go before the apostrophes are cut off by position: " 'B'" would
        // otherwise lose its blank and its last apostrophe and keep the first.
        const std::wstring item = xfUserUpper(xfTrimLeadingWhite(raw));
        if (numeric) {
            if (CompareConditionTexts(ConditionOperand(item), value) == 0) {
                return true;
            }
            continue;
        }
        // The item keeps its apostrophes up to here; the value must match what they enclose exactly.
        const std::wstring_view inner =
            item.size() >= 2 ? std::wstring_view(item).substr(1, item.size() - 2) : std::wstring_view();
        if (inner == value) {
            return true;
        }
    }
    return false;
}
