#pragma once
// The choice of the session configuration at sign-on: the configurations the gateway offers the user
// ("kvxparms.xml") are narrowed by the application and session asked for, the user chooses when several
// remain, and one becomes the environment's current configuration. Configurations chosen together are
// each run by another client instance, started with the sign-on values as switches (the password through
// the launcher's variable only); the same hand-over starts the client program of a release library.
#include <string>
#include <vector>

class xfKestrav400Session;
class xfSessionConfig;

// The session chooser of the user interface (xfSessionDlg).
class xfSessionChooser {
public:
    virtual ~xfSessionChooser() = default;
    // Shows the item texts; true for OK with the chosen texts in the order the list shows them, false for
    // Cancel.
    virtual bool Choose(const std::vector<std::wstring>& items, std::vector<std::wstring>& chosen) = 0;
};

// The chooser's text of a configuration: "KVAPPN - KVSESI", or KVAPPN alone for the session "*ALL".
[[nodiscard]] std::wstring xfSessionItemText(const xfSessionConfig& config);

// Loads the configurations (the environment's list is emptied first) and chooses one. With two or more,
// a given application and session other than "" and "*ALL" remove the configurations that differ; when
// more than one remains the chooser is shown until it ends with a choice or with Cancel (false at once).
// Interactive, each chosen configuration is started as another instance and the result is false; not
// interactive, the first configuration chosen becomes the current one. The first remaining configuration
// becomes current (its server environments are loaded; `application` and `session` become its KVAPPN and
// KVSESI) and, interactive with a release library, the release's client program takes over (true). No
// chooser counts as Cancel.
bool xfSelectApplication(xfKestrav400Session& session, std::wstring& application, std::wstring& sessionName,
                         bool interactive, xfSessionChooser* chooser);

// With an application or a session given: the configurations are loaded again (replacing the ones with
// the same application and session, never doubling them) and the first that matches both becomes current
// (true); the server environments are loaded found or not. False, with nothing loaded, for both empty.
bool xfLoadCurrentSession(xfKestrav400Session& session, const std::wstring& application,
                          const std::wstring& sessionName);

// Finds the client program of an application: "pelluxor" for "PELLUX", "kestrav400" otherwise, and for
// "*DEFAULT" or "*ALL" "pelluxor" when present, else "kestrav400"; in the installation folder or the
// release library's sub-folder. Found, the environment's application name becomes "PELLUXOR" or
// "KESTRAV400"; otherwise it stays as it was.
bool xfFindApplicationProgram(const std::wstring& application, std::wstring& folder, std::wstring& path);

// Starts another client instance for the configuration with "/U", "/H", "/A" and "/S"; its password goes
// through the launcher's variable, never an argument. A program that cannot be found or started is
// ignored.
void xfGoApplication(const std::wstring& application, const std::wstring& sessionName);
