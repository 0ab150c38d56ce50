/*
 * Decides whether a subfile row passes a filter, and keeps column values it reads so a later pass
 * over the same rows can reuse them. Matches joins filter rows by OR and their fields by AND;
 * FieldHolds fetches a field's value and tests it against the conditions Compile made from the
 * rule texts. xfSflFilterValues owns the kept values, by field name and row place. Its Check has
 * to run before a matcher is built on it, since Check may drop the columns the matcher points to.
 * Column lookup is done per row layout, so consecutive rows of one layout share it.
 */
#include "xfSflFilterMatcher.h"

#include "ConditionOrder.h"
#include "DateFunctions.h"
#include "FieldDates.h"
#include "WildcardMatch.h"
#include "xfFieldModel.h"
#include "xfSflFilterList.h"
#include "xfSubfileRow.h"
#include "xfSubfileRows.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The table below depends on its order: ">=10" has to meet ">=" before ">", or the operand would
// be taken to start at the equals sign.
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
    // A missing first apostrophe passes on as a missing second one, so one test covers both. For
    // LIKE 'AB%' the apostrophes stand at 5 and 9, and the three characters from 6 give AB%.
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
    // With the year in front, order follows the calendar: day 15, month 03 and year 2024 give
    // 20240315, which is above 20231231, whereas day-first digits would sort by day.
    return year + month + day;
}

// Equal texts, compared in place: most texts a filter meets are short.
inline bool SameText(const std::wstring& a, const std::wstring& b) {
    const std::size_t n = a.size();
    if (n != b.size()) {
        return false;
    }
    const wchar_t* x = a.data();
    const wchar_t* y = b.data();
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return false;
        }
    }
    return true;
}

// A string compare promises just the sign of its result, not its size, so it is brought to the
// same -1, 0 or 1 for the operator test.
int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

// Values are found by a row's place in the list, so they stay valid while the epoch is unchanged
// and the same rows stand in the same order. A re-sorted, longer or shorter list starts afresh,
// with slots for the new rows.
void xfSflFilterValues::Check(const xfSubfileRows& rows) {
    const std::uint64_t epoch = xfSubfileRow::GetValuesEpoch();
    if (epoch == m_epoch && m_rows.size() == rows.GetSize() &&
        std::equal(m_rows.begin(), m_rows.end(), rows.begin())) {
        return;
    }
    Clear();
    m_epoch = epoch;
    m_rows.assign(rows.begin(), rows.end());
}

void xfSflFilterValues::Clear() {
    m_epoch = 0;
    m_rows.clear();
    m_columns.clear();
}

std::size_t xfSflFilterValues::CountKept(const std::wstring& name) const {
    for (const auto& column : m_columns) {
        if (column->name == name) {
            return column->keptCount;
        }
    }
    return 0;
}

// Finds the column or makes one with an unmarked slot for every row of the last Check. The columns
// are held by pointer, so a reference given out stays good when a later column makes the vector
// grow; Clear, or a KeepOnly without its name, ends it.
xfSflFilterValues::Column& xfSflFilterValues::ColumnOf(const std::wstring& name) {
    for (const auto& column : m_columns) {
        if (column->name == name) {
            return *column;
        }
    }
    auto made = std::make_unique<Column>();
    made->name = name;
    made->values.resize(m_rows.size());
    made->kept.assign(m_rows.size(), 0);
    m_columns.push_back(std::move(made));
    return *m_columns.back();
}

void xfSflFilterValues::KeepOnly(const std::vector<std::wstring>& names) {
    std::erase_if(m_columns, [&](const std::unique_ptr<Column>& column) {
        return std::find(names.begin(), names.end(), column->name) == names.end();
    });
}

// Borrows the filter's fields by plain pointer, so the filter must outlive the matcher. Nothing is
// compiled yet: how a condition reads depends on the field's type, which is first known when a row
// is met.
xfSflFilterMatcher::xfSflFilterMatcher(const xfSflFilterList* filter, xfSflFilterValues* kept)
    : m_filter(filter) {
    if (filter == nullptr) {
        return;
    }
    std::vector<std::wstring> names;
    for (const auto& filterRow : filter->GetRows()) {
        std::vector<Field> fields;
        for (const auto& filterField : filterRow->GetFields()) {
            Field field;
            field.filter = filterField.get();
            names.push_back(filterField->GetName());
            fields.push_back(std::move(field));
        }
        m_rows.push_back(std::move(fields));
    }
    // The values of the columns this filter reads are kept; an empty filter forgets none.
    if (kept != nullptr && !names.empty()) {
        // Columns are dropped before the pointers are taken, never after. Another matcher still
        // using the same store would lose any column this filter does not name.
        kept->KeepOnly(names);
        for (auto& fields : m_rows) {
            for (Field& field : fields) {
                field.kept = &kept->ColumnOf(field.filter->GetName());
            }
        }
    }
}

xfSflFilterMatcher::~xfSflFilterMatcher() = default;

// What decides how texts become operands. A date code is set just for a numeric field with a
// positive code while a user date order is in force; otherwise the value is compared as a plain
// number or text.
xfSflFilterMatcher::Reading xfSflFilterMatcher::ReadingOf(const xfFieldModel& field) {
    Reading reading;
    reading.numeric = field.GetDataType() == L'N';
    if (reading.numeric && field.GetValueDateCode() > 0 && xfGetUserDateOrder() >= 0) {
        reading.dateCode = field.GetValueDateCode();
    }
    return reading;
}

// Rebuilds the conditions when the reading differs from the one they were made for, so rows whose
// fields read alike reuse them. The outer list holds the alternatives, the inner one the
// conditions that must hold together.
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

void xfSflFilterMatcher::CompileCondition(Condition& condition, const xfFieldModel& rules,
                                          const Reading& reading) {
    if (condition.text.empty()) {
        condition.kind = Condition::Kind::Holds;
        return;
    }
    // The operator is found on an upper-case copy; the operands are read from the text as written.
    const std::wstring upperText = xfUserUpper(condition.text);
    std::wstring_view upper = upperText;
    std::size_t skip = 0;
    // The skip is counted on the upper-case copy and erased from the written text, which relies on
    // both having the same positions. "NOT  LIKE 'a%'" with two blanks skips 5, and both then
    // start at LIKE.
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
        // A date operand goes through the same DateDigits as the row's value in FieldHolds.
        // Changing one side alone would compare digits in different orders.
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
    // The kind leaves Never just where the operands were read too. Holds relies on this when it
    // takes operands[0], or operands[1] for Between, without checking the count.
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
                    // Marks the case FieldHolds tests in place without calling Holds. That
                    // shortcut therefore has to apply the negation itself.
                    condition.textEquals = !reading.numeric && prefix.op == xfConditionOperator::Equal;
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
        return reading.numeric ? xfDecimal::Compare(number, operand.number)
                               : Sign(value.compare(operand.text));
    };
    bool result = false;
    switch (condition.kind) {
    case Condition::Kind::Holds:
        return true;
    // The result stays false here, and a leading NOT then turns it into true, as with any other
    // kind that reaches the end.
    case Condition::Kind::Never:
        break;
    case Condition::Kind::Compare:
        // Equality of texts needs no order: texts of other lengths differ without a look at them.
        if (!reading.numeric && condition.op == static_cast<int>(xfConditionOperator::Equal)) {
            result = value == condition.operands[0].text;
        } else if (!reading.numeric && condition.op == static_cast<int>(xfConditionOperator::NotEqual)) {
            result = value != condition.operands[0].text;
        } else {
            result = xfOrderSatisfies(static_cast<xfConditionOperator>(condition.op),
                                      order(condition.operands[0]));
        }
        break;
    case Condition::Kind::Between:
        // Both bounds belong to the range: for 10 to 20, the value 20 orders 1 against the low
        // bound and 0 against the high one, so it holds. With the bounds swapped no value fits.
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

const std::wstring* xfSflFilterMatcher::KeptValue(const Field& field, std::size_t place) {
    // The value was kept from a row of this layout, read as this field reads it.
    const xfSflFilterValues::Column* kept = field.kept;
    // The layout test also guards the conditions: a new matcher's field has no layout yet, so its
    // first row takes the long way in FieldHolds, which compiles them. A kept value is used after
    // that.
    if (kept == nullptr || place >= kept->kept.size() || kept->kept[place] == 0 ||
        field.layout != kept->layout || field.index != kept->index || !field.asKept) {
        return nullptr;
    }
    return &kept->values[place];
}

bool xfSflFilterMatcher::FieldHolds(Field& field, xfSubfileRow& row, std::size_t place) const {
    const std::wstring* value = KeptValue(field, place);
    std::wstring shown;
    if (value != nullptr) {
        // Read before, from the same row unchanged.
    } else if (const xfSubfileRowLayout* layout = row.GetLayout(); layout != nullptr) {
        // Index, source column and scratch copy hold for one layout. All are replaced together,
        // since an index from another layout could point at a different field.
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
        // Without a field of that name, or without a source column for it, the condition cannot be
        // met and the row fails this field.
        if (field.index < 0 || (!field.asKept && !field.scratch)) {
            return false;
        }
        if (field.asKept) {
            value = &row.GetValue(field.index);
            xfSflFilterValues::Column* kept = field.kept;
            // The first value kept fixes the column's layout and index; values from other layouts
            // are not kept. The test for an unmarked slot makes keptCount count a place once.
            if (kept != nullptr && place < kept->kept.size() && kept->kept[place] == 0 &&
                (kept->keptCount == 0 || (kept->layout == layout && kept->index == field.index))) {
                kept->layout = layout;
                kept->index = field.index;
                kept->values[place] = *value;
                kept->kept[place] = 1;
                ++kept->keptCount;
            }
        } else {
            field.scratch->RestoreRowValue(row.GetValue(field.index), std::wstring(), false, std::wstring());
            // This points into the scratch copy and is overwritten when the next row is restored
            // there, so it serves this row alone.
            value = &field.scratch->GetShownText();
        }
    } else {
        // Compile below may replace the conditions according to this row's own field. Forgetting
        // the layout makes the next row that has one do its setup again.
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
    // One alternative that holds is enough. Without alternatives the field fails, while an
    // alternative without conditions holds.
    for (const auto& group : field.groups) {
        bool all = true;
        for (const Condition& condition : group) {
            const bool holds = condition.textEquals
                                   ? SameText(*value, condition.operands[0].text) != condition.negated
                                   : Holds(condition, *value, number, field.reading);
            if (!holds) {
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

// Hints the processor to load the value that Matches reads first for this row. The index is good
// for its own layout alone, hence the comparison; skipping the hint changes no result.
void xfSflFilterMatcher::Fetch(const xfSubfileRow& row) const {
    if (m_rows.empty() || m_rows.front().empty()) {
        return;
    }
    const Field& field = m_rows.front().front();
    if (field.asKept && field.layout != nullptr && field.layout == row.GetLayout()) {
        __builtin_prefetch(&row.GetValue(field.index));
    }
}

// Gives the marks of the first filter row's first field, nonzero where a value is kept, or null
// when their number differs from count. The array belongs to the store and lasts as long as its
// column.
const char* xfSflFilterMatcher::GetKeptMarks(std::size_t count) const {
    if (m_rows.empty() || m_rows.front().empty()) {
        return nullptr;
    }
    const xfSflFilterValues::Column* kept = m_rows.front().front().kept;
    return kept != nullptr && kept->kept.size() == count ? kept->kept.data() : nullptr;
}

// place must be the row's position in the list last given to Check, or another row's kept value
// would be tested. A call changes the fields' setup and the kept columns, so two threads must not
// share them. No filter, or one without rows, passes everything.
bool xfSflFilterMatcher::Matches(xfSubfileRow& row, std::size_t place) {
    if (m_filter == nullptr || m_rows.empty()) {
        return true;
    }
    for (auto& fields : m_rows) {
        bool all = true;
        for (Field& field : fields) {
            if (!FieldHolds(field, row, place)) {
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
