// The customisation keys dialog: the keys, the host maintenance programs they start and the opening of
// the dialog for a screen.
#include "xfVideoCustomizationDlg.h"

#include "xfClQuote.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfResourceString.h"
#include "xfSubfileModel.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kMsgNoKeyChosen = 57347;
constexpr const wchar_t* kTextNoKeyChosen = L"Selezionare almeno un elemento di personalizzazione.";
constexpr unsigned kMsgNoLanguage = 57348;
constexpr const wchar_t* kTextNoLanguage = L"Inserire una lingua.";
constexpr unsigned kStrCaption = 59031;
constexpr const wchar_t* kTextCaption = L"Kestrav400 - Impostazione Estremi Di Personalizzazione";

QString ToQ(std::wstring_view text) {
    return QString::fromStdWString(std::wstring(text));
}

std::wstring FromQ(const QString& text) {
    return text.toStdWString();
}

std::wstring Trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(L' ');
    return std::wstring(text.substr(first, last - first + 1));
}

QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setProperty("controlId", id);
    edit->setReadOnly(readOnly);
    edit->setMinimumWidth(140);
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, int id) {
    auto* check = new QCheckBox(parent);
    check->setProperty("controlId", id);
    return check;
}

QLabel* MakeLabel(QWidget* parent, int id) {
    auto* label = new QLabel(parent);
    label->setProperty("controlId", id);
    return label;
}

QGroupBox* MakeGroup(QWidget* parent, int id) {
    auto* group = new QGroupBox(parent);
    group->setProperty("controlId", id);
    return group;
}

void ShowStop(unsigned id, const wchar_t* text) {
    xfStringMessageBox(id, text, xfMsgIcon::Error);
}

} // namespace

xfFormatModel* xfVideoCustomizationDlg::OutermostOf(xfFormatModel* format) {
    // Bounded by the formats there are: a master link back into the chain ends it.
    for (int depth = 0; format != nullptr && depth < 64; ++depth) {
        xfFormatModel* parent = format->GetParentModel();
        if (parent == nullptr || parent == format) {
            break;
        }
        format = parent;
    }
    return format;
}

xfVideoCustomizationDlg::xfVideoCustomizationDlg(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    QGroupBox* keys = MakeGroup(this, kIdKeysFrame);
    auto* keysGrid = new QGridLayout(keys);
    m_useLanguage = MakeCheck(keys, kIdUseLanguage);
    m_languageEdit = MakeEdit(keys, kIdLanguage);
    m_useCompany = MakeCheck(keys, kIdUseCompany);
    m_companyEdit = MakeEdit(keys, kIdCompany);
    m_useGroup = MakeCheck(keys, kIdUseGroup);
    m_groupEdit = MakeEdit(keys, kIdGroup);
    m_useUser = MakeCheck(keys, kIdUseUser);
    m_userEdit = MakeEdit(keys, kIdUser);
    keysGrid->addWidget(m_useLanguage, 0, 0);
    keysGrid->addWidget(m_languageEdit, 0, 1);
    keysGrid->addWidget(m_useCompany, 1, 0);
    keysGrid->addWidget(m_companyEdit, 1, 1);
    keysGrid->addWidget(m_useGroup, 2, 0);
    keysGrid->addWidget(m_groupEdit, 2, 1);
    keysGrid->addWidget(m_useUser, 3, 0);
    keysGrid->addWidget(m_userEdit, 3, 1);
    layout->addWidget(keys);

    QGroupBox* options = MakeGroup(this, kIdOptionsFrame);
    auto* optionsGrid = new QGridLayout(options);
    m_useFormat = MakeCheck(options, kIdUseFormat);
    m_formatCombo = new QComboBox(options);
    m_formatCombo->setProperty("controlId", kIdFormat);
    optionsGrid->addWidget(m_useFormat, 0, 0);
    optionsGrid->addWidget(m_formatCombo, 0, 1);
    layout->addWidget(options);

    QGroupBox* general = MakeGroup(this, kIdGeneralFrame);
    auto* generalGrid = new QGridLayout(general);
    m_libraryEdit = MakeEdit(general, kIdLibrary, true);
    m_displayFileEdit = MakeEdit(general, kIdDisplayFile, true);
    generalGrid->addWidget(MakeLabel(general, kIdLibraryLabel), 0, 0);
    generalGrid->addWidget(m_libraryEdit, 0, 1);
    generalGrid->addWidget(MakeLabel(general, kIdDisplayFileLabel), 1, 0);
    generalGrid->addWidget(m_displayFileEdit, 1, 1);
    layout->addWidget(general);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &xfVideoCustomizationDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &xfVideoCustomizationDlg::reject);
    layout->addWidget(buttons);
}

int xfVideoCustomizationDlg::DoModal() {
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

std::wstring xfVideoCustomizationDlg::FitValue(std::wstring_view value) {
    std::wstring fitted(value.substr(0, std::min(value.size(), kValueLength)));
    fitted.resize(kValueLength, L' ');
    return fitted;
}

bool xfVideoCustomizationDlg::OnInitDialog() {
    SetCaptionText(xfLoadString(kStrCaption, kTextCaption));
    xfBaseDialog::OnInitDialog();
    SetItemText(kIdUseLanguage, 58056, L"Lingua");
    SetItemText(kIdUseCompany, 58055, L"Sis.informativo");
    SetItemText(kIdUseGroup, 58057, L"Gruppo");
    SetItemText(kIdUseUser, 58005, L"Utente");
    SetItemText(kIdUseFormat, 58120, L"Formato");
    SetItemText(kIdOk, 58072, L"Conferma");
    SetItemText(kIdKeysFrame, 58060, L"Estremi Personalizzazione");
    SetItemText(kIdOptionsFrame, 58037, L"Opzioni");
    SetItemText(kIdGeneralFrame, 58161, L"Informazioni Generali");
    SetItemText(kIdLibraryLabel, 58162, L"Libreria Files Video");
    SetItemText(kIdDisplayFileLabel, 58049, L"File Video");

    switch (m_mode) {
    case kModeLanguages:
        for (QWidget* control : {static_cast<QWidget*>(m_useCompany), static_cast<QWidget*>(m_companyEdit),
                                 static_cast<QWidget*>(m_useGroup), static_cast<QWidget*>(m_groupEdit),
                                 static_cast<QWidget*>(m_useUser), static_cast<QWidget*>(m_userEdit)}) {
            control->setEnabled(false);
        }
        setWindowTitle(QStringLiteral("Manutenzione Lingua Files Video"));
        break;
    case kModeObjectProfiles:
        setWindowTitle(QStringLiteral("Manutenzione Profili Oggetti"));
        break;
    case kModeTabs:
        setWindowTitle(QStringLiteral("Manutenzione TABs"));
        break;
    case kModeDefaults:
        m_useFormat->setEnabled(false);
        m_formatCombo->setEnabled(false);
        setWindowTitle(QStringLiteral("Salvataggio Defaults"));
        break;
    default:
        break;
    }

    xfFormatModel* outermost = OutermostOf(m_format);
    m_formatCombo->clear();
    for (const std::wstring& name : m_activeFormats) {
        if (m_mode == kModeTabs && outermost != nullptr &&
            dynamic_cast<xfSubfileModel*>(outermost->FindFormat(name)) != nullptr) {
            continue;
        }
        std::wstring_view shown = name;
        if (shown.starts_with(L"KV")) {
            shown.remove_prefix(2);
        }
        m_formatCombo->addItem(ToQ(shown));
    }
    if (m_formatCombo->count() > 0) {
        m_formatCombo->setCurrentIndex(0);
    }

    m_languageEdit->setText(m_language == L"*SYSVAL" ? QString() : ToQ(m_language));
    m_companyEdit->setText(ToQ(m_company));
    m_groupEdit->setText(ToQ(m_group));
    m_userEdit->setText(ToQ(m_user));
    m_libraryEdit->setText(ToQ(m_library));
    m_displayFileEdit->setText(ToQ(m_displayFile));
    FitToTexts();
    return true;
}

void xfVideoCustomizationDlg::accept() {
    if (OnOK()) {
        QDialog::accept();
    }
}

bool xfVideoCustomizationDlg::OnOK() {
    m_command.clear();
    const bool useLanguage = m_useLanguage->isChecked();
    const bool useCompany = m_useCompany->isChecked();
    const bool useGroup = m_useGroup->isChecked();
    const bool useUser = m_useUser->isChecked();
    m_language = FromQ(m_languageEdit->text());
    m_company = FromQ(m_companyEdit->text());
    m_group = FromQ(m_groupEdit->text());
    m_user = FromQ(m_userEdit->text());
    m_chosenFormat = m_formatCombo->count() > 0 ? FromQ(m_formatCombo->currentText()) : std::wstring();

    if (!useLanguage && !useCompany && !useGroup && !useUser) {
        auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
        const bool withoutKeys =
            m_mode == kModeDefaults && environment != nullptr && environment->GetDefaultsWithoutKeys() != 0;
        if (!withoutKeys) {
            ShowStop(kMsgNoKeyChosen, kTextNoKeyChosen);
            return false;
        }
    }
    const std::wstring language = FitValue(useLanguage ? m_language : std::wstring());
    const std::wstring company = FitValue(useCompany ? m_company : std::wstring());
    const std::wstring group = FitValue(useGroup ? m_group : std::wstring());
    const std::wstring user = FitValue(useUser ? m_user : std::wstring());
    const std::wstring library = FitValue(m_library);
    const std::wstring displayFile = FitValue(m_displayFile);
    const std::wstring format = FitValue(m_useFormat->isChecked() ? m_chosenFormat : std::wstring());

    // Each value is one CL string: its apostrophes doubled once it has its length.
    auto call = [](std::wstring_view program, std::initializer_list<std::wstring> values) {
        std::wstring command = L"CALL " + std::wstring(program) + L" PARM(";
        bool first = true;
        for (const std::wstring& value : values) {
            command += first ? L"'" : L" '";
            command += xfDoubleApostrophes(value);
            command += L"'";
            first = false;
        }
        return command + L")";
    };
    switch (m_mode) {
    case kModeLanguages:
        if (!useLanguage || Trimmed(m_language).empty()) {
            ShowStop(kMsgNoLanguage, kTextNoLanguage);
            return false;
        }
        m_command = call(L"KVLNGMC", {language, L"", L"", L"", library, displayFile, format});
        break;
    case kModeObjectProfiles:
        if (Trimmed(language).empty() && Trimmed(company).empty() && Trimmed(group).empty() &&
            Trimmed(user).empty()) {
            ShowStop(kMsgNoKeyChosen, kTextNoKeyChosen);
            return false;
        }
        m_command = call(L"KVOBJPRFC", {language, company, group, user, library, displayFile, format});
        break;
    case kModeTabs:
        m_command = call(L"KVTABHANC", {language, company, group, user, library, displayFile, format});
        break;
    case kModeDefaults:
        SaveDefaults(Trimmed(language), Trimmed(company), Trimmed(group), Trimmed(user));
        return true;
    default:
        return true;
    }
    xfTrace(L"xfVideoCustomizationDlg::OnOK() " + m_command);
    if (auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
        if (xfActiveJob* job = environment->GetActiveJob()) {
            job->SubmitStartCommand(m_command);
        }
    }
    return true;
}

int xfShowVideoCustomization(QWidget* parent, xfFormatModel& target, int mode) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    xfVideoCustomizationDlg dialog(parent);
    dialog.SetMode(mode);
    dialog.SetFormat(&target);
    if (xfFormatModel* outermost = xfVideoCustomizationDlg::OutermostOf(&target)) {
        dialog.SetActiveFormats(outermost->GetActiveFormats());
    }
    const xfFormatHeader& header = xfScreenHeader(target);
    dialog.SetDisplayFileLibrary(header.displayFileLibrary);
    dialog.SetDisplayFileName(header.displayFileName);
    std::wstring user;
    std::wstring company;
    if (const auto* job = dynamic_cast<const xfJobModel*>(target.GetJob())) {
        if (const xfKestrav400Session* session = job->GetSession()) {
            user = session->GetUserName();
        }
        company = job->GetCompanyId();
    }
    if (environment != nullptr) {
        if (user.empty()) {
            user = environment->GetUser();
        }
        if (company.empty()) {
            company = environment->GetCompanyId();
        }
        dialog.SetLanguageId(environment->GetSessionConfig().KVLANGID);
        dialog.SetGroupId(environment->GetSessionConfig().KVGRPID);
    }
    dialog.SetUser(user);
    dialog.SetCompanyId(company);
    return dialog.DoModal();
}
