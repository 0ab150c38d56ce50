#pragma once
// A numeric field shown through its edit word (component code 24): the edit word is the template of a
// masked edit, so the user types digits into its digit positions while its separators, currency signs and
// other literals stay in place. What is stored is the whole text with its literals.
#include "xfMaskedFieldControl.h"

#include <string>

class xfFieldModel;
class xfFormatViewport;

class xfEditMaskControl final : public xfMaskedFieldControl {
public:
    explicit xfEditMaskControl(QWidget* parent = nullptr);
    ~xfEditMaskControl() override;

    // Binds the model, places the edit at the model's rectangle in the view's window, sets the mask of the
    // edit word and shows the value. 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    // The mask of an edit word: a "0" or a blank is a digit position, any other character a literal.
    [[nodiscard]] static std::wstring BuildMask(const std::wstring& editWord);
    void UpdateFromModel() override;

    int StoreValue() override;
    [[nodiscard]] std::wstring GetServiceText() override;
};
