#pragma once
// The command prompt of the main frame: a host command to run in a new session window, upper case only.
#include "xfBaseDialog.h"

#include <string>

class QLabel;
class QLineEdit;

// Lays a prompt out: the label, the edit and OK/Cancel (ids 1 and 2), one under the other.
void xfLayOutPrompt(QDialog* dialog, QLabel* label, QWidget* edit);

class xfGenericCommandPromptDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6009;
    static constexpr int kCommandId = 7027;
    static constexpr int kLabelId = 58030;

    explicit xfGenericCommandPromptDialog(QWidget* parent = nullptr);

    // The command: preset by the caller, read after OK.
    void SetCommand(const std::wstring& command);
    [[nodiscard]] std::wstring GetCommand() const;
    [[nodiscard]] QLineEdit* GetEdit() const { return m_edit; }

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_edit;
    QLabel* m_label;
};
