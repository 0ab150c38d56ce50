#include "xfEditControl.h"

#include "DateFunctions.h"
#include "FieldAttributes.h"
#include "FieldDates.h"
#include "xfCalcolatrice.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldModel.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfMessageBox.h"
#include "xfPopupCalendar.h"
#include "xfStaticTextControl.h"
#include "xfSubEditCBControl.h"
#include "xfUpperCaseEdit.h"
#include "za400EnvironmentControl.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kInputField = 1;
constexpr int kKeywordStrictComparison = 2032;
// The date codes from *JUL on keep two digits of the year.
constexpr int kFirstTwoDigitYearCode = 15;

std::wstring RightTrimmed(std::wstring text) {
    const std::size_t last = text.find_last_not_of(L' ');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

} // namespace

xfEditControl::xfEditControl(QWidget* parent) : QLineEdit(parent) {
    SetWindow(this);
    setTextMargins(0, 0, 0, 0);
    setFrame(true);
    // The form under the field takes drops: a drag of commands dropped on the field reaches the format
    // view, which finds the field under the point.
    setAcceptDrops(false);
    // Only the user's edits (typing, cut, paste) count as changes; the program's own setText does not.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString&) { OnEnChange(); });
}

void xfEditControl::keyPressEvent(QKeyEvent* event) {
    if (!RefuseKeyedCharacter(*event, false)) {
        QLineEdit::keyPressEvent(event);
    }
}

xfEditControl::~xfEditControl() {
    // The list lives in the view's window: it forgets this field and goes once its own events are over.
    if (m_valueList != nullptr) {
        m_valueList->Detach();
        m_valueList->hide();
        m_valueList->deleteLater();
    }
}

int xfEditControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    setMaxLength(std::max(1, model->GetInputLength()));
    UpdateFromModel();
    return 1;
}

void xfEditControl::Reposition() {
    PlaceInputAtModelRect();
}

void xfApplyFieldColours(QWidget& widget, xfFieldViewport& control, QPalette::ColorRole background) {
    xfFieldModel* field = control.GetField();
    if (field == nullptr) {
        return;
    }
    // Every update starts again from the field's own colours, so that a colour or an attribute whose
    // indicator went off leaves nothing behind.
    const za400EnvironmentControl& environment = *xfGetEnvironment();
    xfFormatModel* format = control.GetFieldFormat();
    const xfConditionIndicators* indicators = format != nullptr ? format->GetConditionIndicators() : nullptr;
    const int colour = indicators != nullptr ? field->GetConditionColour(*indicators) : 0;
    const int flags = indicators != nullptr ? field->GetActiveHighlights(*indicators) : 0;
    const xfStaticTextControl::Colours colours = xfStaticTextControl::ColoursFor(
        colour, flags, static_cast<xfColorRef>(field->GetTextColour(environment)),
        static_cast<xfColorRef>(field->GetBackgroundColour(environment)));
    QPalette shown = widget.palette();
    shown.setColor(QPalette::Text, xfToQColor(colours.text));
    shown.setColor(background, xfToQColor(colours.background));
    widget.setPalette(shown);
}

void xfEditControl::ApplyColours() {
    xfApplyFieldColours(*this, *this, QPalette::Base);
}

void xfEditControl::UpdateFromModel() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    const std::wstring shown = field->GetShownText();
    SetChanged(false);
    std::wstring display;
    const auto& values = field->GetValueList();
    if (values.size() == 1) {
        display = values.front();
        SetChanged(true);
    } else {
        field->FormatForDisplay(display, shown);
    }
    const QString text = QString::fromStdWString(display);
    if (this->text() != text) {
        setText(text);
    }
    ApplyColours();
}

void xfEditControl::BuildContextMenu(xfMenuItems& menu) {
    xfBuildEditFieldMenu(GetMenuState(), menu);
}

void xfEditControl::ShowCalculator() {
    xfFieldModel* field = GetField();
    if (field == nullptr || field->GetDataType() != L'N' || !isEnabled()) {
        return;
    }
    auto* calculator = new xfCalcolatrice(*field, this, this);
    calculator->move(mapToGlobal(QPoint(0, height())));
    calculator->show();
}

int xfEditControl::OnAltKey(int key) {
    xfFieldModel* field = GetField();
    if (field == nullptr || field->GetDataType() != L'N') {
        return 0;
    }
    if (key == Qt::Key_X) {
        ShowCalculator();
        return 1;
    }
    if (key == Qt::Key_D && IsCalendarDateField(*field)) {
        ShowCalendar();
        return 1;
    }
    return 0;
}

void xfEditControl::ShowCalendar() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsCalendarDateField(*field) || !isEnabled()) {
        return;
    }
    if (m_calendar != nullptr) {
        // Its close reports no pick, which ends its calendar-open state.
        m_calendar->close();
    }
    m_calendarOpen = true;
    QPointer<xfEditControl> self(this);
    m_calendar = OpenFieldCalendar(*this, *field, text().toStdWString(),
                                   [self](const std::wstring& picked, bool chosen) {
                                       if (self != nullptr) {
                                           self->OnPickedText(picked, chosen);
                                       }
                                   });
}

xfPopupCalendar* xfEditControl::OpenFieldCalendar(QWidget& anchor, xfFieldModel& field, const std::wstring& shown,
                                                  OnPickedDateText onPicked) {
    // A two-digit year holds only the host's window of years; a wider choice would be stored as another
    // century.
    const bool twoDigitYear = HasTwoDigitYear(field);
    const QDate first = twoDigitYear ? QDate(1940, 1, 1) : QDate();
    const QDate last = twoDigitYear ? QDate(2039, 12, 31) : QDate();
    xfFieldModel* picking = &field;
    return xfPopupCalendar::Open(
        &anchor, DateOfField(field, shown),
        [picking, onPicked = std::move(onPicked)](const QDate& date, bool picked) {
            onPicked(picked ? PickedFieldText(*picking, date) : std::wstring(), picked);
        },
        first, last);
}

bool xfEditControl::HasDateConversion(const xfFieldModel& field) {
    return field.GetValueDateCode() > 0 && xfGetUserDateOrder() >= 0;
}

bool xfEditControl::HasTwoDigitYear(const xfFieldModel& field) {
    const int code = field.GetValueDateCode();
    return field.GetLength() == 6 || (HasDateConversion(field) && code >= kFirstTwoDigitYearCode);
}

QDate xfEditControl::DateOfField(const xfFieldModel& field, const std::wstring& shown) {
    if (!HasDateConversion(field)) {
        return DateOfFieldText(shown, field.GetLength());
    }
    // The text in the user's order becomes the host's digits, which the field's date code cuts.
    std::wstring digits;
    (void)field.GetNumericValue(shown, digits);
    std::wstring day;
    std::wstring month;
    std::wstring year;
    xfSplitDateByFormat(digits, day, month, year, field.GetValueDateCode(), true);
    if (day.empty() || month.empty() || year.empty() || day.size() > 3 || month.size() > 2 || year.size() > 4 ||
        (day + month + year).find_first_not_of(L"0123456789") != std::wstring::npos) {
        return {};
    }
    int y = std::stoi(year);
    if (year.size() <= 2) {
        // The host's window of two-digit years.
        y += y < 40 ? 2000 : 1900;
    }
    return QDate(y, std::stoi(month), std::stoi(day));
}

std::wstring xfEditControl::PickedFieldText(xfFieldModel& field, const QDate& date) {
    const std::wstring plain = PickedDateText(date.day(), date.month(), date.year(), field.GetLength(), true);
    if (!HasDateConversion(field)) {
        return plain;
    }
    // The host's digits in the field's date order, shown as the field shows its dates.
    std::wstring digits;
    xfFormatDate(field.GetValueDateCode(), digits, std::to_wstring(date.year()), std::to_wstring(date.month()),
                 std::to_wstring(date.day()));
    if (digits.empty()) {
        return plain;
    }
    std::wstring shown;
    field.FormatForDisplay(shown, digits);
    return shown;
}

xfPopupCalendar* xfEditControl::GetCalendar() const {
    return m_calendar;
}

void xfEditControl::OnDatePicked(int day, int month, int year, bool picked) {
    xfFieldModel* field = GetField();
    const bool chosen = picked && field != nullptr && QDate::isValid(year, month, day);
    OnPickedText(chosen ? PickedFieldText(*field, QDate(year, month, day)) : L"", chosen);
}

void xfEditControl::OnPickedText(const std::wstring& picked, bool chosen) {
    m_calendarOpen = false;
    xfFieldModel* field = GetField();
    // Closed without a choice: the field keeps what it showed.
    if (!chosen || field == nullptr) {
        return;
    }
    setText(QString::fromStdWString(picked));
    SetChanged(true);
    field->ApplyKeywordEntries(dynamic_cast<xfFormatModel*>(field->GetOwner()), 1);
    (void)StoreValue();
    UpdateFromModel();
}

bool xfEditControl::IsCalendarDateField(const xfFieldModel& field) {
    return field.GetDataType() == L'N' && (field.GetLength() == 6 || field.GetLength() == 8);
}

QDate xfEditControl::DateOfFieldText(const std::wstring& text, int length) {
    if (static_cast<int>(text.size()) != length || (length != 6 && length != 8) ||
        text.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return {};
    }
    const int day = std::stoi(text.substr(0, 2));
    const int month = std::stoi(text.substr(2, 2));
    int year = std::stoi(text.substr(4));
    if (length == 6) {
        year += year >= 70 ? 1900 : 2000;
    }
    return QDate(year, month, day);
}

void xfEditControl::ShowModelValue() {
    UpdateFromModel();
    // What the model took is what the next store must keep.
    SetChanged(true);
}

int xfEditControl::DoDataExchange(int save) {
    return ExchangeFieldValue(save, [this] { UpdateFromModel(); });
}

int xfEditControl::StoreValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsChanged()) {
        return 0;
    }
    std::wstring typed = text().toStdWString();
    if (field->GetDataType() == L'N') {
        const za400EnvironmentControl* environment = xfGetEnvironment();
        const wchar_t thousands = environment != nullptr ? environment->GetThousandsSeparator() : L'\0';
        if (thousands != L'\0') {
            std::erase(typed, thousands);
        }
    }
    std::wstring plain;
    field->FormatPlainValue(plain, typed);
    SetChanged(false);
    field->SetValue(plain, true);
    field->SetChanged(true);
    return 1;
}

void xfEditControl::OnEnChange() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    if (!field->IsLowerCaseAllowed()) {
        xfUpperCaseText(*this);
    }
    m_notYetAdvanced = true;
    SetChanged(true);
    if (field->GetComponentKind() != kInputField) {
        return;
    }
    field->ApplyKeywordEntries(dynamic_cast<xfFormatModel*>(field->GetOwner()), 1);
    field->SetEditArmed(true);
    const int length = static_cast<int>(text().size());
    if (length != 0 && length == maxLength()) {
        if (HasCheck(xfCheckCodeFlag(xfCheckCode::AutoEnter)) && field->IsAutoEnterReady() != 0 &&
            m_autoEnterArmed) {
            m_autoEnterArmed = false;
            (void)PressEnter();
        }
        if (GetParentView() != nullptr) {
            GetParentView()->FocusNextControl(*this);
            m_notYetAdvanced = false;
        }
    }
}

// Text dragged from another program is refused: only the client's own drags may drop into a field.
void xfEditControl::dragEnterEvent(QDragEnterEvent* event) {
    if (!xfIsOwnDrop(*event)) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void xfEditControl::dragMoveEvent(QDragMoveEvent* event) {
    if (!xfIsOwnDrop(*event)) {
        event->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void xfEditControl::dropEvent(QDropEvent* event) {
    if (!xfIsOwnDrop(*event)) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

void xfEditControl::focusInEvent(QFocusEvent* event) {
    m_inSetFocus = true;
    QLineEdit::focusInEvent(event);
    m_autoEnterArmed = true;
    // The bar stays with the focused field until a click elsewhere lets it follow the pointer.
    OnServicesFocus(m_validateOnLeave);
    m_validateOnLeave = true;
    // Still inside the focus change: the field's own list taking the focus is no leaving of the field.
    ShowValueList();
    m_inSetFocus = false;
}

int xfEditControl::OnLButtonDblClk(int x, int y) {
    (void)xfFieldViewport::OnLButtonDblClk(x, y);
    selectAll();
    return 1;
}

void xfEditControl::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    const bool commands = CountCommands() > 0;
    const bool links = CountAttachments() > 0;
    const bool helpTopics = HasHelpTopicCommands() > 0;
    const bool putRule = field->FindAttribute(kKeywordPutRule) != nullptr;
    if (!commands && !links && !helpTopics && !putRule) {
        return;
    }
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (drawing == nullptr) {
        return;
    }
    QPainter painter(this);
    // Inside the control, so that the whole of each mark shows.
    const QRect area(QPoint(0, 0), QPoint(width() - 2, height() - 2));
    if (commands) {
        drawing->DrawMarkRed(painter, area, false);
    }
    if (links) {
        drawing->DrawMarkGreen(painter, area.topLeft(), false);
    }
    if (helpTopics) {
        drawing->DrawMarkBlue(painter, area, false);
    }
    if (putRule) {
        drawing->DrawMarkOrange(painter, area, false);
    }
}

void xfEditControl::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A box or another window in front is no leaving of the field: it is checked when the user leaves it.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        return;
    }
    // A lookup still waiting for its timer is for a field the user has left.
    StopTimer();
    OnEnKillFocus();
}

void xfEditControl::OnEnKillFocus() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !m_validateOnLeave || m_inSetFocus) {
        return;
    }
    m_validateOnLeave = false;
    if (!m_calendarOpen && !m_validatedStrictly) {
        const int result = field->Validate(text().toStdWString(), true);
        if (result != 1) {
            std::wstring message;
            (void)field->GetValidationMessage(result, message, GetShownName());
            RefuseValue(message);
            return;
        }
    }
    m_validatedStrictly = false;
    if (IsRightAdjusted()) {
        (void)StoreValue();
        UpdateFromModel();
    }
    m_notYetAdvanced = true;
}

void xfEditControl::RefuseValue(const std::wstring& message) {
    // Shown once the focus has settled where the user sent it, then taken back here.
    QPointer<xfEditControl> self(this);
    QTimer::singleShot(0, this, [self, message] {
        if (self == nullptr) {
            return;
        }
        self->KeepRefusedValue(message);
    });
}

void xfEditControl::KeepRefusedValue(const std::wstring& message) {
    // What was typed stays, marked as typed, so that the next Enter checks it again. The cursor goes back
    // before the box opens: the session window gives the focus back, once the box is gone, to the field
    // that had it when the box came.
    SetChanged(true);
    if (xfFieldModel* field = GetField()) {
        field->SetEditArmed(true);
    }
    m_notYetAdvanced = false;
    setFocus(Qt::OtherFocusReason);
    if (!message.empty()) {
        const QPointer<xfEditControl> self(this);
        (void)xfMessageBox(message, L"", xfMsgButtons::Ok, xfMsgIcon::Error);
        if (self == nullptr) {
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

int xfEditControl::ValidateInput() {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    const bool listChecked =
        field != nullptr && (field->GetDisplayFlags() & xfDisplayFlag(xfDisplayAttr::SetChangedData)) != 0;
    if (field == nullptr || format == nullptr || field->IsDisplayed() == 0 || (!IsChanged() && !listChecked)) {
        return 1;
    }
    m_calendarOpen = true;
    const std::wstring typed = RightTrimmed(text().toStdWString());
    int valid = 1;
    if (!(typed.empty() && HasCheck(xfCheckCodeFlag(xfCheckCode::AllowBlank))) && ValidateValueList() == 0) {
        valid = 0;
    } else if (!(typed.empty() && HasCheck(xfCheckCodeFlag(xfCheckCode::AllowBlank)))) {
        const bool strict = field->FindAttribute(kKeywordStrictComparison) != nullptr;
        m_validatedStrictly = strict;
        // Every check of the field, its range too: a value refused when the field was left and kept for
        // mending is checked again, never sent as it stands.
        const int result = field->Validate(text().toStdWString(), true);
        if (result != 1) {
            std::wstring message;
            (void)field->GetValidationMessage(result, message, GetShownName());
            KeepRefusedValue(message);
            valid = 0;
        }
    }
    m_calendarOpen = false;
    return valid;
}

int xfEditControl::UpdateState() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 0;
    }
    setEnabled(field->IsProtected() == 0);
    setMaxLength(std::max(1, field->GetInputLength()));
    if (field->IsNotDAttribute() == 0) {
        setEnabled(false);
        setVisible(false);
        return 1;
    }
    // A non-display input field takes what is typed and shows none of it.
    const bool secret = field->IsShownButNonDisplay();
    if (!m_ownVisibility) {
        setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
        const int answer = xfFieldViewport::UpdateState();
        if (secret && field->IsProtected() == 0) {
            // Shown as any displayed field is, and hidden as one once its record goes.
            setEnabled(true);
            ShowViewWindow(true);
            SetShown(1);
        }
        return answer;
    }
    xfFormatModel* format = GetFieldFormat();
    if (format == nullptr || format->IsFormatActive(format->GetName()) == false) {
        setVisible(false);
        return 1;
    }
    const bool displayed = field->IsDisplayed() != 0;
    setEchoMode(displayed && !secret ? QLineEdit::Normal : QLineEdit::Password);
    setVisible(displayed || field->IsProtected() == 0);
    update();
    return 1;
}

std::wstring xfEditControl::PickedDateText(int day, int month, int year, int length, bool chosen) {
    if (!chosen) {
        return {};
    }
    wchar_t buffer[32];
    if (length == 6) {
        (void)std::swprintf(buffer, 32, L"%02d%02d%02d", day, month,
                            year >= 2000 ? year - 2000 : year - 1900);
    } else {
        (void)std::swprintf(buffer, 32, L"%02d%02d%d", day, month, year);
    }
    return buffer;
}

int xfEditControl::ReverseImageBackground(int conditionColour, int background) {
    static constexpr std::pair<int, int> kTints[] = {
        {0x0000FF, 0x9FCFFF}, {0x0380FC, 0xDDFFFF}, {0x359533, 0xDDFFDD},
        {0xFABC03, 0xFDFEDE}, {0xFF0000, 0xFFDDDD}, {0xFF00FF, 0xFFDDFF},
    };
    for (const auto& [colour, tint] : kTints) {
        if (colour == conditionColour) {
            return tint;
        }
    }
    return background;
}
