#include "xfComboBoxControl.h"

#include "xfController.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"

#include <QLineEdit>

xfComboBoxControl::xfComboBoxControl(QWidget* parent) : QComboBox(parent) {
    // The box is the view's window: showing and hiding the view shows and hides the box.
    SetWindow(this);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        xfFieldModel* field = GetField();
        if (field != nullptr && !field->IsLowerCaseAllowed() && text != text.toUpper()) {
            const int cursor = lineEdit()->cursorPosition();
            lineEdit()->setText(text.toUpper());
            lineEdit()->setCursorPosition(cursor);
        }
        SetChanged(true);
    });
}

xfComboBoxControl::~xfComboBoxControl() = default;

int xfComboBoxControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    lineEdit()->setMaxLength(std::max(1, model->GetLength()));
    UpdateFromModel();
    // Shown (or not) as the model says, and remembered as shown, so that the box goes when its format does.
    (void)UpdateState();
    return 1;
}

int xfComboBoxControl::CreateController() {
    // The field's controller, as every field has: it carries the choices of the field's menu and hands the
    // box's keys and mouse to the format. The pointer lands on the box's edit part, so that part is
    // watched as well (its keys reach the box first and are not seen twice).
    (void)xfFieldViewport::CreateController();
    if (xfController* controller = GetController(); controller != nullptr && lineEdit() != nullptr) {
        lineEdit()->installEventFilter(controller);
    }
    return 1;
}

void xfComboBoxControl::Reposition() {
    PlaceAtModelRect();
}

void xfComboBoxControl::UpdateFromModel() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    std::wstring display;
    field->FormatForDisplay(display, field->GetShownText());
    const QString text = QString::fromStdWString(display).trimmed();
    if (currentText() != text) {
        setEditText(text);
    }
    SetChanged(false);
}

int xfComboBoxControl::DoDataExchange(int save) {
    if (GetField() == nullptr) {
        return 1;
    }
    if (save == 0) {
        UpdateFromModel();
    } else if (IsChanged()) {
        (void)StoreValue();
    }
    return 1;
}

int xfComboBoxControl::StoreValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsChanged()) {
        return 0;
    }
    std::wstring plain;
    field->FormatPlainValue(plain, currentText().toStdWString());
    SetChanged(false);
    field->SetValue(plain, true);
    field->SetChanged(true);
    return 1;
}
