/*
 * Sets the table's selection and header options and sorts its rows. A sort reads one text per row
 * from the model, turns the texts into an order and records it in the row map, without writing to
 * the model.
 */
#include "xfGridWnd.h"

#include <QHeaderView>

xfGridWnd::xfGridWnd(QWidget* parent) : QTableView(parent) {}

xfGridWnd::~xfGridWnd() = default;

void xfGridWnd::OnInitialUpdate() {
    ResetGridOptions();
}

void xfGridWnd::ResetGridOptions() {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

std::wstring xfGridWnd::GetSortText(int row, int column) const {
    if (model() == nullptr) {
        return {};
    }
    return model()->index(row, column).data().toString().toStdWString();
}

void xfGridWnd::SortByColumn(int column) {
    const int first = FirstSortRow();
    const int last = LastSortRow();
    // A repeated sort on one column alternates: ascending, descending, ascending. The state
    // changes before the empty-range check, so a sort with no rows still flips it.
    const bool descending = column == m_lastSortedColumn && m_lastSortAscending;
    m_lastSortedColumn = column;
    m_lastSortAscending = !descending;
    if (last < first) {
        return;
    }
    std::vector<std::wstring> texts;
    texts.reserve(static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        texts.push_back(GetSortText(row, column));
    }
    StoreMoveDataRows(first, last, xfSortOrder(texts, descending));
    RedrawAfterSort();
}

void xfGridWnd::RedrawAfterSort() {
    viewport()->update();
}
