#pragma once
// The row store of a subfile: the rows in display order (owned by the subfile model, never by the store),
// the group fields and sort keys, and the walks the grid's tree needs: sorting, counting the visible rows,
// collapsing and expanding groups and writing the rows' tree states. The grouping passes that build the
// group and summary rows work on the same store.
#include "SubfileDefinitions.h"
#include "xfRefList.h"
#include "xfSubfileRow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The order of two rows for a sort: negative, 0 or positive.
using xfSubfileRowComparator = std::function<int(xfSubfileRow*, xfSubfileRow*)>;

// The partition sort of the row store (the middle item is the pivot; items that compare equal may change
// places), over any items: it only ever compares an item with the pivot and stays within low to high
// whatever the comparison answers, so a comparison that is no strict weak ordering cannot break it. Only
// the smaller part is sorted by a nested call, so the depth stays logarithmic however the items split.
template <class Item, class Compare>
void xfPartitionSort(std::vector<Item>& items, const Compare& compare, std::ptrdiff_t low,
                     std::ptrdiff_t high) {
    if (low < 0 || high >= static_cast<std::ptrdiff_t>(items.size())) {
        return;
    }
    while (low < high) {
        const Item pivot = items[static_cast<std::size_t>((low + high) / 2)];
        std::ptrdiff_t i = low;
        std::ptrdiff_t j = high;
        for (;;) {
            while (i < high && compare(items[static_cast<std::size_t>(i)], pivot) < 0) {
                ++i;
            }
            while (j > low && compare(items[static_cast<std::size_t>(j)], pivot) > 0) {
                --j;
            }
            if (i < j) {
                std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
            }
            if (j < i) {
                break;
            }
            --j;
            ++i;
            if (j < i) {
                break;
            }
        }
        // The parts low to j and i to high are sorted independently, so which comes first does not change
        // the order; the smaller one is the nested call and the larger one the next turn.
        if (j - low < high - i) {
            if (low < j) {
                xfPartitionSort(items, compare, low, j);
            }
            low = i;
        } else {
            if (i < high) {
                xfPartitionSort(items, compare, i, high);
            }
            high = j;
        }
    }
}

// ExpandGroups: every top-level group, or the rows whose stored tree state says shown.
inline constexpr int kExpandAllGroups = -1;
inline constexpr int kExpandFromTreeStates = -2;
// The level limit that lets every level expand.
inline constexpr int kNoLevelLimit = 9999;
// From this many rows on, a sort reads the rows' keys in two threads.
inline constexpr std::size_t kSortWalkSplit = 20000;
// Grouping levels a store builds at most: the group names come from the host, and each level is one more
// step of the nested group walk.
inline constexpr int kMaxGroupLevels = 256;

class xfSubfileRows : public xfRefList<xfSubfileRow> {
public:
    xfSubfileRows();
    ~xfSubfileRows();
    xfSubfileRows(const xfSubfileRows&) = delete;
    xfSubfileRows& operator=(const xfSubfileRows&) = delete;

    // At the end. The store may then hold generated rows, looked for at the next removal.
    void AddRow(xfSubfileRow* row) {
        m_mayHoldGenerated = true;
        Add(row);
    }
    // At the end, a row of the received data (never a generated one).
    void AddDataRow(xfSubfileRow* row) { Add(row); }
    // Before index i; past the end it appends. As AddRow, the store may then hold generated rows.
    void InsertRow(int i, xfSubfileRow* row) {
        m_mayHoldGenerated = true;
        InsertAt(i, row);
    }
    // Empties the list and deletes its rows, in order (for the list that owns them).
    void DeleteAllRows();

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

    // Grouping passes (SubfileGrouping.cpp).
    // Takes the generated rows out and deletes the group rows the store made (grouping mode 0); in mode 1
    // every row stops being a group row; in both every remaining row loses its tree links, group number
    // and level and is shown (its tree state left alone).
    void RemoveGroupRows();
    // The group fields built from the names against the first row (at most kMaxGroupLevels names count),
    // and the cell of each group field that is not secondary as a group column.
    void SetGroupColumns(const std::vector<std::wstring>& names);
    // Whether a and b agree on every group column; level receives the first level where they differ (the
    // number of columns compared when they agree). A row lacking a column's cell ends the walk as agreeing.
    bool IsSameGroup(xfSubfileRow* a, xfSubfileRow* b, int& level) const;
    // Two rows, one at least keeping its values, each showing one field without dates and without secondary
    // fields in the cell at column: the shown values compared as CompareCells compares the cells, without
    // making field models. False when the cells must be asked.
    static bool CompareShownValues(xfSubfileRow* a, xfSubfileRow* b, int column, int& result);
    // Group rows gone, group columns set from the names, and each data row given its group number, its
    // position in the group and the level where it leaves the previous row's group.
    void NumberGroups(const std::vector<std::wstring>& names);
    // Grouping mode 0: a group row before each group at every level, linked as a tree. Mode 1: the rows
    // linked as a tree by the numbers in their tree level fields. Other modes do nothing.
    void BuildGroups();
    // One group row at the cursor for the group of the row there, with its nested groups or member rows
    // as children; the cursor ends after the group.
    xfSubfileRow* BuildGroupRow(xfSubfileRow* parent, int level);
    // A new general summary row, bound to the definitions through the first row, gathering every row
    // (without group fields) or every top-level row after its own group (with them).
    void BuildTotalRow(xfSubfileSummaryFields& definitions);
    // Each group that wants one gets its summary row and sub-rows after its members; then the total row's
    // sub-rows (without group fields) or the total row labelled "Riepilogo Generale" and its sub-rows.
    void BuildSummaryRows();
    // The summary rows of one group row and of the groups nested in it; the cursor ends after them.
    void BuildSummaryRowsOf(xfSubfileRow* group);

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
    void SortByPreparedKeys();
    [[nodiscard]] std::vector<std::uint32_t> PlacesInMemoryOrder();
    // The field a key compares in a row: the main field of the key's cell, or the first of its name.
    [[nodiscard]] xfFieldModel* GetKeyField(xfSubfileRow& row, std::size_t k) const;
    // What the layout of the rows being sorted answers for the keys (ValueKeyField): each walk over the
    // rows keeps its own.
    struct KeyLayoutAnswers {
        const xfSubfileRowLayout* layout = nullptr;
        bool shown = false;
        std::vector<int> fields;
    };
    // For a row that holds values only and shows them as they stand: the index of the field key k reads
    // (-1 otherwise, and the key field's model is read instead).
    [[nodiscard]] int ValueKeyField(const xfSubfileRow& row, std::size_t k, KeyLayoutAnswers& answers) const;
    // The group field that is not secondary for a level, or none.
    [[nodiscard]] xfSubfileGroupField* GetLevelGroupField(int level) const;
    // Gives a group, summary or total row its group cell at the level's column and that cell's main field
    // (none without a column), and the level's group options.
    void SetGroupCellOf(xfSubfileRow& row, int level) const;
    // Inserts rows as the children of parent at the cursor, which passes them.
    void InsertChildren(xfSubfileRow& parent, const std::vector<xfSubfileRow*>& children);
    void BuildTree();
    // Takes the group rows BuildGroupRow made out of the store and deletes them; false when there were none.
    bool DeleteGroupRowsMade();
    // Unlinks the total row from the row it follows.
    void DetachTotalRow();

    // What the last sorts read of the rows' keys, kept while no row is made, goes or changes.
    struct SortKeyCache;
    std::unique_ptr<SortKeyCache> m_sortKeyCache;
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
    // The group rows of grouping mode 0, which the store owns.
    std::vector<xfSubfileRow*> m_groupRowsMade;
    // The tree marked data rows as folders; the marks go with the next removal whatever the mode is then.
    bool m_treeMarked = false;
    // The most group rows one grouping pass may make: one per data row and level.
    std::size_t m_groupRowLimit = 0;
    // Set when a row came in that may be (or become) a generated one, since the store last took them out:
    // a store refilled only with data rows (the filtered rows of a plain grid) skips the walk.
    bool m_mayHoldGenerated = false;
};
