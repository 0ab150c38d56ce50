#pragma once
// The sign-on values a client is started with: the switches of its command line (user, password, host,
// application, session, the N value and a first command) and the password that another instance of the
// client hands over through the launcher's password variable, never on the command line.
//
// Also the check a release library passes before it names a folder of the installation: a release
// library is an IBM i object name, so anything else the host sends is refused before it reaches a path.
#include <optional>
#include <string>
#include <string_view>

// What the switches give the caller (the rest goes into the current environment).
struct xfSignOnSwitches {
    std::wstring application;  // the /A value, compared with KVAPPN by the sign-on
    std::wstring session;      // the /S value, compared with KVSESI
    bool firstCommand = false; // a /C switch was given: the start is for that one command
};

// Reads the switches of the command line (split as xfCommandLine splits it) into the current environment:
// U the user (blanks around it dropped), W the password, H the host (with ":" and a port), N the N value,
// C the first command without its double quotes (a ":" right after the letter is not part of it); A and S
// go to `values`. The letter may be in either case; a letter given twice is handled twice (the later
// value wins). An inherited password (the launcher's variable) is set first and counts as the W switch.
// The number of switches recognised.
int xfParseSignOnSwitches(std::wstring_view commandLine, xfSignOnSwitches& values,
                          const std::optional<std::wstring>& inheritedPassword = std::nullopt);

// True for a switch the parser takes as the password: "/" or "-", then "W" or "w", then the value. Who
// hands switches on to another program drops these (the password goes in the launcher's variable).
[[nodiscard]] bool xfIsPasswordSwitch(std::wstring_view argument);

// The file of a client program in its folder: the application name in lower case ("KESTRAV400" runs
// "kestrav400", "PELLUXOR" "pelluxor").
[[nodiscard]] std::wstring xfClientProgramFile(std::wstring_view applicationName);

// The password another instance of the client passed in the launcher's variable (kChildPasswordVariable).
// The first call reads it, wipes its characters where the process environment holds them (so that
// /proc/<pid>/environ no longer shows it) and removes it, so the programs this one starts never inherit
// it by accident; later calls give nothing.
[[nodiscard]] std::optional<std::wstring> xfTakeInheritedPassword();

// True for an IBM i object name: 1 to 10 of A-Z, 0-9, "$", "#", "@", "_", the first a letter, "$", "#" or
// "@".
[[nodiscard]] bool xfIsIbmiName(std::wstring_view name);

// The folder of the client programs and their version files: the installation folder, or its sub-folder
// of the release library when the gateway requires a release version. Empty when there is no installation
// folder or the release library is not an IBM i name (nothing is then read, fetched or started there).
// `library` receives the release library, empty when none is required.
[[nodiscard]] std::wstring xfGetReleaseFolder(std::wstring* library = nullptr);
