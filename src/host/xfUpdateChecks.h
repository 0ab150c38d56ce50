#pragma once
// The two checks that run right after a successful sign-on request: the updater check keeps the local
// updater program "VELUMO.EXE" at the gateway's version, and the client-version check tells the sign-on to
// stop when the gateway announces a newer client, so that the updater can replace it.
//
// Version files are small profile files, section "CHECK_VERSION": "VM.VER" (key "Versione") for the
// updater and "kestrav400.ver" (key: the application name) for the client, in the release folder
// (xfGetReleaseFolder) and under "/kestrav400/applet/" (plus the release library) on the gateway. They are
// fetched with the environment's signed-on credentials, over HTTPS when the environment is secure.
//
// Nothing downloaded is kept or run unless its detached signature (the same name plus ".sig", fetched
// beside it) verifies against the configured public key; the signature is kept beside the program, since
// the updater is checked again each time it is started. No failure of the checks is shown: the sign-on
// goes on. An updater that cannot be started (its signature does not verify, the program does not run)
// is told by the environment, and the caller puts the client version back (xfRestoreClientVersion), so
// that the next sign-on checks again.
#include <filesystem>
#include <optional>
#include <string>

// The wait box of the updater download; the user interface shows a real one (xfWaitMessage).
class xfUpdateProgress {
public:
    virtual ~xfUpdateProgress() = default;
    // Shows the box with the text of the string-table id.
    virtual void Show(unsigned messageId, const std::wstring& text) = 0;
    virtual void Close() = 0;
};

inline constexpr unsigned kMsgUpdatingVelumo = 57427;

// The updater check. When the gateway's "VM.VER" holds a number (a missing or unreadable file means no
// update) greater than the local one, or the local one is 0, "VELUMO.EXE" is fetched under the wait box
// and put in place only when it verifies and its own version (xfUpdaterProgramVersion) is not below the
// one of the program in place (for a program in place that carries none, the local "VM.VER" number; over
// a program in place, one carrying no version is refused); the local "VM.VER" takes the gateway's number
// only after that, so a failed update is tried again at the next sign-on. 0.
int xfCheckVelumo(xfUpdateProgress* progress = nullptr);

// The version an updater program carries in its own, signed bytes: the decimal number right after the
// first "KV-UPDATER-VERSION=" in the file. 0 for a program without one, a missing file and a file over
// 256 MiB.
inline constexpr char kUpdaterVersionMark[] = "KV-UPDATER-VERSION=";
[[nodiscard]] int xfUpdaterProgramVersion(const std::filesystem::path& program);

// The local client version file as a check found it, to put back when the update does not start.
struct xfClientVersionMark {
    std::filesystem::path file;
    std::optional<std::string> before; // the file's bytes; nothing when there was no file
};

// The client-version check. When the gateway's client version file holds a number (none means no update)
// greater than the local one, or there is no local one, the local file takes the gateway's number and the
// result is 1: the sign-on ends and the updater replaces the client. 0 otherwise. `mark` receives the
// local file as it was.
int xfCheckClientVersion(xfClientVersionMark* mark = nullptr);
// Puts the local client version file back as the check found it.
void xfRestoreClientVersion(const xfClientVersionMark& mark);

// Starts the updater with the sign-on values (za400UIEnvironmentControl::StartUpdater: only when it
// verifies, its password through the launcher's variable). False when it was not started; nothing
// without a user-interface environment.
bool xfRefreshApplication();

// A version text read as a decimal number: its leading digits after any blanks; 0 for anything else and
// for a number too large for an int.
[[nodiscard]] int xfVersionNumber(const std::wstring& text);
