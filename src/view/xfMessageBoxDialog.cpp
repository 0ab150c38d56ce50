/*
 * Shows one message with an OK button and returns how it ended. The static call builds the dialog,
 * stores the message and runs it; the label receives the text only when the dialog initialises. A
 * process-wide runner, when set, takes the place of the modal loop.
 */
#include "xfMessageBoxDialog.h"

#include "xfPlainText.h"
#include "xfResourceString.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Held inside a function so that it is built on first use, whatever the order in which other
// static objects start.
xfMessageBoxDialog::Runner& TheRunner() {
    static xfMessageBoxDialog::Runner runner;
    return runner;
}

} // namespace

xfMessageBoxDialog::xfMessageBoxDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    SetCaptionText(xfLoadString(59020, L"Kestrav400 Message Box"));
    auto* layout = new QVBoxLayout(this);
    // The message often quotes the display file's values (a COMP or RANGE check): it shows as text.
    m_text = xfPlainLabel(new QLabel(QStringLiteral("This is a message box dialog"), this));
    m_text->setProperty("controlId", kMessageId);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->setCenterButtons(true);
    // Ends with kIdOk itself rather than through accept(), so that exec() returns the program's
    // own code.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(kIdOk); });
    layout->addWidget(buttons);
    resize(430, 115);
}

bool xfMessageBoxDialog::OnInitDialog() {
    (void)xfBaseDialog::OnInitDialog();
    // Replaces the constructor's placeholder text. A message set after this point is stored but
    // does not reach the label.
    m_text->setText(QString::fromStdWString(m_message));
    return true;
}

int xfMessageBoxDialog::DoModal() {
    // The runner gets the dialog itself, so it can read the message, and its answer is returned
    // unchanged.
    if (TheRunner()) {
        return TheRunner()(*this);
    }
    const int answer = exec();
    // Escape ends the dialog as its OK does: there is nothing to cancel.
    return answer == QDialog::Rejected ? kIdOk : answer;
}

int xfMessageBoxDialog::Show(const std::wstring& message, QWidget* parent) {
    xfMessageBoxDialog dialog(parent);
    dialog.SetMessageText(message);
    return dialog.DoModal();
}

void xfMessageBoxDialog::SetRunner(Runner runner) {
    TheRunner() = std::move(runner);
}
