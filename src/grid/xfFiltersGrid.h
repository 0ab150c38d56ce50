#pragma once
// The filter pane above a subfile grid, in the first pane of the subfile's splitter: the subfile grid's
// columns, 49 rows of filter cells. A cell holds the conditions on its column's field ("ROSSI OR LIKE
// BIAN%", ">= 10 AND < 20"); a subfile row passes when one filter row's cells all hold for it. The cells
// are kept in 50 copies of the subfile's first row (the fiftieth has no grid row). At each data exchange
// the filled rows become the subfile's filter list, kept by the session's form view per subfile; the
// subfile grid applies it at its next load, and the pane shows it again at each state update.
//
// Grid numbering as in the subfile grid: rows 0 and 1 are the (hidden) headings, filter row i shows on
// grid row i + 2; column 0 is the row headings, grid column c is view column c - 1.
#include "xfBaseViewport.h"
#include "xfFormView.h"
#include "xfObjectArray.h"

#include <QComboBox>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

class xfFieldModel;
class xfFormatModel;
class xfFormView;
class xfSflFilterList;
class xfSplitterControl;
class xfSubfileControl;
class xfSubfileModelEx;
class xfSubfileRow;

// The key a subfile's filter, filter height and settings are kept under in the form view: the display
// file of the subfile's record, its control format and its own name. False without a format.
bool xfMakeSflKey(const xfFormatModel* subfile, xfSflKey& key);

// What the form view's filter store keeps for a subfile: the store owns the filter list through it.
class xfSflFilterHolder : public xfSflFilter {
public:
    explicit xfSflFilterHolder(std::unique_ptr<xfSflFilterList> list);
    ~xfSflFilterHolder() override;
    [[nodiscard]] const xfSflFilterList& GetList() const { return *m_list; }

private:
    std::unique_ptr<xfSflFilterList> m_list;
};

// The filter list the form view keeps for the key, or nullptr.
[[nodiscard]] const xfSflFilterList* xfFindStoredFilterList(const xfFormView& form, const xfSflKey& key);
// The subfile grid's side: the filter list the form view keeps for the grid's subfile applied to the
// model's rows (before a load); the field a grid column shows (multi-row: the first its block shows).
void xfApplyStoredFilter(xfSubfileControl& grid);
[[nodiscard]] xfFieldModel* xfGridColumnField(const xfSubfileControl& grid, int column);

// The drop-down cell control of the filter pane (control 10016): an editable combo box whose list is the
// column's values, filled as it opens.
class xfFiltersGridComboControl : public QComboBox {
public:
    static constexpr int kControlId = 10016;

    explicit xfFiltersGridComboControl(QWidget* parent = nullptr);
    ~xfFiltersGridComboControl() override;

    // The grid and column the control edits; the list comes from the column's values.
    void SetCell(class xfFiltersGrid* grid, int column);
    // The list: a line " " first, then the column's value of every row received, formatted for display;
    // the cell's text selected (an exact line, else the first line it begins). The number of values.
    int FillList();
    // Opens the list below the cell, at least 100 pixels wide, inside the screen's work area.
    void showPopup() override;
    // The lines of the list, each formatted as it would be shown.
    [[nodiscard]] QStringList GetListLines() const;

private:
    QPointer<class xfFiltersGrid> m_grid;
    int m_column = -1;
    class xfFilterValuesModel* m_list = nullptr;
};

class xfFiltersGrid : public QTableView, public xfBaseViewport {
public:
    // The first row after the headings (grid numbering, as the subfile grid counts its rows).
    static constexpr int kFirstFilterRow = 2;
    // Row models; the last one has no grid row.
    static constexpr int kFilterRowCount = 50;
    static constexpr int kRowHeight = 20;

    explicit xfFiltersGrid(QWidget* parent = nullptr);
    ~xfFiltersGrid() override;

    // Binds the subfile format; `columns` columns until the subfile grid's are known.
    int CreateGridWindow(xfFormatModel& subfile, int columns);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfFiltersGrid*>(this); }
    int UpdateState() override;

    // The current cell in grid numbering, (-1, -1) when none.
    [[nodiscard]] std::pair<int, int> GetCurrentCell() const;
    void SetCurrentCell(int row, int column);

    // The filled rows into the form view's filter list for the subfile (an empty list when every cell was
    // emptied since the last build), their field names into the subfile grid's red headings.
    void BuildFilterList();
    // After the subfile grid loaded (scrollOnly 0): the columns are set up again from the subfile grid's
    // and, the first time the subfile has a row, the row models are made. In both cases the left column
    // follows the given one.
    void CreateRowModels(int leftColumn, int scrollOnly);
    // Every row model's fields emptied, marked changed.
    void ClearFilterRows();
    // The list's texts back into the row models; its field names into the subfile grid's red headings.
    void ApplyFilterList(const xfSflFilterList& list);

    // Cells.
    [[nodiscard]] std::wstring GetCellText(int row, int column) const;
    // The text as a typed cell stores it: upper-cased for an edit field that takes no lower case. False
    // outside the filter rows.
    bool OnCellModified(int row, int column, const std::wstring& text);
    // Where a cell's editor goes (viewport coordinates): the cell, widened so that a value as long as the
    // column's field shows whole beside the list's button, kept inside the pane.
    [[nodiscard]] QRect GetEditorPlace(const QRect& cell, int column, QComboBox& editor) const;
    // The subfile's column field shown in a grid column, or nullptr.
    [[nodiscard]] xfFieldModel* GetColumnField(int column) const;
    // The values the drop-down list offers: one per row received (0 without a subfile or column field);
    // the one of the row at that place in the subfile, formatted for display (empty when the row has no
    // such field); all of them appended to out, answering how many.
    [[nodiscard]] int CountColumnValues(int column) const;
    [[nodiscard]] QString ColumnValueText(int column, int row) const;
    int FillColumnValues(int column, QStringList& out) const;
    [[nodiscard]] xfSubfileRow* GetFilterRow(int index) const;
    [[nodiscard]] int GetFilterRowCount() const { return static_cast<int>(m_rows.GetSize()); }
    [[nodiscard]] bool IsFilterChanged() const { return m_filterChanged; }
    [[nodiscard]] int GetGridColumnCount() const;
    [[nodiscard]] xfSubfileModelEx* GetSubfile() const;
    [[nodiscard]] xfSplitterControl* GetSplitter() const;
    [[nodiscard]] xfSubfileControl* GetSubfileGrid() const;
    [[nodiscard]] QFont GetCellFont() const;
    // A key the form answers (Enter) goes to it as the subfile grid's; true when the form took it.
    bool RouteToForm(QKeyEvent& key);

    // Calls so far (the splitter's tests read them).
    [[nodiscard]] int GetFilterListBuilds() const { return m_filterListBuilds; }
    [[nodiscard]] int GetRowModelCalls() const { return m_rowModelCalls; }
    [[nodiscard]] int GetLeftColumn() const { return m_leftColumn; }
    // After the pane scrolled sideways: the subfile grid gets the pane's left column.
    void OnScrolled();

    // The pane closes to nothing: the splitter alone decides its height.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

    using QTableView::edit;

protected:
    // A click on the current cell opens its editor at once.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Backtab reach the widget here before any key handling: in a splitter they go on to the
    // subfile grid, not to the next cell.
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class ItemModel;
    class Delegate;
    void SetupColumns();
    void FollowSubfileGrid();
    void CommitOpenEditor();

    ItemModel* m_items = nullptr;
    xfObjectArray<xfSubfileRow> m_rows;
    // The name of the subfile column field of each grid column from 1.
    std::vector<std::wstring> m_columnNames;
    QPointer<xfSubfileControl> m_followed;
    bool m_filterChanged = false;
    bool m_initialising = false;
    bool m_aligning = false;
    int m_filterListBuilds = 0;
    int m_rowModelCalls = 0;
    int m_leftColumn = 1;
};
