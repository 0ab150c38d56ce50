#pragma once
// The value list of an input field: a drop-down list shown in the field's place (the field hidden) while
// it has the focus, one row per value. A pick hands the value to the field; leaving the list closes it and
// the field shows again.
#include <QComboBox>

class xfEditControl;

class xfSubEditCBControl final : public QComboBox {
public:
    xfSubEditCBControl(xfEditControl& owner, QWidget* parent);
    ~xfSubEditCBControl() override;

    // The field whose list this is; nullptr once the field has gone.
    [[nodiscard]] xfEditControl* GetOwnerEdit() const { return m_owner; }
    void Detach() { m_owner = nullptr; }
    // The control id the format gave the list.
    [[nodiscard]] int GetControlId() const { return m_controlId; }
    void SetControlId(int id) { m_controlId = id; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    xfEditControl* m_owner;
    int m_controlId = 0;
};
