#pragma once
// The password change: the current password, the new one and its confirmation, masked and upper case,
// at most 10 characters each. OK sends the change to the gateway's profile program; the dialog closes
// only once the host has accepted it, and the environment's password is the new one from then on.
#include "xfBaseDialog.h"

class QLineEdit;

class xfChgPwdDlg : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2230;
    static constexpr int kCurrentId = 7259;
    static constexpr int kNewId = 7260;
    static constexpr int kConfirmId = 7271;
    static constexpr int kGroupId = 58035;
    static constexpr int kMaxLength = 10;

    explicit xfChgPwdDlg(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* GetEdit(int controlId) const;
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_current;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};
