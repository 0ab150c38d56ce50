// The input field's value list: the drop-down shown in the field's place, the pick, the type-ahead and the
// list's step of the submit's check.
#include "xfEditControl.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfSubEditCBControl.h"

#include <QTimer>

namespace {

constexpr unsigned kMsgInvalidListValue = 57466;
// Style flag 0x80 of a field: its value must be one of its list.
constexpr int kListCheckedFlag = xfDisplayFlag(xfDisplayAttr::SetChangedData);

// Only trailing blanks go, leading ones still count: "AB  " becomes "AB" and " AB" stays as it is.
// A text of nothing but blanks finds no last character and becomes empty, which ValidateValueList
// uses as its test for a blank field.
std::wstring TrimmedRight(std::wstring text) {
    const std::size_t last = text.find_last_not_of(L' ');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

// The flag matters twice: ShowValueList then leaves an unknown value without a selection, and
// ValidateValueList refuses it.
bool IsListChecked(const xfFieldModel& field) {
    return (field.GetDisplayFlags() & kListCheckedFlag) != 0;
}

} // namespace

// Null until the list is first shown, and again as soon as CloseValueList starts, although the
// widget itself lives on until its deferred deletion.
xfSubEditCBControl* xfEditControl::GetValueList() const {
    return m_valueList;
}

void xfEditControl::ShowValueList() {
    xfFieldModel* field = GetField();
    QWidget* parent = parentWidget();
    if (field == nullptr || parent == nullptr || field->GetValueList().size() <= 1 || field->IsProtected() != 0) {
        return;
    }
    const std::vector<std::wstring>& values = field->GetValueList();
    // A list that is still open is used again with the rows it was filled with; only its
    // selection, visibility and focus are set anew below.
    if (m_valueList == nullptr) {
        auto* list = new xfSubEditCBControl(*this, parent);
        const QRect place = geometry();
        // A narrow field gets a list four times its width, so that its values can be read.
        const int width = place.width() >= 12 ? place.width() + 21 : place.width() * 4;
        list->setGeometry(place.x(), place.y(), width, place.height());
        list->setFont(font());
        for (const std::wstring& value : values) {
            list->addItem(QString::fromStdWString(value));
        }
        // The id is drawn from the parent format where there is one, so lists of a format and of
        // its parent share one sequence.
        if (auto* format = dynamic_cast<xfFormatModel*>(field->GetOwner())) {
            xfFormatModel* outermost = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
            list->SetControlId(outermost->NextSequence());
        }
        QWidget::setTabOrder(this, list);
        m_valueList = list;
    }
    xfSubEditCBControl* list = m_valueList;
    const std::wstring shown = field->GetShownText();
    int found = -1;
    // The first match wins, and trailing blanks do not count, so a shown "A" finds the value "A
    // ".
    for (std::size_t i = 0; i < values.size() && found < 0; ++i) {
        if (values[i] == shown || TrimmedRight(values[i]) == TrimmedRight(shown)) {
            found = static_cast<int>(i);
        }
    }
    // For a text that matches no value, a list-checked field starts with nothing selected, while
    // other fields start on their first value.
    list->setCurrentIndex(found >= 0 ? found : (IsListChecked(*field) ? -1 : 0));
    list->setVisible(true);
    list->setEnabled(true);
    list->raise();
    // The list must have the focus before the edit is hidden: Qt moves the focus on by itself when
    // the widget holding it is hidden.
    list->setFocus(Qt::OtherFocusReason);
    setVisible(false);
    setEnabled(false);
    if (field->IsDisplayed() == 0) {
        list->setVisible(false);
    }
}

void xfEditControl::OnValuePicked() {
    xfFieldModel* field = GetField();
    if (field == nullptr || m_valueList == nullptr) {
        return;
    }
    field->ApplyKeywordEntries(dynamic_cast<xfFormatModel*>(field->GetOwner()), 1);
    const std::wstring picked = m_valueList->currentText().toStdWString();
    setText(QString::fromStdWString(picked));
    update();
    // The model gets the plain form of the picked text, not the text as shown. The edit's own
    // changed flag is cleared last, because the value is already in the model.
    std::wstring plain;
    field->FormatPlainValue(plain, picked);
    field->SetValue(plain, true);
    field->SetChanged(true);
    SetChanged(false);
    // Disarmed before Enter is pressed, so another pick, even one arriving during the press, does
    // not press it again while the flag stays down.
    if (field->IsAutoEnterReady() != 0 && m_autoEnterArmed) {
        m_autoEnterArmed = false;
        (void)PressEnter();
    }
}

int xfEditControl::FindValueByFirstChar(int start, char16_t typed) const {
    const xfFieldModel* field = GetField();
    if (field == nullptr || field->GetDataType() != L'N') {
        return -1;
    }
    const std::vector<std::wstring>& values = field->GetValueList();
    const int count = static_cast<int>(values.size());
    const QChar wanted = QChar(typed).toLower();
    for (int step = 1; step <= count; ++step) {
        // A negative start counts as -1, so the search begins at row 0. With three values and
        // start 2 the order is 0, 1, 2: the start row comes last and can be found again. An empty
        // list never enters the loop, so there is no division by zero.
        const int index = ((start < 0 ? -1 : start) + step) % count;
        const std::wstring& value = values[static_cast<std::size_t>(index)];
        const std::size_t first = value.find_first_not_of(L' ');
        if (first != std::wstring::npos && QChar(static_cast<char16_t>(value[first])).toLower() == wanted) {
            return index;
        }
    }
    return -1;
}

void xfEditControl::CloseValueList() {
    if (m_valueList == nullptr) {
        return;
    }
    xfSubEditCBControl* list = m_valueList;
    // Cleared before hiding, since hiding can move the focus and ask for another close; that
    // nested call then finds null and returns.
    m_valueList = nullptr;
    list->hide();
    // Closed from the list's own focus change: it goes once that is over.
    list->deleteLater();
    (void)UpdateState();
}

int xfEditControl::ValidateValueList() {
    xfFieldModel* field = GetField();
    if (field == nullptr || field->GetValueList().size() <= 1 || !IsListChecked(*field)) {
        return 1;
    }
    const std::vector<std::wstring>& values = field->GetValueList();
    std::wstring shown = field->GetShownText();
    // A blank field is filled with the first value that is not blank and accepted without a
    // message. If all the values are blank, the loop below accepts the field, since blank matches
    // blank.
    if (TrimmedRight(shown).empty()) {
        for (const std::wstring& value : values) {
            if (!TrimmedRight(value).empty()) {
                field->SetValue(value, true);
                field->SetChanged(true);
                setText(QString::fromStdWString(value));
                return 1;
            }
        }
    }
    for (const std::wstring& value : values) {
        if (value == shown || TrimmedRight(value) == TrimmedRight(shown)) {
            return 1;
        }
    }
    xfMessageBoxRequest box;
    box.messageId = kMsgInvalidListValue;
    box.text = NotValidMessage();
    box.icon = xfMsgIcon::Error;
    (void)xfMessageBox(box);
    // The focus is requested after the message has closed, so the user is back at the refused
    // text.
    setFocus(Qt::OtherFocusReason);
    return 0;
}
