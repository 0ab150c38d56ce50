#include "xfMaskedFieldControl.h"

#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfMessageBox.h"
#include "xfMessageBoxDialog.h"
#include "xfPopupCalendar.h"

#include <QDate>
#include <QKeyEvent>

xfMaskedFieldControl::xfMaskedFieldControl(QWidget* parent) : QLineEdit(parent) {
    SetWindow(this);
    setTextMargins(0, 0, 0, 0);
    // Only the user's edits count as changes; the program's own setText does not.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString&) { OnUserEdit(); });
}

xfMaskedFieldControl::~xfMaskedFieldControl() = default;

void xfMaskedFieldControl::Reposition() {
    PlaceInputAtModelRect();
}

int xfMaskedFieldControl::DoDataExchange(int save) {
    return ExchangeFieldValue(save, [this] { UpdateFromModel(); });
}

void xfMaskedFieldControl::ShowModelValue() {
    UpdateFromModel();
    // What the model took is what the next store must keep.
    SetChanged(true);
}

void xfMaskedFieldControl::OnUserEdit() {
    SetChanged(true);
}

void xfMaskedFieldControl::StoreText(const std::wstring& text) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    SetChanged(false);
    field->SetValue(text, true);
    field->SetChanged(true);
}

void xfMaskedFieldControl::keyPressEvent(QKeyEvent* event) {
    if (RefuseKeyedCharacter(*event, true)) {
        return;
    }
    const QString keyed = event->text();
    const bool printable = keyed.size() == 1 && keyed.front().isPrint() &&
                           (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    const QString before = displayText();
    const int caret = cursorPosition();
    const QPointer<xfMaskedFieldControl> self(this);
    QLineEdit::keyPressEvent(event);
    // The template drops a character it has no position for (past its last position, or one its position
    // does not take) without a word: the user hears and reads that it was not taken.
    if (printable && self != nullptr && isVisible() && displayText() == before && cursorPosition() == caret) {
        SignalRefusedCharacter();
    }
}

void xfMaskedFieldControl::RefuseValue(int result, RefusalReport report) {
    std::wstring message;
    if (xfFieldModel* field = GetField()) {
        (void)field->GetValidationMessage(result, message, GetShownName());
    }
    if (!message.empty()) {
        if (report == RefusalReport::MessageDialog) {
            (void)xfMessageBoxDialog::Show(message, window());
        } else {
            (void)xfMessageBox(message, L"", xfMsgButtons::Ok, xfMsgIcon::Error);
        }
    }
    clear();
    setFocus(Qt::OtherFocusReason);
}

void xfMaskedFieldControl::ApplyColours() {
    xfApplyFieldColours(*this, *this, QPalette::Base);
}

void xfMaskedFieldControl::OpenPopupCalendar(int day, int month, int year) {
    m_calendarDay = day;
    m_calendarMonth = month;
    m_calendarYear = year;
    // A calendar still open from before goes first.
    delete m_calendar;
    int first = 0;
    int last = 0;
    GetCalendarYears(first, last);
    const QPointer<xfMaskedFieldControl> self(this);
    m_calendar = xfPopupCalendar::Open(
        this, QDate(year, month, day),
        [self](const QDate& date, bool picked) {
            if (self != nullptr) {
                self->OnDatePicked(date.day(), date.month(), date.year(), picked);
            }
        },
        first != 0 ? QDate(first, 1, 1) : QDate(), last != 0 ? QDate(last, 12, 31) : QDate());
}

xfPopupCalendar* xfMaskedFieldControl::GetCalendar() const {
    return m_calendar;
}

void xfMaskedFieldControl::GetToday(int& day, int& month, int& year) {
    xfFieldModel::ResolveSpecialDate(L"*TODAY", year, month, day);
}
