#include "xfSubfileItemModel.h"

#include "xfSubfileControl.h"

xfSubfileItemModel::xfSubfileItemModel(xfSubfileControl& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

int xfSubfileItemModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // The grid's row count is its last row's number; the view shows the rows from the first data row on.
    return m_grid.GetViewRowCount();
}

int xfSubfileItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(m_grid.GetGridColumnCount(), 0);
}

QVariant xfSubfileItemModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const int row = m_grid.GridRowOfView(index.row());
    const int column = index.column() + 1;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The value alone: no control or colour rules run.
        return QString::fromStdWString(m_grid.ComposeCellStyle(row, column, true).value);
    }
    if (role == Qt::AccessibleTextRole) {
        return m_grid.GetShownCellText(row, column);
    }
    switch (role) {
    case Qt::TextAlignmentRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case kCellControlRole:
    case kCellReadOnlyRole:
    case kCellEnabledRole:
    case kCellMaxLengthRole:
    case kCellCheckedValueRole:
    case kCellUncheckedValueRole:
    case kCellNegativeRole:
        break;
    default:
        return {};
    }
    if (role == Qt::BackgroundRole) {
        // The filler row and the end block have their own colours.
        const QColor colour = m_grid.GetCellBackground(row, column);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    const xfCellStyle style = m_grid.ComposeCellStyle(row, column);
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_grid.GetCellAlignment(row, column));
    case Qt::ForegroundRole:
        return style.text >= 0 ? QVariant(QColor(style.text & 0xFF, (style.text >> 8) & 0xFF, (style.text >> 16) & 0xFF))
                               : QVariant();
    case kCellControlRole:
        return style.control;
    case kCellReadOnlyRole:
        return style.readOnly;
    case kCellEnabledRole:
        return style.enabled;
    case kCellMaxLengthRole:
        return style.maxLength;
    case kCellCheckedValueRole:
        return QString::fromStdWString(style.checkedValue);
    case kCellNegativeRole:
        return style.negative;
    default:
        return QString::fromStdWString(style.uncheckedValue);
    }
}

QVariant xfSubfileItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::AccessibleTextRole && section >= 0) {
        return orientation == Qt::Vertical ? m_grid.GetShownRowHeading(m_grid.GridRowOfView(section))
                                           : m_grid.GetShownColumnHeading(section + 1);
    }
    if (role == Qt::AccessibleDescriptionRole && section >= 0 && orientation == Qt::Vertical) {
        return m_grid.GetRowHeadingMarks(m_grid.GridRowOfView(section));
    }
    if (orientation == Qt::Vertical && section >= 0 &&
        (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        // The row heading's colours as the record's style gives them (its attachment mark).
        const xfCellStyle style = m_grid.ComposeCellStyle(m_grid.GridRowOfView(section), 0);
        const int colour = role == Qt::BackgroundRole ? style.background : style.text;
        return colour >= 0 ? QVariant(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)) : QVariant();
    }
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return QString::fromStdWString(m_grid.GetRecordHeading(m_grid.GridRowOfView(section)));
    }
    return QString::fromStdWString(m_grid.ComposeCellStyleWithBase(0, section + 1).value);
}

Qt::ItemFlags xfSubfileItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // The white row below the records and the blank block after the last one are no record: neither is
    // selected, and the blank block never takes the cursor. The keys may still move the cursor down onto the
    // white row, as on the screen; the mouse does not put it there (mousePressEvent).
    switch (m_grid.GetCellKind(m_grid.GridRowOfView(index.row()), index.column() + 1)) {
    case xfSubfileControl::CellKind::Data:
        break;
    case xfSubfileControl::CellKind::Filler:
        return Qt::ItemIsEnabled;
    case xfSubfileControl::CellKind::EndBlock:
        return Qt::NoItemFlags;
    }
    // Selected records drag their commands (the grid's startDrag).
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (m_grid.IsCellEditable(m_grid.GridRowOfView(index.row()), index.column() + 1)) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool xfSubfileItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    if (!m_grid.StoreCellValue(m_grid.GridRowOfView(index.row()), index.column() + 1,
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
