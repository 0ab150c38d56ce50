#pragma once
// The subfile grid as the format controller and the format views drive it: the grid library implements it,
// and the views reach the grid through nothing else.
class xfSubfileGridView {
public:
    virtual ~xfSubfileGridView() = default;

    // Rows as the grid shows them: the first shown, the last one visible, how many are loaded, how many
    // grid rows one record takes, and whether a heading row comes first.
    [[nodiscard]] virtual int GetTopRow() const = 0;
    virtual void SetTopRow(int row) = 0;
    [[nodiscard]] virtual int GetLastVisibleRow() const = 0;
    [[nodiscard]] virtual int GetRowCount() const = 0;
    [[nodiscard]] virtual int GetRowsPerRecord() const = 0;
    [[nodiscard]] virtual int HasHeaderRow() const = 0;

    // Applies the cell styles of the loaded rows again.
    virtual void RefreshCellStyles(int flag) = 0;
    // Moves to the next input cell of the row.
    virtual void AdvanceToNextInputCell() = 0;
    // Places the current cell after a load (0) or after a page moved within the loaded rows (1: the first
    // input cell in view).
    virtual void PositionCursor(int /*firstInputOnly*/) {}
    // Ends a cell tip that is still waiting to show.
    virtual void CancelPendingTips() = 0;
};
