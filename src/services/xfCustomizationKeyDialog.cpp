/*
 * Edits a customisation key held in m_key. The constructor builds ticks and text fields from two
 * row tables, and OnInitDialog sets the texts and then loads the key into the items. Clicks and
 * typing set the key's changed marker at once, but the values stay in the widgets until OnOK pulls
 * them back with DoDataExchange(true), checks the rules for generic fields and accepts. The caller
 * therefore fills GetKey() before the dialog initialises and reads it after the dialog has closed.
 */
#include "xfCustomizationKeyDialog.h"

#include "xfCustomKeyRows.h"
#include "xfMessageBox.h"
#include "za400EnvironmentControl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kOperationsGroupId = 7211;
constexpr int kSubjectGroupId = 7124;
constexpr int kAudienceGroupId = 7145;
constexpr int kFunctionKeyTextId = 7068; // shown, never exchanged with the key

// One table drives the building, the labelling and the exchange of the subject rows, so the three
// cannot disagree on a row. The function key row carries kFunctionKeyTextId, the same id
// DoDataExchange hands to the exchange.
const xfCustomKeyRow kSubjectRows[] = {
    {xfCustomizationKeyDialog::kDisplayFileId, 7055, 58049, L"File Video", &xfCustomKeys::m_displayFile},
    {xfCustomizationKeyDialog::kFormatId, 7063, 58050, L"Formato Record", &xfCustomKeys::m_format},
    {xfCustomizationKeyDialog::kFieldId, 7065, 58051, L"Campo", &xfCustomKeys::m_field},
    {xfCustomizationKeyDialog::kFunctionKeyId, kFunctionKeyTextId, 58052, L"Tasto Funzione",
     &xfCustomKeys::m_functionKey},
    {xfCustomizationKeyDialog::kOptionId, 7073, 58053, L"Opzione", &xfCustomKeys::m_option},
    {xfCustomizationKeyDialog::kMenuFunctionId, 7066, 58054, L"Funzione Menu", &xfCustomKeys::m_menuFunction},
};

// A generic field help names its field with "*" at either end.
bool IsGenericField(const std::wstring& text) {
    // The test for empty comes first because front() and back() need a character. "CUST*" and
    // "*DATE" are generic, and so is "*" alone; "CU*ST" is not.
    return !text.empty() && (text.front() == L'*' || text.back() == L'*');
}

void Inform(unsigned id, const wchar_t* text) {
    xfMessageBoxRequest box;
    box.messageId = id;
    box.text = xfLoadString(id, text);
    box.icon = xfMsgIcon::Information;
    xfMessageBox(box);
}

} // namespace

xfCustomizationKeyDialog::xfCustomizationKeyDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    auto* operations = new QGroupBox(this);
    xfTagControl(operations, kOperationsGroupId);
    auto* operationsLayout = new QVBoxLayout(operations);
    auto* standard = new QCheckBox(operations);
    xfTagControl(standard, kStandardId);
    operationsLayout->addWidget(standard);
    connect(standard, &QCheckBox::clicked, this, [this] { OnStandardClicked(); });

    // Any edit or tick changes the key; ticking the display file, format or field completes the subject.
    const auto watch = [this](bool subject) {
        // The returned callback outlives the call to watch, so it holds `subject` by value. The
        // handlers below keep only `this` and `completes`, not the references to the row and its
        // widgets.
        return [this, subject](const xfCustomKeyRow& row, QCheckBox& check, QLineEdit& edit) {
            const bool completes =
                subject && (row.checkId == kDisplayFileId || row.checkId == kFormatId || row.checkId == kFieldId);
            connect(&check, &QCheckBox::clicked, this, [this, completes] {
                if (completes) {
                    OnSubjectClicked();
                } else {
                    m_key.m_changed = true;
                }
            });
            // textEdited fires for typing only, so text set by the program does not mark the key
            // as changed. The marker can be set in a dialog that is then cancelled, so it counts
            // only together with an accepted result.
            connect(&edit, &QLineEdit::textEdited, this, [this] { m_key.m_changed = true; });
        };
    };
    auto* subject = new QGroupBox(this);
    xfTagControl(subject, kSubjectGroupId);
    xfAddCustomKeyRows(*subject, kSubjectRows, watch(true));
    auto* audience = new QGroupBox(this);
    xfTagControl(audience, kAudienceGroupId);
    xfAddCustomKeyRows(*audience, xfCustomKeyAudienceRows(), watch(false));

    auto* folder = new QLineEdit(this);
    xfTagControl(folder, kFolderLibraryId);
    folder->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(operations);
    auto* groups = new QHBoxLayout;
    groups->addWidget(subject);
    groups->addWidget(audience);
    layout->addLayout(groups);
    layout->addWidget(folder);
    const xfOkCancelButtons buttons = xfAddOkCancelButtons(*this, *layout);
    connect(buttons.ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(buttons.cancel, &QPushButton::clicked, this, [this] { reject(); });
}

QCheckBox* xfCustomizationKeyDialog::Check(int id) const {
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

QLineEdit* xfCustomizationKeyDialog::Edit(int id) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

bool xfCustomizationKeyDialog::OnInitDialog() {
    xfSetCustomizationCaption(*this);
    xfBaseDialog::OnInitDialog();
    SetItemText(kIdOk, 58047, L"&Imposta");
    SetItemText(kIdCancel, 58048, L"&Esci / Annulla");
    SetItemText(kStandardId, 58046, L"Funzione Standard");
    xfSetCustomKeyRowTexts(*this, kSubjectRows);
    xfSetCustomKeyRowTexts(*this, xfCustomKeyAudienceRows());
    SetItemText(kOperationsGroupId, 58058, L"Operazioni");
    SetItemText(kSubjectGroupId, 58059, L"Estremi Funzione");
    SetItemText(kAudienceGroupId, 58060, L"Estremi Personalizzazione");
    const za400EnvironmentControl* environment = xfGetEnvironment();
    // Without an environment the standard tick is disabled, just as when the session configuration
    // does not allow it.
    m_canStandard = environment != nullptr && environment->GetSessionConfig().KVADDHLS;
    if (QCheckBox* standard = Check(kStandardId)) {
        standard->setEnabled(m_canStandard);
    }
    DoDataExchange(false);
    // The texts set above change the size hints, so the layout is brought up to date before
    // sizeHint() is asked. expandedTo() lets the dialog grow to fit but not shrink.
    if (layout() != nullptr) {
        layout()->activate();
    }
    resize(sizeHint().expandedTo(size()));
    return true;
}

void xfCustomizationKeyDialog::DoDataExchange(bool save) {
    xfExchangeCheck(*this, kStandardId, m_key.m_standardFunction, save);
    xfExchangeCustomKeyRows(*this, kSubjectRows, m_key, save, kFunctionKeyTextId);
    xfExchangeCustomKeyRows(*this, xfCustomKeyAudienceRows(), m_key, save);
    // The folder library goes one way, from the key to its read-only field; saving leaves
    // m_folderLibrary as it was.
    if (!save) {
        if (QLineEdit* folder = Edit(kFolderLibraryId)) {
            folder->setText(QString::fromStdWString(m_key.m_folderLibrary));
        }
    }
}

// A click in either direction, on or off, clears the company, group and user ticks; the language
// tick stays as it is.
void xfCustomizationKeyDialog::OnStandardClicked() {
    m_key.m_changed = true;
    for (const int id : {kCompanyId, kGroupId, kUserId}) {
        if (QCheckBox* check = Check(id)) {
            check->setChecked(false);
        }
    }
}

// Runs after a click has already changed one of the three ticks, and repairs the combination.
// Field alone is accepted; format alone gains the display file and the field; none at all turns
// all three back on. To reach field alone from all three, untick the format first and then the
// display file. setChecked() does not emit clicked, so these corrections do not call the method
// again.
void xfCustomizationKeyDialog::OnSubjectClicked() {
    m_key.m_changed = true;
    QCheckBox* displayFile = Check(kDisplayFileId);
    QCheckBox* format = Check(kFormatId);
    QCheckBox* field = Check(kFieldId);
    if (displayFile->isChecked()) {
        return;
    }
    if (format->isChecked()) {
        // A format's rule always names its display file; a format alone also takes the field.
        displayFile->setChecked(true);
        if (!field->isChecked()) {
            field->setChecked(true);
        }
    } else if (!field->isChecked()) {
        displayFile->setChecked(true);
        format->setChecked(true);
        field->setChecked(true);
    }
}

// The key is filled before the checks, so a refused OK leaves the new values in m_key while the
// dialog stays open; the next OK reads the widgets again. With field "CUST*" ticked, a ticked
// display file or format brings the first message. With both unticked, a rule that is not standard
// brings the second, and a standard one is accepted.
void xfCustomizationKeyDialog::OnOK() {
    DoDataExchange(true);
    const bool generic = IsGenericField(m_key.m_field.text);
    if (m_key.m_field.selected && generic && (m_key.m_displayFile.selected || m_key.m_format.selected)) {
        Inform(kMsgGenericFieldWithFormat, L"Per immettere help generici di campo\nfile video e formato "
                                           L"record\ndevono essere deselezionati.");
        return;
    }
    if (!m_key.m_standardFunction && generic) {
        Inform(kMsgGenericOnlyStandard, L"Gli help generici possono solo essere di tipo standard.");
        return;
    }
    accept();
}
