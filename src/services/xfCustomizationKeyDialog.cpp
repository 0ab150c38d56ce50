#include "xfCustomizationKeyDialog.h"

#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfUpperCaseEdit.h"
#include "za400EnvironmentControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kCaptionString = 59013;
constexpr int kOperationsGroupId = 7211;
constexpr int kSubjectGroupId = 7124;
constexpr int kAudienceGroupId = 7145;
constexpr int kFunctionKeyTextId = 7068; // shown, never exchanged with the key

struct Row {
    int checkId;
    int editId;
    unsigned stringId;
    const wchar_t* text;
    xfCustomKeys::Part xfCustomKeys::*part;
};

const Row kSubjectRows[] = {
    {xfCustomizationKeyDialog::kDisplayFileId, 7055, 58049, L"File Video", &xfCustomKeys::m_displayFile},
    {xfCustomizationKeyDialog::kFormatId, 7063, 58050, L"Formato Record", &xfCustomKeys::m_format},
    {xfCustomizationKeyDialog::kFieldId, 7065, 58051, L"Campo", &xfCustomKeys::m_field},
    {xfCustomizationKeyDialog::kFunctionKeyId, kFunctionKeyTextId, 58052, L"Tasto Funzione",
     &xfCustomKeys::m_functionKey},
    {xfCustomizationKeyDialog::kOptionId, 7073, 58053, L"Opzione", &xfCustomKeys::m_option},
    {xfCustomizationKeyDialog::kMenuFunctionId, 7066, 58054, L"Funzione Menu", &xfCustomKeys::m_menuFunction},
};

const Row kAudienceRows[] = {
    {xfCustomizationKeyDialog::kCompanyId, 7076, 58055, L"Sis.informativo", &xfCustomKeys::m_company},
    {xfCustomizationKeyDialog::kLanguageId, 7020, 58056, L"Lingua", &xfCustomKeys::m_language},
    {xfCustomizationKeyDialog::kGroupId, 7078, 58057, L"Gruppo", &xfCustomKeys::m_group},
    {xfCustomizationKeyDialog::kUserId, 7014, 58005, L"Utente", &xfCustomKeys::m_user},
};

template <class F> void ForEachRow(F f) {
    for (const Row& row : kSubjectRows) {
        f(row);
    }
    for (const Row& row : kAudienceRows) {
        f(row);
    }
}

// A generic field help names its field with "*" at either end.
bool IsGenericField(const std::wstring& text) {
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
    const auto tag = [](QWidget* widget, int id) {
        widget->setProperty("controlId", id);
        return widget;
    };
    auto* operations = new QGroupBox(this);
    tag(operations, kOperationsGroupId);
    auto* operationsLayout = new QVBoxLayout(operations);
    auto* standard = new QCheckBox(operations);
    tag(standard, kStandardId);
    operationsLayout->addWidget(standard);
    connect(standard, &QCheckBox::clicked, this, [this] { OnStandardClicked(); });

    const auto addRows = [&](QGroupBox* group, const auto& rows, bool subject) {
        auto* grid = new QGridLayout(group);
        int line = 0;
        for (const Row& row : rows) {
            auto* check = new QCheckBox(group);
            tag(check, row.checkId);
            auto* edit = new QLineEdit(group);
            tag(edit, row.editId);
            xfMakeUpperCaseEdit(edit);
            grid->addWidget(check, line, 0);
            grid->addWidget(edit, line, 1);
            ++line;
            const bool completes = subject && (row.checkId == kDisplayFileId || row.checkId == kFormatId ||
                                               row.checkId == kFieldId);
            connect(check, &QCheckBox::clicked, this, [this, completes] {
                if (completes) {
                    OnSubjectClicked();
                } else {
                    m_key.m_changed = true;
                }
            });
            connect(edit, &QLineEdit::textEdited, this, [this] { m_key.m_changed = true; });
        }
    };
    auto* subject = new QGroupBox(this);
    tag(subject, kSubjectGroupId);
    addRows(subject, kSubjectRows, true);
    auto* audience = new QGroupBox(this);
    tag(audience, kAudienceGroupId);
    addRows(audience, kAudienceRows, false);

    auto* folder = new QLineEdit(this);
    tag(folder, kFolderLibraryId);
    folder->setReadOnly(true);

    auto* ok = new QPushButton(this);
    tag(ok, kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton(this);
    tag(cancel, kIdCancel);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(operations);
    auto* groups = new QHBoxLayout;
    groups->addWidget(subject);
    groups->addWidget(audience);
    layout->addLayout(groups);
    layout->addWidget(folder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

QCheckBox* xfCustomizationKeyDialog::Check(int id) const {
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

QLineEdit* xfCustomizationKeyDialog::Edit(int id) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

bool xfCustomizationKeyDialog::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"Kestrav400 - Impostazione Estremi Di Personalizzazione");
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    SetItemText(kIdOk, 58047, L"&Imposta");
    SetItemText(kIdCancel, 58048, L"&Esci / Annulla");
    SetItemText(kStandardId, 58046, L"Funzione Standard");
    ForEachRow([this](const Row& row) { SetItemText(row.checkId, row.stringId, row.text); });
    SetItemText(kOperationsGroupId, 58058, L"Operazioni");
    SetItemText(kSubjectGroupId, 58059, L"Estremi Funzione");
    SetItemText(kAudienceGroupId, 58060, L"Estremi Personalizzazione");
    const za400EnvironmentControl* environment = xfGetEnvironment();
    m_canStandard = environment != nullptr && environment->GetSessionConfig().KVADDHLS;
    if (QCheckBox* standard = Check(kStandardId)) {
        standard->setEnabled(m_canStandard);
    }
    DoDataExchange(false);
    if (layout() != nullptr) {
        layout()->activate();
    }
    resize(sizeHint().expandedTo(size()));
    return true;
}

void xfCustomizationKeyDialog::DoDataExchange(bool save) {
    const auto exchangeCheck = [&](int id, bool& value) {
        if (QCheckBox* check = Check(id)) {
            if (save) {
                value = check->isChecked();
            } else {
                check->setChecked(value);
            }
        }
    };
    exchangeCheck(kStandardId, m_key.m_standardFunction);
    ForEachRow([&](const Row& row) {
        xfCustomKeys::Part& part = m_key.*(row.part);
        exchangeCheck(row.checkId, part.selected);
        QLineEdit* edit = Edit(row.editId);
        if (edit == nullptr || row.editId == kFunctionKeyTextId) {
            return;
        }
        if (save) {
            part.text = edit->text().toStdWString();
        } else {
            edit->setText(QString::fromStdWString(part.text));
        }
    });
    if (!save) {
        if (QLineEdit* folder = Edit(kFolderLibraryId)) {
            folder->setText(QString::fromStdWString(m_key.m_folderLibrary));
        }
    }
}

void xfCustomizationKeyDialog::OnStandardClicked() {
    m_key.m_changed = true;
    for (const int id : {kCompanyId, kGroupId, kUserId}) {
        if (QCheckBox* check = Check(id)) {
            check->setChecked(false);
        }
    }
}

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
