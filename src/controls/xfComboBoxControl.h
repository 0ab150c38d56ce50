#pragma once
// A field shown as an editable combo box (component code 6): it shows the model's value, limits typing to
// the field's length (upper case unless the field allows lower case) and stores what the user typed into
// the model the way the input field does, so typing is never dropped. Its list starts empty. Like every
// field it has the field's menu and a controller that carries its choices.
#include "xfFieldViewport.h"

#include <QComboBox>

class xfFormatViewport;

class xfComboBoxControl final : public QComboBox, public xfFieldViewport {
public:
    explicit xfComboBoxControl(QWidget* parent = nullptr);
    ~xfComboBoxControl() override;

    // Binds the model, places the box at the model's rectangle in the view's window and shows the value.
    // 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfComboBoxControl*>(this); }
    int CreateController() override;
    void Reposition() override;
    int DoDataExchange(int save) override;
    int StoreValue() override;
    void UpdateFromModel();
};
