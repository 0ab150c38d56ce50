#pragma once
// The program's own message box: one centred text and an OK button, run modally. The masked fields report
// a value refused before a submit through it. Running it waits for the user: tests install a runner that
// answers in its place.
#include "xfBaseDialog.h"

#include <functional>
#include <string>

class QLabel;

class xfMessageBoxDialog final : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6019;
    static constexpr int kMessageId = 7212;

    explicit xfMessageBoxDialog(QWidget* parent = nullptr);

    void SetMessageText(const std::wstring& text) { m_message = text; }
    [[nodiscard]] const std::wstring& GetMessageText() const { return m_message; }

    // Runs the dialog modally; its answer (kIdOk when OK or Escape ended it).
    int DoModal();

    // Shows `message` in the dialog over `parent` and waits for OK.
    static int Show(const std::wstring& message, QWidget* parent = nullptr);

    using Runner = std::function<int(xfMessageBoxDialog&)>;
    // The runner in force while set; an empty one restores the modal run.
    static void SetRunner(Runner runner);

protected:
    bool OnInitDialog() override;

private:
    std::wstring m_message;
    QLabel* m_text = nullptr;
};
