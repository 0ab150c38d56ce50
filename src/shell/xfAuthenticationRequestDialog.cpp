/*
 * Runs the whole sign-on from one press of OK. The typed values travel from the controls into the
 * text fields and from there into the shared environment; OnOK loads the profile, Authenticate
 * posts the credentials and sorts the HTTP status, ProcessAnswer judges the host's reply, and
 * CompleteSignOn stores the values and loads what the client needs. Each step calls the next only
 * on success, and a step that returns early leaves the dialog open unless it has called reject.
 * The dialog closes with OK at the end of CompleteSignOn and nowhere else.
 */
#include "xfAuthenticationRequestDialog.h"

#include "xfChgPwdDlg.h"
#include "xfClock.h"
#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfLoadServerEnvironment.h"
#include "xfMessageBox.h"
#include "xfMessageFormat.h"
#include "xfResourceString.h"
#include "xfSessionChoice.h"
#include "xfSessionDlg.h"
#include "xfSignOn.h"
#include "xfSignOnLoaders.h"
#include "xfTrace.h"
#include "xfUpdateChecks.h"
#include "xfUpdateWaitBox.h"
#include "xfUpperCaseEdit.h"
#include "xfWaitCursor.h"
#include "xfWaitMessage.h"
#include "za400EnvironmentControl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// String table ids; each use passes a built-in text along with the id.
constexpr unsigned kMsgPasswordExpires = 57351;
constexpr unsigned kMsgUserDisabled = 57388;
constexpr unsigned kMsgAccessDenied = 57389;
constexpr unsigned kMsgForbidden = 57390;
constexpr unsigned kMsgNotFound = 57391;
constexpr unsigned kMsgProxyAuthentication = 57392;
constexpr unsigned kMsgTimeout = 57393;
constexpr unsigned kMsgNotAnIbmiUser = 57394;
constexpr unsigned kMsgLoadingConfiguration = 57428;
constexpr unsigned kMsgLoadingMenu = 57429;
constexpr unsigned kMsgLoadingDictionaries = 57430;
constexpr unsigned kMsgUnreachable = 57473;
constexpr unsigned kMsgServerError = 57474;

// Wide enough for a host name and the whole caption.
constexpr int kMinimumWidth = 360;

constexpr wchar_t kInvalidServerResponse[] = L"Invalid Server Response";

// A stop box with the string of the id, its values filled in; the answer.
int stopBox(unsigned id, std::wstring_view defaultText, std::initializer_list<xfMessageArg> args = {},
            xfMsgButtons buttons = xfMsgButtons::Ok) {
    return xfStringMessageBox(id, defaultText, xfMsgIcon::Error, buttons, args);
}

// Cuts the port off: "MYHOST:4400" gives "MYHOST". Without a colon, find returns npos and the
// whole text comes back.
std::wstring hostPart(const std::wstring& hostText) {
    return hostText.substr(0, hostText.find(L':'));
}

// "HOST  " has its last non-blank at 3, so everything from 4 on goes; a text of blanks alone
// becomes empty.
void trimRight(std::wstring& text) {
    const std::size_t last = text.find_last_not_of(L' ');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
}

} // namespace

xfAuthenticationRequestDialog::xfAuthenticationRequestDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_system(new QComboBox(this)), m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)) {
    m_system->setProperty("controlId", kSystemId);
    m_system->setEditable(true);
    // Typed hosts do not enter the list by themselves; it is filled from the saved history in
    // OnInitDialog.
    m_system->setInsertPolicy(QComboBox::NoInsert);
    m_system->installEventFilter(this);
    // In an editable combo box the keyboard focus can be reported by the inner line edit, so both
    // objects are watched.
    m_system->lineEdit()->installEventFilter(this);
    m_user->setProperty("controlId", kUserId);
    xfMakeUpperCaseEdit(m_user);
    m_password->setProperty("controlId", kPasswordId);
    m_password->setEchoMode(QLineEdit::Password);
    xfMakeUpperCaseEdit(m_password);

    auto* form = new QFormLayout;
    const std::pair<QWidget*, int> rows[] = {
        {m_system, kSystemLabelId}, {m_user, kUserLabelId}, {m_password, kPasswordLabelId}};
    for (const auto& [field, labelId] : rows) {
        auto* label = new QLabel(this);
        label->setProperty("controlId", labelId);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(field);
        form->addRow(label, field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this reaches the override and starts the sign-on; the button does not
    // close the dialog by itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    SetCaptionText(L"Kestrav400 Client Interface - Connessione iSeries");
    setMinimumWidth(kMinimumWidth);
}

// Null when the control of that id is not a line edit, as with the system combo box.
QLineEdit* xfAuthenticationRequestDialog::GetEdit(int controlId) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(controlId));
}

bool xfAuthenticationRequestDialog::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    za400EnvironmentControl* env = xfGetEnvironment();
    // With the option off, a user name set before the dialog opened is dropped and the field
    // starts empty.
    if (env->GetOption(xfUiOption::SaveLastUser) == 0) {
        m_userText.clear();
    }
    SetItemText(kSystemLabelId, 58000, L"System");
    SetItemText(kUserLabelId, 58001, L"User");
    SetItemText(kPasswordLabelId, 58002, L"Password");
    setWindowTitle(
        QString::fromStdWString(xfLoadString(59001, L"Kestrav400 Client Interface - Connessione iSeries")));

    std::vector<std::wstring> history;
    env->LoadHostHistory(history);
    // Clearing and refilling the list also changes the combo's edit text, so the fields are
    // written to the controls only afterwards; the other way round, a given system text would be
    // lost.
    m_system->clear();
    for (const std::wstring& host : history) {
        if (!host.empty()) {
            m_system->addItem(QString::fromStdWString(host));
        }
    }
    UpdateData(false);
    // A known host is picked from the list; without any history the text given stays.
    if (m_system->count() > 0) {
        // The environment's host is looked up without its port and regardless of case. If it is
        // not in the history, the first entry is taken, and either way the system text given
        // before opening is replaced.
        const int found =
            m_system->findText(QString::fromStdWString(hostPart(env->GetHost())), Qt::MatchFixedString);
        m_system->setCurrentIndex(found >= 0 ? found : 0);
        m_system->setEditText(m_system->itemText(found >= 0 ? found : 0));
        m_systemText = m_system->currentText().toStdWString();
    }
    // The labels got their texts only now.
    adjustSize();
    return true;
}

// All three values move together, so after changing one field in code the other two must already
// match their controls, or newer typing is overwritten.
void xfAuthenticationRequestDialog::UpdateData(bool fromControls) {
    if (fromControls) {
        m_systemText = m_system->currentText().toStdWString();
        m_userText = m_user->text().toStdWString();
        m_passwordText = m_password->text().toStdWString();
        return;
    }
    m_system->setEditText(QString::fromStdWString(m_systemText));
    m_user->setText(QString::fromStdWString(m_userText));
    m_password->setText(QString::fromStdWString(m_passwordText));
}

bool xfAuthenticationRequestDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == m_system || watched == m_system->lineEdit())) {
        OnSystemKillFocus();
    }
    // The event is only observed; it goes on to the base class, so the control still handles its
    // loss of focus.
    return xfBaseDialog::eventFilter(watched, event);
}

void xfAuthenticationRequestDialog::OnSystemKillFocus() {
    UpdateData(true);
}

void xfAuthenticationRequestDialog::accept() {
    OnOK();
}

// The test comes before the increment: the first three failures find 0, 1 and 2 and leave the
// dialog open, the fourth finds 3 and cancels it. Callers show their message first and return
// straight afterwards.
void xfAuthenticationRequestDialog::CountFailure() {
    if (m_failedAttempts >= kMaxFailedAttempts) {
        reject();
    }
    ++m_failedAttempts;
}

// Asks nothing and lets the sign-on continue when the gateway's build is too low, when the number
// of days is negative (not known) or when it lies above the warning limit. It reads the build from
// the server environment, which must therefore be loaded before the call.
bool xfAuthenticationRequestDialog::OfferPasswordChange() {
    za400EnvironmentControl* env = xfGetEnvironment();
    const int days = env->GetPasswordExpiryDays();
    if (xfIsCgiBuildBelow(xfGetHostLink().GetServerEnvironment().KESTRAV_CGI_BUILD,
                          kPasswordExpiryQuestionBuild) ||
        days < 0 || days > kPasswordExpiryWarningDays) {
        return true;
    }
    if (xfStringHostQuestion(kMsgPasswordExpires,
                             L"La password utente scade tra %1 giorno/i.\nSi desidera modificarla adesso?",
                             xfMsgIcon::Error, xfMsgButtons::YesNo, {days}) != IDYES) {
        return true;
    }
    // The typed password is put into the environment before the change dialog opens. After an OK
    // there, the environment's password is read back into the field and the control, so that
    // Authenticate sends the new one and not the one typed here.
    env->SetPassword(m_passwordText);
    xfChgPwdDlg change(this);
    if (change.exec() != QDialog::Accepted) {
        // The change was wanted but not finished: OnOK stops here, before any credentials are
        // posted, and the dialog stays open.
        return false;
    }
    xfGetSignOnFlags().passwordChanged = true;
    m_passwordText = env->GetPassword();
    UpdateData(false);
    return true;
}

void xfAuthenticationRequestDialog::OnOK() {
    xfTrace(L"xfAuthenticationRequestDialog::OnOK()");
    UpdateData(true);
    if (m_systemText.empty()) {
        return;
    }
    // Trailing blanks go before the host reaches the environment and the profile lookup.
    trimRight(m_systemText);
    const xfWaitCursor wait;
    za400EnvironmentControl* env = xfGetEnvironment();
    env->SetHost(m_systemText);
    env->SetUser(m_userText);
    // A result of 1 allows the server environment to be read and the expiry question to be asked.
    // A disabled user stops here without a counted failure. Any other result skips both steps and
    // still goes on to Authenticate, where the host decides.
    switch (za400LoadUserProfile(m_systemText, m_userText)) {
    case 1:
        // Taken back from the environment, because CompleteSignOn later hands this text to SetHost
        // again.
        m_systemText = env->GetHostAndPort();
        // No user session exists yet, hence the null; CompleteSignOn loads the environment again
        // through the proven session.
        xfLoadServerEnvironment(nullptr);
        if (!OfferPasswordChange()) {
            return;
        }
        break;
    case kActionDisabledUser:
        stopBox(kMsgUserDisabled, L"Utente disabilitato.\nContattare l'amministratore di sistema.");
        return;
    default:
        break;
    }
    Authenticate();
}

void xfAuthenticationRequestDialog::Authenticate() {
    za400EnvironmentControl* env = xfGetEnvironment();
    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    session.SetURL(env->GetCgiUrl());
    session.SetUserName(m_userText);
    session.SetPassword(m_passwordText);
    // There is no system-wide offline state to leave here: the connection itself tells.
    session.Connect(true);

    xfTrace(L"xfAuthenticationRequestDialog: EncodeAuthorizationRequest");
    std::string request;
    xfKestrav400Request builder;
    // A request that could not be built is not posted; the status read below decides in both
    // cases.
    if (builder.BuildSignOnRequest(L"USRAUTH", m_userText, m_passwordText, xfNowTime(), request) > 0) {
        session.Post(request);
    }
    const long status = session.GetStatus();
    xfTraceFormat(L"xfAuthenticationRequestDialog Status Code:%ld", status);

    // Both values mean that no HTTP answer came. The attempt is not counted, since it says nothing
    // about the credentials.
    if (status == 0 || status == xfKestrav400Session::kNoStatus) {
        stopBox(kMsgUnreachable, L"Server Http non raggiungibile.\nVerificare che la porta %d sia aperta.",
                {env->GetPort()});
        return;
    }
    // 401, 404, 407 and 408 count as failures and leave room for another try, while 403 cancels at
    // once. Statuses not listed fall through to the general test below.
    switch (status) {
    case 401:
        stopBox(kMsgAccessDenied, L"Accesso negato.");
        CountFailure();
        return;
    case 403:
        stopBox(kMsgForbidden, L"Forbidden by rule.");
        reject();
        return;
    case 404:
        stopBox(kMsgNotFound, L"Richiesta non eseguibile.");
        CountFailure();
        return;
    case 407:
        stopBox(kMsgProxyAuthentication,
                L"Proxy Authentication Required.\nVerificare le impostazioni del proxy.\nLa porta 4400 deve "
                L"essere abilitata.");
        CountFailure();
        return;
    case 408:
        stopBox(kMsgTimeout, L"Http server timeout.");
        CountFailure();
        return;
    default:
        break;
    }
    // Taken as unsigned, a negative status counts among the errors too.
    if (static_cast<unsigned long>(status) >= 400) {
        // A 500 or an unlisted 4xx such as 410 ends the dialog here; a 200 or a 302 goes on to
        // ProcessAnswer.
        stopBox(kMsgServerError,
                L"Il server ha restituito l'errore %ld.\nContattare l'amministratore di sistema.", {status});
        reject();
        return;
    }
    ProcessAnswer(session);
}

void xfAuthenticationRequestDialog::ProcessAnswer(xfKestrav400Session& session) {
    const std::string_view bytes = session.GetAnswer();
    // An empty body changes nothing: no message, no counted failure, and the dialog stays open.
    if (bytes.empty()) {
        return;
    }
    xfTrace(L"xfAuthenticationRequestDialog DecodeHostResponse");
    xfKestrav400Response answer;
    answer.LoadBuffer(bytes);
    // No document means that the answer could not be parsed; this counts as a failure like a
    // refusal.
    if (answer.GetDocument() == nullptr) {
        xfMessageBox(kInvalidServerResponse, L"", xfMsgButtons::Ok, xfMsgIcon::Error);
        CountFailure();
        return;
    }
    // Kept as the host sent it: a user told of two days left is asked again at start, never thrown out.
    if (answer.GetPasswordExpiryDays() >= 0) {
        // A negative number is not stored, so the value the environment already holds survives.
        xfGetEnvironment()->SetPasswordExpiryDays(answer.GetPasswordExpiryDays());
    }
    // A good HTTP status is not enough: every action code other than proceed is a refusal, with
    // the same message for all.
    if (answer.GetActionCode() != kActionProceed) {
        stopBox(kMsgNotAnIbmiUser, L"Accesso negato. Utente non AS400.");
        CountFailure();
        return;
    }
    CompleteSignOn(session);
}

// Runs only for accepted credentials, so this dialog does not save a refused host or user name.
// The values must be set before the two saves and before the loads that follow.
void xfAuthenticationRequestDialog::CompleteSignOn(xfKestrav400Session& session) {
    za400EnvironmentControl* env = xfGetEnvironment();
    env->SetHost(m_systemText);
    env->SaveHostHistory();
    env->SetUser(m_userText);
    env->SaveUserName();
    env->SetPassword(m_passwordText);
    xfTrace(L"xfAuthenticationRequestDialog xfLoadServerEnvironment");
    xfLoadServerEnvironment(&session);

    xfUpdateWaitBox updateBox;
    xfCheckVelumo(&updateBox);
    xfClientVersionMark version;
    if (xfCheckClientVersion(&version) == 1) {
        // Once the updater has started, this client gives way: the dialog is cancelled although
        // the credentials were accepted, and no configuration is loaded.
        if (xfRefreshApplication()) {
            reject();
            return;
        }
        // The updater did not start (the user has been told why): this client goes on, and the next
        // sign-on offers the update again.
        xfRestoreClientVersion(version);
    }

    xfWaitMessage waitBox;
    waitBox.SetMessage(xfLoadString(kMsgLoadingConfiguration, L"Caricamento configurazione..."));
    std::wstring application;
    std::wstring sessionName;
    // Stands in when no chooser was set; it lives on the stack, past the selection call that uses
    // it.
    xfSessionDlgChooser dialogChooser(this);
    // There are three outcomes: true hands the work to other instances and cancels here, false
    // with an empty application means that nothing was chosen and cancels too, and false with a
    // name goes on in this process.
    if (xfSelectApplication(session, application, sessionName, true,
                            m_chooser != nullptr ? m_chooser : &dialogChooser)) {
        // Other client instances run the chosen configurations.
        waitBox.Close();
        reject();
        return;
    }
    if (application.empty()) {
        waitBox.Close();
        reject();
        return;
    }
    // Copies: the load replaces the current configuration these come from.
    const std::wstring currentApplication = env->GetSessionConfig().KVAPPN;
    const std::wstring currentSession = env->GetSessionConfig().KVSESI;
    // The menu and the dictionaries are read only after the session configuration has loaded. All
    // three use the session that proved the user.
    if (xfLoadCurrentSession(session, currentApplication, currentSession)) {
        waitBox.SetMessage(xfLoadString(kMsgLoadingMenu, L"Caricamento menu..."));
        xfLoadUserMenu(session);
        waitBox.SetMessage(xfLoadString(kMsgLoadingDictionaries, L"Caricamento dizionari..."));
        xfLoadDictionary(session);
    }
    waitBox.Close();
    // Calls the base class directly, because this class's own accept would start the sign-on
    // again.
    xfBaseDialog::accept();
}
