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
#include <QMimeData>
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

} // namespace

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
    // The headings go to the subfile settings bar, which takes them only while it is shown.
    xfMainFrameServices* frame = xfGetMainFrameServices();
    if (frame == nullptr || !frame->IsSflSettingsBarVisible()) {
        return 0;
    }
    ClearDropText();
    m_dragText = ColumnListOf(GetSelectedGridColumns());
    RunGridDrag();
    return 1;
}

void xfSubfileControl::RunGridDrag() {
    auto* data = new QMimeData;
    if (!m_dragText.empty()) {
        data->setData(QString::fromLatin1(kDropCommandsMimeType), QString::fromStdWString(m_dragText).toUtf8());
    }
    const QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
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
