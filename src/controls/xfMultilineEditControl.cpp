/*
 * Shows a field's text in a multi-line box and carries the user's changes back to the field model.
 * UpdateFromModel brings the model's text in; keys and pastes are cased, cut to the free room and
 * let through with m_typing raised, which is how OnEnChange tells them from the program's own
 * changes. StoreValue writes back only while the control's changed flag is up. Popup results skip
 * the typing path and are stored at once.
 */
#include "xfMultilineEditControl.h"

#include "xfCalcolatrice.h"
#include "xfDrawingAndFormatting.h"
#include "xfEditControl.h"
#include "xfFieldController.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "za400EnvironmentControl.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>

#include <algorithm>

namespace {

constexpr int kEditableNotes = 45;
constexpr int kReadOnlyNotes = 48;

} // namespace

xfMultilineEditControl::xfMultilineEditControl(QWidget* parent) : QPlainTextEdit(parent) {
    SetWindow(this);
    // Tab leaves the field as in every other input field; the host's text has no tab characters.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    setAcceptDrops(false);
    // The program's own setPlainText changes the text too: only a change after a key, cut or paste counts.
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { OnEnChange(); });
}

xfMultilineEditControl::~xfMultilineEditControl() = default;

// A box with no field bound counts as editable.
bool xfMultilineEditControl::IsReadOnlyText() const {
    const xfFieldModel* field = GetField();
    return field != nullptr && field->GetComponentKind() == kReadOnlyNotes;
}

int xfMultilineEditControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    // Needs the binding made above, since the kind is read from the bound field.
    if (IsReadOnlyText()) {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
    } else {
        setFrameShape(QFrame::StyledPanel);
    }
    UpdateFromModel();
    return 1;
}

void xfMultilineEditControl::Reposition() {
    PlaceAtModelRect();
}

void xfMultilineEditControl::UpdateFromModel() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        // Without a field the text, the limit and the changed flag all stay as they are.
        return;
    }
    // The input length may follow the screen's indicators, as the line edit's limit does.
    m_maxLength = std::max(1, field->GetInputLength());
    std::wstring display;
    field->FormatForDisplay(display, field->GetShownText());
    // The box is about to match the model, so nothing is left to store; a caller that wants the
    // value stored again must raise the flag after this method, as ShowModelValue does.
    SetChanged(false);
    const QString text = QString::fromStdWString(display);
    // Setting the same text again would still reset the caret and the undo history, so an equal
    // text is left alone.
    if (toPlainText() != text) {
        // setPlainText emits textChanged before it returns; with the flag still up OnEnChange
        // would take the load for typing.
        m_typing = false;
        setPlainText(text);
    }
    xfApplyFieldColours(*this, *this, QPalette::Base);
    if (IsReadOnlyText()) {
        // The read-only text lies on the format's own background.
        if (xfFormatModel* format = GetFieldFormat()) {
            // Runs after xfApplyFieldColours, so the format's background has the last word on the
            // Base colour.
            QPalette shown = palette();
            shown.setColor(QPalette::Base, xfToQColor(static_cast<xfColorRef>(
                                               format->GetBackgroundColour(*xfGetEnvironment()))));
            setPalette(shown);
        }
    }
}

void xfMultilineEditControl::ShowModelValue() {
    UpdateFromModel();
    // Has to follow UpdateFromModel, which clears the flag; with it raised the next saving
    // exchange stores the value.
    SetChanged(true);
}

int xfMultilineEditControl::DoDataExchange(int save) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 1;
    }
    if (save == 0) {
        m_typing = false;
        UpdateFromModel();
    } else if (field->IsChanged() != 0 || IsChanged()) {
        (void)StoreValue();
    }
    return 1;
}

// Gives 1 when the model took the text and 0 when there was no field or no change in the box.
int xfMultilineEditControl::StoreValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsChanged()) {
        return 0;
    }
    std::wstring plain;
    field->FormatPlainValue(plain, toPlainText().toStdWString());
    // Lowered before the model is told: should SetValue lead back here, the second call ends at
    // the check above.
    SetChanged(false);
    field->SetValue(plain, true);
    field->SetChanged(true);
    return 1;
}

void xfMultilineEditControl::FocusAndSelectAll() {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr || environment->GetOption(xfUiOption::DisableSelMulti) == 0) {
        xfFieldViewport::FocusAndSelectAll();
        selectAll();
        return;
    }
    // This path does not go through the base class, so the model check and the focus notice are
    // made here. The text's selection is not touched.
    if (GetModel() == nullptr) {
        return;
    }
    NotifyFieldFocus();
    setFocus(Qt::OtherFocusReason);
}

void xfMultilineEditControl::BuildContextMenu(xfMenuItems& menu) {
    xfFieldMenuState state = GetMenuState();
    state.putRule.clear();
    state.hasHelpTopic = false;
    state.helpTopicCaption.clear();
    state.copyHidden = true;
    xfBuildEditFieldMenu(state, menu);
}

int xfMultilineEditControl::CreateController() {
    // The base class goes first, because the controller fetched below must exist by then.
    const int made = xfFieldViewport::CreateController();
    // The mouse reaches the text area, not the frame: the controller watches both.
    GetFieldController()->Attach(viewport());
    return made;
}

void xfMultilineEditControl::ShowCalendar() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !xfEditControl::IsCalendarDateField(*field) || isReadOnly() || !isEnabled()) {
        return;
    }
    // The calendar answers later, when the box may be gone; the guarded pointer is null by then.
    // Closing without a pick leaves the text and the changed flag alone.
    QPointer<xfMultilineEditControl> self(this);
    (void)xfEditControl::OpenFieldCalendar(*this, *field, toPlainText().toStdWString(),
                                           [self](const std::wstring& text, bool picked) {
                                               if (self != nullptr && picked) {
                                                   self->TakePopupText(text);
                                               }
                                           });
}

void xfMultilineEditControl::ShowCalculator() {
    xfFieldModel* field = GetField();
    if (field == nullptr || field->GetDataType() != L'N' || isReadOnly() || !isEnabled()) {
        return;
    }
    auto* calculator = new xfCalcolatrice(*field, nullptr, this);
    QPointer<xfMultilineEditControl> self(this);
    calculator->SetResultReceiver([self](const std::wstring& shown) {
        if (self == nullptr) {
            return;
        }
        // The result arrives as shown, with grouping: with a point as thousands separator
        // "1.234,50" becomes "1234,50". A separator of zero means there is nothing to erase.
        std::wstring text = shown;
        if (const za400EnvironmentControl* environment = xfGetEnvironment()) {
            if (const wchar_t thousands = environment->GetThousandsSeparator(); thousands != L'\0') {
                std::erase(text, thousands);
            }
        }
        self->TakePopupText(text);
    });
    calculator->move(mapToGlobal(QPoint(0, height())));
    calculator->show();
}

// The typing flag stays down, so OnEnChange neither applies keyword entries nor moves the focus.
// The changed flag must therefore be raised by hand, or StoreValue would return without storing.
// The final UpdateFromModel replaces the raw result with the model's display form.
void xfMultilineEditControl::TakePopupText(const std::wstring& text) {
    m_typing = false;
    setPlainText(QString::fromStdWString(text));
    SetChanged(true);
    (void)StoreValue();
    UpdateFromModel();
}

void xfMultilineEditControl::contextMenuEvent(QContextMenuEvent* event) {
    // The right button already opened the field's menu through the controller; the box's own menu never
    // shows.
    event->accept();
}

// With a limit of 10, 8 characters in the box and 3 of them selected, 10 - (8 - 3) = 5 may come
// in. The result is negative when the text is already longer than the limit, so callers must
// handle values below zero.
int xfMultilineEditControl::Room() const {
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return m_maxLength - (static_cast<int>(toPlainText().size()) - selected);
}

// Upper-casing can lengthen a text ("ß" becomes "SS"), which is why callers cut to the room after
// this call and not before.
QString xfMultilineEditControl::Cased(const QString& text) const {
    const xfFieldModel* field = GetField();
    return field != nullptr && !field->IsLowerCaseAllowed() ? text.toUpper() : text;
}

void xfMultilineEditControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The host's field is one text: Enter belongs to the form, as in the line edit.
        event->ignore();
        return;
    }
    // Raised for keys without text as well, because Backspace, Delete and the cut shortcut change
    // the text too.
    m_typing = true;
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (printable && !isReadOnly()) {
        const int room = Room();
        if (room <= 0) {
            m_typing = false;
            // The box is full: the key is consumed here, so it does not travel on to the parent
            // widget.
            event->accept();
            return;
        }
        const QString cased = Cased(typed).left(room);
        if (cased != typed) {
            // The text of a key event cannot be changed, so a copy carrying the cased text goes to
            // the base class. Qt looks at the original afterwards, hence the accepted state is
            // copied back.
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), cased, event->isAutoRepeat(),
                              static_cast<ushort>(event->count()));
            QPlainTextEdit::keyPressEvent(&changed);
            event->setAccepted(changed.isAccepted());
            m_typing = false;
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
    // OnEnChange lowers the flag when the text changed, but an arrow key changes nothing; left up,
    // it would make the next setPlainText count as typing.
    m_typing = false;
}

void xfMultilineEditControl::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || isReadOnly() || !source->hasText()) {
        return;
    }
    QString text = source->text();
    // The host keeps the notes as one text: line breaks of the pasted text become blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // Must come after the "\r\n" pair is replaced: "a\r\nb" then gives one blank, where replacing
    // the single characters first would give two.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // With a limit of 10 and 8 characters in the box, a pasted "abcd" comes in as "AB" when lower
    // case is not allowed.
    text = Cased(text).left(std::max(0, Room()));
    if (text.isEmpty()) {
        return;
    }
    m_typing = true;
    // insertText replaces the selection, which Room already counted as free.
    textCursor().insertText(text);
    m_typing = false;
}

void xfMultilineEditControl::OnEnChange() {
    // The marks lie over the text, so the whole area is repainted, after the program's own changes
    // as well.
    viewport()->update();
    xfFieldModel* field = GetField();
    if (!m_typing || field == nullptr) {
        return;
    }
    // Lowered before the calls below, so a text they set in this box is not taken for another user
    // edit.
    m_typing = false;
    SetChanged(true);
    m_notYetAdvanced = true;
    if (field->GetComponentKind() != kEditableNotes) {
        return;
    }
    field->ApplyKeywordEntries(dynamic_cast<xfFormatModel*>(field->GetOwner()), 1);
    const int length = static_cast<int>(toPlainText().size());
    // Moves on when a user's change, typed or pasted, brings the text exactly to the limit: with a
    // limit of 10, the tenth character does it.
    if (length != 0 && length == m_maxLength && GetParentView() != nullptr) {
        GetParentView()->FocusNextControl(*this);
        m_notYetAdvanced = false;
    }
}

void xfMultilineEditControl::paintEvent(QPaintEvent* event) {
    // The text is painted first, so that the marks end up on top of it.
    QPlainTextEdit::paintEvent(event);
    const bool commands = CountCommands() > 0;
    const bool links = CountAttachments() > 0;
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if ((!commands && !links) || drawing == nullptr) {
        return;
    }
    // The text area is a widget of its own inside the frame, and this event paints that widget, so
    // the painter must be opened on the viewport.
    QPainter painter(viewport());
    // Both corners belong to the rectangle: in a viewport 100 pixels wide it runs from 0 to 98 and
    // leaves the last column, 99, free; the height works the same way.
    const QRect area(QPoint(0, 0), QPoint(viewport()->width() - 2, viewport()->height() - 2));
    if (commands) {
        drawing->DrawMarkRed(painter, area, false);
    }
    if (links) {
        drawing->DrawMarkGreen(painter, area.topLeft(), false);
    }
}
