#include "xfSflSettingsSaveDlg.h"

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

xfSflSettingsSaveDlg::Runner& TheRunner() {
    static xfSflSettingsSaveDlg::Runner runner;
    return runner;
}

// The four scope rows: check box, edit, text and the part of the key they show.
struct ScopeRow {
    int checkId;
    int editId;
    unsigned stringId;
    const wchar_t* text;
    xfCustomKeys::Part xfCustomKeys::*part;
};

constexpr ScopeRow kScopeRows[] = {
    {xfSflSettingsSaveDlg::kCompanyCheckId, xfSflSettingsSaveDlg::kCompanyId, 58055, L"Sis.informativo",
     &xfCustomKeys::m_company},
    {xfSflSettingsSaveDlg::kLanguageCheckId, xfSflSettingsSaveDlg::kLanguageId, 58056, L"Lingua",
     &xfCustomKeys::m_language},
    {xfSflSettingsSaveDlg::kGroupCheckId, xfSflSettingsSaveDlg::kGroupId, 58057, L"Gruppo", &xfCustomKeys::m_group},
    {xfSflSettingsSaveDlg::kUserCheckId, xfSflSettingsSaveDlg::kUserId, 58005, L"Utente", &xfCustomKeys::m_user},
};

QWidget* Tag(QWidget* widget, int id) {
    widget->setProperty("controlId", id);
    return widget;
}

} // namespace

xfSflSettingsSaveDlg::xfSflSettingsSaveDlg(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    setFont(QFont(QStringLiteral("Arial"), 9));

    auto* descriptionFrame = new QGroupBox(this);
    Tag(descriptionFrame, kDescriptionFrameId);
    auto* descriptionLayout = new QVBoxLayout(descriptionFrame);
    auto* description = new QLineEdit(descriptionFrame);
    Tag(description, kDescriptionId);
    descriptionLayout->addWidget(description);

    auto* operations = new QGroupBox(this);
    Tag(operations, kOperationsFrameId);
    auto* operationsLayout = new QVBoxLayout(operations);
    auto* standard = new QCheckBox(operations);
    Tag(standard, kStandardId);
    operationsLayout->addWidget(standard);

    auto* scope = new QGroupBox(this);
    Tag(scope, kScopeFrameId);
    auto* scopeLayout = new QGridLayout(scope);
    int line = 0;
    for (const ScopeRow& row : kScopeRows) {
        auto* check = new QCheckBox(scope);
        Tag(check, row.checkId);
        auto* edit = new QLineEdit(scope);
        Tag(edit, row.editId);
        xfMakeUpperCaseEdit(edit);
        scopeLayout->addWidget(check, line, 0);
        scopeLayout->addWidget(edit, line, 1);
        ++line;
    }

    auto* defaultFrame = new QGroupBox(this);
    Tag(defaultFrame, kDefaultFrameId);
    auto* defaultLayout = new QVBoxLayout(defaultFrame);
    auto* isDefault = new QCheckBox(defaultFrame);
    Tag(isDefault, kDefaultId);
    defaultLayout->addWidget(isDefault);

    auto* ok = new QPushButton(this);
    Tag(ok, kIdOk);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton(this);
    Tag(cancel, kIdCancel);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(descriptionFrame);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(operations);
    left->addWidget(defaultFrame);
    left->addStretch();
    middle->addLayout(left);
    middle->addWidget(scope, 1);
    layout->addLayout(middle);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

QCheckBox* xfSflSettingsSaveDlg::Check(int id) const {
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

QLineEdit* xfSflSettingsSaveDlg::Edit(int id) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

bool xfSflSettingsSaveDlg::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"Kestrav400 - Impostazione Estremi Di Personalizzazione");
    SetCaptionText(caption);
    (void)xfBaseDialog::OnInitDialog();
    SetItemText(kStandardId, 58046, L"Funzione Standard");
    for (const ScopeRow& row : kScopeRows) {
        SetItemText(row.checkId, row.stringId, row.text);
    }
    SetItemText(kDefaultId, 58202, L"Deafult");
    SetItemText(kIdOk, 58061, L"Salva");
    SetItemText(kIdCancel, 58048, L"&Esci / Annulla");
    SetItemText(kDescriptionFrameId, 58060, L"Estremi Personalizzazione");
    SetItemText(kScopeFrameId, 58060, L"Estremi Personalizzazione");
    SetItemText(kOperationsFrameId, 58058, L"Operazioni");
    SetItemText(kDefaultFrameId, 58202, L"Deafult");
    if (QLineEdit* description = Edit(kDescriptionId)) {
        description->setMaxLength(kDescriptionLimit);
    }
    DoDataExchange(false);
    const za400EnvironmentControl* environment = xfGetEnvironment();
    ApplyAuthority(environment != nullptr ? environment->GetSessionConfig().KVABGRChar : L' ');
    if (layout() != nullptr) {
        layout()->activate();
    }
    resize(sizeHint().expandedTo(QSize(460, 0)));
    if (QLineEdit* description = Edit(kDescriptionId)) {
        description->setFocus();
    }
    return true;
}

void xfSflSettingsSaveDlg::ApplyAuthority(wchar_t authority) {
    if (authority == L'S' || authority == L'Y') {
        return;
    }
    m_key.m_standardFunction = false;
    if (QCheckBox* standard = Check(kStandardId)) {
        standard->setChecked(false);
        standard->setEnabled(false);
    }
    if (authority != L' ') {
        return;
    }
    for (const ScopeRow& row : kScopeRows) {
        if (QCheckBox* check = Check(row.checkId)) {
            check->setEnabled(false);
        }
    }
}

void xfSflSettingsSaveDlg::DoDataExchange(bool save) {
    const auto exchangeCheck = [&](int id, bool& value) {
        if (QCheckBox* check = Check(id)) {
            if (save) {
                value = check->isChecked();
            } else {
                check->setChecked(value);
            }
        }
    };
    const auto exchangeText = [&](int id, std::wstring& value) {
        if (QLineEdit* edit = Edit(id)) {
            if (save) {
                value = edit->text().toStdWString();
            } else {
                edit->setText(QString::fromStdWString(value));
            }
        }
    };
    exchangeText(kDescriptionId, m_description);
    exchangeCheck(kStandardId, m_key.m_standardFunction);
    for (const ScopeRow& row : kScopeRows) {
        xfCustomKeys::Part& part = m_key.*(row.part);
        exchangeCheck(row.checkId, part.selected);
        exchangeText(row.editId, part.text);
    }
    bool isDefault = m_default != 0;
    exchangeCheck(kDefaultId, isDefault);
    m_default = isDefault ? 1 : 0;
}

void xfSflSettingsSaveDlg::OnOK() {
    DoDataExchange(true);
    if (!m_description.empty()) {
        done(kIdOk);
        return;
    }
    xfMessageBoxRequest box;
    box.messageId = kMsgDescriptionRequired;
    box.text = xfLoadString(kMsgDescriptionRequired, L"Descrizione Obblogatoria");
    box.icon = xfMsgIcon::Error;
    (void)xfMessageBox(box);
    if (QLineEdit* description = Edit(kDescriptionId)) {
        description->setFocus();
    }
}

int xfSflSettingsSaveDlg::DoModal() {
    if (TheRunner()) {
        return TheRunner()(*this);
    }
    const int answer = exec();
    return answer == kIdOk ? kIdOk : kIdCancel;
}

void xfSflSettingsSaveDlg::SetRunner(Runner runner) {
    TheRunner() = std::move(runner);
}
