/*
 * Asks one question with three radio buttons and leaves the answer as a control id for the caller
 * to read. The constructor lays out the controls and tags each with its id; OnInitDialog later
 * finds them by those ids to load their texts and to check saving. Confirming records the checked
 * button and closes through reject, so the recorded choice, not the dialog's result, carries the
 * answer.
 */
#include "xfRlkm02ConfirmDialog.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kCaptionString = 58102;

} // namespace

xfRlkm02ConfirmDialog::xfRlkm02ConfirmDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    auto* group = new QGroupBox(QStringLiteral("Opzioni di uscita"), this);
    group->setProperty("controlId", kGroupId);
    auto* choices = new QVBoxLayout(group);
    const struct {
        int id;
        const char* text;
    } radios[] = {{kSaveId, "Salva modifiche"}, {kAbandonId, "Abbandona modifiche"}, {kBackId, "Annulla"}};
    for (const auto& radio : radios) {
        auto* button = new QRadioButton(QString::fromUtf8(radio.text), group);
        button->setProperty("controlId", radio.id);
        choices->addWidget(button);
    }
    auto* confirm = new QPushButton(QStringLiteral("Conferma"), this);
    confirm->setProperty("controlId", kIdOk);
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(confirm, 0, Qt::AlignHCenter);
}

bool xfRlkm02ConfirmDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"KESTRAV400 - GESTIONE ALLEGATI");
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    SetItemText(kSaveId, 58099, L"Salva modifiche");
    SetItemText(kAbandonId, 58100, L"Abbandona modifiche");
    SetItemText(kBackId, 58028, L"Annulla");
    SetItemText(kGroupId, 58101, L"Opzioni di uscita");
    // Saving is preselected, so Enter on the default button chooses it without a further step.
    if (auto* save = qobject_cast<QRadioButton*>(GetDlgItem(kSaveId))) {
        save->setChecked(true);
    }
    if (layout() != nullptr) {
        layout()->activate();
    }
    resize(sizeHint().expandedTo(size()));
    return true;
}

void xfRlkm02ConfirmDialog::OnConfirm() {
    m_choice = 0;
    // Radio buttons with one parent exclude each other in Qt, so the search can stop at the first
    // checked one.
    for (const int id : {kSaveId, kAbandonId, kBackId}) {
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id));
            radio != nullptr && radio->isChecked()) {
            m_choice = id;
            break;
        }
    }
    reject();
}
