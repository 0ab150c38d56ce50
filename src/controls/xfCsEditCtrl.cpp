#include "xfCsEditCtrl.h"

#include "FieldAttributes.h"
#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfFieldServices.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfMachineLoad.h"
#include "xfMaskEdit.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfUpperCaseEdit.h"
#include "za400EnvironmentControl.h"

#include <QDate>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kInputField = 1;
constexpr unsigned kMsgValueNotInList = 57466;

std::wstring RightTrimmed(std::wstring text) {
    const std::size_t last = text.find_last_not_of(L' ');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

} // namespace

xfCsEditCtrl::xfCsEditCtrl(QWidget* parent) : xfMaskedFieldControl(parent) {}

xfCsEditCtrl::~xfCsEditCtrl() = default;

int xfCsEditCtrl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    const auto length = static_cast<std::size_t>(std::max(1, model->GetInputLength()));
    xfSetEditMask(*this, std::wstring(length, model->GetDataType() == L'N' ? L'#' : L'&'), GetPrompt());
    UpdateFromModel();
    return 1;
}

wchar_t xfCsEditCtrl::GetPrompt() const {
    const xfFieldModel* field = GetField();
    return field != nullptr && field->GetDataType() == L'N' ? L'_' : L'.';
}

std::wstring xfCsEditCtrl::GetDataText() const {
    return xfMaskDataText(*this);
}

void xfCsEditCtrl::UpdateFromModel() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    std::wstring display = field->GetShownText();
    SetChanged(false);
    const auto& values = field->GetValueList();
    if (values.size() == 1) {
        display = values.front();
        SetChanged(true);
    } else if (display.find_first_not_of(L' ') == std::wstring::npos) {
        // No value: the template's prompts, not a formatted zero the user would have to type over.
        display.clear();
    } else if (values.empty()) {
        std::wstring formatted = display;
        field->FormatForDisplay(formatted, display);
        display = std::move(formatted);
    }
    if (field->GetDataType() == L'N') {
        // A number is shown from the first position: blanks are no digits.
        display.erase(0, std::min(display.size(), display.find_first_not_of(L' ')));
    }
    const QString text = QString::fromStdWString(display);
    if (this->text() != text) {
        setText(text);
    }
    ApplyColours();
}

void xfCsEditCtrl::OnUserEdit() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    if (!field->IsLowerCaseAllowed()) {
        xfUpperCaseText(*this);
    }
    SetChanged(true);
    if (field->GetComponentKind() != kInputField) {
        return;
    }
    field->ApplyKeywordEntries(dynamic_cast<xfFormatModel*>(field->GetOwner()), 1);
    field->SetEditArmed(true);
    const std::wstring data = GetDataText();
    if (!data.empty() && static_cast<int>(data.size()) == field->GetInputLength() &&
        HasCheck(xfCheckCodeFlag(xfCheckCode::AutoEnter)) && field->IsAutoEnterReady() != 0) {
        // The focus stays: the field is typed over, not filled and left.
        (void)PressEnter();
    }
}

int xfCsEditCtrl::StoreValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsChanged()) {
        return 0;
    }
    std::wstring plain;
    field->FormatPlainValue(plain, GetDataText());
    StoreText(plain);
    return 1;
}

void xfCsEditCtrl::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    OnServicesFocus(m_validateOnLeave);
    m_validateOnLeave = true;
}

void xfCsEditCtrl::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // As when the field is entered with Tab: the caret goes no further than the first empty position, so
    // that what the user types fills the field from there and none of it runs past its end.
    const int firstEmpty = displayText().indexOf(QChar(static_cast<char16_t>(GetPrompt())));
    if (firstEmpty >= 0 && cursorPosition() > firstEmpty && !hasSelectedText()) {
        setCursorPosition(firstEmpty);
    }
}

void xfCsEditCtrl::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    StopTimer();
    xfFieldModel* field = GetField();
    if (field == nullptr || !m_validateOnLeave) {
        return;
    }
    m_validateOnLeave = false;
    const int result = field->Validate(GetDataText(), true);
    if (result != 1) {
        // Shown once the focus has settled where the user sent it, then taken back here: a modal box
        // inside the focus change would enter it again.
        QPointer<xfCsEditCtrl> self(this);
        QTimer::singleShot(0, this, [self, result] {
            if (self != nullptr) {
                self->RefuseValue(result, RefusalReport::ErrorBox);
            }
        });
        return;
    }
    if (IsRightAdjusted()) {
        (void)StoreValue();
        UpdateFromModel();
    }
}

bool xfCsEditCtrl::IsListChecked() const {
    const xfFieldModel* field = GetField();
    return field != nullptr && field->HasDisplayAttr(xfDisplayAttr::SetChangedData);
}

bool xfCsEditCtrl::IsInValueList(const std::wstring& typed) const {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return false;
    }
    // The list holds its numbers as the field shows them, without leading blanks.
    std::wstring shown = typed;
    if (field->GetDataType() == L'N' && !typed.empty()) {
        field->FormatForDisplay(shown, typed);
        shown.erase(0, std::min(shown.size(), shown.find_first_not_of(L' ')));
    }
    const auto& values = field->GetValueList();
    return std::find(values.begin(), values.end(), shown) != values.end();
}

int xfCsEditCtrl::ValidateInput() {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr || format == nullptr || field->IsDisplayed() == 0 || (!IsChanged() && !IsListChecked()) ||
        !format->IsFormatActive(format->GetName())) {
        return 1;
    }
    const std::wstring typed = RightTrimmed(GetDataText());
    if (typed.empty() && HasCheck(xfCheckCodeFlag(xfCheckCode::AllowBlank))) {
        return 1;
    }
    // The value checked against the list is the one typed: it reaches the model only after the checks.
    if (field->GetValueList().size() > 1 && IsListChecked() && !IsInValueList(typed)) {
        xfMessageBoxRequest request;
        request.messageId = kMsgValueNotInList;
        request.text = NotValidMessage();
        (void)xfMessageBox(request);
        setFocus(Qt::OtherFocusReason);
        return 0;
    }
    const int result = field->Validate(GetDataText(), false);
    if (result == 1) {
        return 1;
    }
    RefuseValue(result, RefusalReport::MessageDialog);
    return 0;
}

bool xfCsEditCtrl::LooksUpAtOnce() const {
    // A weak machine does the lookup on this thread rather than through a timer and a worker.
    return xfFieldViewport::LooksUpAtOnce() ||
           xfIsLowEndMachine(xfGetMeasuredProcessorSpeed(), xfGetMemoryStatus());
}

void xfCsEditCtrl::BuildContextMenu(xfMenuItems& menu) {
    xfFieldMenuState state = GetMenuState();
    // The calculator would write a formatted number into a template of digit positions.
    state.calculator = false;
    xfBuildEditFieldMenu(state, menu);
}

void xfCsEditCtrl::ShowCalendar() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    std::wstring typed = GetDataText();
    std::erase(typed, L'_');
    const bool digits = std::all_of(typed.begin(), typed.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    int day = 0;
    int month = 0;
    int year = 0;
    if (digits && static_cast<int>(typed.size()) == field->GetLength() && typed.size() >= 6) {
        day = std::stoi(typed.substr(0, 2));
        month = std::stoi(typed.substr(2, 2));
        year = std::stoi(typed.substr(4, 4));
        if (typed.size() == 6) {
            year += year >= 70 ? 1900 : 2000;
        }
    }
    if (!QDate::isValid(year, month, day)) {
        GetToday(day, month, year);
    }
    OpenPopupCalendar(day, month, year);
}

int xfCsEditCtrl::OnAltKey(int key) {
    xfFieldModel* field = GetField();
    if (key != Qt::Key_D || field == nullptr || field->GetDataType() != L'N' ||
        (field->GetLength() != 6 && field->GetLength() != 8)) {
        return 0;
    }
    ShowCalendar();
    return 1;
}

void xfCsEditCtrl::GetCalendarYears(int& first, int& last) const {
    const xfFieldModel* field = GetField();
    const bool twoDigitYear = field != nullptr && field->GetLength() == 6;
    first = twoDigitYear ? 1940 : 0;
    last = twoDigitYear ? 2039 : 0;
}

void xfCsEditCtrl::OnDatePicked(int day, int month, int year, bool chosen) {
    xfFieldModel* field = GetField();
    if (field == nullptr || !chosen) {
        return;
    }
    setText(QString::fromStdWString(xfEditControl::PickedDateText(day, month, year, field->GetLength(), true)));
    SetChanged(true);
    (void)StoreValue();
    update();
}
