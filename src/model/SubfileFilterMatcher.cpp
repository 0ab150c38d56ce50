#include "xfSflFilterMatcher.h"

#include "ConditionOrder.h"
#include "DateFunctions.h"
#include "FieldDates.h"
#include "WildcardMatch.h"
#include "xfFieldModel.h"
#include "xfSflFilterList.h"
#include "xfSubfileRow.h"

#include <array>
#include <string_view>

namespace {

struct Prefix {
    std::wstring_view text;
    xfConditionOperator op;
};
// As the field's evaluator tries them.
constexpr std::array<Prefix, 6> kComparisons = {{{L"<>", xfConditionOperator::NotEqual},
                                                 {L">=", xfConditionOperator::GreaterOrEqual},
                                                 {L"<=", xfConditionOperator::LessOrEqual},
                                                 {L">", xfConditionOperator::Greater},
                                                 {L"<", xfConditionOperator::Less},
                                                 {L"=", xfConditionOperator::Equal}}};

// The text between the first apostrophe and the next one; false without both.
bool Quoted(std::wstring_view text, std::wstring& out) {
    const std::size_t open = text.find(L'\'');
    const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'\'', open + 1);
    if (close == std::wstring_view::npos) {
        return false;
    }
    out.assign(text.substr(open + 1, close - open - 1));
    return true;
}

// A date's digits in year, month, day order, as the field's evaluator compares numeric dates.
std::wstring DateDigits(std::wstring digits, int code) {
    std::wstring day;
    std::wstring month;
    std::wstring year;
    xfSplitDateByFormat(digits, day, month, year, code, true);
    return year + month + day;
}

int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

xfSflFilterMatcher::xfSflFilterMatcher(const xfSflFilterList* filter) : m_filter(filter) {
    if (filter == nullptr) {
        return;
    }
    for (const auto& filterRow : filter->GetRows()) {
        std::vector<Field> fields;
        for (const auto& filterField : filterRow->GetFields()) {
            Field field;
            field.filter = filterField.get();
            fields.push_back(std::move(field));
        }
        m_rows.push_back(std::move(fields));
    }
}

xfSflFilterMatcher::~xfSflFilterMatcher() = default;

xfSflFilterMatcher::Reading xfSflFilterMatcher::ReadingOf(const xfFieldModel& field) {
    Reading reading;
    reading.numeric = field.GetDataType() == L'N';
    if (reading.numeric && field.GetValueDateCode() > 0 && xfGetUserDateOrder() >= 0) {
        reading.dateCode = field.GetValueDateCode();
    }
    return reading;
}

void xfSflFilterMatcher::Compile(Field& field, const xfFieldModel& rules) const {
    const Reading reading = ReadingOf(rules);
    if (field.compiled && field.reading == reading) {
        return;
    }
    field.compiled = true;
    field.reading = reading;
    field.groups.clear();
    for (const auto& alternative : field.filter->GetOrRules()) {
        std::vector<Condition> group;
        for (const std::wstring& text : alternative->GetAndRules()) {
            Condition condition;
            condition.text = text;
            CompileCondition(condition, rules, reading);
            group.push_back(std::move(condition));
        }
        field.groups.push_back(std::move(group));
    }
}

void xfSflFilterMatcher::CompileCondition(Condition& condition, const xfFieldModel& rules, const Reading& reading) {
    if (condition.text.empty()) {
        condition.kind = Condition::Kind::Holds;
        return;
    }
    // The operator is found on an upper-case copy; the operands are read from the text as written.
    const std::wstring upperText = xfUserUpper(condition.text);
    std::wstring_view upper = upperText;
    std::size_t skip = 0;
    if (upper.starts_with(L"NOT")) {
        condition.negated = true;
        skip = 3;
        while (skip < upper.size() && upper[skip] == L' ') {
            ++skip;
        }
        upper.remove_prefix(skip);
    }
    condition.text.erase(0, skip);
    const std::wstring_view text = condition.text;
    // An operand as the row value meets it: a numeric date's digits in date order, a number for a
    // numeric field.
    const auto operand = [&](std::wstring_view written) {
        Operand made;
        if (reading.dateCode > 0) {
            std::wstring digits;
            (void)rules.GetNumericValue(written, digits);
            made.text = DateDigits(std::move(digits), reading.dateCode);
        } else {
            made.text.assign(written);
        }
        if (reading.numeric) {
            made.number = xfDecimal::FromText(made.text);
        }
        return made;
    };
    condition.kind = Condition::Kind::Never;
    if (upper.starts_with(L"BETWEEN")) {
        std::wstring low;
        std::wstring high;
        if (rules.SplitBetweenBounds(text, low, high)) {
            condition.kind = Condition::Kind::Between;
            condition.operands.push_back(operand(low));
            condition.operands.push_back(operand(high));
        }
    } else if (upper.starts_with(L"LIKE")) {
        std::wstring pattern;
        if (Quoted(text, pattern)) {
            condition.kind = Condition::Kind::Like;
            condition.operands.push_back(Operand{std::move(pattern), {}});
        }
    } else if (upper.starts_with(L"IN")) {
        std::vector<std::wstring> items;
        if (xfFieldModel::SplitParenthesisList(text, items) > 0) {
            condition.kind = Condition::Kind::In;
            for (const std::wstring& raw : items) {
                const std::wstring item = xfUserUpper(xfTrimLeadingWhite(raw));
                if (reading.numeric) {
                    condition.operands.push_back(operand(item));
                } else {
                    // The value must match what the apostrophes enclose exactly.
                    const std::wstring_view inner = item.size() >= 2
                                                        ? std::wstring_view(item).substr(1, item.size() - 2)
                                                        : std::wstring_view();
                    condition.operands.push_back(Operand{std::wstring(inner), {}});
                }
            }
        }
    } else {
        for (const Prefix& prefix : kComparisons) {
            if (upper.starts_with(prefix.text)) {
                std::wstring written;
                if (rules.ExtractOperand(text, written, static_cast<int>(prefix.op))) {
                    condition.kind = Condition::Kind::Compare;
                    condition.op = static_cast<int>(prefix.op);
                    condition.operands.push_back(operand(written));
                }
                break;
            }
        }
    }
}

bool xfSflFilterMatcher::Holds(const Condition& condition, const std::wstring& value, const xfDecimal& number,
                               const Reading& reading) {
    // -1, 0 or 1: numbers for a numeric field, else the texts in code-unit order.
    const auto order = [&](const Operand& operand) {
        return reading.numeric ? xfDecimal::Compare(number, operand.number) : Sign(value.compare(operand.text));
    };
    bool result = false;
    switch (condition.kind) {
    case Condition::Kind::Holds:
        return true;
    case Condition::Kind::Never:
        break;
    case Condition::Kind::Compare:
        // Equality of texts needs no order: texts of other lengths differ without a look at them.
        if (!reading.numeric && condition.op == static_cast<int>(xfConditionOperator::Equal)) {
            result = value == condition.operands[0].text;
        } else if (!reading.numeric && condition.op == static_cast<int>(xfConditionOperator::NotEqual)) {
            result = value != condition.operands[0].text;
        } else {
            result = xfOrderSatisfies(static_cast<xfConditionOperator>(condition.op), order(condition.operands[0]));
        }
        break;
    case Condition::Kind::Between:
        result = order(condition.operands[0]) >= 0 && order(condition.operands[1]) <= 0;
        break;
    case Condition::Kind::Like:
        result = xfMatchWildcard(condition.operands[0].text, value, L'%', L'_');
        break;
    case Condition::Kind::In:
        for (const Operand& item : condition.operands) {
            if (reading.numeric ? xfDecimal::Compare(item.number, number) == 0 : item.text == value) {
                result = true;
                break;
            }
        }
        break;
    }
    return condition.negated ? !result : result;
}

bool xfSflFilterMatcher::FieldHolds(Field& field, xfSubfileRow& row) const {
    const xfSubfileRowLayout* layout = row.GetLayout();
    const std::wstring* value = nullptr;
    std::wstring shown;
    if (layout != nullptr) {
        if (field.layout != layout) {
            field.layout = layout;
            field.index = row.FindFirstFieldIndex(field.filter->GetName());
            const xfFieldModel* source = row.GetFieldSource(field.index);
            field.scratch.reset();
            field.asKept = false;
            if (source != nullptr) {
                Compile(field, *source);
                // A column without texts or a first-data default shows the value it keeps; any other is
                // read through a copy of the column given the row's value, as the row's field would be.
                const bool defaulted = source->GetFirstDataFlag() != 0 &&
                                       (source->FindAttribute(kKeywordDefaultValue) != nullptr ||
                                        source->FindAttribute(kKeywordDefaultValue2) != nullptr);
                field.asKept = source->GetTextsA().empty() && source->GetTextsB().empty() && !defaulted;
                if (!field.asKept) {
                    field.scratch = std::make_unique<xfFieldModel>(*source);
                }
            }
        }
        if (field.index < 0 || (!field.asKept && !field.scratch)) {
            return false;
        }
        if (field.asKept) {
            value = &row.GetValue(field.index);
        } else {
            field.scratch->RestoreRowValue(row.GetValue(field.index), std::wstring(), false, std::wstring());
            value = &field.scratch->GetShownText();
        }
    } else {
        field.layout = nullptr;
        xfFieldModel* own = row.GetField(row.FindFirstFieldIndex(field.filter->GetName()));
        if (own == nullptr) {
            return false;
        }
        Compile(field, *own);
        value = &own->GetShownText();
    }
    if (field.reading.dateCode > 0) {
        shown = DateDigits(*value, field.reading.dateCode);
        value = &shown;
    }
    const xfDecimal number = field.reading.numeric ? xfDecimal::FromText(*value) : xfDecimal();
    for (const auto& group : field.groups) {
        bool all = true;
        for (const Condition& condition : group) {
            if (!Holds(condition, *value, number, field.reading)) {
                all = false;
                break;
            }
        }
        if (all) {
            return true;
        }
    }
    return false;
}

void xfSflFilterMatcher::Fetch(const xfSubfileRow& row) const {
    if (m_rows.empty() || m_rows.front().empty()) {
        return;
    }
    const Field& field = m_rows.front().front();
    if (field.asKept && field.layout != nullptr && field.layout == row.GetLayout()) {
        __builtin_prefetch(&row.GetValue(field.index));
    }
}

bool xfSflFilterMatcher::Matches(xfSubfileRow& row) {
    if (m_filter == nullptr || m_rows.empty()) {
        return true;
    }
    for (auto& fields : m_rows) {
        bool all = true;
        for (Field& field : fields) {
            if (!FieldHolds(field, row)) {
                all = false;
                break;
            }
        }
        if (all) {
            return true;
        }
    }
    return false;
}
