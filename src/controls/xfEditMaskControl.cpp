#include "xfEditMaskControl.h"

#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfMaskEdit.h"

#include <algorithm>

// Every change the user makes counts, a paste or a cut too.
xfEditMaskControl::xfEditMaskControl(QWidget* parent) : xfMaskedFieldControl(parent) {}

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
    ApplyColours();
}

int xfEditMaskControl::StoreValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsChanged()) {
        return 0;
    }
    StoreText(xfMaskWholeText(*this));
    return 1;
}

std::wstring xfEditMaskControl::GetServiceText() {
    return xfMaskWholeText(*this);
}
