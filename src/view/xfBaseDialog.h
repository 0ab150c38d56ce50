#pragma once
// The base of the program's dialogs: the caption and the OK/Cancel texts come from the language resources.
#include <QDialog>

#include "xfResourceString.h"

class xfBaseDialog : public QDialog {
public:
    // Standard button ids of a dialog.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    explicit xfBaseDialog(unsigned templateId, QWidget* parent = nullptr);

    [[nodiscard]] unsigned GetTemplateId() const { return m_templateId; }
    // The caption given before the dialog opens; the default when the resources have no text for the
    // template.
    void SetCaptionText(const std::wstring& caption) { m_caption = caption; }

    // A child control of the dialog known by its id (a widget's "controlId" property; OK and Cancel may
    // also be the buttons of a QDialogButtonBox); nothing when absent.
    [[nodiscard]] QWidget* GetDlgItem(int controlId) const;
    // When the dialog has the control, its text becomes the string of the id, else the default.
    void SetItemText(int controlId, unsigned stringId, std::wstring_view defaultText);
    // Texts set after the first layout: every layout of the dialog is laid out again and the dialog grows
    // to the size they need.
    void FitToTexts();

protected:
    // Runs once, the first time the dialog is shown; derived dialogs call the base first.
    virtual bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    unsigned m_templateId;
    xfResourceString m_caption;
    bool m_initialised = false;
};
