/*
 * Replaces the environment's password after local checks and the host's consent. The constructor
 * builds the fields, OnInitDialog gives them their captions, and accept checks in order that all
 * fields are filled, that the current password is right and that the confirmation is equal. Each
 * failed step shows a message and returns with the dialog still open. Only a change that
 * xfChangeUserPassword reports as done reaches the environment and the base class's accept.
 */
#include "xfChgPwdDlg.h"

#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfUpperCaseEdit.h"
#include "za400EnvironmentControl.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kMsgWrongCurrent = 57358;
constexpr unsigned kMsgConfirmDiffers = 57359;
constexpr unsigned kMsgPasswordChanged = 57360;
constexpr unsigned kMsgFillAllFields = 57361;
constexpr unsigned kMsgChangeHttpError = 57472;
constexpr unsigned kMsgChangeUnreachable = 57473;

QLineEdit* passwordEdit(QWidget* parent, int controlId) {
    auto* edit = new QLineEdit(parent);
    edit->setProperty("controlId", controlId);
    edit->setEchoMode(QLineEdit::Password);
    // The limit also cuts pasted text, so a longer entry is reduced to its first 10 characters.
    edit->setMaxLength(xfChgPwdDlg::kMaxLength);
    xfMakeUpperCaseEdit(edit);
    return edit;
}

} // namespace

// The edits start as children of the dialog, and addRow then moves them under the group box. Qt's
// parent chain deletes them; the member pointers own nothing.
xfChgPwdDlg::xfChgPwdDlg(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_current(passwordEdit(this, kCurrentId)),
      m_new(passwordEdit(this, kNewId)), m_confirm(passwordEdit(this, kConfirmId)) {
    SetCaptionText(L"Modifica Password");
    auto* group = new QGroupBox(this);
    group->setProperty("controlId", kGroupId);
    auto* form = new QFormLayout(group);
    // Pairs each edit with its label's id. The labels stay empty until OnInitDialog sets their
    // texts by the same ids, so a change here has to be made there too.
    const std::pair<QLineEdit*, int> rows[] = {{m_current, 58032}, {m_new, 58033}, {m_confirm, 58034}};
    for (const auto& [edit, labelId] : rows) {
        auto* label = new QLabel(group);
        label->setProperty("controlId", labelId);
        label->setBuddy(edit);
        form->addRow(label, edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", kIdOk);
    buttons->button(QDialogButtonBox::Cancel)->setProperty("controlId", kIdCancel);
    // QDialog::accept is virtual, so the OK button runs this class's accept with its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Gives nullptr for a control that is not a line edit, since qobject_cast fails then.
QLineEdit* xfChgPwdDlg::GetEdit(int controlId) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(controlId));
}

bool xfChgPwdDlg::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    SetItemText(58032, 58032, L"Password Corrente");
    SetItemText(58033, 58033, L"Nuova Password");
    SetItemText(58034, 58034, L"Conferma Password");
    if (auto* group = qobject_cast<QGroupBox*>(GetDlgItem(kGroupId))) {
        xfResourceString title;
        title.Load(58035, L"Dati Utente");
        group->setTitle(QString::fromStdWString(title));
    }
    return true;
}

void xfChgPwdDlg::accept() {
    const std::wstring current = m_current->text().toStdWString();
    const std::wstring next = m_new->text().toStdWString();
    const std::wstring confirm = m_confirm->text().toStdWString();
    // Comes before the comparisons, so that an empty field gets this message and not one about a
    // mismatch. The focus goes to the first empty field in the listed order.
    for (QLineEdit* edit : {m_current, m_new, m_confirm}) {
        if (edit->text().isEmpty()) {
            xfStringMessageBox(kMsgFillAllFields, L"E' necessario valorizzare tutti i campi.",
                               xfMsgIcon::Error);
            edit->setFocus();
            return;
        }
    }
    za400EnvironmentControl* env = xfGetEnvironment();
    // An exact comparison, case included; on a mismatch nothing is sent to the host.
    if (current != env->GetPassword()) {
        xfStringMessageBox(kMsgWrongCurrent, L"La password immessa non corrisponde a quella attuale.",
                           xfMsgIcon::Error);
        m_current->setFocus();
        return;
    }
    if (next != confirm) {
        xfStringMessageBox(kMsgConfirmDiffers,
                           L"La nuova password e la password di conferma non sono uguali.", xfMsgIcon::Error);
        m_confirm->setFocus();
        return;
    }
    std::wstring message;
    long status = 0;
    // On failure the box shows the best explanation at hand: the returned message, else a positive
    // status other than kNoStatus, else the port to check.
    if (!xfChangeUserPassword(env->GetUser(), current, next, message, status)) {
        // An answer without the host's words reads " - ": the status tells then.
        if (message.find_first_not_of(L" -") != std::wstring::npos) {
            // The host's own words: it knows why it refused.
            xfMessageBoxRequest box;
            box.text = message;
            box.icon = xfMsgIcon::Error;
            xfMessageBox(box);
        } else if (status > 0 && status != xfKestrav400Session::kNoStatus) {
            // The service program never answered for itself (its account refused, say): the status says why.
            xfStringMessageBox(kMsgChangeHttpError, L"Errore HTTP: %ld", xfMsgIcon::Error, xfMsgButtons::Ok,
                               {status});
        } else {
            xfStringMessageBox(kMsgChangeUnreachable,
                               L"Server Http non raggiungibile.\nVerificare che la porta %d sia aperta.",
                               xfMsgIcon::Error, xfMsgButtons::Ok, {env->GetPort()});
        }
        return;
    }
    // Set only once the change has succeeded, so the next password change is compared with the new
    // value.
    env->SetPassword(next);
    xfStringMessageBox(kMsgPasswordChanged, L"Nuova password impostata con successo.",
                       xfMsgIcon::Information);
    xfBaseDialog::accept();
}
