#pragma once
// The sign-on at start: automatic when the command line carries the user, the password and enough other
// switches, otherwise through the sign-on dialog (xfAuthenticationRequestDialog). Either way the
// environment holds afterwards the host with its port, the user and password, the server environment, the
// current session configuration, the user menu and the dictionaries.
#include <string_view>

class xfSessionChooser;

// What the sign-on leaves for the start-up; cleared when a sign-on begins.
struct xfSignOnFlags {
    bool automatic = false;       // signed on from the switches, without the dialog
    bool passwordChanged = false; // the user changed the password during this start
};
[[nodiscard]] xfSignOnFlags& xfGetSignOnFlags();

// Switches beyond this many, with a user and a password, sign on without the dialog.
inline constexpr int kAutomaticSignOnSwitches = 3;

// The sign-on. The command line (the environment's copy of the process's command line) goes to the switch
// parser together with a password inherited through the launcher's variable. `chooser` chooses among
// several session configurations (not owned); the session chooser dialog when none is given. True when the
// client may go on; false when the dialog was cancelled or the automatic sign-on failed (a wrong password
// is shown as 57389 first, so the start never ends silently).
bool xfSignOn(std::wstring_view commandLine, xfSessionChooser* chooser = nullptr);
