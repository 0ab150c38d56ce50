/*
 * Builds and runs the tabbed settings dialog and its pages. Each page owns a parameter object that
 * reads the stored values when the page is made. Load copies them into the controls and Save
 * copies them back and has the object write them, so Load must come before Save or empty controls
 * would overwrite the settings. The dialog makes its pages on first opening, loads each as it
 * becomes a tab, and calls their Save from accept alone, so Cancel leaves the store untouched.
 * Controls are found by a numeric id held as a widget property, which ties the constructors to the
 * accessors.
 */
#include "xfConfigurationDlg.h"

#include "xfHostEnvironmentLink.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfPlainText.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "za400UIEnvironmentControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// The property that carries a control's number. The pages' Edit, Check and Combo ask GetDlgItem
// for the same numbers.
constexpr const char* kControlId = "controlId";

// Returns the widget with its own type, so a control can be made, numbered and put into a layout
// in a single expression.
template <class T> T* Tagged(T* widget, int controlId) {
    widget->setProperty(kControlId, controlId);
    return widget;
}

QString Text(unsigned id, std::wstring_view defaultText) {
    return QString::fromStdWString(xfLoadString(id, defaultText));
}

// The font sizes both combos offer.
const QStringList& FontSizes() {
    static const QStringList sizes{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("10"),
                                   QStringLiteral("13")};
    return sizes;
}

// The item whose text is the value; no selection when none is.
void SelectValue(QComboBox* combo, int value) {
    // findText gives -1 for a size that is not offered, and setCurrentIndex(-1) clears the
    // selection. A stored 9 therefore shows as blank, and TakeValue later leaves the 9 alone.
    combo->setCurrentIndex(combo->findText(QString::number(value), Qt::MatchExactly));
}

// A combo with a selection gives its item's number; without one the value read at opening stays.
void TakeValue(const QComboBox* combo, int& value) {
    if (combo->currentIndex() >= 0) {
        value = combo->currentText().toInt();
    }
}

// A text that opens its web address when clicked.
class xfWebAddressLabel final : public QLabel {
public:
    xfWebAddressLabel(std::wstring address, QWidget* parent)
        : QLabel(parent), m_address(std::move(address)) {
        xfPlainLabel(this)->setText(QString::fromStdWString(m_address));
        setCursor(Qt::PointingHandCursor);
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        setStyleSheet(QStringLiteral("color: palette(link);"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // Qt sends the release to the label that took the press, even when the pointer has since
        // moved away. Testing the position lets the user cancel a click by dragging off the text.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
            return;
        }
        // The cast gives nullptr both when there is no environment and when it is not the user
        // interface kind. The click then does nothing.
        auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
        if (environment != nullptr && xfConfigurationDlg::IsWebAddress(m_address)) {
            (void)environment->ShellExecuteWithMessage(L"open", m_address, L"", L"", 1);
        }
    }

private:
    std::wstring m_address;
};

} // namespace

// ---- pages

xfConfigurationPage::xfConfigurationPage(unsigned templateId, QWidget* parent)
    : xfBaseDialog(templateId, parent) {
    // A child window inside the tab window, not a window of its own.
    setWindowFlags(Qt::Widget);
}

// Goes past QDialog's handler on purpose. That one would take Esc or Enter as closing the page
// itself and leave an empty tab; QWidget's handler ignores the key, so it travels on to the
// surrounding dialog.
void xfConfigurationPage::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}

// Gives nullptr for an unknown id and also for a control of another type. The Load and Save
// methods use the result untested, so each id they name must have been given to a control of that
// type in the constructor.
QLineEdit* xfConfigurationPage::Edit(int controlId) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(controlId));
}

QCheckBox* xfConfigurationPage::Check(int controlId) const {
    return qobject_cast<QCheckBox*>(GetDlgItem(controlId));
}

QComboBox* xfConfigurationPage::Combo(int controlId) const {
    return qobject_cast<QComboBox*>(GetDlgItem(controlId));
}

// One row for each company: its position, the number and the name. The controls stay empty until
// Load.
xfGenericParmsDlg::xfGenericParmsDlg(QWidget* parent) : xfConfigurationPage(kTemplateId, parent) {
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < xfGenericParms::kCompanies; ++i) {
        const auto at = static_cast<std::size_t>(i);
        auto* number = Tagged(new QLineEdit(this), kNumberIds[at]);
        // Nine digits at most keeps the number at or below 999999999, which fits an int, so the
        // conversion in Save cannot overflow.
        number->setMaxLength(9);
        number->setValidator(new QIntValidator(0, 999999999, number));
        number->setMaximumWidth(70);
        grid->addWidget(new QLabel(QStringLiteral("%1").arg(i + 1), this), i, 0);
        grid->addWidget(number, i, 1);
        grid->addWidget(Tagged(new QLineEdit(this), kNameIds[at]), i, 2);
    }
    grid->setColumnStretch(2, 1);
}

// One index serves both id tables and both value arrays. All four have kCompanies elements, so a
// change of that count must be carried through the tables as well.
void xfGenericParmsDlg::Load() {
    for (std::size_t i = 0; i < kNameIds.size(); ++i) {
        Edit(kNameIds[i])->setText(QString::fromStdWString(m_parms.m_names[i]));
        Edit(kNumberIds[i])->setText(QString::number(m_parms.m_numbers[i]));
    }
}

void xfGenericParmsDlg::Save() {
    for (std::size_t i = 0; i < kNameIds.size(); ++i) {
        m_parms.m_names[i] = Edit(kNameIds[i])->text().toStdWString();
        // toInt gives 0 for a text that is no number, so a cleared field is stored as 0 and not as
        // the default company number.
        m_parms.m_numbers[i] = Edit(kNumberIds[i])->text().trimmed().toInt();
    }
    m_parms.Save();
}

xfConnectionParmsDlg::xfConnectionParmsDlg(QWidget* parent) : xfConfigurationPage(kTemplateId, parent) {
    auto* form = new QFormLayout(this);
    form->addRow(Tagged(new QLabel(this), 58004), Tagged(new QLineEdit(this), kHostId));
    form->addRow(Tagged(new QLabel(this), 58013), Tagged(new QLineEdit(this), kPortId));
    form->addRow(Tagged(new QLabel(this), 58005), Tagged(new QLineEdit(this), kUserId));
    form->addRow(Tagged(new QLabel(this), 58009), Tagged(new QLineEdit(this), kJobId));
    // The edit is looked up by its id, so this line must come after the row that creates it.
    connect(Edit(kJobId), &QLineEdit::textChanged, this, [this] { OnJobNameChanged(); });
}

// Fills the four row labels. The same number serves as the control's id and as the id of its text.
bool xfConnectionParmsDlg::OnInitDialog() {
    xfConfigurationPage::OnInitDialog();
    SetItemText(58004, 58004, L"");
    SetItemText(58013, 58013, L"");
    SetItemText(58005, 58005, L"");
    SetItemText(58009, 58009, L"");
    return true;
}

// Sets the captions first, since the page is shown as a tab and not run as a dialog, then copies
// the values read when the page was made.
void xfConnectionParmsDlg::Load() {
    OnInitDialog();
    // Setting the text fires textChanged. With the flag up OnJobNameChanged returns at once, so a
    // stored name that breaks the rules raises no message while the dialog is opening.
    m_rewriting = true;
    Edit(kHostId)->setText(QString::fromStdWString(m_parms.m_hostName));
    Edit(kUserId)->setText(QString::fromStdWString(m_parms.m_userName));
    Edit(kJobId)->setText(QString::fromStdWString(m_parms.m_jobName));
    m_rewriting = false;
}

// Checks the job name after each change of the text, first its length, then its first character.
// Pasting "ab12345" gives seven characters: the message appears and the field becomes "AB1234".
// Pasting "1234567" brings both messages and ends with an empty field.
void xfConnectionParmsDlg::OnJobNameChanged() {
    if (m_rewriting) {
        return;
    }
    QLineEdit* edit = Edit(kJobId);
    // The length is measured on the upper-case text because the conversion can make it longer:
    // "straße" has six characters but becomes "STRASSE" with seven.
    QString upper = edit->text().toUpper();
    // Held until the end, since setText and clear below fire textChanged again and would re-enter
    // this method before it has finished.
    m_rewriting = true;
    if (upper.size() > kJobNameLength) {
        xfStringMessageBox(kMsgTooLong, L"La descrizione può essere al\n massimo di %d caratteri.",
                           xfMsgIcon::Warning, xfMsgButtons::Ok, {kJobNameLength});
        upper.truncate(kJobNameLength);
        edit->setText(upper);
    }
    // Looks at the text after any cut. Only the digits 0 to 9 in first place are refused, and the
    // whole name is cleared, not just the digit.
    if (!upper.isEmpty() && upper.front() >= QLatin1Char('0') && upper.front() <= QLatin1Char('9')) {
        xfStringMessageBox(kMsgNumeric, L"La descrizione non può iniziare\n con valori numerici.",
                           xfMsgIcon::Warning);
        edit->clear();
    }
    m_rewriting = false;
}

void xfConnectionParmsDlg::Save() {
    m_parms.m_hostName = Edit(kHostId)->text().toStdWString();
    m_parms.m_userName = Edit(kUserId)->text().toStdWString();
    // The change handler puts upper case into the field only when it cuts the text, so a typed
    // "kv" still stands there in lower case and becomes "KV" here.
    m_parms.m_jobName = Edit(kJobId)->text().toUpper().toStdWString();
    m_parms.Save();
}

// The check boxes and combos are created with the page as parent; adding them to a group's layout
// then moves them under that group box. The two helpers number each control as it is made.
xfAdvancedParmsDlg::xfAdvancedParmsDlg(QWidget* parent) : xfConfigurationPage(kTemplateId, parent) {
    const auto check = [this](int id) { return Tagged(new QCheckBox(this), id); };
    const auto combo = [this](int id) {
        auto* box = Tagged(new QComboBox(this), id);
        box->addItems(FontSizes());
        return box;
    };
    auto* display = Tagged(new QGroupBox(this), 7364);
    auto* displayForm = new QFormLayout(display);
    displayForm->addRow(Tagged(new QLabel(display), 58011), combo(kFontSizeId));
    displayForm->addRow(Tagged(new QLabel(display), 58012), combo(kSubfileMinFontId));
    displayForm->addRow(check(kSubfileOptionId));
    displayForm->addRow(check(kOptimizeWidthId));

    auto* syntax = Tagged(new QGroupBox(this), 7365);
    auto* syntaxLayout = new QVBoxLayout(syntax);
    syntaxLayout->addWidget(check(kRzAttributeId));

    auto* advanced = Tagged(new QGroupBox(this), 7367);
    auto* advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->addWidget(Tagged(new QLabel(advanced), 7213));
    advancedLayout->addWidget(check(kDisableTimerId));

    auto* connection = Tagged(new QGroupBox(this), 7390);
    auto* connectionLayout = new QVBoxLayout(connection);
    connectionLayout->addWidget(check(kSaveLastUserId));

    auto* sound = Tagged(new QGroupBox(this), 7392);
    auto* soundLayout = new QVBoxLayout(sound);
    soundLayout->addWidget(check(kPlaySoundId));

    auto* selection = Tagged(new QGroupBox(this), 7366);
    auto* selectionLayout = new QVBoxLayout(selection);
    selectionLayout->addWidget(check(kDisableSelectionId));

    auto* grid = new QGridLayout(this);
    // The display group takes two rows on the left, beside the syntax and connection groups. The
    // selection group at the bottom spans both columns.
    grid->addWidget(display, 0, 0, 2, 1);
    grid->addWidget(syntax, 0, 1);
    grid->addWidget(connection, 1, 1);
    grid->addWidget(advanced, 2, 0);
    grid->addWidget(sound, 2, 1);
    grid->addWidget(selection, 3, 0, 1, 2);
}

// Sets the texts of the groups, labels and check boxes. Unlike on the connection page, most
// controls here have an id different from that of their text, so the two numbers must not be mixed
// up.
bool xfAdvancedParmsDlg::OnInitDialog() {
    xfConfigurationPage::OnInitDialog();
    SetItemText(kSubfileOptionId, 58164, L"Ottimizza Visualizzazione Griglie");
    SetItemText(kRzAttributeId, 58165, L"Disabilita completamento automatico");
    SetItemText(kSaveLastUserId, 58195, L"Abilita salvataggio ultimo utente");
    SetItemText(7364, 58168, L"Visualizzazione");
    SetItemText(58011, 58011, L"Dimensione Font");
    SetItemText(58012, 58012, L"Dimensione Minima Font Griglia");
    SetItemText(7365, 58169, L"Sintassi");
    SetItemText(7213, 58172, L"Funzionalità avanzate");
    SetItemText(kDisableTimerId, 58173, L"Disattiva Timer Barra Comandi");
    SetItemText(kOptimizeWidthId, 58174, L"Ottimizza larghezza  Griglia");
    SetItemText(7367, 58171, L"Funzionalità avanzate");
    SetItemText(7390, 58194, L"Connessione");
    SetItemText(7392, 58196, L"Suono");
    SetItemText(kPlaySoundId, 58197, L"Abilita segnalazione sonora errori");
    SetItemText(7366, 58203, L"Disabilita selezione text box");
    SetItemText(kDisableSelectionId, 58203, L"Disabilita selezione text box");
    return true;
}

// Shows the options as they were read when the page was made. The combos may end without a
// selection when the style file holds a size outside the offered list.
void xfAdvancedParmsDlg::Load() {
    OnInitDialog();
    SelectValue(Combo(kFontSizeId), m_parms.m_fontSize);
    SelectValue(Combo(kSubfileMinFontId), m_parms.m_subfileMinFont);
    Check(kSubfileOptionId)->setChecked(m_parms.m_subfileOption != 0);
    Check(kRzAttributeId)->setChecked(m_parms.m_rzAttribute);
    Check(kSaveLastUserId)->setChecked(m_parms.m_saveLastUser);
    Check(kDisableTimerId)->setChecked(m_parms.m_disableCmdSrvTimer);
    Check(kOptimizeWidthId)->setChecked(m_parms.m_optimizeGridWidth);
    Check(kPlaySoundId)->setChecked(m_parms.m_playSound);
    Check(kDisableSelectionId)->setChecked(m_parms.m_disableSelMulti);
}

void xfAdvancedParmsDlg::Save() {
    TakeValue(Combo(kFontSizeId), m_parms.m_fontSize);
    TakeValue(Combo(kSubfileMinFontId), m_parms.m_subfileMinFont);
    // The option is a number in the style file but a check box here. A stored 2 shows as checked
    // and is written back as 1.
    m_parms.m_subfileOption = Check(kSubfileOptionId)->isChecked() ? 1 : 0;
    m_parms.m_rzAttribute = Check(kRzAttributeId)->isChecked();
    m_parms.m_saveLastUser = Check(kSaveLastUserId)->isChecked();
    m_parms.m_disableCmdSrvTimer = Check(kDisableTimerId)->isChecked();
    m_parms.m_optimizeGridWidth = Check(kOptimizeWidthId)->isChecked();
    m_parms.m_playSound = Check(kPlaySoundId)->isChecked();
    m_parms.m_disableSelMulti = Check(kDisableSelectionId)->isChecked();
    (void)m_parms.Save();
}

// The row labels take the consecutive ids 58014 to 58023. The edits' ids are not consecutive, so
// they come from the kHostIds table.
xfIpManagementDlg::xfIpManagementDlg(QWidget* parent) : xfConfigurationPage(kTemplateId, parent) {
    auto* form = new QFormLayout(this);
    for (std::size_t i = 0; i < kHostIds.size(); ++i) {
        form->addRow(Tagged(new QLabel(this), static_cast<int>(58014 + i)),
                     Tagged(new QLineEdit(this), kHostIds[i]));
    }
}

bool xfIpManagementDlg::OnInitDialog() {
    xfConfigurationPage::OnInitDialog();
    for (std::size_t i = 0; i < kHostIds.size(); ++i) {
        // The text shown counts from 1 while the index counts from 0: index 0 is labelled 1 and
        // takes text 58014, index 9 is labelled 10 and takes text 58023.
        const int n = static_cast<int>(i) + 1;
        // Two blanks before a single digit, as the labels line up.
        const std::wstring label = (n < 10 ? L"Indirizzo  " : L"Indirizzo ") + std::to_wstring(n);
        SetItemText(static_cast<int>(58014 + i), static_cast<unsigned>(58014 + i), label);
    }
    return true;
}

void xfIpManagementDlg::Load() {
    OnInitDialog();
    for (std::size_t i = 0; i < kHostIds.size(); ++i) {
        Edit(kHostIds[i])->setText(QString::fromStdWString(m_parms.m_hosts[i]));
    }
}

// Each address goes back to the position it came from. Clearing the third leaves a gap there and
// does not move the later ones up.
void xfIpManagementDlg::Save() {
    for (std::size_t i = 0; i < kHostIds.size(); ++i) {
        m_parms.m_hosts[i] = Edit(kHostIds[i])->text().toStdWString();
    }
    m_parms.Save();
}

// ---- the dialog

xfConfigurationDlg::xfConfigurationDlg(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_tabs(Tagged(new QTabWidget(this), kTabWindowId)) {
    // Only the frame around the tabs is made here. The pages follow in OnInitDialog, so until then
    // the page getters return nullptr.
    SetCaptionText(L"Configurazione Client Kestrav400");
    auto* icon = Tagged(new QLabel(this), 2220);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The standard buttons get ids too, so they can be addressed by number like the other
    // controls.
    buttons->button(QDialogButtonBox::Ok)->setProperty(kControlId, kIdOk);
    buttons->button(QDialogButtonBox::Cancel)->setProperty(kControlId, kIdCancel);
    // accept is virtual, so naming QDialog's still runs this class's version, which saves the
    // pages.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* links = new QHBoxLayout;
    links->addWidget(MakeAddressLabel(kCompanyAddressId, kCompanyAddressKey));
    links->addStretch(1);
    links->addWidget(MakeAddressLabel(kProductAddressId, kProductAddressKey));

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(m_tabs, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(links);
    layout->addWidget(buttons);
}

// The pages and other widgets belong to their Qt parents and are deleted with them; the page
// pointers own nothing.
xfConfigurationDlg::~xfConfigurationDlg() = default;

// Without an environment the address is empty. The label is made all the same but hidden, so the
// layout code needs no special case.
QLabel* xfConfigurationDlg::MakeAddressLabel(int controlId, const wchar_t* key) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    const std::wstring address = environment != nullptr
                                     ? xfGetProfileString(environment->GetApplicationName(), key, L"")
                                     : std::wstring();
    auto* label = Tagged(new xfWebAddressLabel(address, this), controlId);
    // Only an address the dialog would open is offered.
    label->setVisible(IsWebAddress(address));
    return label;
}

// Decides both whether a label is shown and whether a click opens it. A bare host name fails
// because it has no scheme, a file address because its scheme is not accepted, and an address with
// a user name before the host because of its user part.
bool xfConfigurationDlg::IsWebAddress(const std::wstring& address) {
    const QUrl url(QString::fromStdWString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

// Loads the page before it becomes a tab, so it already has its captions and values when it is
// first shown. The tab window takes over the page as its child.
void xfConfigurationDlg::AddPage(xfConfigurationPage* page, unsigned labelId, const wchar_t* label) {
    page->Load();
    m_tabs->addTab(page, Text(labelId, label));
}

// Makes the pages on the first opening only. A second opening of the same object finds
// m_connection set and keeps the pages with what their controls hold.
bool xfConfigurationDlg::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    if (m_connection == nullptr) {
        // The local company names matter only when the host link has no server environments. In
        // the other case m_generic stays nullptr, which accept has to allow for.
        if (xfGetHostLink().GetServerEnvs().GetList().IsEmpty()) {
            m_generic = new xfGenericParmsDlg(m_tabs);
            AddPage(m_generic, 58042, L"Generale");
        }
        m_connection = new xfConnectionParmsDlg(m_tabs);
        m_advanced = new xfAdvancedParmsDlg(m_tabs);
        AddPage(m_connection, 58043, L"Connessione");
        AddPage(m_advanced, 58044, L"Avanzate");
        m_addresses = new xfIpManagementDlg(m_tabs);
        AddPage(m_addresses, 58045, L"IPs");
    }
    // The first tab is the companies page when it exists, otherwise the connection page.
    m_tabs->setCurrentIndex(0);
    FitToTexts();
    return true;
}

// Saves the pages, then shows the restart message, then closes. The m_connection test stands for
// all the pages, since OnInitDialog makes them together; only the companies page needs a test of
// its own.
void xfConfigurationDlg::accept() {
    if (m_connection == nullptr) {
        // Never opened: nothing was shown, so nothing is written.
        xfBaseDialog::accept();
        return;
    }
    if (m_generic != nullptr) {
        m_generic->Save();
    }
    m_connection->Save();
    m_addresses->Save();
    m_advanced->Save();
    xfStringMessageBox(kMsgRestart, L"Riavviare l'applicazione per abilitare le nuove impostazioni.",
                       xfMsgIcon::Information);
    xfBaseDialog::accept();
}

// The dialog is made anew for each command, so its pages read the stored settings again and edits
// cancelled earlier do not return. exec keeps the handler waiting until the dialog closes, so the
// local object outlives its use.
void xfInstallConfigurationDialog() {
    xfSetMainFrameCommandHook(xfMainMenuCommand::kConfiguration, [](xfMainFrame& frame, int /*id*/) {
        xfConfigurationDlg dialog(&frame);
        dialog.exec();
    });
}
