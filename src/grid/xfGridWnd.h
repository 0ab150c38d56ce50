#pragma once
// The grid window every grid of the program derives from: a table view that keeps the row and column order
// maps in step with sorts and column moves, so that the grids can tell which record and which field a
// grid cell shows whatever the user has rearranged.
#include "xfGridLayout.h"

#include <QTableView>

#include <string>

class xfGridWnd : public QTableView {
public:
    explicit xfGridWnd(QWidget* parent = nullptr);
    ~xfGridWnd() override;

    virtual void OnInitialUpdate();
    // Every kind of selection; rows cannot be resized by dragging.
    virtual void ResetGridOptions();

    [[nodiscard]] int GetMappedRow(int row) const { return m_maps.GetMappedRow(row); }
    [[nodiscard]] int GetMappedCol(int column) const { return m_maps.GetMappedCol(column); }
    // Columns first to last moved before `destination`: true when the move was taken.
    virtual bool StoreMoveCols(int first, int last, int destination) {
        return m_maps.StoreMoveCols(first, last, destination);
    }
    void StoreMoveDataRows(int top, int bottom, const std::vector<int>& newOrder) {
        m_maps.StoreMoveDataRows(top, bottom, newOrder);
    }
    void StoreMoveDataCols(int left, int right, const std::vector<int>& newOrder) {
        m_maps.StoreMoveDataCols(left, right, newOrder);
    }
    [[nodiscard]] xfGridOrderMaps& GetOrderMaps() { return m_maps; }
    [[nodiscard]] const xfGridOrderMaps& GetOrderMaps() const { return m_maps; }

    // Sorts the data rows by one column: ascending, or descending when the column was the last one sorted
    // ascending; the row map records the new order.
    virtual void SortByColumn(int column);
    [[nodiscard]] int GetLastSortedColumn() const { return m_lastSortedColumn; }

protected:
    // The grid rows a sort reorders (first > last: none) and a cell's text as the sort compares it.
    [[nodiscard]] virtual int FirstSortRow() const { return 1; }
    [[nodiscard]] virtual int LastSortRow() const { return 0; }
    [[nodiscard]] virtual std::wstring GetSortText(int row, int column) const;
    // The grid's own refresh after a sort.
    virtual void RedrawAfterSort();

private:
    xfGridOrderMaps m_maps;
    int m_lastSortedColumn = -1;
    bool m_lastSortAscending = false;
};
