/*
 * Runs the combo cell of the subfile grid that lets the user pick one or several listed codes. A
 * cell's state is loaded from the column's field and the record's own field, and is then changed
 * by keys, by clicks or in a popup list. The result is written back to the record's field, and
 * Enter may follow. The grid's free functions at the end pass events to one hidden control per
 * grid, while an editor control handles its own events, and plain painting uses a temporary state.
 * Init must name the cell before Rebuild loads it, and the loaded field pointers are what the
 * other methods work on.
 */
#include "xfSubfileExtComboControl.h"

#include "xfCellStyle.h"
#include "xfExtendedComboBox.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfTrace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The lowest byte is red and the third is blue, so 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor ColourOf(int colorref) {
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// Lookup key of the grid's shared control. Editors get another object name, so the search in
// xfGridExtComboControl cannot return one of them.
const QString kGridControlName = QStringLiteral("kvExtComboControl");

} // namespace

// ---------------------------------------------------------------------------
// The cell's state

bool xfExtComboCellState::Load(xfSubfileControl& grid, int row, int column) {
    // Cleared before any check, so a failed load leaves null pointers, which later methods test,
    // and not those of the previous cell.
    m_cellField = nullptr;
    m_columnField = nullptr;
    m_subfileRow = nullptr;
    xfSubfileModelEx* model = grid.GetSubfile();
    if (model == nullptr) {
        return false;
    }
    const int record = grid.GetRecordIndex(row, column);
    const int index = grid.GetCellFieldIndex(row, column);
    // A negative index means there is no record or field behind the cell, and a record at or past
    // the row count is refused before GetRow is asked for it.
    if (record < 0 || index < 0 || record >= model->GetRowCount()) {
        return false;
    }
    xfFieldModel* columnField = grid.GetColumnFieldAt(index);
    xfSubfileRow* subfileRow = model->GetRow(record);
    xfFieldModel* cellField = model->GetRowCellField(record, index);
    if (columnField == nullptr || subfileRow == nullptr || cellField == nullptr) {
        return false;
    }
    // Set only once all three are found, so the state never holds a column's field without its
    // record.
    m_columnField = columnField;
    m_subfileRow = subfileRow;
    m_cellField = cellField;
    // While this is set, MarkChanged and OnSelectionChanged do nothing, so selecting rows from the
    // stored value does not write that value back.
    m_loading = true;
    // The options a cell's field does not give keep their defaults, whatever the previous cell had.
    m_single = false;
    m_codeLength = 1;
    m_showCode = true;
    m_showText = true;
    m_header = false;
    m_freeTyping = false;
    m_compact = false;
    m_width = 0;
    m_visibleRows = 0;
    m_listField = nullptr;
    m_typed.selected = 0;
    m_typed.code.clear();
    ClearEntries();
    // The column's field carries the keywords; its list field is the record's own.
    ParseOptions(*columnField, record);
    LoadEntries(*columnField);
    SelectFromValue(*cellField);
    BuildDisplayText(0);
    m_loading = false;
    return true;
}

// The argument is ignored: protection is judged from the loaded column's field against the loaded
// record, so the same column can be protected in one row and open in another. Without a loaded
// cell the answer is 0.
int xfExtComboCellState::IsFieldProtected(xfFieldModel& /*field*/) {
    if (m_columnField == nullptr || m_subfileRow == nullptr) {
        return 0;
    }
    return xfConditionInForce(*m_columnField, xfDisplayAttr::Protect, *m_subfileRow) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The control

xfSubfileExtComboControl::xfSubfileExtComboControl(xfSubfileControl& grid, QWidget* parent, bool editor)
    : QWidget(parent), m_grid(&grid), m_editor(editor) {
    setObjectName(editor ? QStringLiteral("kvExtComboEditor") : kGridControlName);
    setFocusPolicy(Qt::StrongFocus);
    setFont(grid.font());
    // The grid's shared control stays hidden and only works on the events handed to it; an editor
    // is left to be shown over its cell.
    if (!editor) {
        hide();
    }
}

xfSubfileExtComboControl::~xfSubfileExtComboControl() {
    // The lists are children of this control and go with it; they must not call back meanwhile.
    for (xfExtendedComboBox* list : {m_list.data(), m_stale.data()}) {
        if (list != nullptr) {
            list->SetOwner(nullptr);
            list->SetClosedHandler(nullptr);
        }
    }
}

// Only notes the cell. The fields loaded before stay in place until Rebuild, so a caller must not
// act on the state between the two calls.
void xfSubfileExtComboControl::Init(int row, int column) {
    if (m_list != nullptr) {
        // The open list belongs to its cell until it closes.
        return;
    }
    m_row = row;
    m_column = column;
}

// Reloads everything from the model, so the handlers call it first and do not rely on pointers
// kept from an earlier event. False means there is no usable cell.
bool xfSubfileExtComboControl::Rebuild() {
    if (m_grid == nullptr) {
        return false;
    }
    if (m_list != nullptr) {
        // The open list works on the rows it was opened with.
        return m_cellField != nullptr;
    }
    if (!Load(*m_grid, m_row, m_column)) {
        return false;
    }
    PublishValue();
    return true;
}

// Puts the field's shown text into the widget's "text" property, so it can be read through Qt's
// property system. It is repeated after each store to keep the two equal.
void xfSubfileExtComboControl::PublishValue() {
    if (m_cellField != nullptr) {
        setProperty("text", QString::fromStdWString(m_cellField->GetShownText()));
    }
}

// False also when nothing is loaded, so callers that go on to write must test the cell field as
// well.
bool xfSubfileExtComboControl::IsRowProtected() const {
    return m_columnField != nullptr && m_subfileRow != nullptr &&
           xfConditionInForce(*m_columnField, xfDisplayAttr::Protect, *m_subfileRow);
}

// True means the character is used up, even when the list could not be opened, for example on a
// protected row. While the list is open the character is left to the caller.
bool xfSubfileExtComboControl::OnGridChar(const QString& typed) {
    if (m_list != nullptr) {
        return false;
    }
    if (typed == QStringLiteral(" ") && Rebuild()) {
        (void)OpenList(1);
    }
    // Any other character is dropped: the cell takes no typing while its list is closed.
    return true;
}

// Up and Down change the choice only in a single-choice cell; with several choices the key goes
// back to the caller. In a single-choice cell the key counts as used even if no row could be
// selected.
bool xfSubfileExtComboControl::OnGridKeyDown(int key) {
    if (m_list != nullptr || (key != Qt::Key_Down && key != Qt::Key_Up)) {
        return false;
    }
    if (!Rebuild() || !m_single) {
        return false;
    }
    if (key == Qt::Key_Down ? SelectNext() : SelectPrevious()) {
        (void)StoreAndRedraw(0);
    }
    return true;
}

// The arrow strip is measured from the right edge: for a cell at left 100 and 80 wide it starts at
// 180 minus kExtComboCellArrowStrip, that pixel included.
bool xfSubfileExtComboControl::OnLButtonUp(const QPoint& point, const QRect& cell) {
    if (!Rebuild()) {
        return false;
    }
    const bool onArrow = point.x() >= cell.left() + cell.width() - kExtComboCellArrowStrip;
    if (m_header || !m_single || m_list != nullptr || onArrow) {
        // With the list open, a click beside the arrow is not taken. One on the arrow is taken,
        // but OpenList then returns at once and the open list stays.
        if (m_list != nullptr && !onArrow) {
            return false;
        }
        (void)OpenList(1);
        return true;
    }
    // One choice, clicked beside the arrow: the next row, and Enter when the field asks for it.
    if (SelectNext()) {
        (void)StoreAndRedraw(1);
    }
    return true;
}

// False tells the caller to skip the store. StoreAndRedraw does not test protection itself, so
// this check is what keeps a key or click from writing to a protected row.
bool xfSubfileExtComboControl::SelectNext() {
    if (IsRowProtected() || m_entries.empty() || m_cellField == nullptr) {
        return false;
    }
    SelectNextItem(*m_cellField);
    BuildDisplayText(0);
    return true;
}

// Has the same guards as SelectNext, for the same reason.
bool xfSubfileExtComboControl::SelectPrevious() {
    if (IsRowProtected() || m_entries.empty() || m_cellField == nullptr) {
        return false;
    }
    SelectPreviousItem(*m_cellField);
    BuildDisplayText(0);
    return true;
}

// Stores the choice, then selects the entries again from the field, so the cell shows what the
// field now holds and not what was asked for. With autoEnter set, a second OnSelectionChanged
// stores the same value again and may press Enter. False means that nothing was stored or that the
// control is gone.
bool xfSubfileExtComboControl::StoreAndRedraw(int autoEnter) {
    if (!OnSelectionChanged(0)) {
        return false;
    }
    // The read-back changes the selection too; without the flag a MarkChanged call during it would
    // start another store.
    m_loading = true;
    SelectFromValue(*m_cellField);
    BuildDisplayText(0);
    m_loading = false;
    PublishValue();
    update();
    if (m_grid != nullptr) {
        m_grid->viewport()->update();
    }
    // Last: the answer to Enter may replace the grid and this control with it.
    return autoEnter == 0 || OnSelectionChanged(1);
}

// Returns 1 while another row may be chosen. The limit is the number of whole codes that fit the
// field: input length 10 with codes of 3 gives 10 / 3 = 3, so the answer turns to 0 at the third
// choice. Single choice has no limit here, and a code length of 0 returns early, before the
// division.
int xfSubfileExtComboControl::CanSelectMore() {
    if (m_single || m_codeLength <= 0 || m_columnField == nullptr) {
        return 1;
    }
    const int limit = m_columnField->GetInputLength() / m_codeLength;
    const auto chosen =
        std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->selected != 0; });
    // At the limit or past it (a value from the host may already hold more): no further row.
    return chosen >= limit ? 0 : 1;
}

void xfSubfileExtComboControl::MarkChanged(int allowAutoEnter) {
    if (!m_loading) {
        (void)OnSelectionChanged(allowAutoEnter);
    }
}

// The one place where a choice reaches the record. It returns false when nothing was written, or
// when the Enter it pressed removed this control; after false the caller must not touch members
// without a check of its own.
bool xfSubfileExtComboControl::OnSelectionChanged(int autoEnter) {
    if (m_loading || m_grid == nullptr || m_cellField == nullptr || m_subfileRow == nullptr ||
        m_columnField == nullptr || m_grid->IsInitialising() != 0) {
        return false;
    }
    // The record's own field, never the column's: new records are copied from the column's field.
    m_subfileRow->SetFieldValue(m_cellField, FormatValue(m_cellField), true);
    PublishValue();
    if (m_list != nullptr) {
        // The open list's face follows the choices.
        BuildDisplayText(0);
        if (auto* face = m_list->findChild<QLabel*>(QStringLiteral("kvExtComboFace"))) {
            face->setText(ShownText());
        }
    }
    m_grid->viewport()->update();
    // Enter needs both the caller's request and the column field's consent, which is asked with
    // this record's indicators.
    if (autoEnter != 0 && m_columnField->IsAutoEnterReady(&m_subfileRow->GetIndicators()) != 0) {
        // PressEnter can delete this object. The guarded pointer turns null in that case, and it
        // is tested before m_grid so that no member of a deleted control is read.
        const QPointer<xfSubfileExtComboControl> self(this);
        (void)m_grid->PressEnter();
        return self != nullptr && m_grid != nullptr;
    }
    return true;
}

void xfSubfileExtComboControl::OpenComboList(int show, xfFieldModel* /*field*/, xfFormatModel* /*format*/) {
    (void)OpenList(show);
}

// Works on the cell loaded last, so Rebuild must have succeeded before. Returns 0 when the list is
// open afterwards and 1 when it was refused for want of a cell or because the row is protected.
int xfSubfileExtComboControl::OpenList(int show) {
    if (m_list != nullptr) {
        return 0;
    }
    if (m_grid == nullptr || m_cellField == nullptr || m_columnField == nullptr || m_grid->GetSubfile() == nullptr) {
        return 1;
    }
    if (IsRowProtected()) {
        return 1;
    }
    // The list closed last time was only hidden; by now its own notification has ended and it can
    // be released.
    if (m_stale != nullptr) {
        m_stale->deleteLater();
        m_stale = nullptr;
    }
    const QRect cell = m_grid->visualRect(m_grid->IndexOfCell(m_row, m_column));
    auto* list = new xfExtendedComboBox(this, this);
    list->setObjectName(QStringLiteral("kvExtComboList"));
    list->setFont(m_grid->font());
    const QPointer<xfSubfileExtComboControl> self(this);
    list->SetClosedHandler([self] {
        if (self != nullptr) {
            self->ResetSECBControl();
        }
    });
    // From here on Init and Rebuild leave the cell alone, so the list and the entries stay in step
    // until it closes.
    m_list = list;
    const int count = static_cast<int>(m_entries.size());
    // A row count given by the field's options is taken as it is. Otherwise the number of entries
    // is used, held between 1 and kExtComboCellMaxRows, so an empty list still opens one row high.
    const int rows = m_visibleRows > 0 ? m_visibleRows : std::clamp(count, 1, kExtComboCellMaxRows);
    m_shownRows = rows;
    const QFontMetrics metrics(list->font());
    // This call also fills the list through its second callback. The search for a checked row
    // further down depends on that.
    const int widest = MeasureItems(
        [&metrics](const std::wstring& text) { return metrics.horizontalAdvance(QString::fromStdWString(text)); },
        [list](const std::wstring& text, int selected) { list->AddItem(text, selected); });
    const int width = widest + 62;
    list->SetVisibleRows(rows, width);
    // Above the rows the closed face of the cell, as a drop-down combo shows its choice over its list.
    auto* face = new QLabel(list);
    face->setObjectName(QStringLiteral("kvExtComboFace"));
    face->setTextFormat(Qt::PlainText);
    face->setText(ShownText());
    face->setIndent(3);
    // Index 0 puts the face above the rows. The rows get a fixed height below, so the face takes
    // whatever height is left.
    if (auto* layout = qobject_cast<QVBoxLayout*>(list->layout())) {
        layout->insertWidget(0, face, 1);
    }
    const int rowsHeight = rows * list->RowHeight();
    list->GetList()->setFixedHeight(rowsHeight);
    const int margins = 2 * (list->frameWidth() + 1);
    // The larger of two needs: cell 20 high, 5 rows of 18 and margins of 4 give max(20 * 6, 90 + 4
    // + 20) = 120. With rows of 22 the second term wins with 110 + 4 + 20 = 134, and no row is cut
    // off.
    const int height = std::max(cell.height() * (rows + 1), rowsHeight + margins + cell.height());
    // The cell's rectangle is in viewport coordinates, while the list is placed on the screen.
    const QPoint topLeft = m_grid->viewport()->mapToGlobal(QPoint(cell.left(), cell.top() - 2));
    list->setGeometry(QRect(topLeft, QSize(width, height)));
    // The first checked row becomes the current one, so the keyboard starts at the present choice.
    // If none is checked, the list's own current row stays.
    for (int row = 0; row < list->GetCount(); ++row) {
        if (list->GetItemChecked(row) != 0) {
            list->SetCurrentRow(row);
            break;
        }
    }
    // ResetSECBControl shows and enables the editor again when the list closes.
    if (show == 0 && m_editor) {
        setVisible(false);
        setEnabled(false);
    }
    list->show();
    list->GetList()->setFocus(Qt::PopupFocusReason);
    return 0;
}

// Called when the list closes. The order matters: detach the list, store the choice, bring back
// the editor and the current cell, and only then let Enter happen.
void xfSubfileExtComboControl::ResetSECBControl() {
    if (m_list == nullptr || m_resetting) {
        return;
    }
    xfTrace(L"xfSubfileExtComboControl::ResetSECBControl");
    m_resetting = true;
    xfExtendedComboBox* closing = m_list;
    // Cleared before the store, so OnSelectionChanged no longer updates the face of a closing list
    // and Rebuild may load again.
    m_list = nullptr;
    // Removed before hide, so that hiding the list cannot call this method a second time.
    closing->SetClosedHandler(nullptr);
    closing->hide();
    if (m_stale != nullptr) {
        m_stale->deleteLater();
    }
    // Still on the way out of its own notification: deleted later.
    m_stale = closing;
    // A choice among the entries replaces the typed code, which must be gone before the value is
    // formatted for the store.
    if (AnySelected()) {
        m_typed.selected = 0;
        m_typed.code.clear();
    }
    // Stored without Enter at first, because the editor and the current cell still have to be
    // restored on a control that surely exists.
    const bool stored = StoreAndRedraw(0);
    if (m_editor) {
        setEnabled(true);
        setVisible(true);
    }
    if (m_grid != nullptr) {
        m_grid->SetCurrentCell(m_row, m_column);
    }
    // Reset before the Enter step, since the object may no longer exist after it.
    m_resetting = false;
    // Last: the answer to Enter may replace the grid and this control with it.
    if (stored) {
        (void)OnSelectionChanged(1);
    }
}

QString xfSubfileExtComboControl::ToolTipText() {
    if (!Rebuild()) {
        return {};
    }
    // Mode 1 writes the tooltip's text into the same m_displayText the cell's face uses, so mode 0
    // is built again straight after the copy.
    BuildDisplayText(1);
    const QString rows = QString::fromStdWString(m_displayText).trimmed();
    BuildDisplayText(0);
    if (rows.isEmpty()) {
        return {};
    }
    // Markup of our own around the escaped host text.
    QString escaped = rows.toHtmlEscaped();
    // Escaping has to come first; done after this step it would turn the inserted line breaks into
    // visible text.
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
}

void xfSubfileExtComboControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const xfCellStyle style =
        m_grid != nullptr ? m_grid->ComposeCellStyle(m_row, m_column) : xfCellStyle();
    // A negative colour in the style means none is set, and the palette's colour is used instead.
    painter.fillRect(rect(), style.background >= 0 ? ColourOf(style.background) : palette().base().color());
    painter.setFont(font());
    (void)Rebuild();
    xfDrawExtComboFace(painter, rect(), ShownText(), AnySelected(),
                       style.text >= 0 ? ColourOf(style.text) : palette().text().color());
}

void xfSubfileExtComboControl::keyPressEvent(QKeyEvent* event) {
    // Shift and the keypad flag are ignored, so keypad arrows and shifted characters count as
    // plain keys. Ctrl or Alt combinations go to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::NoModifier) {
        if (OnGridKeyDown(event->key())) {
            event->accept();
            return;
        }
        const QString typed = event->text();
        // Keys such as Tab, Enter and Backspace give no printable text and so reach the base
        // class.
        if (typed.size() == 1 && typed.front().isPrint()) {
            (void)OnGridChar(typed);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void xfSubfileExtComboControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnLButtonUp(event->position().toPoint(), rect())) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// The grid's side

xfSubfileExtComboControl& xfGridExtComboControl(xfSubfileControl& grid) {
    // Created on first use with the grid as its parent, so the reference lasts no longer than the
    // grid. Searching direct children only keeps out controls of nested widgets.
    auto* control = grid.findChild<xfSubfileExtComboControl*>(kGridControlName, Qt::FindDirectChildrenOnly);
    if (control == nullptr) {
        control = new xfSubfileExtComboControl(grid, &grid, false);
    }
    return *control;
}

// The editor is returned even if its cell could not be loaded; its handlers call Rebuild again and
// refuse events until that succeeds.
QWidget* xfCreateExtComboCellEditor(xfSubfileControl& grid, QWidget* parent, int row, int column) {
    auto* editor = new xfSubfileExtComboControl(grid, parent, true);
    editor->Init(row, column);
    (void)editor->Rebuild();
    return editor;
}

void xfDrawExtComboFace(QPainter& painter, const QRect& cell, const QString& text, bool chosen,
                        const QColor& textColour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A small downward triangle of 5, 3 and 1 pixels, centred 8 pixels left of the right edge.
    const int right = cell.left() + cell.width();
    const int middle = cell.top() + cell.height() / 2;
    painter.setPen(QPen(chosen ? QColor::fromRgb(kExtComboCellArrowChosen) : QColor(Qt::black), 1));
    // For a cell at left 0 and 80 wide, right is 80, one past the last pixel. The lines run from
    // 70 to 74 and from 71 to 73, and the point is at 72.
    painter.drawLine(right - 10, middle - 1, right - 6, middle - 1);
    painter.drawLine(right - 9, middle, right - 7, middle);
    painter.drawPoint(right - 8, middle + 1);
    // The text only when it fits whole: a cut choice would look like another one.
    if (!text.isEmpty() && cell.width() - 16 >= QFontMetrics(painter.font()).horizontalAdvance(text)) {
        painter.setPen(textColour);
        // Host text is drawn as it stands: plain text, never markup.
        painter.drawText(cell.adjusted(4, 2, -12, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    painter.restore();
}

// Uses a state of its own, so painting other cells does not move the shared control away from the
// cell it serves. A cell that cannot be loaded gets neither arrow nor text.
void xfPaintExtComboCell(QPainter& painter, const QRect& cell, xfSubfileControl& grid, int row, int column) {
    xfExtComboCellState state;
    if (!state.Load(grid, row, column)) {
        return;
    }
    const xfCellStyle style = grid.ComposeCellStyle(row, column);
    painter.save();
    painter.setFont(grid.font());
    xfDrawExtComboFace(painter, cell, QString::fromStdWString(state.GetDisplayText()), state.AnyChosen(),
                       style.text >= 0 ? ColourOf(style.text) : grid.palette().text().color());
    painter.restore();
}

namespace {

// The current cell when it is an extended combo cell without an open editor.
bool ClosedExtComboCell(xfSubfileControl& grid, const QModelIndex& index, int& row, int& column) {
    // A cell with an open editor is left out because that widget receives its own keys and clicks.
    if (!index.isValid() || grid.indexWidget(index) != nullptr) {
        return false;
    }
    // The view counts columns from 0, while grid column 0 is the row headings, so view column 0 is
    // grid column 1. Both outputs are also written when the cell turns out to be of another kind.
    row = grid.GridRowOfView(index.row());
    column = index.column() + 1;
    return grid.ComposeCellStyle(row, column).control == kCellControlExtendedCombo;
}

} // namespace

bool xfExtComboCellKey(xfSubfileControl& grid, const QKeyEvent& event) {
    // Other key events, such as the release, would otherwise move the choice a second time for one
    // keystroke.
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    int row = -1;
    int column = -1;
    if (modifiers != Qt::NoModifier || !ClosedExtComboCell(grid, grid.currentIndex(), row, column)) {
        return false;
    }
    xfSubfileExtComboControl& control = xfGridExtComboControl(grid);
    // The control is shared by all cells of the grid, so it must be pointed at the current one
    // before each event. While its list is open, Init keeps the list's cell.
    control.Init(row, column);
    if (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down) {
        return control.OnGridKeyDown(event.key());
    }
    const QString typed = event.text();
    if (typed.size() == 1 && typed.front().isPrint()) {
        return control.OnGridChar(typed);
    }
    return false;
}

bool xfExtComboCellClick(xfSubfileControl& grid, const QMouseEvent& event) {
    // Clicks with Shift or Ctrl are left to the grid.
    if (event.button() != Qt::LeftButton || event.modifiers() != Qt::NoModifier) {
        return false;
    }
    const QPoint point = event.position().toPoint();
    const QModelIndex index = grid.indexAt(point);
    int row = -1;
    int column = -1;
    // Only the current cell: a click that did not make its cell current (a range being selected) is not
    // the cell's.
    if (index != grid.currentIndex() || !ClosedExtComboCell(grid, index, row, column)) {
        return false;
    }
    xfSubfileExtComboControl& control = xfGridExtComboControl(grid);
    control.Init(row, column);
    // The point and the cell's rectangle are both in viewport coordinates, as the arrow test in
    // OnLButtonUp needs.
    return control.OnLButtonUp(point, grid.visualRect(index));
}
