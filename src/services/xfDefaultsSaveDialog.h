#pragma once
// "Salvataggio Defaults": the code (two characters at most, upper case) and the description (fifty at
// most) a default is saved under; both are needed.
#include "xfBaseDialog.h"

#include <string>

class QLineEdit;

class xfDefaultsSaveDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2222;
    static constexpr int kCodeId = 7251;
    static constexpr int kDescriptionId = 7252;
    static constexpr int kGroupId = 7309;
    static constexpr int kCodeLabelId = 7307;
    static constexpr int kDescriptionLabelId = 7310;
    static constexpr int kCodeLength = 2;
    static constexpr int kDescriptionLength = 50;
    static constexpr unsigned kMsgCodeAndDescription = 57367;

    explicit xfDefaultsSaveDialog(QWidget* parent = nullptr);

    [[nodiscard]] const std::wstring& GetCode() const { return m_code; }
    [[nodiscard]] const std::wstring& GetDescription() const { return m_description; }

    void OnOK();

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_codeEdit;
    QLineEdit* m_descriptionEdit;
    std::wstring m_code;
    std::wstring m_description;
};
