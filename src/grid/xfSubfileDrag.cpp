// The subfile grid's hooks into the view's activation, system keys, range selection, copying, the
// selection-edge hit test, the heading spans, and drag and drop: drops come only from this program's own
// drags of commands, and Tab with Ctrl held over the grid brings the next session forward for the drop.
#include "xfSubfileControl.h"
#include "xfSubfileExcelExport.h"

#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfFormatViewport.h"
#include "xfMainFrameServices.h"
#include "xfSubfileExtComboControl.h"
#include "xfSubfileModelEx.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

constexpr int kEdgeSlack = 4;
constexpr int kDragCommandsFlag = 4;

xfKeyStateQuery& TheKeyStateQuery() {
    static xfKeyStateQuery query;
    return query;
}

// Whether Tab is held, as this program saw its keys. Qt's drag loop keeps the keys to itself, so the
// watcher puts itself in front of the loop's own filter each time a drag enters a grid.
class TabWatcher final : public QObject {
public:
    using QObject::QObject;
    bool held = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !key->isAutoRepeat()) {
                held = event->type() == QEvent::KeyPress;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<TabWatcher>& Watcher() {
    static QPointer<TabWatcher> watcher;
    return watcher;
}

void WatchTab() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    if (Watcher().isNull()) {
        Watcher() = new TabWatcher(application);
    }
    // The filter installed last sees the events first.
    application->removeEventFilter(Watcher());
    application->installEventFilter(Watcher());
}

bool TabAndCtrlHeld() {
    if (const xfKeyStateQuery& query = TheKeyStateQuery()) {
        return query();
    }
    return !Watcher().isNull() && Watcher()->held &&
           (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

// Brings the next open session's window to the front, so that the drop can go there.
void ActivateNextSession() {
    xfMainFrameServices* services = xfGetMainFrameServices();
    if (QMdiArea* area = services != nullptr ? services->GetMdiArea() : nullptr) {
        area->activateNextSubWindow();
    }
}

bool Near(int a, int b) {
    return std::abs(a - b) <= kEdgeSlack;
}

bool Within(int value, int low, int high) {
    return value >= low - kEdgeSlack && value <= high + kEdgeSlack;
}

bool HasDragSetting(const xfFieldModel* field) {
    return field != nullptr && field->GetCommandFlag(kDragCommandsFlag) >= 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Activation, system keys, selection, copying

void xfSubfileControl::OnActivateGrid(bool active) {
    if (!active) {
        CancelPendingTips();
        StopCommandsTimer();
    }
}

void xfSubfileControl::focusOutEvent(QFocusEvent* event) {
    // The cell's own editor taking the focus keeps the grid active.
    const QWidget* next = QApplication::focusWidget();
    if (next == nullptr || (next != this && !isAncestorOf(next))) {
        OnActivateGrid(false);
    }
    xfGridWnd::focusOutEvent(event);
}

bool xfSubfileControl::OnGridSysKeyDown(const QKeyEvent& event) {
    CancelPendingTips();
    // Alt + Backspace takes back what was typed into the cell.
    if (event.key() == Qt::Key_Backspace && state() == QAbstractItemView::EditingState) {
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            editor != nullptr && isAncestorOf(editor)) {
            editor->undo();
            return true;
        }
    }
    return false;
}

bool xfSubfileControl::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) != 0 && OnGridSysKeyDown(*key)) {
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            OnCopy();
            return true;
        }
    }
    return xfGridWnd::event(event);
}

void xfSubfileControl::OnStartSelecting() {
    m_selecting = true;
    viewport()->update();
    RefreshCorner();
}

void xfSubfileControl::OnEndSelecting() {
    m_selecting = false;
    viewport()->update();
    RefreshCorner();
}

bool xfSubfileControl::IsOffTheRecords(const QModelIndex& index) const {
    return index.isValid() && GetCellKind(GridRowOfView(index.row()), index.column() + 1) != CellKind::Data;
}

void xfSubfileControl::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click below the records leaves the cursor where it was: no record is there to report.
    if (IsOffTheRecords(index)) {
        event->accept();
        return;
    }
    // Pulled by the mouse, whole selected records carry their commands away (startDrag); anywhere else the
    // mouse dragged over the cells selects the range it passes over.
    setDragEnabled(event->button() == Qt::LeftButton && index.isValid() &&
                   (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0 &&
                   IsRecordSelected(index.row()));
    if (event->button() == Qt::LeftButton && index.isValid()) {
        OnStartSelecting();
    }
    xfGridWnd::mousePressEvent(event);
}

bool xfSubfileControl::IsRecordSelected(int viewRow) const {
    const QItemSelectionModel* selection = selectionModel();
    return selection != nullptr && viewRow >= 0 && selection->isRowSelected(viewRow, QModelIndex());
}

void xfSubfileControl::mouseReleaseEvent(QMouseEvent* event) {
    xfGridWnd::mouseReleaseEvent(event);
    // Spreadsheet export: a range of several cells keeps the selecting flag (and the corner's export
    // mark and menu entry) until the next click.
    if (m_selecting && event->button() == Qt::LeftButton && !xfSubfileExcelExport::IsRangeSelected(*this)) {
        OnEndSelecting();
    }
    (void)xfExtComboCellClick(*this, *event);
    if (const QModelIndex index = indexAt(event->position().toPoint());
        event->button() == Qt::LeftButton && index.isValid() && !IsOffTheRecords(index)) {
        (void)OnLButtonClickedRowCol(GridRowOfView(index.row()), index.column() + 1, event->modifiers(),
                                     event->globalPosition().toPoint());
    }
}

void xfSubfileControl::OnCopy() {
    // The selected cells as the user sees them: a line a row, the columns separated by tabs.
    std::map<int, std::map<int, std::wstring>> cells;
    for (const QModelIndex& index : selectionModel() != nullptr ? selectionModel()->selectedIndexes()
                                                                 : QModelIndexList()) {
        const int row = GridRowOfView(index.row());
        cells[row][index.column() + 1] = GetCellText(row, index.column() + 1);
    }
    if (cells.empty()) {
        const auto [row, column] = GetCurrentCell();
        if (row < 0) {
            return;
        }
        cells[row][column] = GetCellText(row, column);
    }
    QString text;
    for (const auto& [row, columns] : cells) {
        QStringList line;
        for (const auto& [column, value] : columns) {
            line << QString::fromStdWString(value);
        }
        text += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

int xfSubfileControl::HitTestSelectionEdge(int row, int column, const QPoint& point, const QRect& cell) const {
    if (!m_frameSelection && !m_fillHandle) {
        return 0;
    }
    const int record = GetRecordIndex(row, column);
    const int fieldIndex = GetCellFieldIndex(row, column);
    // The drag setting is the column field's: the catalogue's commands are the same for every record.
    const xfFieldModel* field = GetColumnFieldAt(fieldIndex);
    // The edges that frame the selection at this cell, or the current cell's own.
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
    const QItemSelection selection = selectionModel() != nullptr ? selectionModel()->selection() : QItemSelection();
    const QModelIndex index = IndexOfCell(row, column);
    if (!selection.isEmpty()) {
        for (const QItemSelectionRange& range : selection) {
            if (index.isValid() && range.contains(index)) {
                left = index.column() == range.left();
                right = index.column() == range.right();
                top = index.row() == range.top();
                bottom = index.row() == range.bottom();
                break;
            }
        }
    } else {
        const auto [currentRow, currentColumn] = GetCurrentCell();
        const bool current = currentRow == row && currentColumn == column;
        const std::optional<xfCellRange> covered = GetCoveredCellsRowCol(row, column);
        if (current || covered.has_value()) {
            left = right = top = bottom = true;
        }
    }
    const bool onEdge = (left && Near(point.x(), cell.left()) && Within(point.y(), cell.top(), cell.bottom())) ||
                        (right && Near(point.x(), cell.right()) && Within(point.y(), cell.top(), cell.bottom())) ||
                        (top && Near(point.y(), cell.top()) && Within(point.x(), cell.left(), cell.right())) ||
                        (bottom && Near(point.y(), cell.bottom()) && Within(point.x(), cell.left(), cell.right()));
    if (m_fillHandle && onEdge && Near(point.x(), cell.right()) && Near(point.y(), cell.bottom())) {
        return 6;
    }
    const bool counted = onEdge && HasDragSetting(field);
    return (record == -1 && fieldIndex >= 0) || counted ? 5 : 0;
}

void xfSubfileControl::ClearCoveredHeaders() {
    if (m_subfile != nullptr) {
        std::wstring layout;
        (void)m_subfile->LoadFieldsOrder(layout);
        m_subfile->SetColumnOrder(layout);
    }
    const int left = horizontalScrollBar()->value();
    m_groupHeadings.clear();
    horizontalHeader()->viewport()->update();
    horizontalScrollBar()->setValue(left);
}

// ---------------------------------------------------------------------------
// Drag and drop

void xfSubfileControl::SetKeyStateQuery(xfKeyStateQuery query) {
    TheKeyStateQuery() = std::move(query);
}

bool xfSubfileControl::AcceptsDrop(bool ownDrag, const QMimeData* data) {
    // Text dropped by another program never names a commands file here.
    return ownDrag && data != nullptr && data->hasFormat(QString::fromLatin1(kDropCommandsMimeType));
}

bool xfSubfileControl::OnDropQueryAccept(const QDropEvent& event) const {
    return AcceptsDrop(xfIsOwnDrop(event), event.mimeData());
}

int xfSubfileControl::OnDragQueryKey(int row, int column) {
    if (TabAndCtrlHeld()) {
        ActivateNextSession();
        return 1;
    }
    if (row < 0 || column < 1 || row > m_rowCount || column > m_columnCount) {
        return 0;
    }
    return HasDragSetting(GetColumnFieldAt(GetCellFieldIndex(row, column))) ? 1 : 0;
}

int xfSubfileControl::OnDrop(QMimeData& data) {
    // The grid's own drag text (its commands file or its columns), else a text dropped on it.
    const std::wstring text = !m_dragText.empty() ? m_dragText : RenderDragText();
    if (!text.empty()) {
        data.setData(QString::fromLatin1(kDropCommandsMimeType), QString::fromStdWString(text).toUtf8());
    }
    // The last drag of commands on the form ends here: the services bar offers this drag's services again
    // once it leaves the grid.
    xfEndCommandsDrag();
    StopCommandsTimer();
    // The commands file stays until the next drag: the drop target reads it.
    xfFieldViewport::ClearDropText();
    return text.empty() ? 0 : 1;
}

void xfSubfileControl::dragEnterEvent(QDragEnterEvent* event) {
    if (!OnDropQueryAccept(*event)) {
        event->ignore();
        return;
    }
    WatchTab();
    // The session the drag comes into is brought forward, as the form does.
    for (QWidget* parent = parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parent)) {
            if (frame->mdiArea() != nullptr && frame->mdiArea()->activeSubWindow() != frame) {
                frame->mdiArea()->setActiveSubWindow(frame);
            }
            break;
        }
    }
    event->acceptProposedAction();
}

void xfSubfileControl::dragMoveEvent(QDragMoveEvent* event) {
    if (!OnDropQueryAccept(*event)) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (OnDragQueryKey(index.isValid() ? GridRowOfView(index.row()) : -1, index.isValid() ? index.column() + 1 : -1) !=
        0) {
        event->acceptProposedAction();
        return;
    }
    // Otherwise the form decides, as for the form's other fields.
    xfFormatViewport* view = GetOwner();
    if (view == nullptr || view->GetWindow() == nullptr) {
        event->ignore();
        return;
    }
    xfDragOverView(*view, *event, viewport()->mapTo(view->GetWindow(), point));
}

void xfSubfileControl::dropEvent(QDropEvent* event) {
    xfFormatViewport* view = GetOwner();
    if (!OnDropQueryAccept(*event) || view == nullptr || view->GetWindow() == nullptr) {
        event->ignore();
        return;
    }
    // A cell that takes drops applies the commands to its record; elsewhere the form decides.
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? GridRowOfView(index.row()) : -1;
    if (index.isValid() && HasDragSetting(GetColumnFieldAt(GetCellFieldIndex(row, index.column() + 1))) &&
        OnDropData(event->mimeData(), row, index.column() + 1) != 0) {
        event->acceptProposedAction();
        return;
    }
    xfDropOnView(*view, *event, viewport()->mapTo(view->GetWindow(), event->position().toPoint()));
}
