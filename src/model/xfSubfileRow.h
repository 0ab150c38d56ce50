#pragma once
// One row of a subfile: its own copies of the subfile record's field models (or, for rows built over
// another row's fields, those fields shared), the record's 99 indicators, the grid cells that show the
// fields, and the links and flags the grouping tree gives it. Rows are made and deleted by the subfile
// models; a row deletes its fields only when it owns them, its cells and its sub-rows always.
// A data row the models make keeps only its values (and their marks) until somebody asks for its field
// models or cells: a subfile of many rows then costs little more than its texts. The field models and
// cells a row hands out live until the row is deleted or its subfile emptied (the rows then wait, reset,
// for the next answer); a view that attached a control to one detaches it before.
#include "SubfileDefinitions.h"
#include "xfInd99Model.h"
#include "xfSubfileCell.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class xfSflFilterList;
class xfSflFilterRow;
class xfSflFilterField;
class xfAndRulesArray;

// Tree states of a row, as the tree-state field keeps them.
inline constexpr int kTreeStateNone = 0;
inline constexpr int kTreeStateHidden = 1;
inline constexpr int kTreeStateShown = 2;
// SetTreeState: read the state from the tree-state field.
inline constexpr int kTreeStateRead = -2;

// What a summary sub-row has gathered for one column: the exact sum and the extreme of the values in units
// of the column's last decimal, and the number of data rows behind them, so totals over groups equal the
// same computation over the rows themselves.
struct xfSummaryTotal {
    __int128 sum = 0;
    __int128 extreme = 0;
    long long rows = 0;
    bool has = false;
};

// The label of a summary sub-row's function ("Totale", "Media", "Minimo", "Massimo", "Conteggio"); empty
// for any other value.
[[nodiscard]] const wchar_t* xfSummaryFunctionLabel(int function);

class xfSubfileRow;
using xfSubfileRowList = xfObjectArray<xfSubfileRow>;

// What every data row of a subfile shares: the column field models its fields are copied from, in field
// order, and which of those fields each cell shows. A row made from it keeps only its values and states
// until somebody asks for its field models or cells; then it makes them from here, as a copy would have.
struct xfSubfileRowLayout {
    // The field models the row's fields are copied from (not owned).
    std::vector<xfFieldModel*> sources;
    // Per cell, the indexes of the fields it shows, in the order they join it.
    std::vector<std::vector<int>> cells;
    // The cells are made as AddField makes them, field by field, rather than after all the fields.
    bool cellsAlongFields = false;
    // What the layout was taken from, to tell whether it still holds: the template's fields and, per
    // cell, the cell and its fields.
    std::vector<const void*> shape;
    // For a layout from columns: what decided each column's cell (hidden, kind, "D", place).
    std::vector<int> columnTraits;

    // The layout of rows copied from a template row (its fields are the columns, or copies of them).
    [[nodiscard]] static std::shared_ptr<const xfSubfileRowLayout> FromTemplate(const xfSubfileRow& row);
    // The layout of rows whose fields are copies of these columns, each added as AddField adds it.
    [[nodiscard]] static std::shared_ptr<const xfSubfileRowLayout>
    FromColumns(const std::vector<xfFieldModel*>& columns);
    // Whether the template row still has the fields and cells this layout was taken from.
    [[nodiscard]] bool Describes(const xfSubfileRow& row) const;
    // Whether a layout from columns was taken from these columns as they stand.
    [[nodiscard]] bool DescribesColumns(const std::vector<xfFieldModel*>& columns) const;
    // Whether a copy of every source shows its value as it stands (no texts standing in for it), so the
    // row's values can be read without its field models.
    [[nodiscard]] bool ValuesAreShown() const;

    // The layout a row of this one has after a change of its cells or fields, as the row's own operation
    // would change them: the cells in a new order (ReorderCells), cell i deleted (DeleteCell), a copy of a
    // column added (AddField) or cell i removed with its field (RemoveCell). None when the change cannot
    // be told without the row's field models (the row then makes them). The rows of a subfile take the
    // same change one after the other: the last change made is kept and served again.
    [[nodiscard]] std::shared_ptr<const xfSubfileRowLayout>
    WithCellsReordered(const std::vector<int>& order) const;
    [[nodiscard]] std::shared_ptr<const xfSubfileRowLayout> WithoutCell(int cell) const;
    [[nodiscard]] std::shared_ptr<const xfSubfileRowLayout> WithField(xfFieldModel* source) const;
    // Also the index of the field that goes with the cell (-1 none).
    [[nodiscard]] std::shared_ptr<const xfSubfileRowLayout> WithoutCellAndField(int cell, int& field) const;

    // The first and the last field that answers to a name (xfField::MatchesName), -1 for none.
    [[nodiscard]] std::pair<int, int> FindFieldsNamed(std::wstring_view name) const;
    // Every name a field answers to, with the first and the last field, made on the first look-up.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
    };
    mutable std::unordered_map<std::wstring, std::pair<int, int>, NameHash, std::equal_to<>> fieldNames;
    mutable bool fieldNamesMade = false;

    // The last change asked of this layout and its answer.
    mutable std::vector<std::intptr_t> lastChange;
    mutable std::shared_ptr<const xfSubfileRowLayout> lastChanged;
    mutable int lastRemovedField = -1;
};

class xfSubfileRow {
public:
    xfSubfileRow();
    virtual ~xfSubfileRow();
    xfSubfileRow(const xfSubfileRow&) = delete;
    xfSubfileRow& operator=(const xfSubfileRow&) = delete;

    // Values without field models. A row made by InitFromLayout keeps only its values, change marks and
    // host attributes until somebody asks for a field model or a cell of it (GetField, GetCell, FindField
    // and the like); it then makes them from its layout, with those values in them, and works as any
    // other row from then on. The operations below serve both kinds of row alike.
    // The row becomes a row of the layout: its fields' values are the given texts (one per source), as a
    // copy of each source given that text would hold them. What it held before is dropped.
    void InitFromLayout(std::shared_ptr<const xfSubfileRowLayout> layout,
                        const std::vector<const std::wstring*>& values);
    // Back to a new row's state for the next rows of a refilled subfile: fields, cells and sub-rows
    // deleted, every flag, link, indicator and total as a new row has them. The room its values took is
    // kept for the values to come.
    void ResetForReuse();
    // The layout of a row that holds values only; none for any other row.
    [[nodiscard]] const xfSubfileRowLayout* GetLayout() const { return m_layout.get(); }
    // True while the row holds values only.
    [[nodiscard]] bool HoldsValuesOnly() const { return m_layout != nullptr; }
    // The value of field i (the field model's SetValue and GetValue): an empty text outside the fields.
    void SetValue(int i, const std::wstring& text, bool notify);
    [[nodiscard]] const std::wstring& GetValue(int i) const;
    // The host's attribute text for field i.
    void SetMAttribute(int i, const std::wstring& text);
    // Field i's change mark.
    [[nodiscard]] bool IsFieldChanged(int i) const;
    void SetFieldChanged(int i, bool changed);
    // Field i, and the cell that shows field i alone, marked displayed (SetDisplayed(1)); with commands,
    // the field's command flags computed as well (UpdateCommonActionFlags, when not yet computed). A row
    // holding values only keeps the marks and gives them to the models it makes; a cell that shows more
    // than one field makes them at once.
    void SetFieldDisplayed(int i, bool commands);
    void SetCellDisplayed(int cell);
    // While the row holds values only and a copy of each column would show its value as it stands: the
    // text field i shows (its value). None otherwise, or outside the fields: the caller asks the field.
    [[nodiscard]] const std::wstring* FindShownValue(int i) const;
    // The field model field i was copied from (its column), or none.
    [[nodiscard]] xfFieldModel* GetFieldSource(int i) const;
    // The index of the last field whose name matches, or -1 (FindField's field).
    [[nodiscard]] int FindLastFieldIndex(std::wstring_view name) const;
    // While the row holds values only: the field cell shows, as a cell made now would choose it (the
    // first whose "D" condition holds for the row's indicators, else the first); -1 for another row or
    // outside the cells (the caller then asks the cell itself).
    [[nodiscard]] int GetCellValueField(int cell) const;
    // What cell shows without making field models where the row keeps its values only: the field that
    // describes it (the column of the value, else the cell's main field) and, in `shown`, its shown text.
    // None outside the cells.
    xfFieldModel* ReadCellValue(int cell, const std::wstring*& shown) const;
    // Makes the field models and cells of a row that holds values only; nothing for any other row.
    void Materialize() const {
        if (m_layout != nullptr) {
            const_cast<xfSubfileRow*>(this)->MakeFieldsAndCells();
        }
    }

    // Fields and cells.
    // A copy of column appended as AddField appends it (the column itself for a row over shared fields).
    void AddColumnField(xfFieldModel* column);
    // Appends the field (owned when the row owns its fields). A field the description hides or one of
    // kind 805 gets no cell; a field with the "D" attribute joins the cell already at its screen column
    // and line; any other field gets a new cell copied from it.
    void AddField(xfFieldModel* field);
    void AddCell(std::unique_ptr<xfSubfileCell> cell);
    // Room for count fields and cells, for a row about to take a whole record's fields.
    void ReserveFields(std::size_t count) {
        Materialize();
        m_fields.Reserve(count);
        m_cells.Reserve(count);
    }
    // Removes and deletes cell i, with the first field whose name matches it (deleted when the row owns
    // its fields). Nothing happens outside 0 to count-1.
    void RemoveCell(int i);
    // Removes and deletes cell i alone: the fields stay in the row (their values still go to the host).
    void DeleteCell(int i);
    // The cells become those at the given indexes, in that order; the others are deleted, an index
    // outside the cells is passed over.
    void ReorderCells(const std::vector<int>& order);
    // The index of the first cell whose name matches, or -1.
    [[nodiscard]] int FindCellIndex(std::wstring_view name) const;
    // Outside the fields or cells: none, and no field model is made for that.
    [[nodiscard]] xfFieldModel* GetField(int i) const {
        if (i < 0 || i >= GetFieldCount()) {
            return nullptr;
        }
        Materialize();
        return m_fields.GetAt(i);
    }
    [[nodiscard]] xfSubfileCell* GetCell(int i) const {
        if (i < 0 || i >= GetCellCount()) {
            return nullptr;
        }
        Materialize();
        return m_cells.GetAt(static_cast<std::size_t>(i));
    }
    [[nodiscard]] int GetFieldCount() const {
        return m_layout != nullptr ? static_cast<int>(m_layout->sources.size()) : m_fields.GetCount();
    }
    [[nodiscard]] int GetCellCount() const {
        return m_layout != nullptr ? static_cast<int>(m_layout->cells.size())
                                   : static_cast<int>(m_cells.GetSize());
    }
    [[nodiscard]] const xfFieldsList& GetFields() const {
        Materialize();
        return m_fields;
    }
    [[nodiscard]] const xfSubfileRowCells& GetCells() const {
        Materialize();
        return m_cells;
    }
    // The last field whose name matches, or none.
    [[nodiscard]] xfFieldModel* FindField(std::wstring_view name) const;
    // The index of the first field whose name matches, or -1.
    [[nodiscard]] int FindFirstFieldIndex(std::wstring_view name) const;
    // The row becomes a copy of other: what it held is dropped, then every field of other is copied from
    // the field it was copied from itself (or from that field, when it is no copy) and given other's shown
    // text; the cells are rebuilt by field name; the record number, change code, group, generated,
    // collapsed and visible flags, level, group number and the group main field and cell (callers replace
    // these two) follow other. The copies are the row's own: it owns its fields from then on.
    void CopyFrom(xfSubfileRow& other);
    // What CopyFrom takes of other besides the fields and cells.
    void CopyRowStateFrom(const xfSubfileRow& other);
    // Every field gets the empty value; nobody is told.
    void ClearValues();
    // The field's value (or number) with observers told; with mark the field is marked changed and the
    // row's change code becomes "C".
    void SetFieldValue(xfFieldModel* field, const std::wstring& text, bool mark);
    void SetFieldNumber(xfFieldModel* field, double number, bool mark);
    // The secondary group fields with a field and a column index: their row field is shown after the
    // value of the cell at that index.
    void AttachGroupFields(const xfSubfileGroupFieldList& groupFields);
    // Empties the fields (deleting them when the row owns them) and deletes every cell.
    void RemoveAllFieldsAndCells();
    // The cells that are not hidden first, in their order, then the hidden ones; answers how many are not
    // hidden.
    int MoveHiddenCellsLast();

    // Summaries (SubfileGrouping.cpp).
    // One sub-row per function the definitions use (SUM, AVG, MIN, MAX, COUNT in this order): a copy of
    // this row with its values cleared, labelled "Totale", "Media", "Minimo", "Massimo" or "Conteggio" in
    // the field the definitions' label names, appended to the sub-rows.
    void CreateSummarySubRows(const xfSubfileSummaryFields& definitions);
    // Adds source (a data row, or a group row with its sub-rows' totals) to this summary row: each sub-row
    // takes the source's values of the definitions' fields for its function, in exact decimals; the first
    // sub-row's results are also this row's own. The walk over the definitions ends at the first one not
    // bound to a field.
    void Accumulate(xfSubfileRow& source, const xfSubfileSummaryFields& definitions);
    // A group row: its sub-rows made, then every child (a group child after its own subtree) added.
    void AccumulateGroup(const xfSubfileSummaryFields& definitions);

    // Visibility and the grouping tree.
    void SetCollapsed(int collapsed) { m_collapsed = collapsed; }
    void SetExpanded(int expanded) { m_collapsed = expanded != 0 ? 0 : 1; }
    // With write the tree state follows (shown or hidden), marked as a change.
    void SetVisible(int visible, bool write);
    // The row, and for a group row that is not collapsed every child down the tree.
    void Hide(bool write);
    void Show(bool write);
    // Group rows only (0 otherwise): collapsed; data rows and group rows among the children are hidden,
    // the generated ones (summary rows) stay; with recursive the group children are collapsed too.
    int Collapse(bool recursive, bool write);
    // Group rows below the level limit only (0 otherwise): no longer collapsed, every child shown; with
    // recursive the group children are expanded too.
    int Expand(bool recursive, int levelLimit, bool write);
    // While one lives, the tree walks of this thread (Show, Hide, Collapse, Expand) fetch ahead the rows
    // that follow the row they reach in the given order, the store's display order. A long walk follows
    // sibling links across rows the sort has scattered in memory: each step waits for the row before it,
    // so the rows a few steps on are asked for early. What the walks do is unchanged; a walk that leaves
    // that order only stops fetching ahead until it meets it again.
    class WalkAhead {
    public:
        explicit WalkAhead(const std::vector<xfSubfileRow*>& order);
        ~WalkAhead();
        WalkAhead(const WalkAhead&) = delete;
        WalkAhead& operator=(const WalkAhead&) = delete;

    private:
        bool m_owner = false;
    };
    // A count that moves on whenever any row is made, goes, or changes its values, layout, fields or
    // cells: what was read of the rows' values holds while it stays the same.
    [[nodiscard]] static std::uint64_t GetValuesEpoch() {
        return s_valuesEpoch.load(std::memory_order_acquire);
    }
    // Asks for the row's layout and where its values are ahead of use (a hint, as FetchTreeFlags).
    static void FetchLayout(const xfSubfileRow* row) {
        if (row != nullptr) {
            __builtin_prefetch(&row->m_layout);
            __builtin_prefetch(&row->m_values);
        }
    }
    // Asks for the row's tree flags and links ahead of use (a hint: nothing is read or written).
    static void FetchTreeFlags(const xfSubfileRow* row) {
        if (row != nullptr) {
            __builtin_prefetch(&row->m_groupRow, 1);
            __builtin_prefetch(&row->m_nextSibling, 1);
        }
    }
    // Without a tree-state field: the current state. kTreeStateRead reads the state from the field's text;
    // any other state that is not 0 and differs from the current one is written into the field (marked
    // unless noMark). The state is kept and answered.
    int SetTreeState(int state, bool noMark);
    // With a tree-state field and a state set: back to 0, written with the change mark.
    void ResetTreeState();

    // Filter tests. An empty (or missing) filter passes; a filter passes when one of its rows does; a row
    // when every field filter does; a field filter when one of its alternatives holds for the first row
    // field of its name (none without alternatives or without that field); an alternative when every
    // condition holds for the field (also when there is no list or no field).
    [[nodiscard]] bool MatchesFilter(const xfSflFilterList* filter);
    [[nodiscard]] bool MatchesFilterRow(const xfSflFilterRow* filterRow);
    [[nodiscard]] bool MatchesFilterField(const xfSflFilterField& filterField);
    [[nodiscard]] static bool MatchesFilterValues(const xfAndRulesArray* rules, xfFieldModel* field);

    // Members.
    [[nodiscard]] int OwnsFields() const { return m_ownsFields; }
    void SetOwnsFields(int owns) { m_ownsFields = owns; }
    [[nodiscard]] int GetRecordNumber() const { return m_recordNumber; }
    void SetRecordNumber(int number) { m_recordNumber = number; }
    [[nodiscard]] wchar_t GetChangeCode() const { return m_changeCode; }
    void SetChangeCode(wchar_t code) { m_changeCode = code; }
    // Whether the record has attachments: 1 it has, 2 it has none, 0 not checked yet.
    [[nodiscard]] int GetAttachmentMark() const { return m_attachmentMark; }
    void SetAttachmentMark(int mark) { m_attachmentMark = mark; }
    [[nodiscard]] xfInd99Model& GetIndicators() { return m_indicators; }
    [[nodiscard]] const xfInd99Model& GetIndicators() const { return m_indicators; }
    [[nodiscard]] int IsGroupRow() const { return m_groupRow; }
    void SetGroupRow(int group) { m_groupRow = group; }
    [[nodiscard]] int IsGenerated() const { return m_generated; }
    void SetGenerated(int generated) { m_generated = generated; }
    [[nodiscard]] int IsCollapsed() const { return m_collapsed; }
    [[nodiscard]] int IsVisible() const { return m_visible; }
    [[nodiscard]] int WantsSummary() const { return m_wantsSummary; }
    void SetWantsSummary(int wants) { m_wantsSummary = wants; }
    [[nodiscard]] int GetGroupOptionD() const { return m_groupOptionD; }
    void SetGroupOptionD(int option) { m_groupOptionD = option; }
    [[nodiscard]] int GetGroupNumber() const { return m_groupNumber; }
    void SetGroupNumber(int number) { m_groupNumber = number; }
    [[nodiscard]] int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    [[nodiscard]] int GetPositionInGroup() const { return m_positionInGroup; }
    void SetPositionInGroup(int position) { m_positionInGroup = position; }
    [[nodiscard]] int GetTreeState() const { return m_treeState; }
    [[nodiscard]] int GetTreeStateFieldIndex() const { return m_treeStateFieldIndex; }
    void SetTreeStateFieldIndex(int index) { m_treeStateFieldIndex = index; }
    [[nodiscard]] std::uint16_t GetSummaryFunction() const { return m_summaryFunction; }
    void SetSummaryFunction(std::uint16_t function) { m_summaryFunction = function; }
    [[nodiscard]] int GetChildCount() const { return m_childCount; }
    void SetChildCount(int count) { m_childCount = count; }
    [[nodiscard]] int GetAccumulatedCount() const { return m_accumulatedCount; }
    void SetAccumulatedCount(int count) { m_accumulatedCount = count; }
    [[nodiscard]] xfFieldModel* GetGroupMainField() const { return m_groupMainField; }
    void SetGroupMainField(xfFieldModel* field) { m_groupMainField = field; }
    [[nodiscard]] xfSubfileCell* GetGroupCell() const { return m_groupCell; }
    void SetGroupCell(xfSubfileCell* cell) { m_groupCell = cell; }
    // Tree links (not owned).
    [[nodiscard]] xfSubfileRow* GetParent() const { return m_parent; }
    void SetParent(xfSubfileRow* row) { m_parent = row; }
    [[nodiscard]] xfSubfileRow* GetFirstChild() const { return m_firstChild; }
    void SetFirstChild(xfSubfileRow* row) { m_firstChild = row; }
    [[nodiscard]] xfSubfileRow* GetPreviousSibling() const { return m_previousSibling; }
    void SetPreviousSibling(xfSubfileRow* row) { m_previousSibling = row; }
    [[nodiscard]] xfSubfileRow* GetNextSibling() const { return m_nextSibling; }
    void SetNextSibling(xfSubfileRow* row) { m_nextSibling = row; }
    // The summary sub-rows and a group's summary row; the row owns them.
    [[nodiscard]] xfSubfileRowList& GetSubRows() { return m_subRows; }

private:
    // What a row holding values only keeps of one field.
    struct Value {
        std::wstring value;
        std::wstring previous;
        bool changed = false;
        bool displayed = false;     // the field's SetDisplayed(1)
        bool commandFlags = false;  // its UpdateCommonActionFlags
        bool cellDisplayed = false; // SetDisplayed(1) of the cell that shows this field alone
    };
    void MakeFieldsAndCells();
    // The host attribute texts a row holding values only was given, one per field; made on the first
    // text that is not empty.
    [[nodiscard]] const std::wstring* FindMAttribute(int i) const;
    // The tree-state field, or none.
    [[nodiscard]] xfFieldModel* GetTreeStateField() const {
        return m_treeStateFieldIndex < 0 ? nullptr : GetField(m_treeStateFieldIndex);
    }
    // Takes a field out of every cell and link that shows it, and deletes it when the row owns its fields.
    void DropField(xfFieldModel* field);
    void MarkChanged(xfFieldModel* field, bool mark);
    // The row, and for a group row that is not collapsed every child down the tree.
    void SetVisibleDownTheTree(int visible, bool write);
    // A tree walk reached this row: when it is the next one (or one of the next few) of the live WalkAhead
    // order, the rows a few places further on are fetched.
    void WalkReached() const;
    // The total gathered for a field index, made on first use.
    [[nodiscard]] xfSummaryTotal& TotalAt(std::size_t index);
    [[nodiscard]] const xfSummaryTotal* FindTotal(std::size_t index) const {
        return index < m_totals.size() ? &m_totals[index] : nullptr;
    }

    int m_ownsFields = 1;
    int m_recordNumber = 0;
    wchar_t m_changeCode = L' ';
    int m_attachmentMark = 0;
    xfInd99Model m_indicators;
    xfFieldsList m_fields;
    xfSubfileRowCells m_cells;
    int m_groupRow = 0;
    int m_generated = 0;
    int m_collapsed = 0;
    int m_visible = 1;
    int m_wantsSummary = 1;
    int m_groupOptionD = 1;
    int m_groupNumber = 0;
    int m_level = 0;
    int m_positionInGroup = 0;
    int m_treeState = kTreeStateNone;
    int m_treeStateFieldIndex = -1;
    std::uint16_t m_summaryFunction = 0;
    int m_childCount = 0;
    int m_accumulatedCount = 0;
    xfFieldModel* m_groupMainField = nullptr;
    xfSubfileCell* m_groupCell = nullptr;
    xfSubfileRow* m_parent = nullptr;
    xfSubfileRow* m_firstChild = nullptr;
    xfSubfileRow* m_previousSibling = nullptr;
    xfSubfileRow* m_nextSibling = nullptr;
    xfSubfileRowList m_subRows;
    std::vector<xfSummaryTotal> m_totals;
    // While the row holds values only: its layout, and a value per field of it.
    std::shared_ptr<const xfSubfileRowLayout> m_layout;
    std::vector<Value> m_values;
    static void ValuesChanged() { s_valuesEpoch.fetch_add(1, std::memory_order_acq_rel); }
    static inline std::atomic<std::uint64_t> s_valuesEpoch{0};
    std::unique_ptr<std::vector<std::wstring>> m_mAttributes;
};
