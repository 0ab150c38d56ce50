/*
 * Gathers the facts of the current connection as strings and shows them as a column of read-only
 * fields. One table drives the dialog: the constructor walks it to make a tagged label and edit
 * per row, and OnInitDialog walks it again to find them by id and fill them. The edits take their
 * text once, in OnInitDialog, so the values must be in place before it runs.
 */
#include "xfConnectionInfoDialog.h"

#include "za400EnvironmentControl.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The label's control id and its string id are separate because they can differ: the host row has
// control 58004 but string 58024. The member pointer lets one loop read a different field for each
// row.
struct Row {
    int editId;
    int labelId;
    unsigned stringId;
    const wchar_t* label;
    std::wstring xfConnectionInfoValues::*value;
};

// The order here is the order on screen, since each row is appended to the form in turn.
constexpr Row kRows[] = {
    {7031, 58003, 58003, L"Sistema AS400", &xfConnectionInfoValues::systemName},
    {7021, 58004, 58024, L"Nome Host o Indirizzo IP", &xfConnectionInfoValues::host},
    {7014, 58005, 58005, L"Utente", &xfConnectionInfoValues::user},
    {7028, 58006, 58006, L"Kestrav Process ID", &xfConnectionInfoValues::k18},
    {7034, 58007, 58007, L"Current Program ID", &xfConnectionInfoValues::kpgm18},
    {7042, 58009, 58009, L"Job Name", &xfConnectionInfoValues::jobName},
    {7038, 58008, 58008, L"Process Number", &xfConnectionInfoValues::processNumber},
    {7051, 58010, 58010, L"Connessione Protetta", &xfConnectionInfoValues::secure},
};

} // namespace

xfConnectionInfoValues xfGetConnectionInfo(const xfConnectionJobValues* activeJob) {
    za400EnvironmentControl* env = xfGetEnvironment();
    xfConnectionInfoValues values;
    values.host = env->GetHostAndPort();
    values.user = env->GetUser();
    values.secure = env->IsSecure() ? L"SSL Protection On" : L"SSL Protection Off";
    if (activeJob) {
        values.systemName = activeJob->systemName;
        values.k18 = activeJob->k18;
        values.kpgm18 = activeJob->kpgm18;
        values.jobName = activeJob->jobName;
        // The first six characters: "123456ABC" gives "123456". A shorter key is taken whole and
        // an empty one gives an empty number.
        values.processNumber = activeJob->kpgm18.substr(0, 6);
    }
    // Comes after the active job's values because it overwrites three of them. The system name and
    // kpgm18 are left alone, so they stay empty when there is no active job.
    if (env->GetSessionConfig().KVMSM != 0) {
        values.k18 = env->GetSharedJobKey();
        values.jobName = env->GetSharedJobName();
        values.processNumber = env->GetSharedProgramKey().substr(0, 6);
    } else if (!activeJob) {
        values.jobName = env->GetSessionConfig().KVSESI;
    }
    return values;
}

xfConnectionInfoDialog::xfConnectionInfoDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    SetCaptionText(L"Informazioni di connessione");
    auto* form = new QFormLayout;
    for (const Row& row : kRows) {
        auto* label = new QLabel(this);
        label->setProperty("controlId", row.labelId);
        auto* edit = new QLineEdit(this);
        edit->setProperty("controlId", row.editId);
        edit->setReadOnly(true);
        edit->setMinimumWidth(260);
        form->addRow(label, edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", kIdOk);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool xfConnectionInfoDialog::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    for (const Row& row : kRows) {
        SetItemText(row.labelId, row.stringId, row.label);
        // A row whose edit is not found, or is of another type, is skipped and the rest are still
        // filled.
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(row.editId))) {
            edit->setText(QString::fromStdWString(m_values.*row.value));
        }
    }
    return true;
}
