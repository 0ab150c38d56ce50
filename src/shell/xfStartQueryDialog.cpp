/*
 * Asks for a query in a small dialog and hands it to the environment in upper case.
 * xfRunGenericQueryPrompt is the way in: it checks the start mode, runs the dialog and passes the
 * text on.
 */
#include "xfStartQueryDialog.h"

#include "xfGenericCommandPromptDialog.h"
#include "xfUpperCaseEdit.h"
#include "xfWaitCursor.h"
#include "za400UIEnvironmentControl.h"

#include <QLabel>
#include <QPlainTextEdit>

xfStartQueryDialog::xfStartQueryDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_edit(new QPlainTextEdit(this)), m_label(new QLabel(this)) {
    SetCaptionText(L"Esecuzione Query");
    m_edit->setProperty("controlId", kQueryId);
    m_label->setProperty("controlId", kLabelId);
    // Long queries wrap at the edit's width, which is why it needs no horizontal scroll bar.
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    xfMakeUpperCaseEdit(m_edit);
    xfLayOutPrompt(this, m_label, m_edit);
}

std::wstring xfStartQueryDialog::GetQuery() const {
    return m_edit->toPlainText().toStdWString();
}

bool xfStartQueryDialog::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    SetItemText(kLabelId, 58031, L"Query");
    return true;
}

bool xfRunGenericQueryPrompt(QWidget* parent, za400UIEnvironmentControl& environment) {
    // Start mode 0 for the prompt means that the dialog is not shown at all.
    if (environment.GetStartMode(za400EnvironmentControl::kStartModePrompt) == 0) {
        return false;
    }
    xfStartQueryDialog prompt(parent);
    if (prompt.exec() != QDialog::Accepted) {
        return false;
    }
    // The whole text is converted, quoted parts included: "select 'a'" becomes "SELECT 'A'".
    const std::wstring query = QString::fromStdWString(prompt.GetQuery()).toUpper().toStdWString();
    if (query.empty()) {
        return false;
    }
    xfWaitCursor wait;
    // The true returned after this says that the query was handed over, not that it succeeded.
    environment.RunQueryCommand(query);
    return true;
}
