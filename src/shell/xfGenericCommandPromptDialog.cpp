/*
 * Builds a one-line command prompt around an upper-case edit. The caller creates the dialog, may
 * preset the text with SetCommand, and reads it with GetCommand once the user has confirmed. The
 * constructor leaves the arranging to xfLayOutPrompt, which works for other dialogs and edit
 * widgets too.
 */
#include "xfGenericCommandPromptDialog.h"

#include "xfUpperCaseEdit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Expects a dialog that has no layout yet, since the new layout installs itself on it. The layout
// and the button box become children of the dialog, which deletes them with itself.
void xfLayOutPrompt(QDialog* dialog, QLabel* label, QWidget* edit) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", xfBaseDialog::kIdOk);
    buttons->button(QDialogButtonBox::Cancel)->setProperty("controlId", xfBaseDialog::kIdCancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    label->setBuddy(edit);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    // Stretch 1 gives the edit the spare height.
    layout->addWidget(edit, 1);
    layout->addWidget(buttons);
}

xfGenericCommandPromptDialog::xfGenericCommandPromptDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_edit(new QLineEdit(this)), m_label(new QLabel(this)) {
    SetCaptionText(L"Prompt esecuzione comandi");
    m_edit->setProperty("controlId", kCommandId);
    m_label->setProperty("controlId", kLabelId);
    m_edit->setMinimumWidth(420);
    xfMakeUpperCaseEdit(m_edit);
    xfLayOutPrompt(this, m_label, m_edit);
}

void xfGenericCommandPromptDialog::SetCommand(const std::wstring& command) {
    m_edit->setText(QString::fromStdWString(command));
    // The last command comes selected: what the user types next replaces it, the End key keeps it.
    m_edit->selectAll();
}

std::wstring xfGenericCommandPromptDialog::GetCommand() const {
    return m_edit->text().toStdWString();
}

bool xfGenericCommandPromptDialog::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    SetItemText(kLabelId, 58030, L"Comando");
    return true;
}
