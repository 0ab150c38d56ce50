// Grouping of subfile rows: group numbers, group rows and tree links, and the summary rows with their
// totals. Totals are gathered in exact decimals in units of each column's last decimal, so a sum over
// many rows keeps every digit and an average or a count over groups weighs each data row once.
#include "xfSubfileRows.h"

#include "EditCodes.h"
#include "xfNumberText.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace {

// function is a single bit, tested against the mask of functions in use.
struct SummaryLabel {
    int function;
    const wchar_t* label;
};
// The order here is the order of the summary sub-rows. Accumulate relies on it twice: it pairs the
// sub-rows of two rows by position, and it shows the result of the first one in the row itself.
constexpr std::array<SummaryLabel, 5> kSummaryLabels{{{kSubfileFunctionSum, L"Totale"},
                                                      {kSubfileFunctionAvg, L"Media"},
                                                      {kSubfileFunctionMin, L"Minimo"},
                                                      {kSubfileFunctionMax, L"Massimo"},
                                                      {kSubfileFunctionCount, L"Conteggio"}}};

// A field holds at most 31 digits; the units of a total stay far inside what 128 bits hold.
constexpr int kMaxScale = 31;
// 33 digits stay below the limit of 10^36, so UnitsOf can build the number digit by digit without
// overflow.
constexpr std::size_t kMaxUnitDigits = 33;
// 10^36, written as a product because the language has no 128-bit literals. Two values at the
// limit add up to 2 * 10^36, still well within the signed range of about 1.7 * 10^38.
constexpr __int128 kUnitLimit =
    static_cast<__int128>(1'000'000'000'000'000'000LL) * 1'000'000'000'000'000'000LL;

int ScaleOf(const xfFieldModel& field) {
    return std::clamp(field.GetDecimals(), 0, kMaxScale);
}

__int128 Saturate(__int128 value) {
    return std::clamp(value, -kUnitLimit, kUnitLimit);
}

// An overflow needs two operands of the same sign, so the sign of a tells which limit applies. A
// total that grows too large stays at the limit instead of wrapping round.
__int128 AddUnits(__int128 a, __int128 b) {
    __int128 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return a > 0 ? kUnitLimit : -kUnitLimit;
    }
    return Saturate(sum);
}

// A field's value in units of its last decimal (rounded as the field shows it); scale is the field's.
__int128 UnitsOf(const std::wstring& text, int scale, std::string& digits) {
    const xfDecimal value = xfDecimal::FromText(text);
    if (value.IsZero()) {
        return 0;
    }
    value.ScaledDigits(digits, scale, 1);
    // A longer number is replaced by the limit of its sign before the loop could run out of range.
    if (digits.size() > kMaxUnitDigits) {
        return value.IsNegative() ? -kUnitLimit : kUnitLimit;
    }
    __int128 units = 0;
    for (const char c : digits) {
        units = units * 10 + (c - '0');
    }
    return value.IsNegative() ? -units : units;
}

// Units back into the field: "-1234.50" for two decimals.
void WriteUnits(xfFieldModel* field, __int128 units) {
    if (field == nullptr) {
        return;
    }
    const bool negative = units < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-units) : units;
    std::wstring text;
    // The body runs at least once, so zero still gives the digit "0".
    do {
        text.insert(text.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    const auto scale = static_cast<std::size_t>(ScaleOf(*field));
    if (scale > 0) {
        // Zeros are added until one digit stands before the point: 5 units at scale 2 become "005"
        // and then "0.05".
        if (text.size() <= scale) {
            text.insert(0, scale + 1 - text.size(), L'0');
        }
        text.insert(text.size() - scale, 1, L'.');
    }
    if (negative) {
        text.insert(0, 1, L'-');
    }
    field->SetNumber(xfDecimal::FromText(text), true);
}

// One unit of the field's whole numbers.
__int128 WholeUnit(const xfFieldModel& field) {
    __int128 unit = 1;
    for (int i = 0; i < ScaleOf(field); ++i) {
        unit *= 10;
    }
    return unit;
}

// The quotient rounded half away from zero.
__int128 DivideRounded(__int128 sum, long long rows) {
    if (rows <= 0) {
        return 0;
    }
    __int128 quotient = sum / rows;
    const __int128 remainder = sum % rows;
    if ((remainder < 0 ? -remainder : remainder) * 2 >= rows) {
        quotient += sum < 0 ? -1 : 1;
    }
    return quotient;
}

} // namespace

// ---------------------------------------------------------------------------
// Summary rows

const wchar_t* xfSummaryFunctionLabel(int function) {
    for (const SummaryLabel& entry : kSummaryLabels) {
        if (entry.function == function) {
            return entry.label;
        }
    }
    return L"";
}

// The list grows on demand, so the reference holds only until a later call with a higher index
// enlarges it.
xfSummaryTotal& xfSubfileRow::TotalAt(std::size_t index) {
    if (index >= m_totals.size()) {
        m_totals.resize(index + 1);
    }
    return m_totals[index];
}

// Makes one sub-row for each function in use, in the order of kSummaryLabels whatever the order of
// the definitions. With sum and count in use, sub-row 0 is "Totale" and sub-row 1 is "Conteggio".
void xfSubfileRow::CreateSummarySubRows(const xfSubfileSummaryFields& definitions) {
    const std::uint16_t used = definitions.GetFunctionsUsed();
    for (const SummaryLabel& entry : kSummaryLabels) {
        if ((used & entry.function) == 0) {
            continue;
        }
        auto sub = std::make_unique<xfSubfileRow>();
        sub->CopyFrom(*this);
        // The copy is wanted for its fields, not for the values of the row it came from.
        sub->ClearValues();
        sub->SetOwnsFields(1);
        sub->SetGroupRow(0);
        sub->SetGenerated(1);
        sub->SetSummaryFunction(static_cast<std::uint16_t>(entry.function));
        // The copied links point into this row; a sub-row shows no group cell of its own.
        sub->SetGroupCell(nullptr);
        sub->SetGroupMainField(nullptr);
        if (!definitions.GetLabel().empty()) {
            sub->SetFieldValue(sub->GetField(sub->FindFirstFieldIndex(definitions.GetLabel())), entry.label,
                               false);
        }
        m_subRows.Add(std::move(sub));
    }
}

// Adds one source row, either a data row or a finished group row, to every summary sub-row and
// writes the running result into the fields at once. No closing step is needed after the last
// source.
void xfSubfileRow::Accumulate(xfSubfileRow& source, const xfSubfileSummaryFields& definitions) {
    // Without summary functions only the number of rows is kept.
    if (m_subRows.IsEmpty()) {
        ++m_accumulatedCount;
        return;
    }
    std::string digits;
    for (std::size_t i = 0; i < m_subRows.GetSize(); ++i) {
        xfSubfileRow* sub = m_subRows[i];
        const int function = sub->GetSummaryFunction();
        if (function == 0) {
            continue;
        }
        // A group row hands on what its own sub-row of the same function gathered.
        xfSubfileRow* from = &source;
        // Position and function must both agree. If they do not, the values are taken from the
        // source row itself.
        if (source.IsGroupRow() != 0 && i < source.m_subRows.GetSize() &&
            source.m_subRows[i]->GetSummaryFunction() == function) {
            from = source.m_subRows[i];
        }
        for (std::size_t k = 0; k < definitions.GetSize(); ++k) {
            const std::uint16_t column = definitions.GetFieldIndex(k);
            // The first definition without a column ends the walk for this sub-row; the
            // definitions after it are not visited.
            if (column == kSubfileNoIndex) {
                break;
            }
            if ((definitions[k]->GetFunctions() & function) == 0) {
                continue;
            }
            xfFieldModel* current = sub->GetField(column);
            xfFieldModel* own = GetField(column);
            // A data row that keeps its values gives the value without a field model.
            const bool kept = from->HoldsValuesOnly();
            xfFieldModel* value = kept ? nullptr : from->GetField(column);
            if (current == nullptr || own == nullptr ||
                (kept ? column >= from->GetFieldCount() : value == nullptr)) {
                continue;
            }
            // part is the source's contribution, in the same form for one data row and for a whole
            // group, so the switch below need not tell them apart.
            xfSummaryTotal part;
            // Only summary sub-rows gather totals; a data row gives its own value.
            if (const xfSummaryTotal* gathered = from->FindTotal(column);
                gathered != nullptr && gathered->has) {
                part = *gathered;
            } else {
                // A data row counts as one row whose sum and extreme are both its own value.
                part.sum =
                    kept ? UnitsOf(from->GetValue(column), ScaleOf(*from->GetFieldSource(column)), digits)
                         : UnitsOf(value->GetValue(), ScaleOf(*value), digits);
                part.extreme = part.sum;
                part.rows = 1;
                part.has = true;
            }
            xfSummaryTotal& total = sub->TotalAt(column);
            __int128 result = 0;
            switch (function) {
            case kSubfileFunctionSum:
                total.sum = AddUnits(total.sum, part.sum);
                result = total.sum;
                break;
            // Adding sums and row counts, not averages, weighs each data row once. A group with 10
            // and 20 and a group with 60 give 90 over 3 rows, which is 30; averaging 15 and 60
            // would give 37.5.
            case kSubfileFunctionAvg:
                total.sum = AddUnits(total.sum, part.sum);
                total.rows += part.rows;
                result = DivideRounded(total.sum, total.rows);
                break;
            case kSubfileFunctionMin:
                // Until has is set, extreme holds no real value and must not be compared; the
                // first part is taken as it is.
                if (!total.has || part.extreme < total.extreme) {
                    total.extreme = part.extreme;
                }
                result = total.extreme;
                break;
            case kSubfileFunctionMax:
                if (!total.has || part.extreme > total.extreme) {
                    total.extreme = part.extreme;
                }
                result = total.extreme;
                break;
            default: // COUNT
                total.rows += part.rows;
                result = total.rows;
                break;
            }
            // The average and the count have already added their rows in the switch; adding them
            // here as well would double them.
            if (function != kSubfileFunctionAvg && function != kSubfileFunctionCount) {
                total.rows += part.rows;
            }
            total.has = true;
            // WriteUnits expects units of the last decimal: 3 rows in a column with two decimals
            // become 300 units and show as "3.00".
            if (function == kSubfileFunctionCount) {
                // A count is a whole number whatever the column's decimals.
                result *= WholeUnit(*current);
            }
            WriteUnits(current, result);
            // The row's own field shows the result of the first sub-row, so a column with both a
            // sum and a count shows the sum there.
            if (i == 0) {
                WriteUnits(own, result);
            }
        }
    }
    ++m_accumulatedCount;
}

// Works from the innermost groups outward. A nested group must have its totals before it is
// accumulated, since Accumulate reads them from its sub-rows. Generated rows are not entered.
void xfSubfileRow::AccumulateGroup(const xfSubfileSummaryFields& definitions) {
    if (m_groupRow == 0) {
        return;
    }
    CreateSummarySubRows(definitions);
    for (xfSubfileRow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        if (child->m_groupRow != 0 && child->m_generated == 0) {
            child->AccumulateGroup(definitions);
        }
        Accumulate(*child, definitions);
        ++m_childCount;
    }
}

// ---------------------------------------------------------------------------
// Group numbers and group rows

void xfSubfileRows::RemoveGroupRows() {
    RemoveGeneratedRows();
    DetachTotalRow();
    // The group rows this store made go whatever the grouping mode is now: the grid may have reset it
    // since they were built.
    const bool deleted = DeleteGroupRowsMade();
    // In a tree the data rows themselves carry the group flag. m_treeMarked remembers that
    // BuildTree set it, even if the mode has changed since, so the flag can be taken back.
    const bool treeMarked = m_groupingMode == 1 || m_treeMarked;
    m_treeMarked = false;
    if (m_groupingMode == -1 && !deleted && !treeMarked) {
        return;
    }
    for (xfSubfileRow* row : *this) {
        if (treeMarked) {
            row->SetGroupRow(0);
        }
        row->SetParent(nullptr);
        row->SetFirstChild(nullptr);
        row->SetPreviousSibling(nullptr);
        row->SetNextSibling(nullptr);
        row->SetGroupNumber(0);
        row->SetLevel(0);
        row->SetVisible(1, false);
    }
}

// Only the links are cut here. m_totalRow still owns the row, and the callers decide when it is
// replaced.
void xfSubfileRows::DetachTotalRow() {
    if (m_totalRow == nullptr) {
        return;
    }
    // The row it follows must not lead to it once it is replaced, nor may it lead to a row deleted later.
    if (xfSubfileRow* previous = m_totalRow->GetPreviousSibling();
        previous != nullptr && previous->GetNextSibling() == m_totalRow.get()) {
        previous->SetNextSibling(nullptr);
    }
    m_totalRow->SetPreviousSibling(nullptr);
    m_totalRow->SetNextSibling(nullptr);
}

bool xfSubfileRows::DeleteGroupRowsMade() {
    if (m_groupRowsMade.empty()) {
        return false;
    }
    // The pointers leave the store before the rows are deleted, so it does not hold a dangling
    // one. The set keeps this to a single pass with a quick lookup for each row.
    const std::set<const xfSubfileRow*> made(m_groupRowsMade.begin(), m_groupRowsMade.end());
    std::erase_if(Items(), [&made](const xfSubfileRow* row) { return made.contains(row); });
    for (xfSubfileRow* row : m_groupRowsMade) {
        delete row;
    }
    m_groupRowsMade.clear();
    return true;
}

// The first row serves as the pattern for finding the columns, so an empty store ends up with no
// groups. Names beyond kMaxGroupLevels are ignored.
void xfSubfileRows::SetGroupColumns(const std::vector<std::wstring>& names) {
    m_groupFields.RemoveAndDeleteAll();
    m_groupColumns.clear();
    m_groupCount = 0;
    xfSubfileRow* first = GetAt(0);
    if (first == nullptr) {
        return;
    }
    const std::size_t count = std::min(names.size(), static_cast<std::size_t>(kMaxGroupLevels));
    const std::vector<std::wstring> levels(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
    m_groupCount = static_cast<int>(count);
    xfBuildSubfileGroupFields(levels, *first, m_groupFields);
    for (const auto& group : m_groupFields) {
        // A secondary field opens no level of its own. m_groupColumns therefore has one entry for
        // each primary field, the same counting that GetLevelGroupField uses.
        if (!group->IsSecondary()) {
            m_groupColumns.push_back(group->GetColumnIndex());
        }
    }
}

// level returns how many leading group columns agree. Grouped by region and city, (N, A) against
// (N, B) gives false with level 1, and (N, A) against (S, A) gives false with level 0.
// BuildGroupRow uses this number to find which level a row breaks.
bool xfSubfileRows::IsSameGroup(xfSubfileRow* a, xfSubfileRow* b, int& level) const {
    level = 0;
    for (const int column : m_groupColumns) {
        if (column == -1) {
            break;
        }
        // A false return means the shown values could not decide, not that they differ; the cells
        // are compared instead.
        if (int result = 0; CompareShownValues(a, b, column, result)) {
            if (result != 0) {
                return false;
            }
            ++level;
            continue;
        }
        xfSubfileCell* cellA = a != nullptr ? a->GetCell(column) : nullptr;
        xfSubfileCell* cellB = b != nullptr ? b->GetCell(column) : nullptr;
        if (cellA == nullptr || cellB == nullptr) {
            return true;
        }
        if (xfSubfileCell::CompareCells(cellA, cellB) != 0) {
            return false;
        }
        ++level;
    }
    return true;
}

namespace {

// What CompareCells reads of a row's cell when the cell shows one field, without secondary fields and
// without dates: the shown text and the data type. False when the cell itself must be asked.
bool ReadPlainCell(xfSubfileRow& row, int column, const std::wstring*& shown, wchar_t& type) {
    const xfFieldModel* described = nullptr;
    int dateCode = 0;
    if (row.HoldsValuesOnly()) {
        const int field = row.GetCellValueField(column);
        // shown points at text held by the row and is not copied, so the row must not change while
        // the pointer is in use.
        shown = row.FindShownValue(field);
        if (shown == nullptr) {
            return false;
        }
        described = row.GetFieldSource(field);
        dateCode = described->GetSourceDateCode();
        type = described->GetDataType();
    } else {
        xfSubfileCell* cell = row.GetCell(column);
        xfFieldModel* main = cell != nullptr ? cell->GetMainField() : nullptr;
        if (main == nullptr || !cell->GetSecondaryFields().IsEmpty()) {
            return false;
        }
        described = main->GetSource() != nullptr ? main->GetSource() : main;
        dateCode = main->GetSourceDateCode();
        type = main->GetDataType();
        shown = &main->GetShownText();
    }
    // Dates have an order of their own: the field models compare them.
    return dateCode < 1 && described->FindAttribute(kKeywordDateFormat) == nullptr;
}

} // namespace

// The return value tells whether a comparison was possible; result is meaningful only when it is
// true, and is then -1, 0 or 1.
bool xfSubfileRows::CompareShownValues(xfSubfileRow* a, xfSubfileRow* b, int column, int& result) {
    // Only a row that keeps its values gains: two rows with field models compare their cells.
    if (a == nullptr || b == nullptr || (!a->HoldsValuesOnly() && !b->HoldsValuesOnly())) {
        return false;
    }
    const std::wstring* shownA = nullptr;
    const std::wstring* shownB = nullptr;
    wchar_t typeA = 0;
    wchar_t typeB = 0;
    if (!ReadPlainCell(*a, column, shownA, typeA) || !ReadPlainCell(*b, column, shownB, typeB)) {
        return false;
    }
    // As xfFieldModel::CompareValues: fields of different types are equal, numbers compare by value,
    // texts by code unit.
    if (typeA != typeB) {
        result = 0;
    } else if (typeA == L'N') {
        // "10" against "9" gives 1 here, while comparing them as text would give -1.
        const double x = xfWtof(*shownA);
        const double y = xfWtof(*shownB);
        result = y > x ? -1 : (y < x ? 1 : 0);
    } else {
        const int order = shownA->compare(*shownB);
        result = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return true;
}

// Each row is compared only with the one before it, so the rows must already be sorted by the
// group columns: A, A, B, A gets the numbers 0, 0, 1, 2. The first row of a later group gets as
// its level the number of columns it shares with the previous row; the other rows get
// m_groupCount.
void xfSubfileRows::NumberGroups(const std::vector<std::wstring>& names) {
    // Earlier group rows must go first. They would otherwise be numbered as data, and one of them
    // would be the pattern row for SetGroupColumns.
    RemoveGroupRows();
    SetGroupColumns(names);
    if (m_groupCount <= 0 || IsEmpty()) {
        return;
    }
    xfSubfileRow* previous = nullptr;
    int position = 1;
    int number = 0;
    for (xfSubfileRow* row : *this) {
        int level = m_groupCount;
        if (previous != nullptr && !IsSameGroup(previous, row, level)) {
            position = 1;
            ++number;
        } else {
            // IsSameGroup changes level even when it returns true, and may stop early at a missing
            // cell, so the value is set again.
            level = m_groupCount;
        }
        row->SetPositionInGroup(position++);
        row->SetGroupNumber(number);
        row->SetLevel(level);
        previous = row;
    }
}

// Levels count from 0 over the primary fields only. A level beyond the last one, or a negative
// one, gives null.
xfSubfileGroupField* xfSubfileRows::GetLevelGroupField(int level) const {
    int primary = 0;
    for (const auto& group : m_groupFields) {
        if (group->IsSecondary()) {
            continue;
        }
        if (primary++ == level) {
            return group.get();
        }
    }
    return nullptr;
}

void xfSubfileRows::SetGroupCellOf(xfSubfileRow& row, int level) const {
    row.AttachGroupFields(m_groupFields);
    if (const xfSubfileGroupField* group = GetLevelGroupField(level)) {
        row.SetWantsSummary(group->GetTotals());
        row.SetGroupOptionD(group->GetDetails());
    }
    // The level is raised to at least 0 because a negative one would become a huge index in the
    // conversion.
    xfSubfileCell* cell = row.GetCell(GetGroupColumn(static_cast<std::size_t>(std::max(level, 0))));
    row.SetGroupCell(cell);
    row.SetGroupMainField(cell != nullptr ? cell->GetMainField() : nullptr);
}

// Expects the group numbers from NumberGroups. One shared cursor runs over the store: each
// BuildGroupRow call inserts its row there and moves past all members, so the next call starts at
// the next top-level group.
void xfSubfileRows::BuildGroups() {
    if (m_groupingMode == 1) {
        BuildTree();
        return;
    }
    if (m_groupingMode != 0) {
        return;
    }
    m_minimumLevel = 0;
    m_maximumLevel = 0;
    m_cursor = 0;
    // A data row can open at most one group row per level, so 5 rows in 2 levels need no more than
    // 10. This is worked out before the first insertion, because GetCount grows with each one.
    m_groupRowLimit = static_cast<std::size_t>(GetCount()) * static_cast<std::size_t>(std::max(m_groupCount, 1));
    xfSubfileRow* previous = nullptr;
    while (m_cursor < GetCount()) {
        xfSubfileRow* group = BuildGroupRow(nullptr, 0);
        if (group == nullptr) {
            break;
        }
        if (previous != nullptr) {
            previous->SetNextSibling(group);
            group->SetPreviousSibling(previous);
        }
        previous = group;
    }
}

// Inserts the group row in front of its first member, then takes in the rows that belong to it.
// Two levels over (N, A), (N, A), (N, B) give the sequence N, A, row, row, B, row. Null means no
// group was made.
xfSubfileRow* xfSubfileRows::BuildGroupRow(xfSubfileRow* parent, int level) {
    xfSubfileRow* member = GetAt(m_cursor);
    // A group row stands for data rows: a row that is itself a group row, or a pass past its limit, would
    // only make group rows of group rows.
    if (member == nullptr || member->IsGroupRow() != 0 || m_groupRowsMade.size() >= m_groupRowLimit) {
        return nullptr;
    }
    m_maximumLevel = std::max(m_maximumLevel, level);
    const int number = member->GetGroupNumber();
    auto made = std::make_unique<xfSubfileRow>();
    xfSubfileRow* group = made.get();
    // As a copy of its first member, the group row carries the group's values, and IsSameGroup can
    // compare it with later data rows.
    group->CopyFrom(*member);
    group->SetGroupNumber(number);
    group->SetRecordNumber(0);
    group->SetGroupRow(1);
    group->SetGenerated(0);
    group->SetLevel(level);
    SetGroupCellOf(*group, level);
    group->SetParent(parent);
    // The store deletes its group rows when they are removed (RemoveGroupRows).
    m_groupRowsMade.push_back(group);
    // The cursor moves past the new row and so stands on the first member again.
    InsertRow(m_cursor++, made.release());

    if (level < m_groupCount - 1) {
        xfSubfileRow* last = BuildGroupRow(group, level + 1);
        group->SetFirstChild(last);
        while (last != nullptr && m_cursor < GetCount()) {
            int differs = 0;
            // The row stays in this group as long as more than level columns agree. At level 0,
            // (N, A) to (N, B) agrees in 1 column and opens the next child; (N, B) to (S, A)
            // agrees in none and ends the group.
            if (!IsSameGroup(last, GetAt(m_cursor), differs) && differs <= level) {
                break;
            }
            xfSubfileRow* next = BuildGroupRow(group, level + 1);
            if (next == nullptr) {
                break;
            }
            last->SetNextSibling(next);
            next->SetPreviousSibling(last);
            last = next;
        }
        return group;
    }
    // At the innermost level the members are the data rows themselves, taken while they carry the
    // same group number.
    xfSubfileRow* previous = nullptr;
    while (m_cursor < GetCount()) {
        xfSubfileRow* row = GetAt(m_cursor);
        if (row->GetGroupNumber() != number || row->IsGroupRow() != 0) {
            break;
        }
        row->SetParent(group);
        if (previous == nullptr) {
            group->SetFirstChild(row);
        } else {
            previous->SetNextSibling(row);
            row->SetPreviousSibling(previous);
        }
        previous = row;
        ++m_cursor;
    }
    return group;
}

// Links the data rows by the level each one shows; no rows are inserted. A parent has to stand
// directly before its first child, so the result depends on the store's order.
void xfSubfileRows::BuildTree() {
    m_minimumLevel = 9;
    m_maximumLevel = 0;
    xfSubfileRow* first = GetAt(0);
    if (first == nullptr) {
        return;
    }
    const int levelIndex = first->FindFirstFieldIndex(m_treeLevelFieldName);
    const int stateIndex =
        m_treeStateFieldName.empty() ? -1 : first->FindFirstFieldIndex(m_treeStateFieldName);
    if (levelIndex < 0) {
        return;
    }
    xfSubfileRow* previous = nullptr;
    xfSubfileRow* parent = nullptr;
    for (xfSubfileRow* row : *this) {
        int level = 0;
        // A row that keeps only its values gives the text directly; otherwise the field is asked.
        // A row with neither is left out of the links.
        if (const std::wstring* shown = row->FindShownValue(levelIndex)) {
            level = xfReadInt(*shown);
        } else if (xfFieldModel* levelField = row->GetField(levelIndex)) {
            level = xfReadInt(levelField->GetShownText());
        } else {
            continue;
        }
        row->SetLevel(level);
        m_minimumLevel = std::min(m_minimumLevel, level);
        m_maximumLevel = std::max(m_maximumLevel, level);
        if (previous == nullptr) {
            previous = row;
            continue;
        }
        const int current = previous->GetLevel();
        xfSubfileRow* sibling = nullptr;
        if (level == current) {
            sibling = previous;
        } else if (level > current) {
            // A deeper row becomes a child of the row just before it, even when it skips a level.
            if (previous->GetFirstChild() == nullptr) {
                previous->SetFirstChild(row);
            }
            row->SetParent(previous);
            previous->SetGroupRow(1);
            m_treeMarked = true;
            parent = previous;
        } else {
            // Up to the first enclosing node that is not deeper than the row; a row shallower than every
            // node becomes the last top-level node's sibling.
            sibling = parent;
            // After levels 1, 2, 3 a row of level 2 starts from the parent of the level 3 row,
            // which is the first level 2 row. That one is not deeper, so it becomes the sibling,
            // and its parent at level 1 becomes the new row's parent.
            while (sibling != nullptr && sibling->GetLevel() > level && sibling->GetParent() != nullptr) {
                sibling = sibling->GetParent();
            }
            if (sibling == nullptr) {
                sibling = previous;
            }
            parent = sibling->GetParent();
        }
        if (sibling != nullptr) {
            sibling->SetNextSibling(row);
            row->SetPreviousSibling(sibling);
            row->SetParent(parent);
            if (parent != nullptr && parent->GetFirstChild() == nullptr) {
                parent->SetFirstChild(row);
            }
        }
        previous = row;
    }
    if (stateIndex < 0) {
        return;
    }
    // This needs a second pass, as the lowest level is known only after every row has been read.
    // Rows at that level get no state.
    for (xfSubfileRow* row : *this) {
        if (row->GetLevel() > m_minimumLevel && stateIndex < row->GetFieldCount()) {
            row->SetTreeStateFieldIndex(stateIndex);
            row->SetTreeState(kTreeStateRead, true);
        }
    }
}

// ---------------------------------------------------------------------------
// Summary and total rows

void xfSubfileRows::BuildTotalRow(xfSubfileSummaryFields& definitions) {
    xfSubfileRow* first = GetAt(0);
    if (first == nullptr) {
        return;
    }
    definitions.BindToRow(*first);
    auto total = std::make_unique<xfSubfileRow>();
    total->CopyFrom(*first);
    total->ClearValues();
    total->SetGroupRow(1);
    total->SetGroupCell(nullptr);
    total->SetGroupMainField(nullptr);
    total->CreateSummarySubRows(definitions);
    total->SetGenerated(1);
    // The old total row and its sub-rows leave the store and the links before they are deleted.
    RemoveGeneratedRows();
    DetachTotalRow();
    m_totalRow = std::move(total);
    // Without group fields there are no group rows to pass totals on, so each row is added
    // directly.
    if (m_groupFields.IsEmpty()) {
        for (xfSubfileRow* row : *this) {
            m_totalRow->Accumulate(*row, definitions);
        }
        return;
    }
    // The step limit ends the walk even if the sibling links should form a ring.
    std::size_t steps = 0;
    for (xfSubfileRow* top = first; top != nullptr && steps < GetSize();
         top = top->GetNextSibling(), ++steps) {
        // The group gathers its members first, so that the total row below takes over finished
        // sub-row totals.
        if (top->IsGroupRow() != 0) {
            top->AccumulateGroup(definitions);
        }
        m_totalRow->Accumulate(*top, definitions);
    }
}

// Replaces the parent's child chain with the given rows and inserts them at the cursor. The store
// receives plain pointers; the rows still belong to the sub-row list they came from.
void xfSubfileRows::InsertChildren(xfSubfileRow& parent, const std::vector<xfSubfileRow*>& children) {
    xfSubfileRow* previous = nullptr;
    for (xfSubfileRow* child : children) {
        child->SetParent(&parent);
        child->SetPreviousSibling(previous);
        child->SetNextSibling(nullptr);
        if (previous == nullptr) {
            parent.SetFirstChild(child);
        } else {
            previous->SetNextSibling(child);
        }
        previous = child;
        InsertRow(m_cursor++, child);
    }
}

// Places the summary rows after their groups and the overall total at the end. The totals must
// have been gathered before, as the sub-rows are only moved into view here.
void xfSubfileRows::BuildSummaryRows() {
    m_cursor = 0;
    while (m_cursor < GetCount()) {
        xfSubfileRow* row = GetAt(m_cursor);
        if (row->IsGroupRow() != 0 && row->IsGenerated() == 0) {
            // This moves the cursor past the whole group with its nested groups, so this loop
            // meets only the outermost ones.
            BuildSummaryRowsOf(row);
        } else {
            ++m_cursor;
        }
    }
    xfSubfileRow* total = m_totalRow.get();
    xfSubfileRow* first = GetAt(0);
    if (total == nullptr || first == nullptr) {
        return;
    }
    std::vector<xfSubfileRow*> subRows;
    for (const auto& sub : total->GetSubRows()) {
        subRows.push_back(sub.get());
    }
    // Without grouping the sub-rows go straight to the end of the store, and the total row itself
    // is not inserted.
    m_cursor = GetCount();
    if (m_groupFields.IsEmpty()) {
        for (xfSubfileRow* sub : subRows) {
            InsertRow(m_cursor++, sub);
        }
        return;
    }
    total->SetLevel(first->GetLevel());
    total->SetGroupNumber(first->GetGroupNumber());
    total->SetRecordNumber(0);
    total->SetGroupRow(1);
    total->SetGenerated(1);
    SetGroupCellOf(*total, 0);
    if (xfSubfileCell* cell = total->GetGroupCell()) {
        // The copied secondary fields would otherwise show beside the caption.
        cell->ClearSecondaryFields();
        cell->SetValue(L"Riepilogo Generale", true);
    }
    // After the last top-level row, so a walk along the top level still reaches every group.
    xfSubfileRow* last = first;
    for (std::size_t steps = 0; last->GetNextSibling() != nullptr && steps < GetSize(); ++steps) {
        last = last->GetNextSibling();
    }
    last->SetNextSibling(total);
    total->SetPreviousSibling(last);
    total->SetParent(nullptr);
    InsertRow(m_cursor++, total);
    InsertChildren(*total, subRows);
}

// Handles nested groups first and then adds this group's own summary, so the summary stands behind
// all members and behind the summaries of the inner groups.
void xfSubfileRows::BuildSummaryRowsOf(xfSubfileRow* group) {
    if (group == nullptr) {
        return;
    }
    ++m_cursor;
    while (m_cursor < GetCount()) {
        xfSubfileRow* row = GetAt(m_cursor);
        if (row->IsGroupRow() != 0 && row->IsGenerated() == 0) {
            // A group row at the same or a higher level belongs to the caller, which finds the
            // cursor on it.
            if (row->GetLevel() <= group->GetLevel()) {
                break;
            }
            BuildSummaryRowsOf(row);
        } else {
            ++m_cursor;
        }
    }
    // This test has to follow the loop: nested groups may want a summary of their own, and the
    // caller relies on the cursor having passed the members.
    if (group->WantsSummary() == 0) {
        return;
    }
    // The pointers are collected before the summary row joins the same list at the end; otherwise
    // it would become its own child.
    std::vector<xfSubfileRow*> subRows;
    for (const auto& sub : group->GetSubRows()) {
        subRows.push_back(sub.get());
    }
    auto made = std::make_unique<xfSubfileRow>();
    xfSubfileRow* summary = made.get();
    summary->CopyFrom(*group);
    summary->SetRecordNumber(0);
    summary->SetGroupRow(1);
    summary->SetGenerated(1);
    SetGroupCellOf(*summary, group->GetLevel());
    summary->SetWantsSummary(group->WantsSummary());
    summary->SetGroupOptionD(group->GetGroupOptionD());
    if (xfSubfileCell* cell = summary->GetGroupCell()) {
        // The group's value is read and formatted before the caption overwrites it in the cell.
        std::wstring shown;
        if (xfFieldModel* main = cell->GetMainField()) {
            const std::wstring value = cell->GetShownText();
            shown = value;
            main->FormatForDisplay(shown, value);
        }
        cell->ClearSecondaryFields();
        cell->SetValue(L"Riepilogo - " + shown, true);
    }
    // The summary is spliced into the sibling chain right behind its group: G1, G2 becomes G1,
    // summary, G2. Its own links are set first, while the group still points at the old successor.
    summary->SetParent(group->GetParent());
    summary->SetNextSibling(group->GetNextSibling());
    if (group->GetNextSibling() != nullptr) {
        group->GetNextSibling()->SetPreviousSibling(summary);
    }
    group->SetNextSibling(summary);
    summary->SetPreviousSibling(group);
    InsertRow(m_cursor++, summary);
    InsertChildren(*summary, subRows);
    // The group takes ownership of its summary row, while the store holds only a pointer to it.
    // The summary therefore must not be used once the group is deleted.
    group->GetSubRows().Add(std::move(made));
}
