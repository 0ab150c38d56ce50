#include "xfSubfileItemModel.h"

#include "xfSubfileControl.h"

xfSubfileItemModel::xfSubfileItemModel(xfSubfileControl& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

int xfSubfileItemModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // The grid's row count is its last row's number; the view shows the rows from the first data row on.
    return std::max(m_grid.GetRowCount() - m_grid.GetFirstDataRow() + 1, 0);
}

int xfSubfileItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(m_grid.GetGridColumnCount(), 0);
}

QVariant xfSubfileItemModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const int row = index.row() + m_grid.GetFirstDataRow();
    const int column = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdWString(m_grid.GetCellText(row, column));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_grid.GetCellAlignment(row, column));
    case Qt::BackgroundRole: {
        const QColor colour = m_grid.GetCellBackground(row, column);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return {};
    }
}

QVariant xfSubfileItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return QString::fromStdWString(m_grid.GetRecordHeading(section + m_grid.GetFirstDataRow()));
    }
    return QString::fromStdWString(m_grid.GetCellText(0, section + 1));
}

Qt::ItemFlags xfSubfileItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_grid.IsCellEditable(index.row() + m_grid.GetFirstDataRow(), index.column() + 1)) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool xfSubfileItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    if (!m_grid.StoreCellValue(index.row() + m_grid.GetFirstDataRow(), index.column() + 1,
                               value.toString().toStdWString())) {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

void xfSubfileItemModel::BeginReload() {
    m_reloading = true;
    beginResetModel();
}

void xfSubfileItemModel::EndReload() {
    endResetModel();
    m_reloading = false;
}
