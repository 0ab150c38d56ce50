#pragma once
// The filter pane above a subfile grid: one row of filter cells per stored filter, then the row the user
// types a new filter into, in the subfile grid's columns. Until the filters themselves are built the pane
// is a plain grid with a current cell that takes the focus: building the filter list and the row models
// does nothing beyond counting the calls.
#include "xfBaseViewport.h"

#include <QTableWidget>

class xfFormatModel;

class xfFiltersGrid : public QTableWidget, public xfBaseViewport {
public:
    // The first row after the headings (grid numbering, as the subfile grid counts its rows).
    static constexpr int kFirstFilterRow = 2;

    explicit xfFiltersGrid(QWidget* parent = nullptr);
    ~xfFiltersGrid() override;

    // Binds the subfile format and lays out `columns` columns (column 0 the row headings).
    int CreateGridWindow(xfFormatModel& subfile, int columns);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfFiltersGrid*>(this); }
    int UpdateState() override;

    // The current cell in grid numbering, (-1, -1) when none; rows are added as far as the cell needs.
    [[nodiscard]] std::pair<int, int> GetCurrentCell() const;
    void SetCurrentCell(int row, int column);

    void BuildFilterList() { ++m_filterListBuilds; }
    void CreateRowModels(int leftColumn, int scrollOnly);
    [[nodiscard]] int GetFilterListBuilds() const { return m_filterListBuilds; }
    [[nodiscard]] int GetRowModelCalls() const { return m_rowModelCalls; }
    [[nodiscard]] int GetLeftColumn() const { return m_leftColumn; }

    // The pane closes to nothing: the splitter alone decides its height.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

private:
    int m_filterListBuilds = 0;
    int m_rowModelCalls = 0;
    int m_leftColumn = 1;
};
