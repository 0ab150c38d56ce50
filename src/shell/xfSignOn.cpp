/*
 * Signs the user on in one of two ways and reports whether the client may go on. xfSignOn clears
 * the shared flags, parses the switches and then either runs the automatic way or shows the
 * dialog. The automatic way connects a session and loads server environment, application,
 * configuration, menu and dictionaries in that order over it. Both ways work on the one
 * environment object, which supplies host, user and password.
 */
#include "xfSignOn.h"

#include "xfAuthenticationRequestDialog.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfLoadServerEnvironment.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"
#include "xfSessionChoice.h"
#include "xfSessionDlg.h"
#include "xfSignOnLoaders.h"
#include "xfSignOnSwitches.h"
#include "xfTrace.h"
#include "xfWaitMessage.h"
#include "za400EnvironmentControl.h"

#include <string>

namespace {

constexpr unsigned kMsgAccessDenied = 57389;
constexpr long kStatusUnauthorized = 401;

// The sign-on from the switches: no dialog and no USRAUTH request, since the gateway's own
// authentication of every request proves the credentials.
bool signOnAutomatically(xfSignOnSwitches& switches, xfSessionChooser& chooser) {
    xfTrace(L"xfSignOn: automatic");
    za400EnvironmentControl* env = xfGetEnvironment();
    xfGetSignOnFlags().automatic = true;
    // The host text's port (4400 without one) and the profile's connection values.
    za400LoadUserProfile(env->GetHost(), env->GetUser());

    // Only the exact text PELLUX gives PELLUXOR; any other value, an empty one included, gives
    // KESTRAV400.
    env->SetApplicationName(switches.application == L"PELLUX" ? L"PELLUXOR" : L"KESTRAV400");
    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    session.SetURL(env->GetCgiUrl());
    session.SetUserName(env->GetUser());
    session.SetPassword(env->GetPassword());
    if (!session.Connect(false)) {
        return false;
    }
    xfWaitMessage waitBox;
    xfLoadServerEnvironment(&session);
    // Has to be read right after the load above, while the status still belongs to that request.
    if (session.GetStatus() == kStatusUnauthorized) {
        // The first request with the user's own credentials: a wrong password ends the start, told.
        xfStringMessageBox(kMsgAccessDenied, L"Accesso negato.", xfMsgIcon::Error);
        return false;
    }
    // Here true ends the sign-on, the reverse of xfLoadCurrentSession below, where false does.
    if (xfSelectApplication(session, switches.application, switches.session, false, &chooser)) {
        return false;
    }
    waitBox.SetMessage(xfLoadString(57428, L"Caricamento configurazione..."));
    if (!xfLoadCurrentSession(session, switches.application, switches.session)) {
        return false;
    }
    waitBox.SetMessage(xfLoadString(57429, L"Caricamento menu..."));
    // The outcome of the menu and dictionary loads is not examined, so neither of them ends the
    // sign-on.
    xfLoadUserMenu(session);
    waitBox.SetMessage(xfLoadString(57430, L"Caricamento dizionari..."));
    xfLoadDictionary(session);
    waitBox.Close();
    return true;
}

bool signOnWithDialog(xfSessionChooser* chooser) {
    za400EnvironmentControl* env = xfGetEnvironment();
    xfAuthenticationRequestDialog dialog;
    const std::wstring host = env->GetHost();
    // The dialog gets the host without its port: "gate:4400" is shown as "gate". Without a colon
    // find returns npos and the whole text is used.
    dialog.SetSystemText(host.substr(0, host.find(L':')));
    dialog.SetUserText(env->GetUser());
    dialog.SetPasswordText(env->GetPassword());
    dialog.SetSessionChooser(chooser);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Written back only after the dialog was accepted; on Cancel this function leaves the three
    // values as they were.
    env->SetHost(dialog.GetSystemText());
    env->SetUser(dialog.GetUserText());
    env->SetPassword(dialog.GetPasswordText());
    return true;
}

} // namespace

// The flags live in a function-local static, so the reference stays valid and every caller shares
// the same ones.
xfSignOnFlags& xfGetSignOnFlags() {
    static xfSignOnFlags flags;
    return flags;
}

bool xfSignOn(std::wstring_view commandLine, xfSessionChooser* chooser) {
    xfTrace(L"xfSignOn");
    // Must come before either way, so that flags of an earlier sign-on do not survive.
    xfGetSignOnFlags() = {};
    za400EnvironmentControl* env = xfGetEnvironment();
    xfSignOnSwitches switches;
    const int recognised = xfParseSignOnSwitches(commandLine, switches, xfTakeInheritedPassword());
    // The limit itself is not enough: with 3 it takes at least four recognised switches. User and
    // password are looked up in the environment, not in the parsed switches.
    if (recognised > kAutomaticSignOnSwitches && !env->GetUser().empty() && !env->GetPassword().empty()) {
        // Lives until the automatic sign-on returns, so the reference passed on stays valid. The
        // dialog way gets the chooser as given, null included.
        xfSessionDlgChooser dialogChooser;
        return signOnAutomatically(switches, chooser != nullptr ? *chooser : dialogChooser);
    }
    return signOnWithDialog(chooser);
}
