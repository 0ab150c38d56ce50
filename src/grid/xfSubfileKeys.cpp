// The subfile grid's keys: Tab leaves the grid for the form's next or previous control, Left and Right
// walk the input cells record after record, a Right release moves on in a masked column-separator cell,
// and scrolling past the loaded records asks the host for the next or the previous page. The current
// cell is reported to the models as it moves, so that the host learns the cursor record and the commands
// bar follows the cell.
#include "xfSubfileControl.h"

#include "xfController.h"
#include "xfFieldModel.h"
#include "xfFieldParentView.h"
#include "xfFormatJob.h"
#include "xfFormatViewport.h"
#include "xfJobModel.h"
#include "xfMessages.h"
#include "xfSubfileItemModel.h"
#include "xfSubfileExtComboControl.h"
#include "xfSubfileModelEx.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <vector>

namespace {

constexpr int kMsgVScroll = 0x0115;
// The environment's notification that a model of a session changed, with no event of its own.
constexpr int kModelChanged = 0;

bool IsInputKind(int kind) {
    return kind == kGridKindEdit || kind == kGridKindCombo || kind == kGridKindMultiline;
}

} // namespace

// ---------------------------------------------------------------------------
// Input cells

bool xfSubfileControl::IsLoadedEndInView(bool first) const {
    if (m_subfile == nullptr || m_subfile->GetRowCount() == 0) {
        return false;
    }
    if (first) {
        return GetTopRow() <= GetFirstDataRow();
    }
    // Once the host has sent the last record the blank block below it scrolls as any rows do.
    if (m_subfile->GetSubfilePosition().endOfSubfile != 0) {
        return false;
    }
    // The row below the last record (the white row that says more are to come) or, in blocks, the last
    // record's last row: the form's roll asks for the next page from there.
    return GetLastVisibleRow() >= GetRowCount();
}

bool xfSubfileControl::FindNextInputCell(int& row, int& column, int skipField) const {
    return SearchInputCell(row, column, skipField, true);
}

bool xfSubfileControl::FindPreviousInputCell(int& row, int& column, int skipField) const {
    return SearchInputCell(row, column, skipField, false);
}

bool xfSubfileControl::SearchInputCell(int& row, int& column, int skipField, bool forward) const {
    if (m_subfile == nullptr || m_columnCount < 1) {
        return false;
    }
    const xfGridCellMapping map = Mapping();
    const int n = m_subfile->GetRowCount();
    const int first = GetFirstDataRow();
    // The search runs to the last record's last grid row: a record block of several rows is searched
    // whole, whichever of its rows the search starts on.
    const int last = m_flat ? n + kFlatFirstDataRow - 1 : (n + 1) * m_rowsPerRecord - 1;
    // What a field's cells need for input, known once per field for the whole search: an input kind, not
    // hidden, and the condition of its protect attribute (none when it has none).
    struct FieldFacts {
        signed char state = -1; // -1 not known yet, 0 never an input cell, 1 an input cell unless protected
        bool protectAlways = false;
        const std::wstring* protectCondition = nullptr;
    };
    std::vector<FieldFacts> known;
    const auto factsOf = [&](int f) -> const FieldFacts& {
        if (static_cast<std::size_t>(f) >= known.size()) {
            known.resize(static_cast<std::size_t>(f) + 1);
        }
        FieldFacts& facts = known[static_cast<std::size_t>(f)];
        if (facts.state < 0) {
            const xfFieldModel* rules = GetColumnFieldAt(f);
            facts.state =
                rules != nullptr && IsInputKind(rules->GetComponentKind()) && rules->GetHiddenFlag() == 0 ? 1
                                                                                                          : 0;
            if (facts.state == 1 && rules->HasDisplayAttr(xfDisplayAttr::Protect)) {
                facts.protectCondition = &rules->GetDisplayCondition(xfDisplayAttr::Protect);
                facts.protectAlways = facts.protectCondition->empty();
            }
        }
        return facts;
    };
    const auto accepts = [&](int r, int c, int f) {
        const FieldFacts& facts = factsOf(f);
        if (facts.state != 1 || facts.protectAlways) {
            return false;
        }
        const int record = map.GetRecordIndex(r, c);
        const xfSubfileRow* subfileRow = record >= 0 && record < n ? m_subfile->GetRow(record) : nullptr;
        return subfileRow != nullptr &&
               (facts.protectCondition == nullptr ||
                !subfileRow->GetIndicators().TestCondition(*facts.protectCondition)) &&
               m_subfile->GetRowCellField(record, f) != nullptr && IsGridRowShown(r) && IsCellEditable(r, c);
    };
    const int step = forward ? 1 : -1;
    const int rowStart = forward ? 1 : m_columnCount;
    int r = row;
    int c = column;
    if (forward && r < first) {
        r = first;
        c = rowStart;
    } else if (!forward && r > last) {
        r = last;
        c = rowStart;
    }
    for (; forward ? r <= last : r >= first; r += step, c = rowStart) {
        // A wide field is one cell: the rest of the field the search starts in, and the columns a field
        // covers beyond the one already tested, are passed over.
        const int behind = c - step;
        int previous = behind >= 1 && behind <= m_columnCount ? map.GetCellFieldIndex(r, behind) : -1;
        for (; c >= 1 && c <= m_columnCount; c += step) {
            const int f = map.GetCellFieldIndex(r, c);
            if (f < 0 || f == skipField || f == previous) {
                previous = f;
                continue;
            }
            previous = f;
            if (!accepts(r, c, f)) {
                continue;
            }
            // The field's first cell in its record stands for the whole field.
            int foundRow = r;
            int foundColumn = c;
            if (!m_flat) {
                (void)map.FindFieldCell(foundRow, foundColumn, f, map.GetRecordIndex(r, c));
                if (foundRow < 0) {
                    foundRow = r;
                    foundColumn = c;
                }
            }
            row = foundRow;
            column = foundColumn;
            return true;
        }
    }
    return false;
}

void xfSubfileControl::AdvanceToNextInputCell() {
    const auto [row, column] = GetCurrentCell();
    if (row < 0) {
        PositionCursor(1);
        return;
    }
    int r = row;
    int c = column + 1;
    if (FindNextInputCell(r, c)) {
        SetCurrentCell(r, c);
    }
}

// ---------------------------------------------------------------------------
// Keys

bool xfSubfileControl::ProcessKeys(const QKeyEvent& event) {
    if (m_subfile == nullptr ||
        (m_subfile->GetParentModel() == nullptr && m_subfile->GetOwnerModel() == nullptr)) {
        return false;
    }
    if (xfExtComboCellKey(*this, event)) {
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    const auto [row, column] = GetCurrentCell();
    if (event.type() == QEvent::KeyRelease) {
        if (key != Qt::Key_Right || modifiers != Qt::NoModifier || row < 0) {
            return false;
        }
        const std::pair<int, int> pressed = m_rightPressCell;
        m_rightPressCell = {-1, -1};
        const za400EnvironmentControl* environment = xfGetEnvironment();
        if (environment == nullptr || environment->GetSessionConfig().KVENCS == 0) {
            return false;
        }
        // A masked column-separator cell takes its characters one by one: releasing Right where the
        // press left the cell moves on to the next column.
        xfFieldModel* field = GetCellField(row, column);
        if (field == nullptr) {
            field = GetColumnFieldAt(GetCellFieldIndex(row, column));
        }
        if (field == nullptr || field->FindAttribute(kKeywordDateFormat) != nullptr ||
            !field->HasDisplayAttr(xfDisplayAttr::ColumnSeparators) ||
            !field->GetDisplayCondition(xfDisplayAttr::ColumnSeparators).empty()) {
            return false;
        }
        if (pressed.first >= 0 && pressed != std::pair{row, column}) {
            return false;
        }
        if (column < m_columnCount) {
            SetCurrentCell(row, column + 1);
        }
        return true;
    }
    if (event.type() != QEvent::KeyPress || (modifiers & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
        return false;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Without a form to go to, Tab stays in the grid and does nothing.
        if (xfFieldParentView* view = GetParentView(); view != nullptr && GetOwner() != nullptr) {
            if (key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier) != 0) {
                view->FocusPreviousControl(*this);
            } else {
                view->FocusNextControl(*this);
            }
        }
        return true;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && modifiers == Qt::NoModifier && row >= 0) {
        // A line past the last loaded record (or before the first) is the host's to give; the row below
        // the records counts as past them.
        const int record = GetRecordIndex(row, column);
        const bool atEnd = key == Qt::Key_Down ? record >= m_subfile->GetRowCount() - 1 &&
                                                     GetRecordIndex(row + 1, column) != record
                                               : record == 0 && GetRecordIndex(row - 1, column) != record;
        return atEnd && IsLoadedEndInView(key == Qt::Key_Up) && RouteVScroll(key == Qt::Key_Down ? 1 : 0);
    }
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || modifiers != Qt::NoModifier) {
        return false;
    }
    if (key == Qt::Key_Right) {
        m_rightPressCell = {row, column};
    }
    if (m_subfile->GetArrowNavigation() == 0 || row < 0) {
        return false;
    }
    // The search passes over the rest of a wide current cell by itself.
    int r = row;
    if (key == Qt::Key_Right) {
        int c = column + 1;
        if (FindNextInputCell(r, c)) {
            SetCurrentCell(r, c);
        } else {
            // No input cell further on: down one row, to its first column.
            do {
                ++r;
            } while (r <= m_rowCount && !IsGridRowShown(r));
            if (IsGridRowShown(r)) {
                SetCurrentCell(r, 1);
            }
        }
        m_rightPressCell = GetCurrentCell();
        return true;
    }
    int c = column - 1;
    if (FindPreviousInputCell(r, c)) {
        SetCurrentCell(r, c);
    } else {
        do {
            --r;
        } while (r >= GetFirstDataRow() && !IsGridRowShown(r));
        if (r >= GetFirstDataRow()) {
            SetCurrentCell(r, column);
        }
    }
    return true;
}

void xfSubfileControl::keyPressEvent(QKeyEvent* event) {
    if (ProcessKeys(*event)) {
        event->accept();
        return;
    }
    xfGridWnd::keyPressEvent(event);
}

void xfSubfileControl::keyReleaseEvent(QKeyEvent* event) {
    if (ProcessKeys(*event)) {
        event->accept();
        return;
    }
    xfGridWnd::keyReleaseEvent(event);
}

int xfSubfileControl::RouteKeyMessage(int message, QEvent* event) {
    // The grid's own keys come before the form's: Tab and the arrows never reach the form's key handling.
    if ((message == kMsgKeyDown || message == kMsgKeyUp) && event != nullptr &&
        ProcessKeys(static_cast<const QKeyEvent&>(*event))) {
        return 1;
    }
    return xfFieldViewport::RouteKeyMessage(message, event);
}

void xfSubfileControl::AttachEditor(QLineEdit& editor, int row, int column) {
    QObject::connect(&editor, &QLineEdit::textEdited, this,
                     [this, row, column] { OnCellModified(row, column); });
}

bool xfSubfileControl::FilterEditorKey(QLineEdit& editor, QEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    const int code = key.key();
    const bool press = event.type() == QEvent::KeyPress;
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        // Enter in a cell is the form's Enter: the text goes into the record with the request.
        if (!press) {
            return false;
        }
        commitData(&editor);
        return RouteKeyMessage(kMsgKeyDown, &event) != 0;
    }
    if (code == Qt::Key_Tab || code == Qt::Key_Backtab) {
        if (press) {
            commitData(&editor);
        }
        return press && ProcessKeys(key);
    }
    if (code == Qt::Key_Right && !press) {
        return ProcessKeys(key);
    }
    // The arrows move within the text and leave the cell at its ends.
    if (press && ((code == Qt::Key_Right && editor.cursorPosition() >= editor.text().size() &&
                   !editor.hasSelectedText()) ||
                  (code == Qt::Key_Left && editor.cursorPosition() == 0 && !editor.hasSelectedText()))) {
        if (code == Qt::Key_Right) {
            m_rightPressCell = GetCurrentCell();
        }
        commitData(&editor);
        return ProcessKeys(key);
    }
    if (code == Qt::Key_Right && press) {
        m_rightPressCell = GetCurrentCell();
    }
    return false;
}

// ---------------------------------------------------------------------------
// Enter, function keys and the roll

namespace {

// A key for the form, sent as its other fields send theirs: through the model of the form that shows the
// subfile, whose view hands it to the form's controller.
int SendToForm(xfSubfileModelEx* subfile, xfModelObserver* sender, int message, int code) {
    xfFormatModel* form = subfile == nullptr                     ? nullptr
                          : subfile->GetParentModel() != nullptr ? subfile->GetParentModel()
                                                                 : subfile->GetOwnerModel();
    if (form == nullptr) {
        return 0;
    }
    const xfWindowMessage window(message, code, 0);
    form->UpdateAllObservers(sender, window);
    return 1;
}

} // namespace

int xfSubfileControl::PressEnter() {
    return SendToForm(m_subfile, this, kMsgKeyDown, kVirtualKeyReturn);
}

int xfSubfileControl::PressFunctionKey(int n) {
    return SendToForm(m_subfile, this, kMsgCommand, n >= kCommandEnter ? n : kCommandEnter + n);
}

bool xfSubfileControl::RouteVScroll(int code) {
    if (m_subfile == nullptr || GetOwner() == nullptr) {
        return false;
    }
    // The host learns where the user was before it rolls.
    const auto [row, column] = GetCurrentCell();
    const int record = row >= 0 ? GetRecordIndex(row, column) : -1;
    const int top = GetRecordIndex(GetTopRow(), 1);
    m_subfile->SetCursorForRecord(std::max(record, top) + 1, top + 1);
    xfPostedWindowMessage message(kMsgVScroll, code, 0);
    return GetOwner()->RouteToController(kMsgVScroll, &message, *this) != 0;
}

// ---------------------------------------------------------------------------
// The current cell's report

void xfSubfileControl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!current.isValid() || m_items->IsReloading() || m_initialising) {
        xfGridWnd::currentChanged(current, previous);
        return;
    }
    const int row = GridRowOfView(current.row());
    const int column = current.column() + 1;
    OnLeftCell(row, column);
    xfGridWnd::currentChanged(current, previous);
    OnMovedCurrentCell(row, column);
}

void xfSubfileControl::OnLeftCell(int row, int column) {
    if (m_subfile == nullptr) {
        return;
    }
    const int record = GetRecordIndex(row, column);
    if (record >= 0 && record != m_subfile->GetCurrentRowIndex()) {
        // The current record is kept whatever the grid shows, since field commands read their "&KV..."
        // parameters from it; queries that follow it run again once the user rests on the new one.
        m_subfile->SetCurrentRowIndex(record);
        if (m_dependentQueries) {
            StartRefreshTimer();
        }
    }
    const int top = GetRecordIndex(GetTopRow(), 1);
    m_subfile->SetCursorForRecord(record + 1, std::max(top, 0) + 1);
}

void xfSubfileControl::OnMovedCurrentCell(int row, int column) {
    if (m_subfile == nullptr) {
        return;
    }
    const int record = GetRecordIndex(row, column);
    const int field = GetCellFieldIndex(row, column);
    xfFieldModel* rules = field >= 0 ? GetColumnFieldAt(field) : nullptr;
    if (record < 0 || rules == nullptr) {
        return;
    }
    // The host's cursor field is the cell's field of the subfile record, and the cursor record the cell's:
    // the field is made the job's current one first, since a new current field starts from no record.
    if (xfFormatJob* job = m_subfile->GetJob()) {
        job->SetCurrentFormat(m_subfile);
        job->SetCursorFieldName(m_subfile->GetName() + rules->GetName());
        if (auto* jobModel = dynamic_cast<xfJobModel*>(job)) {
            xfFieldModel* cursor = m_subfile->FindJobCursorField();
            jobModel->SetCurrentField(cursor != nullptr ? cursor
                                                        : m_subfile->FindField(rules->GetName(), false));
        }
        const int top = GetRecordIndex(GetTopRow(), 1);
        m_subfile->SetCursorForRecord(record + 1, std::max(top, 0) + 1);
        // The main frame's status panes and the keys bar follow the format the user is in.
        if (za400EnvironmentControl* environment = xfGetEnvironment()) {
            environment->UpdateAllObservers(this, xfModelEventMessage(kModelChanged, 0, 0));
        }
    }
    ScheduleCommandsLookup();
}

void xfSubfileControl::OnFieldFocus() {
    NotifyFieldFocus();
    const auto [row, column] = GetCurrentCell();
    if (row >= 0) {
        OnMovedCurrentCell(row, column);
    }
}

void xfSubfileControl::scrollContentsBy(int dx, int dy) {
    xfGridWnd::scrollContentsBy(dx, dy);
    if (dx != 0) {
        // The labels of merged cells follow the part of the grid shown: the moved picture alone would
        // leave them where they were.
        viewport()->update();
    }
    if (dy != 0) {
        // The user scrolled: the row the form asked for no longer bounds the cursor.
        m_topAsked = -1;
    }
    if (dy != 0 && !m_items->IsReloading()) {
        OnScrolled();
    }
}

void xfSubfileControl::OnScrolled() {
    if (m_subfile == nullptr) {
        return;
    }
    const auto [row, column] = GetCurrentCell();
    const int record = row >= 0 ? GetRecordIndex(row, column) : -1;
    const int top = GetRecordIndex(GetTopRow(), 1);
    if (record >= 0 && top >= 0) {
        m_subfile->SetCursorForRecord(record + 1, top + 1);
    }
}
