#include "xfComboBoxControl.h"

#include "xfFieldModel.h"
#include "xfFormatViewport.h"

#include <QLineEdit>

xfComboBoxControl::xfComboBoxControl(QWidget* parent) : QComboBox(parent) {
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
    if (model == nullptr || view == nullptr || view->GetWindow() == nullptr) {
        return 0;
    }
    SetModel(model);
    SetOwner(view);
    setParent(view->GetWindow());
    Reposition();
    setFont(view->GetFormatFont());
    lineEdit()->setMaxLength(std::max(1, model->GetLength()));
    UpdateFromModel();
    show();
    return 1;
}

int xfComboBoxControl::CreateController() {
    // The box's keys are its own: nothing routes them to the format.
    SetController(nullptr);
    return 1;
}

void xfComboBoxControl::Reposition() {
    if (xfBaseModel* model = GetModel()) {
        const xfPixelRect& r = model->GetPixelRect();
        setGeometry(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    }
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
