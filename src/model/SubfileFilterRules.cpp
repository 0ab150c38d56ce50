// The filter cell's grammar: a typed text split into alternatives and conditions, each condition written
// in the stored form the rows' test reads.
#include "xfFieldModel.h"
#include "xfSflFilterList.h"

#include <array>
#include <cwctype>

namespace {

constexpr std::wstring_view kOr = L" OR ";
constexpr std::wstring_view kAnd = L" AND ";
constexpr std::wstring_view kBetween = L"BETWEEN";
constexpr std::wstring_view kNot = L"NOT";

bool IsWhite(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && IsWhite(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsWhite(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::size_t SkipBlanks(std::wstring_view text, std::size_t at) {
    while (at < text.size() && IsWhite(text[at])) {
        ++at;
    }
    return at;
}

// An operator word stands alone: what follows it is the end, a blank, "(" or an apostrophe. A value that
// merely begins with the letters (INTERSPORT, LIKEWISE, INVOICE) is a value.
bool StartsWithWord(std::wstring_view text, std::size_t at, std::wstring_view word) {
    if (text.substr(at).substr(0, word.size()) != word) {
        return false;
    }
    const std::size_t next = at + word.size();
    return next >= text.size() || IsWhite(text[next]) || text[next] == L'(' || text[next] == L'\'';
}

// Where the operator of a condition starts: after a leading NOT and its blanks when something follows
// them, else at the start.
std::size_t OperatorStart(std::wstring_view upper) {
    if (upper.size() > kNot.size() && upper.starts_with(kNot) && IsWhite(upper[kNot.size()])) {
        const std::size_t at = SkipBlanks(upper, kNot.size());
        if (at < upper.size()) {
            return at;
        }
    }
    return 0;
}

struct Operator {
    std::wstring_view text;
    bool word;
};

// In the order they are tried: the longer symbols before their prefixes.
constexpr std::array<Operator, 9> kOperators = {{{L"BETWEEN", true},
                                                 {L"LIKE", true},
                                                 {L"IN", true},
                                                 {L"<>", false},
                                                 {L">=", false},
                                                 {L"<=", false},
                                                 {L">", false},
                                                 {L"<", false},
                                                 {L"=", false}}};

const Operator* FindOperator(std::wstring_view upper, std::size_t at) {
    for (const Operator& op : kOperators) {
        if (op.word ? StartsWithWord(upper, at, op.text) : upper.substr(at).starts_with(op.text)) {
            return &op;
        }
    }
    return nullptr;
}

// The end of the condition that starts at `from` in a group: the next " AND ", passing over the first one
// after a BETWEEN (its second value); the group's end when there is none.
std::size_t ConditionEnd(std::wstring_view group, std::size_t from) {
    std::size_t at = SkipBlanks(group, from);
    if (group.substr(at).starts_with(kNot) && at + kNot.size() < group.size() && IsWhite(group[at + kNot.size()])) {
        at = SkipBlanks(group, at + kNot.size());
    }
    std::size_t end = group.find(kAnd, from);
    if (end != std::wstring_view::npos && StartsWithWord(group, at, kBetween)) {
        end = group.find(kAnd, end + kAnd.size());
    }
    return end == std::wstring_view::npos ? group.size() : end;
}

} // namespace

void xfAndRulesArray::AddCondition(std::wstring& condition, const xfFieldModel* field) {
    condition = std::wstring(Trim(condition));
    if (condition.empty() || field == nullptr) {
        return;
    }
    // Upper-casing keeps every character in its place: positions found in the copy hold in the text.
    std::wstring upper = xfUserUpper(condition);
    const std::size_t start = OperatorStart(upper);
    const Operator* op = FindOperator(upper, start);
    if (op == nullptr) {
        condition.insert(start, 1, L'=');
        upper.insert(start, 1, L'=');
        static constexpr Operator kEquals{L"=", false};
        op = &kEquals;
    }
    if (field->GetDataType() == L'N') {
        std::erase(condition, L'\'');
        m_conditions.push_back(condition);
        return;
    }
    std::size_t value = SkipBlanks(upper, start + op->text.size());
    if (op->word && value >= upper.size()) {
        // A bare operator word: its value, empty, follows one blank.
        condition.resize(start + op->text.size());
        upper.resize(condition.size());
        condition.push_back(L' ');
        upper.push_back(L' ');
        value = condition.size();
    }
    if (value < condition.size() && condition[value] == L'\'') {
        m_conditions.push_back(condition);
        return;
    }
    if (op->text == kBetween) {
        const std::size_t and_ = upper.find(kAnd, value);
        if (and_ != std::wstring::npos) {
            // From the back, so the positions found stay good: 'low' AND 'high'.
            condition.push_back(L'\'');
            condition.insert(and_ + kAnd.size(), 1, L'\'');
            condition.insert(and_, 1, L'\'');
        }
        condition.insert(value, 1, L'\'');
        m_conditions.push_back(condition);
        return;
    }
    condition.insert(value, 1, L'\'');
    condition.push_back(L'\'');
    m_conditions.push_back(condition);
}

void xfSflFilterField::ParseRules(const xfFieldModel* field) {
    const std::wstring text = m_text;
    ParseRules(field, text);
}

void xfSflFilterField::ParseRules(const xfFieldModel* field, std::wstring_view text) {
    m_orRules.RemoveAndDeleteAll();
    std::size_t groupStart = 0;
    while (true) {
        const std::size_t groupEnd = text.find(kOr, groupStart);
        const std::wstring_view group =
            text.substr(groupStart, groupEnd == std::wstring_view::npos ? std::wstring_view::npos : groupEnd - groupStart);
        auto rules = std::make_unique<xfSflFilterFieldOrRules>();
        std::size_t from = 0;
        while (from <= group.size()) {
            const std::size_t end = ConditionEnd(group, from);
            std::wstring condition(Trim(group.substr(from, end - from)));
            if (!condition.empty()) {
                rules->GetAndRules().AddCondition(condition, field);
            }
            if (end >= group.size()) {
                break;
            }
            from = end + kAnd.size();
        }
        // An alternative without a condition (the blank after a trailing OR) would let every row pass.
        if (!rules->GetAndRules().IsEmpty()) {
            m_orRules.Add(std::move(rules));
        }
        if (groupEnd == std::wstring_view::npos) {
            break;
        }
        groupStart = groupEnd + kOr.size();
    }
}
