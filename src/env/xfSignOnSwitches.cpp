/*
 * Turns what a client is started with into settings: some switches go straight into the current
 * environment, others into the caller's struct, and a password left in an environment variable is
 * picked up once per process. That password can be passed to xfParseSignOnSwitches, which stores
 * it before it reads any switch, so a W switch still replaces it. The release folder lookup stands
 * apart from the parsing: it reads the environment's installation folder and release name, and
 * only a valid object name becomes part of a path.
 */
#include "xfSignOnSwitches.h"

#include "xfEnvironmentServices.h"
#include "xfFileHelpers.h"
#include "xfProcess.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string.h>

namespace {

std::wstring_view trimBlanks(std::wstring_view text) {
    while (!text.empty() && text.front() == L' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == L' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool isSwitch(std::wstring_view argument) {
    // The size test also covers the callers, which read argument[1] without a check of their own;
    // a lone "-" is no switch.
    return argument.size() >= 2 && (argument[0] == L'-' || argument[0] == L'/');
}

} // namespace

bool xfIsPasswordSwitch(std::wstring_view argument) {
    return isSwitch(argument) && (argument[1] == L'W' || argument[1] == L'w');
}

std::wstring xfClientProgramFile(std::wstring_view applicationName) {
    std::wstring file(applicationName);
    for (wchar_t& c : file) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return file;
}

int xfParseSignOnSwitches(std::wstring_view commandLine, xfSignOnSwitches& values,
                          const std::optional<std::wstring>& inheritedPassword) {
    za400EnvironmentControl* env = xfGetEnvironment();
    int count = 0;
    if (inheritedPassword) {
        env->SetPassword(*inheritedPassword);
        ++count;
    }
    // A view need not end in a NUL, and xfCommandLine is given a plain pointer, hence the copy.
    const std::wstring text(commandLine);
    const xfCommandLine line(text.c_str());
    for (int i = 1; i <= line.GetCount(); ++i) {
        const std::wstring_view argument = line.GetArgument(i);
        if (!isSwitch(argument)) {
            continue;
        }
        // "/Ujoe" gives "joe"; a bare "/U" gives an empty value, which is still set and counted.
        std::wstring_view value = argument.substr(2);
        switch (argument[1]) {
        case L'U':
        case L'u':
            env->SetUser(trimBlanks(value));
            break;
        case L'W':
        case L'w':
            env->SetPassword(value);
            break;
        case L'H':
        case L'h':
            env->SetHost(value);
            break;
        case L'A':
        case L'a':
            values.application = value;
            break;
        case L'S':
        case L's':
            values.session = value;
            break;
        case L'N':
        case L'n':
            env->SetNValue(value);
            break;
        case L'C':
        case L'c': {
            // "/C:" is the start-mode spelling of the same switch: the ":" only marks it.
            if (value.starts_with(L':')) {
                value.remove_prefix(1);
            }
            std::wstring command;
            for (const wchar_t c : value) {
                if (c != L'"') {
                    command += c;
                }
            }
            env->SetFirstCommand(command);
            values.firstCommand = true;
            break;
        }
        default:
            // Goes on with the next argument, past the count below, so an unknown letter is not
            // counted.
            continue;
        }
        ++count;
    }
    return count;
}

std::optional<std::wstring> xfTakeInheritedPassword() {
    static std::atomic<bool> taken{false};
    // The exchange lets one caller through even when threads race. The flag is set before the
    // variable is looked up, so one set after the first call is not read.
    if (taken.exchange(true)) {
        return std::nullopt;
    }
    const std::string name = xfToUtf8(kChildPasswordVariable);
    const char* value = std::getenv(name.c_str());
    if (!value) {
        return std::nullopt;
    }
    // Must come before the wipe: value points into the very characters that are zeroed next.
    std::wstring password = xfFromUtf8(value);
    // unsetenv only drops the entry from the table: the characters stay in the block the process started
    // with, readable in /proc/<pid>/environ for the whole run. They are wiped where they lie first.
    ::explicit_bzero(const_cast<char*>(value), std::strlen(value));
    ::unsetenv(name.c_str());
    return password;
}

bool xfIsIbmiName(std::wstring_view name) {
    if (name.empty() || name.size() > 10) {
        return false;
    }
    auto isLetter = [](wchar_t c) { return c >= L'A' && c <= L'Z'; };
    auto isSpecial = [](wchar_t c) { return c == L'$' || c == L'#' || c == L'@'; };
    if (!isLetter(name[0]) && !isSpecial(name[0])) {
        return false;
    }
    for (const wchar_t c : name) {
        if (!isLetter(c) && !isSpecial(c) && c != L'_' && !(c >= L'0' && c <= L'9')) {
            return false;
        }
    }
    return true;
}

std::wstring xfGetReleaseFolder(std::wstring* library) {
    za400EnvironmentControl* env = xfGetEnvironment();
    const std::wstring install = env->GetInstallDirectory();
    std::wstring release;
    if (env->IsReleaseVersionRequired()) {
        release = env->GetServerReleaseName();
    }
    if (library) {
        *library = release;
    }
    if (install.empty()) {
        return {};
    }
    if (release.empty()) {
        return install;
    }
    // Refuses "/" and ".", so a name such as "../X" cannot lead out of the installation folder; an
    // absolute right-hand path would even replace the left one in the join below.
    if (!xfIsIbmiName(release)) {
        xfTraceFormat(L"xfGetReleaseFolder: %s is no library name", release);
        return {};
    }
    return xfFromPath(xfToPath(install) / xfToPath(release));
}
