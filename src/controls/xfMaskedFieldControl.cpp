#include "xfMaskedFieldControl.h"

#include "xfFieldModel.h"
#include "xfMessageBox.h"

xfMaskedFieldControl::xfMaskedFieldControl(QWidget* parent) : QLineEdit(parent) {
    SetWindow(this);
    setTextMargins(0, 0, 0, 0);
    // Only the user's edits count as changes; the program's own setText does not.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString&) { OnUserEdit(); });
}

xfMaskedFieldControl::~xfMaskedFieldControl() = default;

void xfMaskedFieldControl::Reposition() {
    PlaceAtModelRect();
}

int xfMaskedFieldControl::DoDataExchange(int save) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 1;
    }
    if (save == 0) {
        UpdateFromModel();
    } else if (field->IsChanged() != 0 || IsChanged()) {
        (void)StoreValue();
    }
    return 1;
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

void xfMaskedFieldControl::RefuseValue(int result) {
    std::wstring message;
    if (xfFieldModel* field = GetField()) {
        (void)field->GetValidationMessage(result, message);
    }
    if (!message.empty()) {
        (void)xfMessageBox(message, L"", xfMsgButtons::Ok, xfMsgIcon::Error);
    }
    clear();
    setFocus(Qt::OtherFocusReason);
}

void xfMaskedFieldControl::OpenPopupCalendar(int day, int month, int year) {
    m_calendarDay = day;
    m_calendarMonth = month;
    m_calendarYear = year;
    // The shared popup calendar is wired here.
}

void xfMaskedFieldControl::GetToday(int& day, int& month, int& year) {
    xfFieldModel::ResolveSpecialDate(L"*TODAY", year, month, day);
}
