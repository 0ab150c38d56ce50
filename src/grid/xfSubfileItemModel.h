#pragma once
// The subfile as the table view reads it: virtual rows over the grid's mapping, composed from the subfile
// model whenever the view asks, never stored. View row v is grid row v + the grid's first data row, view
// column c is grid column c + 1 (grid column 0, the row headings, is the view's vertical header).
#include <QAbstractTableModel>

class xfSubfileControl;

// The cell's composed style beyond the standard roles: its control id (the cell controls' choice of
// editor or painter), whether it is read-only or enabled, its maximum length, and the check box values.
enum xfCellRole : int {
    kCellControlRole = Qt::UserRole + 1,
    kCellReadOnlyRole,
    kCellEnabledRole,
    kCellMaxLengthRole,
    kCellCheckedValueRole,
    kCellUncheckedValueRole,
    // The number shown is below zero.
    kCellNegativeRole,
};

class xfSubfileItemModel final : public QAbstractTableModel {
public:
    explicit xfSubfileItemModel(xfSubfileControl& grid);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The loading state of a reload: the view forgets what it showed and asks again at the end.
    void BeginReload();
    void EndReload();
    [[nodiscard]] bool IsReloading() const { return m_reloading; }

private:
    xfSubfileControl& m_grid;
    bool m_reloading = false;
};
