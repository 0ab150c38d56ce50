#include "xfSflFilterMatcher.h"

#include "WildcardMatch.h"
#include "xfFieldModel.h"
#include "xfSflFilterList.h"
#include "xfSubfileRow.h"

#include <array>
#include <string_view>

namespace {

enum Op { kEqual, kNotEqual, kGreaterOrEqual, kLessOrEqual, kGreater, kLess };

struct Prefix {
    std::wstring_view text;
    Op op;
};
// As the field's evaluator tries them.
constexpr std::array<Prefix, 6> kComparisons = {{{L"<>", kNotEqual},
                                                 {L">=", kGreaterOrEqual},
                                                 {L"<=", kLessOrEqual},
                                                 {L">", kGreater},
                                                 {L"<", kLess},
                                                 {L"=", kEqual}}};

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
            for (const auto& alternative : filterField->GetOrRules()) {
                std::vector<Condition> group;
                for (const std::wstring& condition : alternative->GetAndRules()) {
                    group.push_back(Compile(condition));
                    field.fast = field.fast && group.back().kind != Condition::Kind::Slow;
                }
                field.groups.push_back(std::move(group));
            }
            fields.push_back(std::move(field));
        }
        m_rows.push_back(std::move(fields));
    }
}

xfSflFilterMatcher::Condition xfSflFilterMatcher::Compile(const std::wstring& condition) {
    Condition compiled;
    if (condition.empty()) {
        // An empty condition holds.
        compiled.kind = Condition::Kind::Never;
        compiled.negated = true;
        return compiled;
    }
    const std::wstring upperText = xfUserUpper(condition);
    std::wstring_view upper = upperText;
    std::wstring_view text = condition;
    if (upper.starts_with(L"NOT")) {
        compiled.negated = true;
        std::size_t skip = 3;
        while (skip < upper.size() && upper[skip] == L' ') {
            ++skip;
        }
        upper.remove_prefix(skip);
        text.remove_prefix(skip);
    }
    if (upper.starts_with(L"BETWEEN") || upper.starts_with(L"IN")) {
        return compiled;
    }
    if (upper.starts_with(L"LIKE")) {
        compiled.kind = Quoted(text, compiled.operand) ? Condition::Kind::Like : Condition::Kind::Never;
        return compiled;
    }
    for (const Prefix& prefix : kComparisons) {
        if (upper.starts_with(prefix.text)) {
            compiled.op = prefix.op;
            compiled.kind = Quoted(text, compiled.operand) ? Condition::Kind::Compare : Condition::Kind::Never;
            return compiled;
        }
    }
    compiled.kind = Condition::Kind::Never;
    return compiled;
}

bool xfSflFilterMatcher::Holds(const Condition& condition, const std::wstring& value) {
    bool result = false;
    switch (condition.kind) {
    case Condition::Kind::Never:
    case Condition::Kind::Slow:
        break;
    case Condition::Kind::Like:
        result = xfMatchWildcard(condition.operand, value, L'%', L'_');
        break;
    case Condition::Kind::Compare: {
        const int order = value.compare(condition.operand);
        switch (condition.op) {
        case kEqual:
            result = order == 0;
            break;
        case kNotEqual:
            result = order != 0;
            break;
        case kGreaterOrEqual:
            result = order >= 0;
            break;
        case kLessOrEqual:
            result = order <= 0;
            break;
        case kGreater:
            result = order > 0;
            break;
        case kLess:
            result = order < 0;
            break;
        default:
            break;
        }
        break;
    }
    }
    return condition.negated ? !result : result;
}

bool xfSflFilterMatcher::FieldHolds(Field& field, xfSubfileRow& row) {
    const xfSubfileRowLayout* layout = row.GetLayout();
    if (!field.fast || layout == nullptr) {
        return row.MatchesFilterField(*field.filter);
    }
    if (field.layout != layout) {
        field.layout = layout;
        field.index = row.FindFirstFieldIndex(field.filter->GetName());
        const xfFieldModel* source = row.GetFieldSource(field.index);
        field.text = source != nullptr && source->GetDataType() != L'N';
    }
    const std::wstring* value = field.text ? row.FindShownValue(field.index) : nullptr;
    if (value == nullptr) {
        return row.MatchesFilterField(*field.filter);
    }
    for (const auto& group : field.groups) {
        bool all = true;
        for (const Condition& condition : group) {
            if (!Holds(condition, *value)) {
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
