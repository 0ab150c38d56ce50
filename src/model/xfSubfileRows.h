#pragma once
// The row store of a subfile: the rows in display order (owned by the subfile model, never by the store),
// the group fields and sort keys, and the walks the grid's tree needs: sorting, counting the visible rows,
// collapsing and expanding groups and writing the rows' tree states. The grouping passes that build the
// group and summary rows work on the same store.
#include "SubfileDefinitions.h"
#include "xfRefList.h"
#include "xfSubfileRow.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The order of two rows for a sort: negative, 0 or positive.
using xfSubfileRowComparator = std::function<int(xfSubfileRow*, xfSubfileRow*)>;

// ExpandGroups: every top-level group, or the rows whose stored tree state says shown.
inline constexpr int kExpandAllGroups = -1;
inline constexpr int kExpandFromTreeStates = -2;
// The level limit that lets every level expand.
inline constexpr int kNoLevelLimit = 9999;

class xfSubfileRows : public xfRefList<xfSubfileRow> {
public:
    xfSubfileRows() = default;
    ~xfSubfileRows();
    xfSubfileRows(const xfSubfileRows&) = delete;
    xfSubfileRows& operator=(const xfSubfileRows&) = delete;

    void AddRow(xfSubfileRow* row) { Add(row); }
    // Before index i; past the end it appends.
    void InsertRow(int i, xfSubfileRow* row) { InsertAt(i, row); }

    // Sorting.
    // With rows: the keys are set and, when there is one, the rows sorted by them. A descending store is
    // then reversed, with or without keys.
    void Sort(const std::vector<std::wstring>& keyNames);
    // Every non-empty name becomes a key, in order; its cell is the first cell of the first row whose name
    // matches it (-1 when none does: the key then compares the rows' fields of that name). Without rows
    // no key is set.
    void SetSortKeys(const std::vector<std::wstring>& keyNames);
    // Key by key: the main fields of the key's cell, or the first fields of the key's name; a row lacking
    // the field ends the comparison as equal. The first difference decides.
    [[nodiscard]] int CompareRows(xfSubfileRow* a, xfSubfileRow* b) const;
    // Ascending relative record number; a missing row compares equal.
    [[nodiscard]] static int CompareRecordNumbers(const xfSubfileRow* a, const xfSubfileRow* b);
    // The partition sort of rows low to high (the middle row is the pivot; rows that compare equal may
    // change places). Only the smaller part is sorted by a nested call, so the depth stays logarithmic
    // however the rows split.
    void QuickSort(const xfSubfileRowComparator& comparator, std::ptrdiff_t low, std::ptrdiff_t high);
    // The whole store by relative record number; never reversed.
    void SortByRecordNumber();

    // Visibility and the tree.
    // Takes the generated rows out of the store; their owners delete them.
    void RemoveGeneratedRows();
    // The visible rows among rows 0 to i; 0 when i lies outside the store.
    [[nodiscard]] int CountVisibleRows(int i) const;
    // True when that count is even (also for an index outside the store).
    [[nodiscard]] bool IsEvenVisibleRow(int i) const { return CountVisibleRows(i) % 2 == 0; }
    // The names of the tree's level and state fields, every ";" dropped. Setting the level field also
    // forgets the group columns and answers the row count.
    int SetTreeLevelField(std::wstring_view name);
    void SetTreeStateField(std::wstring_view name);
    // Index -1: every generated group row below the top level is hidden (its tree state left alone) and
    // collapsed on its own, every top-level group row collapsed down the tree. Index 0 or more: that row
    // collapsed on its own, when it is a group row. Mark writes the hidden rows' tree states.
    void CollapseGroups(int index, bool mark);
    // kExpandAllGroups: the top-level rows, along their sibling links, expanded down the tree up to the
    // level limit. kExpandFromTreeStates: every row whose tree-state field says shown but which is hidden
    // gets its collapsed ancestors expanded (a data row also shows its hidden following siblings). Index 0
    // or more: that group row, below the limit, no longer collapsed and its children shown.
    void ExpandGroups(int index, int levelLimit, bool mark);
    // -2: every row with a tree state set is reset. -1: every row without one is given "shown". Above 0:
    // every row without one is given "hidden" when the value lies below its level, else "shown". 0: nothing.
    // The states given here are not marked as changes.
    void SetTreeStateOfRemainingRows(int value);
    // Back to no grouping: no keys, no group columns, levels 0, ascending, grouping mode -1.
    void ResetGrouping();

    // Members.
    [[nodiscard]] xfSubfileGroupFieldList& GetGroupFields() { return m_groupFields; }
    [[nodiscard]] const std::vector<std::wstring>& GetSortKeyNames() const { return m_sortKeyNames; }
    [[nodiscard]] int GetSortKeyCount() const { return static_cast<int>(m_sortKeyNames.size()); }
    // The cell of key k, -1 for a key compared by name (or not a key).
    [[nodiscard]] int GetSortKeyCell(std::size_t k) const {
        return k < m_sortKeyCells.size() ? m_sortKeyCells[k] : -1;
    }
    // The cell index of each group field that is not secondary, in order; -1 outside.
    [[nodiscard]] int GetGroupColumn(std::size_t g) const {
        return g < m_groupColumns.size() ? m_groupColumns[g] : -1;
    }
    [[nodiscard]] std::size_t GetGroupColumnCount() const { return m_groupColumns.size(); }
    void AddGroupColumn(int cell) { m_groupColumns.push_back(cell); }
    [[nodiscard]] int GetGroupCount() const { return m_groupCount; }
    void SetGroupCount(int count) { m_groupCount = count; }
    [[nodiscard]] int GetCursor() const { return m_cursor; }
    void SetCursor(int cursor) { m_cursor = cursor; }
    [[nodiscard]] int GetGroupingMode() const { return m_groupingMode; }
    void SetGroupingMode(int mode) { m_groupingMode = mode; }
    [[nodiscard]] int GetTreeColumnCount() const { return m_treeColumnCount; }
    void SetTreeColumnCount(int count) { m_treeColumnCount = count; }
    [[nodiscard]] int GetMinimumLevel() const { return m_minimumLevel; }
    void SetMinimumLevel(int level) { m_minimumLevel = level; }
    [[nodiscard]] int GetMaximumLevel() const { return m_maximumLevel; }
    void SetMaximumLevel(int level) { m_maximumLevel = level; }
    [[nodiscard]] int IsAscending() const { return m_ascending; }
    void SetAscending(int ascending) { m_ascending = ascending; }
    [[nodiscard]] const std::wstring& GetTreeLevelFieldName() const { return m_treeLevelFieldName; }
    [[nodiscard]] const std::wstring& GetTreeStateFieldName() const { return m_treeStateFieldName; }
    // The general summary row; the store owns it.
    [[nodiscard]] xfSubfileRow* GetTotalRow() const { return m_totalRow.get(); }
    void SetTotalRow(std::unique_ptr<xfSubfileRow> row) { m_totalRow = std::move(row); }

private:
    // The field a key compares in a row: the main field of the key's cell, or the first of its name.
    [[nodiscard]] xfFieldModel* GetKeyField(xfSubfileRow& row, std::size_t k) const;

    xfSubfileGroupFieldList m_groupFields;
    std::vector<std::wstring> m_sortKeyNames;
    std::vector<int> m_sortKeyCells;
    std::vector<int> m_groupColumns;
    int m_groupCount = 0;
    int m_cursor = 0;
    int m_groupingMode = -1;
    int m_treeColumnCount = 0;
    int m_minimumLevel = 0;
    int m_maximumLevel = 0;
    int m_ascending = 1;
    std::wstring m_treeLevelFieldName;
    std::wstring m_treeStateFieldName;
    std::unique_ptr<xfSubfileRow> m_totalRow;
};
