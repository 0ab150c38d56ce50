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

    // The tree columns: folders, connectors and level-tree lines as built-in pictures, folder labels;
    // folder rows bold dark green, summary rows red (224, 0, 0); data rows shaded by their ordinal among
    // the shown rows.
    [[nodiscard]] xfCellStyle ComposeCellStyle(int row, int column, bool valueOnly = false) const override;
    // A folder row's label is painted from the column after its folder picture to the last column.
    [[nodiscard]] std::optional<xfCellRange> GetCoveredCellsRowCol(int row, int column) const override;
    // The position (from 1) of a model row among the shown rows, as the last row sync left it; 0 for a
    // hidden row or one outside the model.
    [[nodiscard]] int GetShownOrdinal(int index) const;

    // A tree puts only its shown rows in the view: view row v is the v-th shown model row, then the rows
    // below the records. Without a tree every grid row is in the view.
    [[nodiscard]] int GridRowOfView(int viewRow) const override;
    [[nodiscard]] int ViewRowOfGrid(int row) const override;
    [[nodiscard]] int GetViewRowCount() const override;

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
    // The shown-row ordinals counted again from the model's visible flags, with the model rows the view
    // shows.
    void CountShownOrdinals();
    // Level columns no row reaches are hidden (the view forgets hidden columns when its rows change).
    void HideUnusedLevelColumns();
    // Cells of the tree columns (TreeCells.cpp).
    [[nodiscard]] xfCellStyle ComposeFolderCell(const xfSubfileRow& folder, int row, int column) const;
    [[nodiscard]] xfCellStyle ComposeGroupConnector(const xfSubfileRow& subfileRow, int row, int column) const;
    [[nodiscard]] xfCellStyle ComposeLevelCell(const xfSubfileRow& subfileRow, int column) const;
    void ShadeByOrdinal(const xfSubfileRow& subfileRow, int index, int column, xfCellStyle& style) const;

    // A heading dragged to another place: the view puts it back and the grid's move decides.
    void OnHeadingMoved(int oldVisual, int newVisual);

    int m_treeColumnCount = 0;
    int m_rowSyncs = 0;
    bool m_undoingMove = false;
    // Per model row: its position among the shown rows (0 hidden), kept by every row sync, so that
    // shading a cell never counts the rows above it.
    std::vector<int> m_shownOrdinals;
    // With a tree: the model row of each view row, in order (the view holds the shown rows only).
    bool m_indexed = false;
    std::vector<int> m_shownRows;
    // The level field's index in a level tree's rows (-1 none), read at every reload.
    int m_levelFieldIndex = -1;
};
