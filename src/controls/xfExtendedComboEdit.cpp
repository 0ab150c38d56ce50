/*
 * Runs the closed one-line box: mouse, keys and data exchange change the entry list kept by the
 * base class, and the box then shows the result. Showing takes two steps: BuildDisplayText
 * composes m_displayText from the state and ShowDisplayText copies it into the line edit and
 * repaints. DoDataExchange(0) reads rows and selection from the field, while a nonzero argument
 * closes the list and writes a changed value back. The popup sits in m_dropDown while open and in
 * m_stale once closed, until it can be deleted. Work that may press Enter comes last, since the
 * answer can replace this control.
 */
#include "xfExtendedComboEdit.h"

#include "xfExtendedComboBox.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfMainFrameServices.h"
#include "xfPlainText.h"
#include "xfTrace.h"
#include "xfUpperCaseEdit.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// QColor::fromRgb ignores the alpha byte, so a plain 0xRRGGBB constant gives an opaque colour.
QColor Rgb(unsigned rgb) {
    return QColor::fromRgb(rgb);
}

// Removes blanks only, not tabs; a text of nothing but blanks becomes empty. It lets typed text
// match listed values that are padded on the left.
std::wstring TrimLeftBlanks(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L' ');
    return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

} // namespace

// The line edit's own frame is off because paintEvent draws one.
xfExtendedComboEdit::xfExtendedComboEdit(QWidget* parent) : QLineEdit(parent) {
    SetWindow(this);
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    // Makes Qt repaint the box when the pointer enters or leaves, which the hover colours depend
    // on.
    setAttribute(Qt::WA_Hover, true);
}

// Either pointer may be null: QPointer clears itself when Qt has already deleted the list.
xfExtendedComboEdit::~xfExtendedComboEdit() {
    // The lists are children of this window and go with it; they must not call back meanwhile.
    for (xfExtendedComboBox* list : {m_dropDown.data(), m_stale.data()}) {
        if (list != nullptr) {
            list->SetOwner(nullptr);
            list->SetClosedHandler(nullptr);
        }
    }
}

xfExtendedComboBox* xfExtendedComboEdit::GetDropDown() const {
    return m_dropDown;
}

// The order matters: ParseOptions sets the width that AdjustFieldWidth applies and the list field
// that LoadEntries reads, and the typing mode decides the length limit before any text is set.
int xfExtendedComboEdit::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    // With row -1 the list field is looked up without a particular row, whatever the record type.
    ParseOptions(*model, -1);
    AdjustFieldWidth();
    if (m_listField != nullptr) {
        LoadEntries(*model);
    }
    if (m_freeTyping) {
        m_single = true;
        setReadOnly(false);
        // At least 1, because a line edit with a maximum length of 0 takes no text at all.
        setMaxLength(std::max(1, model->GetInputLength()));
    } else {
        setCursor(Qt::ArrowCursor);
        setReadOnly(true);
        // The input length limits typing only: the chosen rows' texts are shown whole.
        setMaxLength(32767);
    }
    BuildDisplayText(0);
    ShowDisplayText();
    if (IsFieldProtected(*model) != 0 || IsDefaultValue(*model) != 0) {
        MarkChanged(0);
    }
    (void)DoDataExchange(0);
    return 1;
}

void xfExtendedComboEdit::Reposition() {
    PlaceAtModelRect();
    AdjustFieldWidth();
}

// The width option counts in cells and replaces the field's own width only when it is above 0 and
// differs from it. With left 100, 20 columns and a cell of 8 pixels, right becomes 260, and the
// arrow strip moves it to 272. Negative sizes are cut to 0.
void xfExtendedComboEdit::AdjustFieldWidth() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    const xfPixelRect& r = field->GetPixelRect();
    int right = r.right;
    xfFormatViewport* view = GetOwner();
    if (field->GetOwner() != nullptr && m_width > 0 && m_width != field->GetSizeX() && view != nullptr) {
        right = r.left + static_cast<int>(m_width * view->GetCellWidth());
    }
    right += kExtendedComboArrowWidth;
    setGeometry(r.left, r.top, std::max(0, right - r.left), std::max(0, r.bottom - r.top));
}

void xfExtendedComboEdit::ShowDisplayText() {
    const QString shown = QString::fromStdWString(m_displayText);
    // setText drops the selection and undo history and moves the cursor to the end, so it runs
    // only for a different text. The repaint is always asked for, as paintEvent draws from
    // m_displayText itself.
    if (text() != shown) {
        setText(shown);
    }
    update();
}

int xfExtendedComboEdit::DoDataExchange(int save) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 1;
    }
    if (save != 0) {
        // Closing the list here is part of a submit already on its way: it presses no Enter of its own.
        CloseDropDown(false);
        // CloseDropDown has just parked the list here. deleteLater waits for the event loop, so a
        // list whose own call is still on the stack is not destroyed under it.
        if (m_stale != nullptr) {
            m_stale->deleteLater();
            m_stale = nullptr;
        }
        if (field->IsChanged() || IsChanged()) {
            WriteValue(*field);
            field->ApplyKeywordEntries(dynamic_cast<xfFormatModel*>(field->GetOwner()), 1);
        }
        return 1;
    }
    m_userChanged = false;
    if (m_freeTyping) {
        // The field's text is kept as typed text, so a value that matches no row still shows.
        // LoadEntries leaves m_typed.code and its selected mark alone, and a matching row later
        // takes precedence in BuildDisplayText.
        const std::wstring shown = field->GetShownText();
        if (!shown.empty()) {
            m_typed.code = shown;
            m_typed.selected = 1;
        }
    }
    // The rows must exist before the value can be matched against them.
    LoadEntries(*field);
    SelectFromValue(*field);
    if (m_typed.selected != 0 && !m_typed.code.empty()) {
        BuildDisplayText(0);
    }
    ShowDisplayText();
    // Cleared only now, because SelectFromValue may itself have marked the field as changed.
    field->SetChanged(false);
    SetChanged(false);
    // A protected field, or one still holding its default, is marked again so that the next save
    // writes it even if the user touched nothing.
    if (IsFieldProtected(*field) != 0 || IsDefaultValue(*field) != 0) {
        MarkChanged(0);
    }
    PaintBackground();
    return 1;
}

int xfExtendedComboEdit::UpdateState() {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr) {
        return 0;
    }
    // A field of an inactive format is hidden and disabled here, without asking the base class.
    if (format != nullptr && !format->IsFormatActive(format->GetName())) {
        setVisible(false);
        setEnabled(false);
        return 1;
    }
    return xfFieldViewport::UpdateState();
}

void xfExtendedComboEdit::TakeFocus() {
    m_focus = true;
    update();
}

int xfExtendedComboEdit::CanSelectMore() {
    return AllowsAnotherCheck(GetField());
}

// Records the change in the field. With 0 it stops there; otherwise the change counts as the
// user's and may press Enter at once. Callers must do nothing with the control after a nonzero
// call, since it may be gone.
void xfExtendedComboEdit::MarkChanged(int allowAutoEnter) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    field->SetChanged(true);
    if (allowAutoEnter == 0) {
        return;
    }
    m_userChanged = true;
    if (HasCheck(xfCheckCodeFlag(xfCheckCode::AutoEnter)) && field->IsAutoEnterReady() != 0) {
        (void)PressEnter();
    }
}

void xfExtendedComboEdit::OpenComboList(int show, xfFieldModel* field, xfFormatModel* format) {
    if (field == nullptr || format == nullptr || IsFieldProtected(*field) != 0) {
        return;
    }
    // One list at a time: a second request leaves the open one as it is.
    if (m_dropDown != nullptr) {
        return;
    }
    if (m_stale != nullptr) {
        m_stale->deleteLater();
        m_stale = nullptr;
    }
    auto* list = new xfExtendedComboBox(this, this);
    list->setFont(font());
    // The handler holds a guarded pointer instead of this, so a late call after the control's end
    // does nothing.
    QPointer<xfExtendedComboEdit> self(this);
    list->SetClosedHandler([self] {
        if (self != nullptr) {
            self->ResetSECBControl();
        }
    });
    m_dropDown = list;
    // With show 0 the box itself disappears while the list is open; CloseDropDown brings it back.
    if (show == 0) {
        setVisible(false);
        setEnabled(false);
    }
    const QFontMetrics metrics(list->font());
    // One pass does both jobs: it fills the list and returns the widest row. The metrics come from
    // the list's font, which therefore has to be set before.
    const int widest = MeasureItems(
        [&metrics](const std::wstring& row) { return metrics.horizontalAdvance(QString::fromStdWString(row)); },
        [list](const std::wstring& row, int selected) { list->AddItem(row, selected); });
    list->SetVisibleRows(DropRowCount(), widest + 62);
    // Taken after SetVisibleRows, since the list's size is known only then. The list starts at the
    // box's lower left corner, in screen coordinates.
    QRect placed(mapToGlobal(QPoint(0, height())), list->size());
    // A list that would pass the right edge of the frame's client area opens shifted left.
    if (const xfMainFrameServices* frame = xfGetMainFrameServices()) {
        const QRect client = frame->GetClientArea();
        if (placed.right() > client.right()) {
            // With the client area ending at 1000 and the list at 1040, the list moves left by 40
            // + 15 and ends at 985.
            placed.moveLeft(placed.left() - (placed.right() - client.right()) - 15);
        }
    }
    list->move(placed.topLeft());
    // The first checked row becomes the current one, so the keys start from the present choice.
    for (int row = 0; row < list->GetCount(); ++row) {
        if (list->GetItemChecked(row) != 0) {
            list->SetCurrentRow(row);
            break;
        }
    }
    list->show();
    list->GetList()->setFocus(Qt::PopupFocusReason);
}

// The way out when the list itself reports its closing: unlike the close during a save, it may
// press Enter.
void xfExtendedComboEdit::ResetSECBControl() {
    CloseDropDown(true);
}

// Takes the choice over into the box and retires the popup. Does nothing without an open list or
// when entered again through events that its own hide or focus change sets off.
void xfExtendedComboEdit::CloseDropDown(bool pressEnter) {
    if (m_dropDown == nullptr || m_resetting) {
        return;
    }
    xfTrace(L"xfExtendedComboEdit::ResetSECBControl");
    m_resetting = true;
    // A chosen row replaces typed text. If the typed mark stayed, FormatValue would return the
    // typed code instead of the row's.
    if (std::any_of(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->selected != 0; })) {
        m_typed.selected = 0;
        m_typed.code.clear();
    }
    xfFieldModel* field = GetField();
    // Closing counts as a change whether or not a row was toggled.
    if (field != nullptr) {
        field->SetChanged(true);
        m_userChanged = true;
    }
    BuildDisplayText(0);
    ShowDisplayText();
    xfExtendedComboBox* closing = m_dropDown;
    // Pointer and handler are cleared before the hide, so a closing notice raised by it finds
    // nothing left to close.
    m_dropDown = nullptr;
    closing->SetClosedHandler(nullptr);
    closing->hide();
    // An older parked list is released before its pointer is overwritten; otherwise it would stay
    // until this window is destroyed.
    if (m_stale != nullptr) {
        m_stale->deleteLater();
    }
    // Still on the way out of its own notification: deleted later.
    m_stale = closing;
    // Qt gives the focus only to an enabled widget, so this comes before setFocus.
    setEnabled(true);
    setVisible(true);
    setFocus(Qt::OtherFocusReason);
    m_resetting = false;
    xfTrace(L"xfExtendedComboEdit::ResetSECBControl end");
    // Last: pressing Enter may answer with a screen that replaces this control.
    if (pressEnter) {
        MarkChanged(1);
    }
}

int xfExtendedComboEdit::RouteKeyMessage(int message, QEvent* event) {
    if (message == kMsgKeyDown && event != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Up and Down step through the rows while the list is closed, without automatic Enter. In
        // a protected field the selection stays, but the key is still reported as handled.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && m_dropDown == nullptr && m_single &&
            !m_freeTyping && GetField() != nullptr) {
            if (key->key() == Qt::Key_Up) {
                SelectPreviousItem(*GetField());
            } else {
                SelectNextItem(*GetField());
            }
            BuildDisplayText(0);
            ShowDisplayText();
            return 1;
        }
    }
    return xfFieldViewport::RouteKeyMessage(message, event);
}

void xfExtendedComboEdit::keyPressEvent(QKeyEvent* event) {
    // The line edit handles the key first, so text() below already holds the result of the
    // keystroke.
    QLineEdit::keyPressEvent(event);
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    // Delete unchecks all rows and keeps the remaining text as typed code. BuildDisplayText uses
    // that code only with free typing, so outside header mode a read-only box goes empty.
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        m_typed.code = text().toStdWString();
        m_typed.selected = 1;
        ClearSelection();
        MarkChanged(0);
        BuildDisplayText(0);
        ShowDisplayText();
        return;
    }
    const QString typed = event->text();
    // Only one printable character or Backspace (0x08) counts as typing; arrows and function keys
    // end here.
    if (typed.size() != 1 || (!typed.front().isPrint() && typed.front() != QChar(0x08))) {
        return;
    }
    event->accept();
    if (typed.front() == QLatin1Char(' ') && !m_freeTyping) {
        OpenDropDownList(1, field, GetFieldFormat());
        return;
    }
    if (m_freeTyping && !field->IsLowerCaseAllowed()) {
        xfUpperCaseText(*this);
    }
    MarkChanged(0);
    m_typed.selected = 1;
    const std::wstring window = text().toStdWString();
    const std::vector<std::wstring>& values = field->GetValueList();
    // Typing is accepted while some listed value begins with it, or when no values are listed.
    // With the values "10" and "25", "1" is accepted; "13" is refused and the text returns to "1".
    const bool accepted = values.empty() || std::any_of(values.begin(), values.end(), [&](const std::wstring& v) {
                              return TrimLeftBlanks(v).starts_with(window);
                          });
    // From here on the typed text is the choice: a row left selected would win over it in
    // BuildDisplayText.
    ClearSelection();
    if (accepted) {
        m_typed.code = window;
    } else {
        setText(QString::fromStdWString(m_typed.code));
    }
    BuildDisplayText(0);
    // With free typing the line edit already shows the text, and setting it again could move the
    // cursor.
    if (!m_freeTyping) {
        ShowDisplayText();
    }
    update();
}

void xfExtendedComboEdit::keyReleaseEvent(QKeyEvent* event) {
    update();
    BuildDisplayText(0);
    QLineEdit::keyReleaseEvent(event);
}

void xfExtendedComboEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    xfFieldModel* field = GetField();
    if (field == nullptr || event->button() != Qt::LeftButton) {
        return;
    }
    // The strip is 12 pixels wide: in a box of 120 pixels it starts at x = 108.
    const bool onArrow = event->position().x() >= width() - kExtendedComboArrowWidth;
    // Single selection without a header separates the two areas: the arrow opens the list, while a
    // click beside it steps to the next row or, with free typing, just places the cursor.
    // Otherwise a click anywhere opens the list, except that free typing still needs the arrow.
    if (m_single && !m_header) {
        if (m_freeTyping) {
            if (onArrow) {
                OpenDropDownList(1, field, GetFieldFormat());
            }
        } else if (!onArrow) {
            // MoveSelection may press Enter and the answer may delete this control, so no member
            // may be touched until the pointer has been checked.
            QPointer<xfExtendedComboEdit> self(this);
            MoveSelection(*field);
            if (self == nullptr) {
                return;
            }
            ShowDisplayText();
        } else {
            OpenDropDownList(1, field, GetFieldFormat());
        }
    } else if (!m_freeTyping || onArrow) {
        OpenDropDownList(1, field, GetFieldFormat());
    }
    if (!m_focus) {
        TakeFocus();
    }
}

void xfExtendedComboEdit::focusInEvent(QFocusEvent* event) {
    xfTrace(L"xfExtendedComboEditBase::EditSetFocus");
    QLineEdit::focusInEvent(event);
    TakeFocus();
    xfTrace(L"xfExtendedComboEditBase::EditSetFocus -End");
}

void xfExtendedComboEdit::focusOutEvent(QFocusEvent* event) {
    m_focus = false;
    QLineEdit::focusOutEvent(event);
    update();
}

void xfExtendedComboEdit::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    if (!m_hover) {
        m_hover = true;
        update();
    }
}

// A leave report is ignored while the pointer is still over the box. The position alone would also
// fit when another window covers it, so underMouse has to agree.
int xfExtendedComboEdit::OnMouseLeave() {
    if (rect().contains(mapFromGlobal(QCursor::pos())) && underMouse()) {
        return 0;
    }
    m_hover = false;
    update();
    return 0;
}

// The comparison swaps the colours for header mode: an ordinary box has the light face until
// hovered, a header box only while hovered.
QColor xfExtendedComboEdit::BackgroundColour() const {
    return m_hover == m_header ? Rgb(kExtendedComboFace) : palette().color(QPalette::Button);
}

// The arrow is three shrinking rows. In a box of 100 by 20 they cover x 93 to 97 at y 9, 94 to 96
// at y 10, and 95 at y 11.
void xfExtendedComboEdit::DrawArrow(QPainter& painter, const QRect& client) {
    xfFieldModel* field = GetField();
    const bool chosen = field != nullptr && HasSelection(*field) != 0;
    painter.setPen(chosen ? Rgb(kExtendedComboArrowSet) : QColor(Qt::black));
    const int right = client.left() + client.width();
    const int middle = client.top() + client.height() / 2;
    painter.drawLine(right - 7, middle - 1, right - 3, middle - 1);
    painter.drawLine(right - 6, middle, right - 4, middle);
    painter.drawPoint(right - 5, middle + 1);
}

void xfExtendedComboEdit::paintEvent(QPaintEvent* event) {
    // A pending text is composed just before it is drawn.
    if (m_textPending) {
        m_textPending = false;
        BuildDisplayText(0);
        ShowDisplayText();
    }
    const QRect client = rect();
    const int right = client.width();
    if (m_freeTyping) {
        // The line edit paints text, cursor and selection itself. The second painter is opened
        // only after it returns, as a widget can have one active painter at a time.
        QLineEdit::paintEvent(event);
        QPainter painter(this);
        DrawArrow(painter, client);
        painter.setPen(m_hover ? Rgb(kExtendedComboFrame) : QColor(Qt::white));
        painter.drawLine(right - kExtendedComboArrowWidth, 1, right - kExtendedComboArrowWidth, client.height() + 2);
        return;
    }
    QPainter painter(this);
    const QColor background = BackgroundColour();
    painter.fillRect(client, background);
    painter.setPen(Rgb(kExtendedComboFrame));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, hence the
    // -1.
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    xfFieldModel* field = GetField();
    // A box without a field is drawn like a protected one, with no arrow.
    const bool isProtected = field == nullptr || IsFieldProtected(*field) != 0;
    if (!isProtected) {
        DrawArrow(painter, client);
        if (m_hover) {
            painter.setPen(Rgb(kExtendedComboFrame));
            painter.drawLine(right - kExtendedComboArrowWidth, 2, right - kExtendedComboArrowWidth,
                             client.height() - 1);
        }
    }
    // The text: inside the frame, clear of the arrow; cut with an ellipsis when it is wider than the box,
    // so that a long choice never looks like no choice.
    const QRect textArea(client.left() + 4, client.top() + 2,
                         std::max(0, client.width() - (isProtected ? 2 : 10) - 4 - 5),
                         std::max(0, client.height() - 2));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // In a box 100 pixels wide the text gets 81 (100 - 10 - 4 - 5), or 89 when protected, where no
    // arrow needs room.
    const QString shown =
        fontMetrics().elidedText(QString::fromStdWString(m_displayText), Qt::ElideRight, textArea.width());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (m_focus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QRect(QPoint(client.left() + 3, client.top() + 3), QPoint(client.right(), client.bottom() - 1));
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

QString xfExtendedComboEdit::ToolTipText() {
    // The row form is built in m_displayText itself, so the box's own text must be rebuilt before
    // anything draws it.
    BuildDisplayText(1);
    const QString rows = QString::fromStdWString(m_displayText);
    BuildDisplayText(0);
    QString kept;
    for (const QString& row : rows.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // The line break counts too: after a row of 1000 characters, one of 30 would make 1031 and
        // is left out whole. Only a first row that is too long by itself is cut.
        const qsizetype added = row.size() + (kept.isEmpty() ? 0 : 1);
        if (kept.size() + added > kExtendedComboToolTipMax) {
            if (kept.isEmpty()) {
                kept = row.left(kExtendedComboToolTipMax);
            }
            break;
        }
        kept += (kept.isEmpty() ? QString() : QStringLiteral("\n")) + row;
    }
    if (kept.isEmpty()) {
        return {};
    }
    return xfPlainTipText(kept);
}

bool xfExtendedComboEdit::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipText();
        if (tip.isEmpty()) {
            // An empty tip also removes one still on the screen.
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QLineEdit::event(event);
}
