#pragma once
// The grid every subfile view makes: the subfile grid plus the tree the subfile model builds when the user
// groups, sorts or totals the rows, or when the host sends a hierarchy. The tree lives in ordinary columns
// in front of the data columns (one grid numbering: record r on grid row r + 2, field f on column f + 1);
// folder rows open and close by a click on a tree column or by the four tree commands, and only the
// model's visible rows are shown.
#include "xfSubfileControl.h"

// The tree commands, as window commands and as subfile messages.
inline constexpr int kCommandExpandAll = 9102;
inline constexpr int kCommandCollapseAll = 9103;
inline constexpr int kCommandCollapseLevel = 9104;
inline constexpr int kCommandExpandLevel = 9105;

class xfSubfileControlEx : public xfSubfileControl {
public:
    explicit xfSubfileControlEx(QWidget* parent = nullptr);
    ~xfSubfileControlEx() override;

    // The model's tree (grouping, sort, totals, level tree) is built before the rows are counted.
    void LoadRowsFlat() override;
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    int OnOwnCommand(int id) override;

    // A sort by a heading's column through the model's sort fields: that field leads (the order turns round
    // when it led already) and the rows are loaded again in the new order. A grouped grid or a level tree
    // is not sorted by a heading: the model's tree orders its rows.
    void SortByColumn(int column) override;
    [[nodiscard]] bool HasTree() const;

    // A column drag: nothing moves onto or out of the tree columns; a data column's move is saved as the
    // model's column order of the data columns (tree columns left out, saved widths kept) and the grid
    // lays its columns out again. Without tree columns the grid's own move applies.
    bool StoreMoveCols(int first, int last, int destination) override;
    // The columns in front of the data columns: one per grouping field, or the level columns of a tree.
    [[nodiscard]] int GetTreeColumnsBeforeData() const;

    // Folder rows bold dark green, summary rows red (224, 0, 0).
    [[nodiscard]] xfCellStyle ComposeCellStyle(int row, int column, bool valueOnly = false) const override;

    // The four tree commands.
    void OnExpandAll();
    void OnCollapseAll();
    void OnExpandLevel();
    void OnCollapseLevel();
    // A left click on a grid cell: on a tree column (1 to H) of a folder row the folder opens or closes.
    // True when a folder was toggled.
    bool OnLButtonClickedRowCol(int row, int column);

    [[nodiscard]] int GetTreeColumnCountKept() const { return m_treeColumnCount; }
    // How many times the row sync step has redrawn the grid (what a command that changes nothing skips).
    [[nodiscard]] int GetRowSyncCount() const { return m_rowSyncs; }

protected:
    void OnRowsLoaded() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Grid rows of model rows first to last shown or hidden by their visible flags, as one batch, then
    // one redraw.
    void SyncRows(int first, int last);
    // The number of tree columns a click toggles folders on: grouping fields (mode 0) or the largest
    // level (mode 1); 0 otherwise.
    [[nodiscard]] int ClickableTreeColumns() const;
    [[nodiscard]] bool WritesTreeState() const;
    [[nodiscard]] bool HasSummaries() const;

    // A heading dragged to another place: the view puts it back and the grid's move decides.
    void OnHeadingMoved(int oldVisual, int newVisual);

    int m_treeColumnCount = 0;
    int m_rowSyncs = 0;
    bool m_undoingMove = false;
};
