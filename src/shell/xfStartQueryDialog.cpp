#include "xfStartQueryDialog.h"

#include "xfGenericCommandPromptDialog.h"
#include "xfUpperCaseEdit.h"

#include <QLabel>
#include <QPlainTextEdit>

xfStartQueryDialog::xfStartQueryDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_edit(new QPlainTextEdit(this)), m_label(new QLabel(this)) {
    SetCaptionText(L"Esecuzione Query");
    m_edit->setProperty("controlId", kQueryId);
    m_label->setProperty("controlId", kLabelId);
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
