#include "xfEditMaskControl.h"

#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfMaskEdit.h"

#include <algorithm>

xfEditMaskControl::xfEditMaskControl(QWidget* parent) : QLineEdit(parent) {
    SetWindow(this);
    setTextMargins(0, 0, 0, 0);
    // Every change the user makes counts, a paste or a cut too; the program's own setText does not.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString&) { SetChanged(true); });
}

xfEditMaskControl::~xfEditMaskControl() = default;

std::wstring xfEditMaskControl::BuildMask(const std::wstring& editWord) {
    std::wstring mask = editWord;
    std::replace_if(mask.begin(), mask.end(), [](wchar_t c) { return c == L'0' || c == L' '; }, L'#');
    return mask;
}

int xfEditMaskControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    const std::wstring mask = BuildMask(model->GetEditWord());
    if (mask.empty()) {
        // Without an edit word the field is typed as a plain edit of its length.
        setMaxLength(std::max(1, model->GetLength()));
    }
    xfSetEditMask(*this, mask, L' ');
    UpdateFromModel();
    return 1;
}

void xfEditMaskControl::Reposition() {
    PlaceAtModelRect();
}

void xfEditMaskControl::UpdateFromModel() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    // The edit word shows leading blanks where the template wants digits: they are zeros here.
    std::wstring shown;
    field->FormatForDisplay(shown, field->GetShownText());
    std::replace(shown.begin(), shown.end(), L' ', L'0');
    const QString text = QString::fromStdWString(shown);
    if (displayText() != text) {
        setText(text);
    }
    SetChanged(false);
}

void xfEditMaskControl::ShowModelValue() {
    UpdateFromModel();
    // What the model took is what the next store must keep.
    SetChanged(true);
}

int xfEditMaskControl::DoDataExchange(int save) {
    if (GetField() == nullptr) {
        return 1;
    }
    if (save == 0) {
        UpdateFromModel();
    } else if (GetField()->IsChanged() != 0 || IsChanged()) {
        (void)StoreValue();
    }
    return 1;
}

int xfEditMaskControl::StoreValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsChanged()) {
        return 0;
    }
    field->SetValue(xfMaskWholeText(*this), true);
    field->SetChanged(true);
    SetChanged(false);
    return 1;
}

std::wstring xfEditMaskControl::GetServiceText() {
    return xfMaskWholeText(*this);
}
