// The subfile grid as a drag source: the selected records carry the drag commands that apply to them as a
// commands file of this process's temporary folder, the selected headings carry their columns to the
// subfile settings bar; and what is dropped on a cell: only this program's commands, applied to the cell.
#include "xfSubfileControl.h"

#include "xfDropCommandsFile.h"
#include "xfEnvironmentServices.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfMainFrameServices.h"
#include "xfSubfileModelEx.h"
#include "xfToolbarCommands.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QDrag>
#include <QDragLeaveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

namespace {

// A drag command of the catalogue with the services (delete, edit, print, inquiry) it offers.
struct DragDefinition {
    xfToolbarCommand command;
    std::array<int, 6> services{};
};

std::vector<DragDefinition> CopyDragDefinitions() {
    std::vector<DragDefinition> out;
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    const xfKvCmdList& list = xfGetHostLink().GetCommands().GetCategoryList(xfKvCmdMap::kCategory2);
    out.reserve(list.GetSize());
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        if (const xfKvCmd* source = list.GetAt(i)) {
            out.push_back({xfMakeToolbarCommand(*source), source->KVCA});
        }
    }
    return out;
}

// The "%" parameters of the text given the values the cell's record filled.
std::wstring Substituted(const std::wstring& text, const xfFieldCommand& values) {
    if (text.find(L'%') == std::wstring::npos) {
        return text;
    }
    xfCommandValues filled;
    filled.m_texts = values.values;
    for (std::size_t i = 0; i < values.values.size() && i < filled.m_parameterTexts.size(); ++i) {
        filled.m_parameterTexts[i] = i < values.types.size() ? values.types[i] : std::wstring();
        filled.m_parameterValues[i] = i < values.lengths.size() ? values.lengths[i] : -1;
    }
    std::wstring out;
    xfSubstituteParameters(filled, text, out, 1);
    return out;
}

bool SettingsBarShown() {
    const xfMainFrameServices* frame = xfGetMainFrameServices();
    return frame != nullptr && frame->IsSflSettingsBarVisible();
}

// The headings' side of a column's drag. A heading pressed and pulled off the heading row, while the
// settings bar is shown, is dragged as its column's entry (the heading's own move is given up first);
// while that drag runs the headings take it back: dropped on them, the column moves to where it is
// dropped, as the heading's own move would have moved it.
class HeadingDragWatcher final : public QObject {
public:
    HeadingDragWatcher(xfSubfileControl& grid, QHeaderView& heading)
        : QObject(&grid), m_grid(grid), m_heading(heading), m_viewport(heading.viewport()) {
        m_viewport->installEventFilter(this);
        m_viewport->setAcceptDrops(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared by address only: the headings may be on their way out.
        if (watched != m_viewport || m_replaying) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            m_section = -1;
            if (mouse->button() == Qt::LeftButton) {
                m_pressed = mouse->position().toPoint();
                m_section = m_heading.logicalIndexAt(m_pressed);
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            m_section = -1;
            return false;
        case QEvent::MouseMove:
            return OnMouseMove(*static_cast<const QMouseEvent*>(event));
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (m_dragFrom < 0 || drag->mimeData() == nullptr ||
                !drag->mimeData()->hasFormat(QString::fromLatin1(kDropCommandsMimeType))) {
                return false;
            }
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (m_dragFrom < 0) {
                return false;
            }
            const int last = m_heading.count() - 1;
            const int at = m_heading.visualIndexAt(drop->position().toPoint().x());
            m_dropTo = at < 0 ? last : at;
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool OnMouseMove(const QMouseEvent& mouse) {
        if (m_section < 0 || (mouse.buttons() & Qt::LeftButton) == 0) {
            return false;
        }
        // Along the heading row the heading moves its column itself.
        const int y = mouse.position().toPoint().y();
        const int slack = QApplication::startDragDistance();
        if (y >= -slack && y < m_viewport->height() + slack) {
            return false;
        }
        const int section = m_section;
        m_section = -1;
        if (!SettingsBarShown()) {
            return false;
        }
        GiveUpHeadingMove();
        m_dragFrom = m_heading.visualIndex(section);
        m_dropTo = -1;
        const QPointer<HeadingDragWatcher> alive(this);
        (void)m_grid.OnStartRowDrag(0, section + 1);
        // The drop may have replaced the screen, the grid and this watcher with it.
        if (alive.isNull()) {
            return true;
        }
        const int from = m_dragFrom;
        const int to = m_dropTo;
        m_dragFrom = -1;
        m_dropTo = -1;
        if (from >= 0 && to >= 0 && from != to) {
            m_heading.moveSection(from, to);
        }
        return true;
    }

    // The heading ends its move where it began: nothing moves.
    void GiveUpHeadingMove() {
        QWidget* viewport = m_viewport;
        const QPointF local(m_pressed);
        const QPointF global(viewport->mapToGlobal(m_pressed));
        m_replaying = true;
        QMouseEvent back(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &back);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        m_replaying = false;
    }

    xfSubfileControl& m_grid;
    QHeaderView& m_heading;
    QWidget* m_viewport;
    QPoint m_pressed;
    int m_section = -1;
    int m_dragFrom = -1;
    int m_dropTo = -1;
    bool m_replaying = false;
};

// The row headings' side of a records' drag: a heading of a selected record pressed and pulled away drags
// the selected records' commands; pressed and let go in place, it is the heading's own click.
class RowHeadingDragWatcher final : public QObject {
public:
    RowHeadingDragWatcher(xfSubfileControl& grid, QHeaderView& heading)
        : QObject(&grid), m_grid(grid), m_heading(heading), m_viewport(heading.viewport()) {
        m_viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_viewport || m_replaying) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            m_row = -1;
            const int row = m_heading.logicalIndexAt(mouse->position().toPoint());
            // The selection stays while the press may yet become a drag.
            if (mouse->button() != Qt::LeftButton ||
                (mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0 || row < 0 ||
                !m_grid.IsRecordSelected(row)) {
                return false;
            }
            m_row = row;
            m_pressed = mouse->position().toPoint();
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (m_row < 0) {
                return false;
            }
            if ((mouse->buttons() & Qt::LeftButton) == 0) {
                m_row = -1;
                return false;
            }
            if ((mouse->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance()) {
                return true;
            }
            const int row = m_row;
            m_row = -1;
            (void)m_grid.OnStartRecordsDrag(row);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (m_row < 0) {
                return false;
            }
            m_row = -1;
            // Not pulled away: the press given back, the click is the heading's.
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const QPointF local(m_pressed);
            const QPointF global(m_viewport->mapToGlobal(m_pressed));
            m_replaying = true;
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                              mouse->modifiers());
            QCoreApplication::sendEvent(m_viewport, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                mouse->modifiers());
            QCoreApplication::sendEvent(m_viewport, &release);
            m_replaying = false;
            return true;
        }
        default:
            return false;
        }
    }

private:
    xfSubfileControl& m_grid;
    QHeaderView& m_heading;
    QWidget* m_viewport;
    QPoint m_pressed;
    int m_row = -1;
    bool m_replaying = false;
};

} // namespace

void xfSubfileControl::WatchHeadingDrags() {
    if (QHeaderView* heading = horizontalHeader()) {
        (void)new HeadingDragWatcher(*this, *heading);
    }
    if (QHeaderView* heading = verticalHeader()) {
        (void)new RowHeadingDragWatcher(*this, *heading);
    }
}

// ---------------------------------------------------------------------------
// Selection

std::vector<int> xfSubfileControl::GetSelectedGridRows() const {
    std::vector<int> rows;
    std::set<int> seen;
    if (const QItemSelectionModel* selection = selectionModel()) {
        const int columns = model() != nullptr ? model()->columnCount() : 0;
        for (const QItemSelectionRange& range : selection->selection()) {
            // A range across every column selects its rows whole; asking the selection row by row would
            // read each cell's flags and so build every record of a long subfile.
            const bool wholeRows = range.left() == 0 && range.right() == columns - 1;
            for (int viewRow = range.top(); viewRow <= range.bottom(); ++viewRow) {
                if ((wholeRows || selection->isRowSelected(viewRow, QModelIndex())) && seen.insert(viewRow).second) {
                    rows.push_back(GridRowOfView(viewRow));
                }
            }
        }
    }
    if (rows.empty()) {
        if (const auto [row, column] = GetCurrentCell(); row >= GetFirstDataRow()) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<int> xfSubfileControl::GetSelectedGridColumns() const {
    std::vector<int> columns;
    std::set<int> seen;
    if (const QItemSelectionModel* selection = selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection()) {
            for (int viewColumn = range.left(); viewColumn <= range.right(); ++viewColumn) {
                if (selection->isColumnSelected(viewColumn, QModelIndex()) && seen.insert(viewColumn).second) {
                    columns.push_back(viewColumn + 1);
                }
            }
        }
    }
    return columns;
}

std::wstring xfSubfileControl::ColumnListOf(const std::vector<int>& columns) const {
    std::wstring list;
    if (m_subfile == nullptr || m_subfile->GetRowCount() == 0) {
        return list;
    }
    for (const int column : columns) {
        xfFieldModel* field = GetColumnFieldAt(GetCellFieldIndex(GetFirstDataRow(), column));
        if (field == nullptr) {
            continue;
        }
        list += L'{';
        list += field->GetName();
        list += L';';
        list += field->GetDataType();
        list += L';';
        list += GetColumnHeading(*field);
        list += L'}';
    }
    return list;
}

// ---------------------------------------------------------------------------
// The drag

void xfSubfileControl::ForgetDragText() {
    m_dragText.clear();
    if (!m_dragFile.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_dragFile, ignored);
        m_dragFile.clear();
    }
}

void xfSubfileControl::ClearDropText() {
    ForgetDragText();
    xfFieldViewport::ClearDropText();
}

int xfSubfileControl::WriteDragCommands(int column) {
    // The services and the text of the last drag or drop go.
    ResetDragServices();
    ClearDropText();
    xfFormatModel* owner = m_subfile != nullptr ? m_subfile->GetMasterFormat() : nullptr;
    if (owner == nullptr) {
        owner = m_subfile;
    }
    if (owner == nullptr) {
        return 0;
    }
    const std::vector<DragDefinition> definitions = CopyDragDefinitions();
    if (definitions.empty()) {
        return 0;
    }
    const int records = m_subfile->GetRowCount();
    std::vector<xfDropEntry> entries;
    for (const int row : GetSelectedGridRows()) {
        const int record = GetRecordIndex(row, column);
        const int fieldIndex = GetCellFieldIndex(row, column);
        if (fieldIndex < 0 || record < -1 || record >= records) {
            continue;
        }
        // A record's cell is read as it stands, without making its field models.
        const std::wstring* shown = nullptr;
        xfFieldModel* field =
            record == -1 ? GetColumnFieldAt(fieldIndex) : m_subfile->ReadRowCell(record, fieldIndex, shown);
        if (field == nullptr) {
            continue;
        }
        for (const DragDefinition& definition : definitions) {
            if (!field->IsCommandApplicable(0, definition.command.rule, false)) {
                continue;
            }
            xfFieldCommand values;
            if (IsCellCommandApplicable(definition.command, row, column, values, std::wstring(), false, true) == 0) {
                continue;
            }
            for (std::size_t service = 0; service < 4; ++service) {
                if (definition.services[service] != 0) {
                    SetDragService(service);
                }
            }
            xfDropEntry entry;
            entry.key = definition.command.key;
            entry.command = Substituted(definition.command.command, values);
            entry.pre = Substituted(definition.command.pre, values);
            entry.post = Substituted(definition.command.post, values);
            entries.push_back(std::move(entry));
        }
    }
    if (entries.empty()) {
        return 0;
    }
    m_dragFile = xfWriteDropCommands(entries, true);
    if (m_dragFile.empty()) {
        return 0;
    }
    m_dragText = m_dragFile.wstring();
    return static_cast<int>(entries.size());
}

int xfSubfileControl::OnStartRowDrag(int row, int column) {
    if (m_subfile == nullptr || row < 0) {
        return 0;
    }
    if (row >= GetFirstDataRow()) {
        (void)WriteDragCommands(column);
        RunGridDrag();
        return 1;
    }
    // The headings go to the subfile settings bar, which takes them only while it is shown: the selected
    // columns when the column is one of them, else the column alone.
    if (!SettingsBarShown()) {
        return 0;
    }
    std::vector<int> columns = GetSelectedGridColumns();
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
        columns = {column};
    }
    ClearDropText();
    m_dragText = ColumnListOf(columns);
    RunGridDrag();
    return 1;
}

int xfSubfileControl::OnStartRecordsDrag(int viewRow) {
    if (m_subfile == nullptr || viewRow < 0) {
        return 0;
    }
    // The commands of the current cell's column, else of the first column, left to right, that has any.
    std::vector<int> columns;
    if (const QModelIndex current = currentIndex(); current.isValid()) {
        columns.push_back(current.column() + 1);
    }
    const QHeaderView* heading = horizontalHeader();
    for (int visual = 0; heading != nullptr && visual < heading->count(); ++visual) {
        const int logical = heading->logicalIndex(visual);
        if (logical >= 0 && !heading->isSectionHidden(logical)) {
            columns.push_back(logical + 1);
        }
    }
    for (const int column : columns) {
        if (WriteDragCommands(column) > 0) {
            RunGridDrag();
            return 1;
        }
    }
    return 0;
}

void xfSubfileControl::RunGridDrag() {
    auto* data = new QMimeData;
    (void)OnDrop(*data);
    const QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    // Out of the grid, wherever the drag began (a cell or a row heading), the services bar offers the
    // services the dragged commands carry, as places to drop them on.
    QObject::connect(drag, &QDrag::targetChanged, this, [this](QObject* target) {
        const auto* widget = qobject_cast<const QWidget*>(target);
        if ((widget == nullptr || (widget != this && !isAncestorOf(widget))) && !m_dragText.empty() &&
            !m_dragFile.empty()) {
            StopCommandsTimer();
            AddServiceCommands();
        }
    });
    // The drop may run commands whose answer replaces the screen and the grid with it.
    (void)xfRunDrag(*drag);
    if (!drag.isNull()) {
        drag->deleteLater();
    }
}

void xfSubfileControl::startDrag(Qt::DropActions /*supportedActions*/) {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) {
        return;
    }
    (void)OnStartRowDrag(GridRowOfView(index.row()), index.column() + 1);
}

void xfSubfileControl::dragLeaveEvent(QDragLeaveEvent* event) {
    // The grid's own commands leaving it: the services bar offers the services they carry.
    if (!m_dragText.empty() && !m_dragFile.empty()) {
        StopCommandsTimer();
        AddServiceCommands();
    }
    xfGridWnd::dragLeaveEvent(event);
}

// ---------------------------------------------------------------------------
// The drop

int xfSubfileControl::OnDropData(const QMimeData* data, int row, int column) {
    // The file itself stays until the next drag: it may be the one dropped here.
    m_dragText.clear();
    if (data == nullptr || !data->hasFormat(QString::fromLatin1(kDropCommandsMimeType))) {
        return 0;
    }
    const std::wstring text = xfDropCommandsText(*data);
    if (AcceptDropText(text) == 0 || text.empty()) {
        return 0;
    }
    // Only a commands file of this program is read; a column list or anything else yields nothing.
    (void)CollectDroppedCommands(row, column, text);
    xfFieldViewport::ClearDropText();
    return 1;
}
