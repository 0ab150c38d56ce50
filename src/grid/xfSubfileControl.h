#pragma once
// The subfile grid: one table view per subfile record, bound to the subfile model as that model's field
// viewport. It lays the columns out from the saved column layout (flat: one grid row per record; multi-row:
// each record a block of as many grid rows as it has display lines), shows the records the model holds
// after every answer and roll, and keeps zoom, easy reading and the arrangement in the per-user grid
// settings.
//
// Grid numbering: flat, rows 0 and 1 are the headings and record b shows on row b + 2; multi-row, the
// heading block is rows 0 to R - 1 and record b's block starts at row (b + 1) * R. Column 0 holds the row
// headings (the view's vertical header, which stays in place when the grid scrolls sideways); the headings
// are the view's horizontal header, which stays in place when it scrolls down.
#include "xfFieldViewport.h"
#include "xfCellStyle.h"
#include "xfGridLayout.h"
#include "xfGridWnd.h"
#include "xfSubfileCommands.h"
#include "xfSubfileGridView.h"
#include "xfSubfileTimers.h"

#include "xfClock.h"
#include "xfMenuItems.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDate;
class QPainter;
class xfFormView;
class xfSflSetting;
class QKeyEvent;
class QMenu;
class QMimeData;
class xfButtonInfo;
class xfMenuItems;
struct xfToolbarCatalogue;
struct xfToolbarCommand;
class QLineEdit;
class xfFieldModel;
class xfFormatViewport;
class xfSubfileHeadingView;
class xfSubfileItemModel;
class xfSubfileModelEx;
class xfSubfileRow;

// The grid's layout commands.
inline constexpr int kCommandEasyReading = 9051;
inline constexpr int kCommandResetColumns = 9063;
inline constexpr int kCommandMultiRow = 9066;
inline constexpr int kCommandResetZoom = 9223;
inline constexpr unsigned kMsgReloadForChanges = 57378;
inline constexpr unsigned kMsgNoMultiRow = 57379;

// The attribute is carried and its condition holds for the record's indicators.
[[nodiscard]] bool xfConditionInForce(const xfFieldModel& field, xfDisplayAttr attribute, const xfSubfileRow& row);

// The field's blank date value (keyword 2199's "*BLANK" text), or nothing.
[[nodiscard]] std::optional<std::wstring> xfBlankDateText(const xfFieldModel& field);

class xfSubfileControl : public xfGridWnd, public xfFieldViewport, public xfSubfileGridView {
    // The query grid loads its rows from a result file instead of the host's answer.
    friend class xfDynamicSQLControl;

public:
    // What a cell is painted as: a record's cell, the white filler row below the records while the host
    // holds more, or the blank block below the last record.
    enum class CellKind { Data, Filler, EndBlock };

    explicit xfSubfileControl(QWidget* parent = nullptr);
    ~xfSubfileControl() override;

    // Binds the subfile model, places the grid at the subfile's rectangle in the owner's window and runs the
    // initial update. 0 without a subfile model or a window.
    int CreateGridWindow(xfSubfileModelEx* model, xfFormatViewport* owner);
    void OnInitialUpdate() override;

    // Viewport protocol.
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfSubfileControl*>(this); }
    void Reposition() override;
    int DoDataExchange(int save) override;
    int UpdateState() override;
    // The columns built again from the model's saved order after its grouping, sorting or totals changed
    // (key and label columns, widths, the labels of the totals); the rows follow with the next exchange.
    void RebuildColumns();
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    int OnOwnCommand(int id) override;
    // Alt+X on a numeric input cell opens the calculator; its result goes into the cell's record.
    void ShowCalculator() override;
    int OnAltKey(int key) override;
    [[nodiscard]] bool IsCommandChecked(int id) const;

    // The view library's side.
    [[nodiscard]] int GetTopRow() const override;
    void SetTopRow(int row) override;
    [[nodiscard]] int GetLastVisibleRow() const override;
    [[nodiscard]] int GetRowCount() const override { return m_rowCount; }
    [[nodiscard]] int GetRowsPerRecord() const override { return m_rowsPerRecord; }
    [[nodiscard]] int HasHeaderRow() const override { return m_flat ? 1 : 0; }
    void RefreshCellStyles(int flag) override;
    // The next input cell after the current cell becomes current.
    void AdvanceToNextInputCell() override;
    void CancelPendingTips() override { m_pendingTip.reset(); }
    // The cell tip waits 500 ms after the pointer comes to rest on a cell.
    [[nodiscard]] std::optional<xfClock::time_point> GetPendingTipTime() const { return m_pendingTip; }

    // Columns and layout.
    [[nodiscard]] int GetColumnWidth(xfFieldModel& field);
    [[nodiscard]] int GetTotalColumnsWidth();
    [[nodiscard]] int FitFontToWidth();
    void SetupColumns();
    void SetupColumnsMultiRow();
    // The multi-row layout of the model's column fields; false when the record exceeds its limits.
    bool ComputeMultiRowLayout();
    void ResetGridState();
    void ResetLayout();
    [[nodiscard]] std::wstring GetColumnHeading(xfFieldModel& field) const;
    [[nodiscard]] xfFieldModel* GetColumnFieldAt(int index) const;

    // Rows.
    void LoadRows();
    virtual void LoadRowsFlat();
    void LoadRowsMultiRow();
    int ReadLoadFacts();
    // The current cell after a load or a roll: the cell the host's cursor attribute asks for, else the
    // first input cell in view (with firstInputOnly, the first input cell wins over the cursor attribute);
    // image rows are sized on the way. The requested cell is written into the model.
    void PositionCursor(int firstInputOnly) override;
    // The text of the cell's editor (or the cell's shown text) into its record's field.
    void StoreCellText(int row, int column);
    // The commands of hidden columns.
    void CollectHiddenFieldCommands();

    // Cells.
    [[nodiscard]] int GetRecordIndex(int row, int column) const;
    [[nodiscard]] int GetCellFieldIndex(int row, int column) const;
    [[nodiscard]] int GetFieldColumn(int field) const;
    int FindFieldCell(int& row, int& column, int field, int record) const;
    // The field a cell shows in its record (the row's own copy), or nullptr.
    [[nodiscard]] xfFieldModel* GetCellField(int row, int column) const;
    [[nodiscard]] std::wstring GetCellText(int row, int column) const;
    [[nodiscard]] CellKind GetCellKind(int row, int column) const;
    // The merged range a cell belongs to (multi-row blocks, the filler row, the end block), or nothing.
    // The tree grid adds its folder labels, painted across the rest of their row.
    [[nodiscard]] virtual std::optional<xfCellRange> GetCoveredCellsRowCol(int row, int column) const;
    [[nodiscard]] QColor GetCellBackground(int row, int column) const;
    [[nodiscard]] bool IsCellEditable(int row, int column) const;
    // An edited text stored into its record's field, marked changed: nothing while the grid reloads or a
    // request is under way, nothing for a blank typed into an empty cell or for the text already shown.
    bool StoreCellValue(int row, int column, const std::wstring& text);
    [[nodiscard]] Qt::Alignment GetCellAlignment(int row, int column) const;

    // Cell styles, composed from the model at every request and never kept. With valueOnly the value
    // alone is composed (no control, colour or protection rules run).
    [[nodiscard]] virtual xfCellStyle ComposeCellStyle(int row, int column, bool valueOnly = false) const;
    // The style with the grid's own numbering of the row headings (column 0) and the headings' texts.
    [[nodiscard]] xfCellStyle ComposeCellStyleWithBase(int row, int column) const;
    void ApplyFieldControl(xfFieldModel& field, xfCellStyle& style) const;
    // Colours, protection and shading of a data cell; true when colours were set.
    bool GetCellStyle(int row, const xfSubfileRow* subfileRow, xfFieldModel* field, xfCellStyle& style) const;
    // The two-level headings of the flat layout, from the column fields' headings and widths.
    void BuildGroupHeaders();
    [[nodiscard]] const std::vector<xfColumnHeading>& GetGroupHeadings() const { return m_groupHeadings; }
    // The names of the fields a filter is in force on: their headings show red.
    void SetFilteredFieldNames(std::vector<std::wstring> names);
    [[nodiscard]] bool IsFilteredField(const std::wstring& name) const;
    [[nodiscard]] std::wstring GetRecordHeading(int row) const;
    // What a screen reader reads of the grid (xfSubfileAccessible.cpp), as the grid shows it: a column's
    // headings (both levels, or every row of a multi-row heading block, top first), a row's heading and
    // the attachments its mark tells of, a cell's text (a merged cell's own).
    [[nodiscard]] QString GetShownColumnHeading(int column) const;
    [[nodiscard]] QString GetShownRowHeading(int row) const;
    [[nodiscard]] QString GetRowHeadingMarks(int row) const;
    [[nodiscard]] QString GetShownCellText(int row, int column) const;

    // State.
    [[nodiscard]] xfSubfileModelEx* GetSubfile() const { return m_subfile; }
    [[nodiscard]] int IsInitialising() const { return m_initialising ? 1 : 0; }
    [[nodiscard]] int IsFlat() const { return m_flat ? 1 : 0; }
    [[nodiscard]] int GetEasyReading() const { return m_easyReading ? 1 : 0; }
    [[nodiscard]] int GetZoom() const { return m_zoom; }
    void SetZoom(int zoom);
    [[nodiscard]] int GetFirstDataRow() const { return m_flat ? kFlatFirstDataRow : m_rowsPerRecord; }
    [[nodiscard]] int GetGridColumnCount() const { return m_columnCount; }
    [[nodiscard]] int GetCharWidth() const { return m_charWidth; }
    [[nodiscard]] int GetCharHeight() const { return m_charHeight; }
    [[nodiscard]] int GetDefaultRowHeight() const { return m_rowHeight; }
    // The owning format's drawing-style colours (0x00BBGGRR): background, text and easy-reading background.
    [[nodiscard]] int GetDefaultBackground() const { return m_defaultBackground; }
    [[nodiscard]] int GetDefaultText() const { return m_defaultText; }
    [[nodiscard]] int GetAlternateBackground() const { return m_alternateBackground; }
    [[nodiscard]] int GetGridRowHeight(int row) const;
    [[nodiscard]] int GetGridColumnWidth(int column) const;
    [[nodiscard]] const xfCellSpanMatrix& GetSpans() const { return m_spans; }
    [[nodiscard]] const xfMultiRowLayout& GetLayout() const { return m_layout; }
    [[nodiscard]] bool HasPendingTip() const { return m_pendingTip.has_value(); }
    [[nodiscard]] bool AreHeadingRowsHidden() const { return m_headingRowsHidden; }
    [[nodiscard]] bool IsRowHeaderHidden() const { return m_rowHeaderHidden; }
    [[nodiscard]] int GetHeadingRowHeight() const;
    [[nodiscard]] int GetHeadingRows() const { return m_flat ? kFlatFirstDataRow : m_rowsPerRecord; }
    // The view's rows and the grid's: view row v shows grid row v + the first data row, unless a derived
    // grid puts only some of its rows in the view. ViewRowOfGrid is -1 for a grid row the view leaves out.
    [[nodiscard]] virtual int GridRowOfView(int viewRow) const { return viewRow + GetFirstDataRow(); }
    [[nodiscard]] virtual int ViewRowOfGrid(int row) const { return row - GetFirstDataRow(); }
    [[nodiscard]] virtual int GetViewRowCount() const { return std::max(m_rowCount - GetFirstDataRow() + 1, 0); }
    // The grid row is in the view and not hidden there.
    [[nodiscard]] bool IsGridRowShown(int row) const;
    // The grid cell of a view index and back.
    [[nodiscard]] QModelIndex IndexOfCell(int row, int column) const;
    // The current grid cell, (-1, -1) when none.
    [[nodiscard]] std::pair<int, int> GetCurrentCell() const;
    void SetCurrentCell(int row, int column);

    // Timers, state, selection and drag hooks (xfSubfileTimers.cpp, xfSubfileDrag.cpp).
    // The commands lookup: each tick of the 50 ms one-shot timer (on the program's clock) counts a pending
    // lookup and starts a worker on a copy of the current cell; the worker answers through the queue, and
    // its answer is dropped once the grid has gone. With DisableCmdSrvTimer the lookup runs at once.
    void StopCommandsTimer();
    void OnTimer();
    [[nodiscard]] bool IsCommandsTimerRunning() const { return m_commandsTimer.IsActive(); }
    [[nodiscard]] int GetCommandsTimerId() const { return m_commandsTimer.GetId(); }
    // The copy takes the buttons of the record's hidden columns as well (the stored use counts renewed
    // first when the display file or the catalogue changed).
    [[nodiscard]] xfGridLookupCopy TakeLookupCopy();
    // The text of the editor open on the cell, which the record does not hold yet; none without one.
    [[nodiscard]] std::optional<std::wstring> OpenEditorText(int row, int column) const;
    // The values of a command the bar offers as the current cell and its record show them now: the cell's
    // own commands from the record's fields, the hidden columns' commands from their record values.
    bool ReadScreenValues(int id, const std::wstring& key, std::vector<std::wstring>& values) override;
    // The bar's free slots shared between the hidden columns' commands and links as the cell's own
    // commands and links share the bar: {commands, links}.
    [[nodiscard]] static std::pair<int, int> SplitButtonSlots(int free, int commands, int links);
    // The hidden columns' buttons of the copy in the slots `buttons` leaves free, their commands joining
    // `pending` (the lookup worker, on the copy).
    static void PlaceHiddenButtons(const xfGridLookupCopy& copy, std::vector<xfButtonInfo>& buttons,
                                   std::vector<xfFieldCommand>& pending);
    // The lookup of the commands bar for a copy of the grid; the services commands bar's refresh.
    static std::vector<xfFieldCommand> FindToolbarCommand(const xfGridLookupCopy& copy);
    static void RefreshServicesBar();
    // What a lookup does, how the bar is refreshed and how a worker starts; empty restores the default.
    static void SetGridLookupWork(xfGridLookupWork work);
    static void SetServicesBarRefresh(std::function<void()> refresh);
    static void SetLookupThreadStarter(xfGridThreadStarter starter);
    // Waits for every lookup worker of every grid.
    static void JoinLookupWorkers();
    // The 1000 ms one-shot timer that re-runs the form's queries depending on the current record.
    void StopRefreshTimer();
    void OnRefreshTimer();
    [[nodiscard]] bool IsRefreshTimerRunning() const { return m_refreshTimer.IsActive(); }
    [[nodiscard]] int GetRefreshTimerId() const { return m_refreshTimer.GetId(); }
    void SetDependentQueries(bool on) { m_dependentQueries = on; }
    [[nodiscard]] bool HasDependentQueries() const { return m_dependentQueries; }
    // A timer of the grid's window: the model's due timer events, then the lookup or requery tick.
    void OnWndTimer(int timerId);
    int FireTimerEvents(int timerId) override;
    int OnTimerEvent(xfTimerEvent& event) override;
    // A model notification (nullptr: exchange the data again).
    void OnModelEvent(const xfModelMessage* message);
    [[nodiscard]] bool IsReadOnly() const { return m_readOnly; }
    // Activation, the system keys, range selection and copying.
    void OnActivateGrid(bool active);
    bool OnGridSysKeyDown(const QKeyEvent& event);
    void OnStartSelecting();
    void OnEndSelecting();
    void OnCopy();
    // The frame of the selection (5), its fill handle (6) or nothing (0) under a point of a cell.
    void SetSelectionEdgeOptions(bool frame, bool fillHandle) {
        m_frameSelection = frame;
        m_fillHandle = fillHandle;
    }
    [[nodiscard]] int HitTestSelectionEdge(int row, int column, const QPoint& point, const QRect& cell) const;
    // The heading spans go; the saved layout is read again.
    void ClearCoveredHeaders();
    // Drops: only this program's drags carrying commands. The drag's key question over a cell: 1 when a
    // drop may come (Tab + Ctrl brings the next session forward), else 0. The grid as drag source, as its
    // drag starts: its drag text into the data (1 when there was one) and the last drag of commands ended.
    [[nodiscard]] bool OnDropQueryAccept(const QDropEvent& event) const;
    [[nodiscard]] static bool AcceptsDrop(bool ownDrag, const QMimeData* data);
    int OnDragQueryKey(int row, int column);
    int OnDrop(QMimeData& data);
    static void SetKeyStateQuery(xfKeyStateQuery query);

protected:
    void timerEvent(QTimerEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The form's fields around the grid: the grid grows or shrinks over the rows they leave.
    void AdjustFormAroundGrid();
    void RunLookupNow();

    xfOneShotTimer m_commandsTimer;
    xfOneShotTimer m_refreshTimer;
    bool m_dependentQueries = false;
    bool m_readOnly = false;
    bool m_frameSelection = false;
    bool m_fillHandle = false;
    // Lives as long as the grid and counts the lookups it has begun: a lookup's answer queued for it is
    // dropped once the grid has gone or a newer lookup has begun.
    std::shared_ptr<int> m_lookupAlive = std::make_shared<int>(0);

public:
    // The commands-bar lookup after the current cell moved (50 ms after the last move), and the re-run of
    // the queries that depend on the current record (1 s after it changed).
    void ScheduleCommandsLookup();
    void StartRefreshTimer();
    // Options, double clicks and column moves (xfSubfileOptions.cpp).
    // An option value the host or the options bar gives for every selected row: each selected record's
    // option cell takes it, marked changed, unless the option field is protected in that record.
    void SetOptionOnSelectedRows(const std::wstring& value);
    // The subfile's option field and its option values: the column field that carries the subfile's codes
    // (keyword 2177) and those codes, unless a field is named here. The names of its locked columns: none
    // until the subfile's description names them.
    void SetOptionField(std::wstring name, std::vector<std::wstring> values);
    [[nodiscard]] std::wstring GetOptionFieldName() const;
    [[nodiscard]] std::vector<std::wstring> GetOptionValues() const;
    void SetLockedColumns(std::vector<std::wstring> names) { m_lockedColumns = std::move(names); }
    // A double click on a grid cell (column 0: the row heading). A row heading puts the first option value
    // into its record and presses Enter; a data cell's text runs as an object reference (a print list's
    // "CALL" shows its spool file). 1 when handled.
    int OnDblClkCell(int row, int column);
    // The spool file a print list's cell calls for (xfSubfileDocuments.cpp).
    virtual void ShowSpoolFile(const std::wstring& text, int flag);
    // The record numbers (from 1) of the record last double-clicked and of the first one in view; 0: none.
    [[nodiscard]] int GetClickedRecordNumber() const { return m_clickedRecord; }
    [[nodiscard]] int GetClickedTopRecordNumber() const { return m_clickedTopRecord; }
    // Columns first to last dragged before column `destination`: 1 when moved, 0 when refused (moves off
    // for the session, into the locked columns or of a locked column). A flat grid saves its new column
    // order with each column's saved width.
    int OnMoveColumns(int first, int last, int destination, int flags);
    [[nodiscard]] static bool AllowsColumnMoves();
    // The column a heading dragged from view section `from` goes before, once the header has put it at
    // section `to`: released on a heading, the dragged column takes that heading's place, whichever half of
    // it the mouse was over; released elsewhere, it stays where the header put it.
    [[nodiscard]] int TakeHeadingDropDestination(int from, int to);
    // The row headings' double click reaches OnDblClkCell.
    void ConnectOptionHooks();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::wstring m_optionField;
    std::vector<std::wstring> m_optionValues;
    std::vector<std::wstring> m_lockedColumns;
    // Where the mouse let go of a dragged heading, in the header's coordinates; x −1 when not known.
    QPoint m_headingRelease{-1, -1};
    int m_clickedRecord = 0;
    int m_clickedTopRecord = 0;

public:
    // The user is selecting a range of cells.
    [[nodiscard]] bool IsSelecting() const { return m_selecting; }
    // The cell last worked on by a menu or by typing: its record index and field index, -1 when none.
    [[nodiscard]] int GetContextRecord() const { return m_contextRecord; }
    [[nodiscard]] int GetContextField() const { return m_contextField; }

    // Keys, cursor and typing (xfSubfileKeys.cpp, xfSubfileCursor.cpp).
    // The grid's own keys: Tab leaves for the form's next or previous control, Left and Right walk the
    // input cells, a Right release moves on in a masked column-separator cell, Up and Down past the loaded
    // records roll. True when the key was taken.
    bool ProcessKeys(const QKeyEvent& event);
    // The input cell from (row, column) on (backwards for the previous one), over the records' rows: the
    // rest of a wide field the search starts in is passed over, and every cell showing `skipField`. False,
    // with row and column untouched, when none is left.
    bool FindNextInputCell(int& row, int& column, int skipField = -1) const;
    bool FindPreviousInputCell(int& row, int& column, int skipField = -1) const;
    bool SearchInputCell(int& row, int& column, int skipField, bool forward) const;
    void FocusAndSelectAll() override;
    // The cell's editor text changed: change indicator, and a full entry validated and moved on from.
    void OnCellModified(int row, int column);
    int PressEnter() override;
    int PressFunctionKey(int n) override;
    // The current cell's report to the models: before the move (with the new cell) and after it.
    void OnLeftCell(int row, int column);
    void OnMovedCurrentCell(int row, int column);
    void OnFieldFocus() override;
    void OnScrolled();
    int RouteKeyMessage(int message, QEvent* event) override;
    // A vertical scroll past the loaded records goes to the form's roll (down: 1, up: 0); true when the
    // form took it.
    bool RouteVScroll(int code);
    // The last loaded record is in view (the first, for `first`).
    [[nodiscard]] bool IsLoadedEndInView(bool first) const;
    // The grid's editor: its typing reported, its boundary keys handed to the grid.
    void AttachEditor(QLineEdit& editor, int row, int column);
    bool FilterEditorKey(QLineEdit& editor, QEvent& event);

protected:
    // After a reload's rows are in the view (sections laid out): the tree grid shows and hides its rows.
    virtual void OnRowsLoaded() {}
    // The model's saved column order taken again: its columns, their widths and the rows laid out anew.
    void ReapplyFieldsOrder();
    // A grid kept at its field's rectangle grows to show its columns whole, as far as its window has room;
    // it never shrinks below the rectangle.
    void WidenToColumns();
    // The view forgets its rows while `change` changes which grid rows it shows, then asks again; the
    // column widths are laid out again, the current cell and the top row kept when they are still shown.
    void RemapViewRows(const std::function<void()>& change);
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    [[nodiscard]] int FirstSortRow() const override;
    [[nodiscard]] int LastSortRow() const override;
    [[nodiscard]] std::wstring GetSortText(int row, int column) const override;
    void RedrawAfterSort() override;

private:
    [[nodiscard]] xfGridCellMapping Mapping() const;
    [[nodiscard]] std::wstring LayoutText() const;
    void MeasureCharacter(const QFont& font);
    void ApplySections();
    void ApplyFont();
    void ChooseInitialCursor();
    void EndRequestGuard();
    void ShowBox(unsigned id, const wchar_t* text, int icon) const;

    xfSubfileModelEx* m_subfile = nullptr;
    xfSubfileItemModel* m_items = nullptr;
    xfSubfileHeadingView* m_heading = nullptr;
    int m_charWidth = 7;
    int m_charHeight = 14;
    int m_rowHeight = 16;
    int m_headerRowHeight = 16;
    int m_fontSize = 8;
    bool m_initialising = false;
    bool m_easyReading = true;
    bool m_flat = true;
    int m_rowsPerRecord = 1;
    int m_layoutColumns = 0;
    int m_layoutRecords = 0;
    int m_rowCount = 0;
    // The top row the form last asked for (-1 none, or once the user scrolled): the cursor's placing
    // starts there even when the view could not scroll so far.
    int m_topAsked = -1;
    // The wheel shows records: it scrolls the view no further than to end at the last record, above the
    // blank block that follows it, and after a roll it shows the new records that way.
    void KeepBlankBlockOutOfView();
    // The highest top row (of the view) that still ends the view at the last record, when a blank block
    // lies below the records; -1 without one.
    [[nodiscard]] int GetLastRecordsTop() const;
    int m_columnCount = 0;
    int m_zoom = 100;
    bool m_headingRowsHidden = false;
    bool m_rowHeaderHidden = false;
    bool m_endOfFile = false;
    QColor m_interior;
    QColor m_easyReadingColour;
    std::vector<int> m_columnOrder;
    // Unzoomed widths of grid columns 1 onwards, and the heights of the grid rows that differ from the
    // default.
    std::vector<int> m_columnWidths;
    std::vector<std::pair<int, int>> m_rowHeights;
    xfMultiRowLayout m_layout;
    xfCellSpanMatrix m_spans;
    std::optional<xfClock::time_point> m_pendingTip;
    std::wstring m_layoutText;
    bool m_hiddenCommandsCollected = false;
    // The owning format's drawing-style colours (0x00BBGGRR): background, text, easy-reading background.
    int m_defaultBackground = 0xFFFFFF;
    int m_defaultText = 0x000000;
    int m_alternateBackground = 0xCDFBFE;
    std::vector<std::wstring> m_filteredFields;
    std::vector<xfColumnHeading> m_groupHeadings;
    bool m_buildingHeadings = false;
    bool m_selecting = false;
    int m_contextRecord = -1;
    int m_contextField = -1;
    // Keys: the cell current when Right went down.
    std::pair<int, int> m_rightPressCell{-1, -1};

public:
    // Host commands for cells (xfSubfileCommands.cpp). A catalogue command applies to a cell when its
    // parameters can be filled from the cell's field, the other fields of its record and the fields of the
    // owning formats. Without model, row, cell or field every operation answers 0 and changes nothing.
    // 1 when the command applies to the cell: with `fieldName`, the record's field of that name stands for
    // the cell's own; `checkTypes` passes over fields whose length, decimals or type do not fit a parameter,
    // and matches the parameters' name patterns; `noDefaults` leaves required parameters without the
    // format's server date, time, user or system name. `values` takes the command and the values found.
    int IsCellCommandApplicable(const xfToolbarCommand& definition, int row, int column, xfFieldCommand& values,
                                const std::wstring& fieldName, bool checkTypes, bool noDefaults);
    // The same test on the cells (rowOf(i), column) for i from 0 to count - 1, in that order; each(i, applies)
    // follows each one. What the command and the field alone decide is worked out once for all of them;
    // `values` holds the command and the cell's values while each(i, true) runs (read them there, leave them).
    void TestCellCommandOnRows(const xfToolbarCommand& definition, int count, const std::function<int(int)>& rowOf,
                               int column, xfFieldCommand& values, const std::wstring& fieldName, bool checkTypes,
                               bool noDefaults, const std::function<void(int, bool)>& each);
    // 1 when enough parameters have values for the command's fill mode, once the record's fields and then
    // the owning format's have offered theirs to those still empty (`marks`: 1 per parameter filled).
    int CheckCommandParameters(const xfToolbarCommand& definition, std::vector<int>& marks, int row, int column,
                               xfFieldCommand& values);
    // The commands of hidden columns of a kind (2185, 2186) over the column fields of the first record: a
    // shown field accepting the command takes its key out, a hidden one puts it in (mapped to that
    // field). The rebuild form empties the list first and counts a shown field only when it reports the
    // command. The attachments form keeps every kind-2186 key a column accepts, shown or not.
    void CollectHiddenFieldCommands(int kind, std::vector<std::wstring>& keys,
                                    std::map<std::wstring, std::wstring>& fields);
    void RebuildHiddenFieldCommands(int kind, std::vector<std::wstring>& keys,
                                    std::map<std::wstring, std::wstring>& fields);
    void CollectAttachmentCommands(std::vector<std::wstring>& keys, std::map<std::wstring, std::wstring>& fields);
    // The grid's own lists of the two kinds.
    [[nodiscard]] const xfHiddenCommandKeys& GetHiddenCommandKeys(int kind) const;
    // The buttons (at most `maximum`) of bar 9200 (commands) or 9201 (attachments) for the record on grid
    // row `row`: for each of `keys` in the kind's list, the first catalogue command of that key that
    // applies through its hidden field. `values` takes the commands ready to run, one per button. The
    // number of buttons.
    int CollectToolbarButtons(xfSubfileModelEx* model, const std::vector<std::wstring>& keys, int maximum, int row,
                              std::vector<xfFieldCommand>& values, std::vector<xfButtonInfo>& buttons, int barId);
    // The cached entries resolved against the catalogue for the current cell (the field names the
    // field whose commands they are): an entry found takes the command's caption, command text, icon and
    // id, and `pending` (when given) the command ready to run. The number found.
    int ResolveCachedCommands(xfFieldModel* field, std::vector<xfToolbarCommandEntry>& entries,
                              const xfToolbarCatalogue& definitions, int count,
                              std::vector<xfFieldCommand>* pending = nullptr);
    // The same on a lookup's copy of the cell, for the lookup worker.
    static int ResolveCachedCommands(const xfGridLookupCopy& copy, std::vector<xfToolbarCommandEntry>& entries,
                                     const xfToolbarCatalogue& definitions, int count,
                                     std::vector<xfFieldCommand>* pending = nullptr);
    // "KEY:count;" entries into `entries` (at most its size; the list is cut to the entries read), highest
    // count first, every found flag cleared. The number of entries.
    static int ParseCommandCounts(std::vector<xfToolbarCommandEntry>& entries, std::wstring_view text);
    // A commands tree as a menu: an empty tree gives the grayed "Comandi non disponibili".
    static void BuildCommandsMenu(const xfMenuItems& node, QMenu& menu);
    // Commands dropped on a cell (the header row: its column's field): those that apply are offered at the
    // drop point. The number offered.
    int CollectDroppedCommands(int row, int column, const std::wstring& droppedText);
    // The current cell's help topic: 1 when one applies (the job's pending list takes it). FindHelpTopic,
    // with the commands service on: the index of the first help topic that applies to the current cell, the
    // number of help topics when none does; -1 without a cell.
    int CountHelpTopics();
    int FindHelpTopic();
    // The same test on a cell: the index of the first help topic that applies, the number of topics when
    // none does; -1 with the commands service off or without a cell.
    int FindHelpTopicAt(int row, int column);
    // The menus' topic of the cell the menu was built for: the text of the first help topic that applies.
    bool FindHelpTopicCaption(std::wstring& caption) override;
    // The catalogue as it stands, copied under the commands lock.
    [[nodiscard]] static xfToolbarCatalogue CopyCommandCatalogue();
    // Text lists: texts compare exactly. RemoveText removes the first entry equal to the text (1 when one
    // went; the second form forgets its field too); ContainsText compares both trimmed on both sides;
    // AddTextIfAbsent appends (1 when appended).
    static int RemoveText(std::vector<std::wstring>& list, std::wstring_view text);
    static int RemoveText(xfHiddenCommandKeys& list, std::wstring_view text);
    [[nodiscard]] static int ContainsText(const std::vector<std::wstring>& list, std::wstring_view text);
    static int AddTextIfAbsent(std::vector<std::wstring>& list, std::wstring_view text);

private:
    xfHiddenCommandKeys m_hiddenCommandKeys;
    xfHiddenCommandKeys m_hiddenLinkKeys;
    // The hidden-column lists into the row heading's menu lists.
    void SyncHiddenFieldCommands(int kind);

public:
    // Context menus and the calendar's date (xfSubfileMenus.cpp). A right click on the grid goes through
    // the form's controller to OnContextMenu (the point in the form window's coordinates): the corner
    // opens the subfile menu, a heading the hide-column question, a data cell the cell menu and a row
    // heading the commands menu. Each menu is built first (Build...Menu, which tests read) and then shown
    // (xfTrackPopupMenu); the command chosen goes to OnCommand.
    enum class MenuPlace { None, Corner, Heading, Cell, RowHeading };
    struct MenuHit {
        MenuPlace place = MenuPlace::None;
        int row = -1;
        int column = -1;
    };
    int OnContextMenu(int x, int y) override;
    // "Grafico su dati selezionati" (9052) is offered by the query grid only.
    [[nodiscard]] virtual bool IsChartOfSelectionEnabled() const { return false; }
    // What lies under a global point of the grid: the grid row and column of a cell or a heading.
    [[nodiscard]] MenuHit HitTestMenuPoint(const QPoint& global) const;
    int OnContextMenuAt(const QPoint& global);
    void BuildSubfileMenu(QMenu& menu);
    // False, with nothing added, when the cell has no field.
    bool BuildCellMenu(QMenu& menu, int row, int column);
    // False without a model.
    bool BuildCommandsMenu(QMenu& menu);
    void ShowSubfileMenu(const QPoint& global);
    void ShowCellMenu(int row, int column);
    void ShowCommandsMenu();
    // A heading's right click: with KVELCOL on and Yes to the question, the column's field is hidden from
    // the next load on.
    void HideColumn(int column);
    // A menu command: 1 when it was run. The commands of services still to come are taken and do nothing.
    int OnCommand(int id);
    // The calendar's answer for the cell last worked on: the date chosen (chosen 1) or cleared (0). 0.
    int OnCalendarDate(int chosen, const QDate& date);
    [[nodiscard]] std::pair<int, int> GetContextCell() const { return {m_contextRow, m_contextColumn}; }
    // The attachment marks of the rows are on (the check sets it, "Cancella verifica" clears it).
    void SetAttachmentsChecked(bool checked) { m_attachmentsChecked = checked; }
    [[nodiscard]] bool IsAttachmentsChecked() const { return m_attachmentsChecked; }
    // The program that keeps the subfile's settings, and whether its settings are in force already.
    void SetSettingsProgram(std::wstring name, bool programSettings) {
        m_settingsProgram = std::move(name);
        m_programSettings = programSettings;
    }
    // The commands (kind 2185) and attachment commands (2186) that concern hidden columns; the row
    // heading's menu offers each list that is not empty.
    [[nodiscard]] std::vector<xfFieldCommand>& GetHiddenFieldCommands(int kind) {
        return kind == 2186 ? m_hiddenLinks : m_hiddenCommands;
    }
    virtual void RebuildHiddenFieldCommands(int kind);

private:
    QObject* InstallMenuFilter();
    int m_contextRow = -1;
    int m_contextColumn = -1;
    QPoint m_menuPoint;
    bool m_attachmentsChecked = false;
    std::wstring m_settingsProgram;
    bool m_programSettings = false;
    std::vector<xfFieldCommand> m_hiddenCommands;
    std::vector<xfFieldCommand> m_hiddenLinks;
    // Sees the right clicks on the grid's cells, headings and corner.
    QObject* m_menuFilter = InstallMenuFilter();

    // Row drag, commands menus and the commands-bar lookup (xfSubfileRowDrag.cpp, xfSubfileCommandsMenu.cpp).
public:
    // A drag from a cell: from a record's row the selected records' commands file (the drag then runs
    // even without commands, carrying nothing); from a heading row the selected columns' list, only while
    // the subfile settings bar is shown. 0 when refused, else 1.
    int OnStartRowDrag(int row, int column);
    // The drag commands of the selected rows for the column into a new "KVC" commands file, whose path
    // becomes the drag text. The number of commands written (no file without any).
    int WriteDragCommands(int column);
    // "{name;type;heading}" of each column in the order given; columns without a field are skipped.
    [[nodiscard]] std::wstring ColumnListOf(const std::vector<int>& columns) const;
    // The grid rows selected whole (in selection order), else the current cell's row; and the selected
    // columns (in selection order).
    [[nodiscard]] std::vector<int> GetSelectedGridRows() const;
    [[nodiscard]] std::vector<int> GetSelectedGridColumns() const;
    // What the grid's drag carries: the commands file's path or the column list; empty for none.
    [[nodiscard]] const std::wstring& GetDragText() const { return m_dragText; }
    // Data dropped on a cell: only this program's commands, applied to the cell. 1 when taken.
    int OnDropData(const QMimeData* data, int row, int column);
    // The commands menu of the cell under a global point (kind 9200 commands, 9201 attachments): in the
    // row headings the record's commands of hidden columns. The id chosen (0 for none).
    int OnCommandsMenu(int x, int y, int kind) override;
    // "Verifica Allegati" (9082): the attachment commands of the subfile's columns offered in a menu; the
    // one chosen checks every record.
    void OnCheckAttachments();
    // The menu of the attachment commands: at most one command per column, never one key twice; the
    // id chosen (0 for none). The keys offered leave `keys`.
    int ShowAttachmentCommandsMenu(std::vector<std::wstring>& keys, const std::map<std::wstring, std::wstring>& fields);
    // The commands-bar lookup on a copy of the current cell (the lookup worker, under the commands lock):
    // the cell's cached commands and links, and its help topic, on the services commands bar; the commands
    // ready to run answered.
    [[nodiscard]] static std::vector<xfFieldCommand> LookUpToolbarCommands(const xfGridLookupCopy& copy);
    // The command tree the commands menus are built from.
    [[nodiscard]] const xfMenuItems& GetCommandTree() const { return *m_commandTree; }
    void ClearDropText() override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    // A heading pulled off the heading row while the settings bar is shown becomes the drag of its column
    // (the heading's own move is given up); dropped back on the headings it moves the column there.
    void WatchHeadingDrags();
    // Deletes the last commands file and empties the drag text.
    void ForgetDragText();
    // Runs the drag of the drag text (the program's own type).
    void RunGridDrag();

public:
    // The drag of the selected records' commands from a row heading (a view row): the commands of the
    // current cell's column, else of the first column that has any; 0 when no command applies.
    int OnStartRecordsDrag(int viewRow);
    // Whether the view's row is selected whole (the records a drag carries).
    [[nodiscard]] bool IsRecordSelected(int viewRow) const;
    // A cell of the white row below the records or of the blank block after them.
    [[nodiscard]] bool IsOffTheRecords(const QModelIndex& index) const;

private:
    std::wstring m_dragText;
    std::filesystem::path m_dragFile;
    std::unique_ptr<xfMenuItems> m_commandTree = std::make_unique<xfMenuItems>();

public:
    // Cell drawing and document actions (xfSubfileDrawing.cpp, xfSubfileDocuments.cpp).
    // What the grid draws over a cell once the view has painted it (grid row and column, the cell's
    // rectangle in the painter's coordinates): the group lines and the field marks of the headings, the
    // corner's icon and marks, the end or more mark below the records, the input mark of an input cell.
    void OnDrawItem(QPainter& painter, int row, int column, const QRect& cell);
    // The heading corner is painted again (its icon follows the selecting and checked flags).
    void RefreshCorner();
    // The subfile's paging mark: an end mark (the host sent the last record) or a more mark below the
    // records.
    void SetPagingMark(bool on) { m_pagingMark = on; }
    [[nodiscard]] bool HasPagingMark() const { return m_pagingMark; }
    // The columns fixed at the left (from the first); none unless set. The input mark is drawn only beyond
    // them, unless the rows are grouped on one level.
    void SetFixedColumnCount(int count) { m_fixedColumnCount = std::max(count, 0); }
    [[nodiscard]] int GetFixedColumnCount() const { return m_fixedColumnCount; }
    // The document a cell names: its signature checked by the signer program; the documents of the
    // selected rows (or of the cell) sent with the mail program.
    void VerifySignature() override;
    int SendByMail() override;
    // Every file of the folder posted to the host under KVPFFI (mode 0) or KVMATS (mode 1) + its name;
    // the number posted.
    int UploadFolderFiles(const std::wstring& folder, int mode);
    // Every record's line of the attachment command (its text from the first to the fifth apostrophe left
    // out, "INVALID" where the command does not apply) goes to the host's list program; its answer marks
    // the records. 1 when the host answered.
    int CheckAttachmentsAllRows(const std::vector<std::wstring>& keys,
                                const std::map<std::wstring, std::wstring>& keyFields, int commandId);
    // Those lines, one per record, the command's value taken from the field named (the record's cell of
    // the first column when none is named).
    [[nodiscard]] std::vector<std::wstring> MakeAttachmentLines(const xfToolbarCommand& command,
                                                                const std::wstring& fieldName);
    // The put rule of the cell under the menu point: 9202 to 9205 put its value into the cell, then its
    // key (Enter, or a function key 1 to 24) is pressed.
    void OnPutCommand(int x, int y, int id) override;
    // The first help topic that applies to the current cell runs; 1 when one ran.
    int RunDefaultCommand() override;
    // The same for a cell (the one whose menu offered the topic).
    int RunHelpTopicAt(int row, int column);
    // The commands (9200) or attachment commands (9201) of the hidden columns that apply to the record of
    // the grid row, as a menu at the screen point; the id chosen, 0 for none.
    int ShowRowCommandsMenu(int row, int x, int y, int kind);
    // Runs the command chosen from a commands menu with the values the menu was built with: the lookup of
    // the current cell may have replaced the job's pending commands while the menu was open.
    void RunOfferedCommand(int id, const std::vector<xfFieldCommand>& offered);
    // A click on one picture of a cell showing several: its rule runs a command or puts a value and
    // presses its key. 1 when a picture with a rule was hit.
    int OnImagePartClick(const std::wstring& text, int row, int column, const QPoint& point, xfFieldModel& field);
    // A left click at a point of the view: on a cell of several pictures, OnImagePartClick.
    int OnImageCellClick(const QPoint& point);
    // The commands cache of the hidden columns: 1 when "HIDDENtime" holds the later of the file's and the
    // catalogue's modification times, else 0 with that time stored. The names' counts kept ("name:count;", 0 for a new name)
    // under "HIDDENcmd" (kind 1) or "HIDDENlink" (kind 0).
    int IsHiddenCommandCacheCurrent(const std::wstring& file);
    void StoreHiddenCommandCounts(const std::vector<std::wstring>& names, int kind);
    // The cell menu's put entries, "Invia a" and "Verifica firma": 1 when the id was one of them.
    int OnDocumentCommand(int id);
    // The commands cache file of the display file's library ("Settings/KvCmdSettings.ini") and its section
    // (display file and record format); empty when the library names no plain folder.
    [[nodiscard]] std::filesystem::path GetCommandsCacheFile(std::wstring& section) const;
    // The buttons of the hidden columns of the copy's record (grid row `row`) into the copy.
    void TakeHiddenButtons(xfGridLookupCopy& copy, int row);

private:
    QObject* InstallCornerPainter();
    const QPixmap& GetPaperclipIcon();
    void DrawCorner(QPainter& painter, const QRect& cell);
    void DrawFieldMarks(QPainter& painter, const QRect& cell, int field);
    int HiddenListState(int kind);
    // The context cell from a grid cell; false when it shows no field of a record.
    bool TakeContextCell(int row, int column);
    // The document reference a cell names for its record (keyword 2202's field, else its own text), trimmed.
    [[nodiscard]] std::wstring GetDocumentText(int row, int column) const;
    bool m_pagingMark = false;
    int m_fixedColumnCount = 0;
    bool m_paperclipTried = false;
    QPixmap m_paperclip;
    QObject* m_cornerPainter = InstallCornerPainter();
    // ---- Cell actions, host settings and attachment marks (xfSubfileCellActions.cpp, xfSubfileSettings.cpp)
public:
    // The field services for the current cell: properties and help properties of its field, the popup
    // calendar, the save dialog for its object reference, and the clipboard's text (read, no cell changed).
    void ShowProperties() override;
    void ShowHelpProperties() override;
    void ShowCalendar() override;
    int SaveAs() override;
    void PasteValue() override;
    // The commands of the grid's menus served here (9039, 9041, 9043, 9046, 9083, 9207, 9218, 9221), for
    // the cell the menu was opened on: 1 when run.
    int OnCellActionCommand(int id);
    // A host's settings document: every "ENCODEDXML" under the first element of "KVDOC", Base64-decoded,
    // applied in order.
    void ApplyEncodedSettings(const std::wstring& text);
    // A settings XML ("KVDOC" > "KVHEAD" > "SETTINGS" > "SETTING" > "S"): the last "S" text counts; the
    // grouping rows go, the model applies it as the user's setting, the grid shows it. Bad XML: nothing.
    void ApplySettingsXml(const std::wstring& text);
    // The settings bar's lists from the model: grouping, sorting and the totals by function.
    void FillSettingsBar();
    void OnAddGrouping();
    // The program's own grouping, sorting and totals back, stored for the form.
    void OnRestoreProgramSetting();
    // The attachment marks go.
    void OnClearAttachmentCheck();
    // The attachments check's answer: one character per record in view from the first one ("S" has, "N"
    // has none). 0 when the file could not be read (57380 shown).
    int ReadAttachmentAnswer(const std::wstring& file);
    // The answer's first line from EBCDIC, at most one character per record of the model; 0 without a
    // session, a file or a byte.
    int ReadAnswerLine(const std::wstring& file, std::wstring& line) const;
    // The first record in view (from 1) and how many are in view.
    void GetVisibleRecords(int& first, int& count) const;
    void RemoveGeneratedRows();
    void RemoveModelListItem(const xfSflSetting* item);
    [[nodiscard]] xfFormView* FindOutermostView() const;
    // The red (1), green (2), orange (3) or blue (4) mark of a cell.
    static void DrawCellMark(QPainter& painter, const QRect& rect, int kind);
    // The signer's three host files (KVPFCE, KVPKPR, KVPPFX) downloaded into the folder; each output is
    // the local path of a file that arrived, else empty. 1.
    int FetchSignerFiles(const std::filesystem::path& folder, std::wstring& certificate, std::wstring& key,
                         std::wstring& prefix);
    // The grid leaves its refresh after a setting to the caller.
    void SetNoRefreshAfterSettings(bool on) { m_noRefreshAfterSettings = on; }
    // The help properties of a field (the help entries dialog stands behind it); empty: none shown.
    static void SetHelpPropertiesHook(std::function<void(xfFieldModel& field)> hook);
    // The day the calendar opens on for a cell's text: the date the text holds, else today. With the date
    // keyword the text is read by the field's date kind (only for a cell with a control); otherwise as
    // DDMMYY or DDMMYYYY of the field's length, or by its value date order. A two-digit year 70 to 99 is
    // 19yy, any other 20yy.
    [[nodiscard]] static QDate CalendarStartDate(xfFieldModel& rules, const std::wstring& text,
                                                 bool cellHasControl, const QDate& today);
    // The calendar the grid opened last, while it is open.
    [[nodiscard]] QWidget* GetOpenCalendar() const;
    // The clipboard text the last paste read.
    [[nodiscard]] const std::wstring& GetPastedText() const { return m_pastedText; }

private:
    // The current cell's (or, under a menu's command, the menu's cell's) record (-1 for a heading) and
    // field index, and its fields; false when the cell maps to no record and field.
    bool MapCurrentCell(int& record, int& fieldIndex, xfFieldModel*& rules, xfFieldModel*& cell) const;
    // The setting text applied as the user's setting, the grid refreshed unless told not to.
    void ApplySettingText(const std::wstring& setting);
    bool m_noRefreshAfterSettings = false;
    // A menu's command is running: the actions serve the cell the menu was opened on.
    bool m_menuCell = false;
    QPointer<QWidget> m_calendar;
    std::wstring m_pastedText;
    // ---- end of cell actions

    // ---- Saved settings, column widths, check boxes, clicks and signing (xfSubfileSavedSettings.cpp,
    // xfSubfileSigning.cpp)
public:
    // The host's stored entry of a saved setting (GETDFT by the display file, the subfile and the
    // setting's text) applied to the grid. Nothing without a setting, a model, its format or a session.
    void LoadSettingsFromHost(const xfSflSetting* setting);
    // "Gerarchizzazioni" item 7000 + i: setting i loaded and kept by the form for the subfile's next
    // loads; "Modifica" item 7200 + i: setting i loaded and the settings bar shown on it. An index beyond
    // the settings (at most 100) does nothing.
    void OnApplySetting(int id);
    void OnEditSetting(int id);
    // 1 when the id was one of the two ranges.
    int OnSettingCommand(int id);
    // The default setting of the highest priority (the later one on a tie; none below 0) loaded, and the
    // subfile's stored filter dropped.
    void LoadDefaultSettings();
    // Of the settings' default marks and priorities, in list order, the index of the default to load: the
    // highest priority, the later on a tie, none (-1) below 0. The settings the host sends are defaults
    // by keyword 3501, each of priority 0.
    [[nodiscard]] static int ChooseDefaultSetting(const std::vector<std::pair<bool, int>>& marks);
    // The model-to-grid exchange's turn while the model's settings are pending: the setting the form keeps
    // for the subfile, else the default one. The pending flag goes either way.
    void LoadPendingSettings();
    [[nodiscard]] bool IsLoadingSetting() const { return m_settingLoading; }
    // A check-box cell clicked: its record's value turns to the other of the field's two values, the
    // field's change indicator goes on, and a check box that submits on its own presses Enter.
    void OnClickedButtonRowCol(int row, int column);
    // A left click on a cell (grid row and column, the keys held, the point on the screen): the corner
    // runs the attachments check again or selects all; Alt on a heading sorts; a picture of a cell of
    // several runs its rule. True when the view must not see the click.
    bool OnLButtonClickedRowCol(int row, int column, Qt::KeyboardModifiers flags, const QPoint& point);
    [[nodiscard]] bool IsSelectAll() const { return m_selectAll; }
    // A column's new width in pixels once the user let go of its edge: kept in the saved layout. 1.
    int OnTrackColWidthEnd(int column, int width);
    // The signer run on the current cell's document: sign (0), time stamp (1) or both (2); its outputs
    // go to the host when it reports success.
    void SignAndSave() override { RunSigner(0); }
    void TimeStampAndSave() override { RunSigner(1); }
    void SignTimeStampAndSave() override { RunSigner(2); }
    void RunSigner(int mode);
    // The cell menu's "Firma e Salva", "Marca e Salva" and "Firma e Marca e Salva": 1 when the id was one.
    int OnSigningCommand(int id);

private:
    // The corner's clicks and the end of a heading's drag come here.
    QObject* InstallClickHooks();
    bool m_settingLoading = false;
    bool m_selectAll = false;
    // The last attachments check: its keys, their fields and the command chosen.
    struct AttachmentCheck {
        std::vector<std::wstring> keys;
        std::map<std::wstring, std::wstring> fields;
        int commandId = 0;
    } m_attachmentCheck;
    QObject* m_clickHooks = nullptr;
};

// A saved setting as the form's settings store keeps it, and back (nothing for what the store keeps of
// the program's own setting).
struct xfSflSettings;
[[nodiscard]] xfSflSettings xfStoredSflSetting(const xfSflSetting& setting);
[[nodiscard]] std::optional<xfSflSetting> xfStoredSflSetting(const xfSflSettings& stored);
// A saved column layout ("NAME:Wn;") with the entry of `name` given `chars` characters: every other entry
// stays as it was written.
[[nodiscard]] std::wstring xfRewriteColumnWidth(std::wstring_view layout, std::wstring_view name, int chars);
// The characters a column of `pixels` keeps: its list button's room off for kind 37 with values, at least
// 2 for a numeric field and 1 for any; 0 when the character width is unknown.
[[nodiscard]] int xfColumnCharsOfWidth(const xfFieldModel& field, int pixels, int charWidth);
// The field's change indicator (keyword 2016, its first two digits), 1 to 99; 0 for none.
[[nodiscard]] int xfChangeIndicatorOf(const xfFieldModel& field);
// The signer's argument list for a mode (0 sign, 1 time stamp, 2 both); the time-stamp service's password
// never among them.
struct xfSignerFiles {
    std::wstring certificate, key, prefix, module, input, firstOutput, secondOutput;
};
[[nodiscard]] std::vector<std::wstring> xfSignerArguments(const std::wstring& program, int mode,
                                                          const xfSignerFiles& files);
