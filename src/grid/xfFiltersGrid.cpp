#include "xfFiltersGrid.h"

#include "xfFormatModel.h"

#include <QHeaderView>

#include <algorithm>

xfFiltersGrid::xfFiltersGrid(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("filters"));
    // Alt+F or a click brings the focus here; a closed pane never takes it from the screen's fields.
    setFocusPolicy(Qt::ClickFocus);
    horizontalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumSectionSize(1);
}

xfFiltersGrid::~xfFiltersGrid() {
    SetModel(nullptr);
}

int xfFiltersGrid::CreateGridWindow(xfFormatModel& subfile, int columns) {
    SetModel(&subfile);
    SetWindow(this);
    // Grid rows 0 and 1 are the subfile grid's headings: the pane's own rows start at the first filter row.
    setRowCount(1);
    setColumnCount(std::max(columns, 1));
    return 1;
}

int xfFiltersGrid::UpdateState() {
    setEnabled(true);
    return 1;
}

std::pair<int, int> xfFiltersGrid::GetCurrentCell() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return {-1, -1};
    }
    return {current.row() + kFirstFilterRow, current.column()};
}

void xfFiltersGrid::SetCurrentCell(int row, int column) {
    const int paneRow = std::max(row - kFirstFilterRow, 0);
    if (paneRow >= rowCount()) {
        setRowCount(paneRow + 1);
    }
    if (column >= columnCount()) {
        setColumnCount(column + 1);
    }
    setCurrentCell(paneRow, std::max(column, 0));
}

void xfFiltersGrid::CreateRowModels(int leftColumn, int /*scrollOnly*/) {
    ++m_rowModelCalls;
    m_leftColumn = leftColumn;
}
