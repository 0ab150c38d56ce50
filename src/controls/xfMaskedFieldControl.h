#pragma once
// What the masked field controls (edit word, date, fixed position) share: a line edit bound to one field,
// placed at the field's rectangle, whose user edits (typing, cut, paste) mark it changed, loaded from the
// model and stored into it through the data exchange.
#include "xfFieldViewport.h"

#include <QLineEdit>

#include <string>

class xfMaskedFieldControl : public QLineEdit, public xfFieldViewport {
public:
    explicit xfMaskedFieldControl(QWidget* parent = nullptr);
    ~xfMaskedFieldControl() override;

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfMaskedFieldControl*>(this); }
    void Reposition() override;
    // Loading shows the model's value; saving stores when the model or the control changed.
    int DoDataExchange(int save) override;
    virtual void UpdateFromModel() = 0;

protected:
    void ShowModelValue() override;
    // An edit of the user's: marks the control changed.
    virtual void OnUserEdit();
    // The model takes the text as the user's value; the control's changed flag is cleared.
    void StoreText(const std::wstring& text);
    // A value the model refused (`result` of its validation): its message shown when it has one, the field
    // emptied and the focus taken back.
    void RefuseValue(int result);
};
