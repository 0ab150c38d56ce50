// The row store of a subfile: sorting and the walks of the grouping tree.
#include "xfSubfileRows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>

namespace {

std::wstring WithoutSemicolons(std::wstring_view name) {
    std::wstring text(name);
    std::erase(text, L';');
    return text;
}

} // namespace

// The store lists rows the subfile model owns; only the total row and the group rows it made are its own.
xfSubfileRows::~xfSubfileRows() {
    DeleteGroupRowsMade();
}

// ---------------------------------------------------------------------------
// Sorting

void xfSubfileRows::Sort(const std::vector<std::wstring>& keyNames) {
    if (IsEmpty()) {
        return;
    }
    SetSortKeys(keyNames);
    if (!m_sortKeyNames.empty()) {
        SortByPreparedKeys();
    }
    if (m_ascending == 0) {
        Reverse();
    }
}

namespace {

// Texts up to this length are copied into the key, so comparing them reads only the keys being sorted.
constexpr std::size_t kInlineText = 8;

// One row's key for one sort key, as CompareValues reads it, prepared once per sort. A plain number is its
// value and a short plain text is kept in the key; a longer one is read where the field keeps it. Only a
// field with dates keeps a prepared key of its own (with the date-ordered texts).
struct PreparedKey {
    const xfFieldModel::SortKey* dated = nullptr; // the full key of a field with a date format or code
    const wchar_t* text = nullptr;                // a text longer than kInlineText
    std::size_t length = 0;
    double number = 0;
    wchar_t dataType = 0;
    bool present = false; // the row has the key's field
    bool dateCode = false;
    bool inlined = false;
    wchar_t inlineText[kInlineText] = {};

    void SetText(const std::wstring& shown) {
        length = shown.size();
        inlined = length <= kInlineText;
        if (inlined) {
            std::copy(shown.begin(), shown.end(), inlineText);
        } else {
            text = shown.data();
        }
    }
    [[nodiscard]] std::wstring_view Text() const { return {inlined ? inlineText : text, length}; }
};

int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The answers of xfFieldModel::CompareSortKeys.
int ComparePrepared(const PreparedKey& a, const PreparedKey& b) {
    if (a.dataType != b.dataType) {
        return 0;
    }
    if (a.dated != nullptr && b.dated != nullptr && a.dated->hasDateFormat && b.dated->hasDateFormat) {
        return Sign(a.dated->dateFormatKey.compare(b.dated->dateFormatKey));
    }
    if (!a.dateCode || !b.dateCode) {
        if (a.dataType == L'N') {
            return b.number > a.number ? -1 : (b.number < a.number ? 1 : 0);
        }
        return Sign(a.Text().compare(b.Text()));
    }
    return Sign(a.dated->dateDigitsKey.compare(b.dated->dateDigitsKey));
}

// A key folded into one unsigned number in the key's order: a number by its bits (negative numbers
// turned around), a text by its first three characters (each one more than its code, so a shorter text
// comes first). `whole` tells whether equal folded keys are equal keys. False when the key cannot be
// folded (a character outside the code points).
bool FoldKey(const PreparedKey& key, std::uint64_t& folded, bool& whole) {
    if (key.dataType == L'N') {
        double number = key.number;
        if (number != number) {
            return false;
        }
        if (number == 0) {
            number = 0; // -0 equals 0
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        folded = (bits & (std::uint64_t{1} << 63)) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
        whole = true;
        return true;
    }
    const std::wstring_view text = key.Text();
    constexpr std::size_t kFolded = 3;
    constexpr std::int64_t kLastCode = 0x10FFFF;
    folded = 0;
    for (std::size_t i = 0; i < kFolded; ++i) {
        std::uint64_t part = 0;
        if (i < text.size()) {
            const auto code = static_cast<std::int64_t>(text[i]);
            if (code < 0 || code > kLastCode) {
                return false;
            }
            part = static_cast<std::uint64_t>(code) + 1;
        }
        folded = (folded << 21) | part;
    }
    whole = text.size() <= kFolded;
    return true;
}

} // namespace

// The same partition steps and the same answers as CompareRows, but each row's key fields are read once:
// a comparison then only compares numbers and texts in place. The first key travels with its row through
// the partitions, so most comparisons read nothing else.
void xfSubfileRows::SortByPreparedKeys() {
    std::vector<xfSubfileRow*>& rows = Items();
    const std::size_t keys = m_sortKeyNames.size();
    if (keys == 0) {
        return;
    }
    // Row r's key k is prepared[r * keys + k].
    std::vector<PreparedKey> prepared(rows.size() * keys);
    // The full keys of fields with dates; a deque keeps them in place while it grows.
    std::deque<xfFieldModel::SortKey> dated;
    m_keyLayout = nullptr;
    const xfFieldModel* lastSource = nullptr;
    bool lastHasDateFormat = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        xfSubfileRow* row = rows[r];
        for (std::size_t k = 0; row != nullptr && k < keys; ++k) {
            PreparedKey& key = prepared[r * keys + k];
            // A row that holds values only gives its value where a copy of the column would show it.
            const int index = ValueKeyField(*row, k);
            if (index >= 0) {
                const xfFieldModel* column = row->GetFieldSource(index);
                if (column != lastSource) {
                    lastSource = column;
                    lastHasDateFormat = column->FindAttribute(kKeywordDateFormat) != nullptr;
                }
                if (column->GetSourceDateCode() < 1 && !lastHasDateFormat) {
                    key.present = true;
                    key.dataType = column->GetDataType();
                    const std::wstring& value = row->GetValue(index);
                    if (key.dataType == L'N') {
                        key.number = xfWtof(value);
                    } else {
                        key.SetText(value);
                    }
                    continue;
                }
            }
            xfFieldModel* field = GetKeyField(*row, k);
            if (field == nullptr) {
                continue;
            }
            key.present = true;
            key.dataType = field->GetDataType();
            // The keywords live with the column a row field was copied from; most rows share it.
            const xfFieldModel* source = field->GetSource() != nullptr ? field->GetSource() : field;
            if (source != lastSource) {
                lastSource = source;
                lastHasDateFormat = source->FindAttribute(kKeywordDateFormat) != nullptr;
            }
            if (field->GetSourceDateCode() >= 1 || lastHasDateFormat) {
                const xfFieldModel::SortKey& full = dated.emplace_back(xfFieldModel::MakeSortKey(*field));
                key.dated = &full;
                key.dateCode = full.sourceDateCode >= 1;
                key.SetText(full.shownText);
                key.number = full.number;
            } else if (key.dataType == L'N') {
                key.number = field->GetNumber();
            } else {
                // The field keeps its shown text until it changes, and nothing changes during the sort.
                key.SetText(field->GetShownText());
            }
        }
    }
    // What the partitions move: the row, where its keys are, and its first two keys folded each into one
    // number that orders as the key does, so most comparisons compare numbers the item itself holds.
    constexpr std::size_t kFoldedKeys = 2;
    struct Folded {
        std::uint64_t value = 0;
        wchar_t dataType = 0;
        bool present = false;
        bool foldable = false; // value orders the key
        bool whole = false;    // and equal values are equal keys
    };
    struct Item {
        std::array<Folded, kFoldedKeys> folded;
        xfSubfileRow* row;
        std::uint32_t index;
    };
    std::vector<Item> items(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Item& item = items[r];
        item.row = rows[r];
        item.index = static_cast<std::uint32_t>(r);
        for (std::size_t k = 0; k < kFoldedKeys && k < keys; ++k) {
            const PreparedKey& key = prepared[r * keys + k];
            Folded& folded = item.folded[k];
            folded.dataType = key.dataType;
            folded.present = key.present;
            if (key.present && key.dated == nullptr) {
                folded.foldable = FoldKey(key, folded.value, folded.whole);
            }
        }
    }
    const auto compareFrom = [&](const Item& a, const Item& b, std::size_t from) {
        const PreparedKey* ka = &prepared[a.index * keys];
        const PreparedKey* kb = &prepared[b.index * keys];
        for (std::size_t k = from; k < keys; ++k) {
            // A key field a row lacks ends the comparison as equal, as in CompareRows.
            if (!ka[k].present || !kb[k].present) {
                return 0;
            }
            const int result = ComparePrepared(ka[k], kb[k]);
            if (result != 0) {
                return result;
            }
        }
        return 0;
    };
    const auto compare = [&](const Item& a, const Item& b) {
        std::size_t k = 0;
        for (; k < kFoldedKeys && k < keys; ++k) {
            const Folded& fa = a.folded[k];
            const Folded& fb = b.folded[k];
            if (!fa.present || !fb.present) {
                return 0;
            }
            if (!fa.foldable || !fb.foldable || fa.dataType != fb.dataType) {
                return compareFrom(a, b, k);
            }
            if (fa.value != fb.value) {
                return fa.value < fb.value ? -1 : 1;
            }
            if (!fa.whole || !fb.whole) {
                return compareFrom(a, b, k);
            }
        }
        return k < keys ? compareFrom(a, b, k) : 0;
    };
    xfPartitionSort(items, compare, 0, static_cast<std::ptrdiff_t>(items.size()) - 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        rows[i] = items[i].row;
    }
}

void xfSubfileRows::SetSortKeys(const std::vector<std::wstring>& keyNames) {
    m_sortKeyNames.clear();
    m_sortKeyCells.clear();
    const xfSubfileRow* first = GetAt(0);
    if (first == nullptr) {
        return;
    }
    // Empty names are no keys at all, so key names and key cells stay side by side.
    for (const std::wstring& name : keyNames) {
        if (name.empty()) {
            continue;
        }
        m_sortKeyNames.push_back(name);
        m_sortKeyCells.push_back(first->FindCellIndex(name));
    }
}

namespace {

// A sort key whose field each row chooses itself.
constexpr int kAskTheRow = -2;

} // namespace

int xfSubfileRows::ValueKeyField(const xfSubfileRow& row, std::size_t k) {
    const xfSubfileRowLayout* layout = row.GetLayout();
    if (layout == nullptr) {
        return -1;
    }
    // Most rows share one layout: what it answers is taken once.
    if (layout != m_keyLayout) {
        m_keyLayout = layout;
        m_keyLayoutShown = layout->ValuesAreShown();
        m_keyLayoutFields.clear();
        for (std::size_t key = 0; key < m_sortKeyNames.size(); ++key) {
            const int cell = m_sortKeyCells[key];
            // A cell of several fields shows the one its row's indicators choose: asked row by row.
            const bool chosen = cell >= 0 && static_cast<std::size_t>(cell) < layout->cells.size() &&
                                layout->cells[static_cast<std::size_t>(cell)].size() > 1;
            m_keyLayoutFields.push_back(chosen ? kAskTheRow
                                               : (cell >= 0 ? row.GetCellValueField(cell)
                                                            : row.FindFirstFieldIndex(m_sortKeyNames[key])));
        }
    }
    if (!m_keyLayoutShown) {
        return -1;
    }
    const int field = m_keyLayoutFields[k];
    return field == kAskTheRow ? row.GetCellValueField(m_sortKeyCells[k]) : field;
}

xfFieldModel* xfSubfileRows::GetKeyField(xfSubfileRow& row, std::size_t k) const {
    if (m_sortKeyCells[k] >= 0) {
        xfSubfileCell* cell = row.GetCell(m_sortKeyCells[k]);
        return cell != nullptr ? cell->GetMainField() : nullptr;
    }
    return row.GetField(row.FindFirstFieldIndex(m_sortKeyNames[k]));
}

int xfSubfileRows::CompareRows(xfSubfileRow* a, xfSubfileRow* b) const {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    for (std::size_t k = 0; k < m_sortKeyNames.size(); ++k) {
        xfFieldModel* fieldA = GetKeyField(*a, k);
        xfFieldModel* fieldB = GetKeyField(*b, k);
        if (fieldA == nullptr || fieldB == nullptr) {
            return 0;
        }
        const int result = xfFieldModel::CompareValues(fieldA, fieldB);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int xfSubfileRows::CompareRecordNumbers(const xfSubfileRow* a, const xfSubfileRow* b) {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return a->GetRecordNumber() < b->GetRecordNumber()
               ? -1
               : (a->GetRecordNumber() > b->GetRecordNumber() ? 1 : 0);
}

void xfSubfileRows::QuickSort(const xfSubfileRowComparator& comparator, std::ptrdiff_t low,
                              std::ptrdiff_t high) {
    xfPartitionSort(Items(), comparator, low, high);
}

void xfSubfileRows::SortByRecordNumber() {
    QuickSort(CompareRecordNumbers, 0, static_cast<std::ptrdiff_t>(GetSize()) - 1);
}

// ---------------------------------------------------------------------------
// Visibility and the tree

void xfSubfileRows::RemoveGeneratedRows() {
    std::erase_if(Items(), [](const xfSubfileRow* row) { return row->IsGenerated() != 0; });
}

int xfSubfileRows::CountVisibleRows(int i) const {
    if (i < 0 || i >= GetCount()) {
        return 0;
    }
    int count = 0;
    for (int r = 0; r <= i; ++r) {
        count += GetAt(r)->IsVisible() != 0 ? 1 : 0;
    }
    return count;
}

int xfSubfileRows::SetTreeLevelField(std::wstring_view name) {
    m_treeLevelFieldName = WithoutSemicolons(name);
    m_groupColumns.clear();
    return GetCount();
}

void xfSubfileRows::SetTreeStateField(std::wstring_view name) {
    m_treeStateFieldName = WithoutSemicolons(name);
}

void xfSubfileRows::CollapseGroups(int index, bool mark) {
    if (index >= 0) {
        xfSubfileRow* row = GetAt(index);
        if (row != nullptr && row->IsGroupRow() != 0) {
            row->Collapse(false, mark);
        }
        return;
    }
    if (index != -1) {
        return;
    }
    const xfSubfileRow::WalkAhead ahead(Items());
    for (xfSubfileRow* row : *this) {
        if (row->IsGroupRow() == 0) {
            continue;
        }
        if (row->IsGenerated() != 0 && row->GetLevel() > m_minimumLevel) {
            row->Hide(false);
            row->Collapse(false, mark);
        } else if (row->GetLevel() == m_minimumLevel) {
            row->Collapse(true, mark);
        }
    }
}

void xfSubfileRows::ExpandGroups(int index, int levelLimit, bool mark) {
    if (index >= 0) {
        xfSubfileRow* row = GetAt(index);
        if (row == nullptr || row->IsGroupRow() == 0 || row->GetLevel() >= levelLimit) {
            return;
        }
        row->SetCollapsed(0);
        for (xfSubfileRow* child = row->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            child->Show(mark);
        }
        return;
    }
    if (index == kExpandAllGroups) {
        // The sibling links come from the grouping pass; the walk never takes more steps than there are rows.
        std::size_t steps = 0;
        const xfSubfileRow::WalkAhead ahead(Items());
        for (xfSubfileRow* row = GetAt(0);
             row != nullptr && row->GetLevel() == m_minimumLevel && steps < GetSize();
             row = row->GetNextSibling(), ++steps) {
            if (row->IsGroupRow() != 0) {
                row->Expand(true, levelLimit, mark);
            }
        }
        return;
    }
    if (index != kExpandFromTreeStates) {
        return;
    }
    for (xfSubfileRow* row : *this) {
        if (row->SetTreeState(kTreeStateRead, true) != kTreeStateShown || row->IsVisible() != 0) {
            continue;
        }
        const int limit = row->IsGroupRow() != 0 ? row->GetLevel() : kNoLevelLimit;
        for (xfSubfileRow* parent = row->GetParent(); parent != nullptr; parent = parent->GetParent()) {
            if (parent->IsCollapsed() != 0) {
                parent->Expand(false, limit, mark);
            }
        }
        if (row->IsGroupRow() == 0) {
            for (xfSubfileRow* next = row->GetNextSibling(); next != nullptr; next = next->GetNextSibling()) {
                if (next->IsVisible() == 0) {
                    next->Show(mark);
                }
            }
        }
    }
}

void xfSubfileRows::SetTreeStateOfRemainingRows(int value) {
    for (xfSubfileRow* row : *this) {
        if (value == -2) {
            if (row->GetTreeState() != kTreeStateNone) {
                row->ResetTreeState();
            }
        } else if (value == -1) {
            if (row->GetTreeState() == kTreeStateNone) {
                row->SetTreeState(kTreeStateShown, true);
            }
        } else if (value > 0) {
            if (row->GetTreeState() == kTreeStateNone) {
                row->SetTreeState(value < row->GetLevel() ? kTreeStateHidden : kTreeStateShown, true);
            }
        }
    }
}

void xfSubfileRows::ResetGrouping() {
    m_sortKeyNames.clear();
    m_sortKeyCells.clear();
    m_groupCount = 0;
    m_groupColumns.clear();
    m_minimumLevel = 0;
    m_maximumLevel = 0;
    m_treeColumnCount = 0;
    m_ascending = 1;
    m_groupingMode = -1;
}

void xfSubfileRows::DeleteAllRows() {
    // Taken out of the list first, then deleted: removing them one at a time from the front would cost the
    // square of a long result's rows.
    std::vector<xfSubfileRow*> rows(begin(), end());
    RemoveAll();
    for (xfSubfileRow* row : rows) {
        delete row;
    }
}
