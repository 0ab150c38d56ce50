// The sign-on switches of the command line, the password handed over by another instance, and the
// release library that may name a folder.
#include "xfSignOnSwitches.h"

#include "kvEnvironmentFixture.h"
#include "xfProcess.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Only the presence of this variable is tested, its value does not matter.
constexpr char kChildMarker[] = "KV_SIGNON_TEST_CHILD";
// The child searches its whole environment block for this text, so it must be one that no other
// variable contains.
constexpr char kChildPassword[] = "Zq7-unique-S3cret";

// The child of the environ test: this same test program started again with the marker and the password
// in its starting environment. It takes the password as the client does at start and tells by its exit
// code whether its own /proc/self/environ still shows it: 0 gone, 3 still there, 2 not taken.
[[maybe_unused]] const bool g_child = [] {
    // This runs during static initialisation, before main. An ordinary run has no marker and goes
    // on to the tests, while a child leaves through one of the _exit calls and never starts them.
    if (std::getenv(kChildMarker) == nullptr) {
        return false;
    }
    const std::optional<std::wstring> taken = xfTakeInheritedPassword();
    if (!taken || *taken != xfFromUtf8(kChildPassword)) {
        _exit(2);
    }
    // This file shows the memory the process received its environment in. Removing a variable from
    // the environment list does not by itself wipe those bytes, so getenv could not prove the same
    // thing.
    std::ifstream in("/proc/self/environ", std::ios::binary);
    const std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty block counts as a failure too, otherwise an unreadable file would look like a
    // password that is gone.
    _exit(block.empty() || block.find(kChildPassword) != std::string::npos ? 3 : 0);
}();

class SignOnSwitches : public kvtest::EnvironmentTest {};

TEST_F(SignOnSwitches, ReadsTheSwitchesIntoTheEnvironment) {
    // The count covers recognised switches, including a bare /U and a repeated one, but not the
    // program path or unknown switches: " /X1 /E /Uname" gives 1. When a switch is repeated, the
    // last value wins. The text of /C may contain blanks, and enclosing quotes or a leading colon
    // are dropped from it.
    struct Case {
        const wchar_t* line;
        int count;
        const wchar_t* user;
        const wchar_t* password;
        const wchar_t* host;
        int port;
        const wchar_t* application;
        const wchar_t* session;
        const wchar_t* command; // nullptr: no /C
    } cases[] = {
        {L"\"/opt/kv/kestrav400\" /UDEMO /WPW1 /Hsrv:4400 /AKVDEMO", 4, L"DEMO", L"PW1", L"srv:4400", 4400,
         L"KVDEMO", L"", nullptr},
        {L" -u name", 1, L"name", L"", L"", 4400, L"", L"", nullptr},
        {L" /CCALL PGM(X) PARM('A B')", 1, L"", L"", L"", 4400, L"", L"", L"CALL PGM(X) PARM('A B')"},
        {L" /C\"CALL PGM(Y)\"", 1, L"", L"", L"", 4400, L"", L"", L"CALL PGM(Y)"},
        {L" /X1 /E /Uname", 1, L"name", L"", L"", 4400, L"", L"", nullptr},
        {L" /U", 1, L"", L"", L"", 4400, L"", L"", nullptr},
        {L" /UFIRST /USECOND /sS1 /nN1", 4, L"SECOND", L"", L"", 4400, L"", L"S1", nullptr},
        {L" /C:CALL X", 1, L"", L"", L"", 4400, L"", L"", L"CALL X"},
        {L" /Hhost:4711 /Aapp /Sses /Wpw /Uu", 5, L"u", L"pw", L"host:4711", 4711, L"app", L"ses", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.line));
        // The rows share one environment, so values from the row before must be cleared. The
        // switch structure needs no reset because it is new for each row.
        env->SetUser(L"");
        env->SetPassword(L"");
        env->SetHost(L"");
        env->SetPort(4400);
        env->SetFirstCommand(L"");
        xfSignOnSwitches values;
        EXPECT_EQ(xfParseSignOnSwitches(c.line, values), c.count);
        EXPECT_EQ(env->GetUser(), c.user);
        EXPECT_EQ(env->GetPassword(), c.password);
        EXPECT_EQ(env->GetHost(), c.host);
        EXPECT_EQ(env->GetPort(), c.port);
        EXPECT_EQ(values.application, c.application);
        EXPECT_EQ(values.session, c.session);
        EXPECT_EQ(values.firstCommand, c.command != nullptr);
        // A null pointer must not be compared with a wide string, so a row without /C expects
        // empty text instead.
        EXPECT_EQ(env->GetFirstCommand(), c.command ? c.command : L"");
    }
    // Only the seventh row has /n. Its value is not reset by the loop and is still there after two
    // later rows without that switch.
    EXPECT_EQ(env->GetNValue(), L"N1");
}

TEST_F(SignOnSwitches, AnInheritedPasswordCountsAsTheWSwitch) {
    xfSignOnSwitches values;
    // Another instance's command line: four switches and the password from the launcher's variable.
    EXPECT_EQ(
        xfParseSignOnSwitches(L" /UDEMO /Hsrv:4400 /AKVDEMO /SDEMO01", values, std::wstring(L"S3cret!")), 5);
    // The line holds no /W, so this text comes from the third argument, which also adds one to the
    // count.
    EXPECT_EQ(env->GetPassword(), L"S3cret!");
    EXPECT_EQ(values.session, L"DEMO01");
}

TEST_F(SignOnSwitches, TheInheritedPasswordIsTakenOnceAndLeavesTheEnvironment) {
    const std::string name = xfToUtf8(kChildPasswordVariable);
    ::setenv(name.c_str(), "S3cret!", 1);
    const std::optional<std::wstring> first = xfTakeInheritedPassword();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, L"S3cret!");
    EXPECT_EQ(std::getenv(name.c_str()), nullptr) << "programs started later never inherit it";
    ::setenv(name.c_str(), "other", 1);
    // The variable is set again, yet nothing is returned, so the function remembers its first
    // call. No other test in this process may take the password before this one, which is one
    // reason the next test uses a child.
    EXPECT_FALSE(xfTakeInheritedPassword().has_value()) << "read once, at start";
    ::unsetenv(name.c_str());
}

// A variable added with setenv does not show up in the starting block of a running process, so a
// new process has to be started with the password already in place.
TEST(xfTakeInheritedPassword, LeavesNoCopyInTheEnvironmentTheProcessStartedWith) {
    // The environment block of a new process, as the launcher hands it over.
    std::vector<std::string> entries = {std::string(kChildMarker) + "=1",
                                        xfToUtf8(kChildPasswordVariable) + "=" + kChildPassword};
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = std::getenv(keep)) {
            entries.push_back(std::string(keep) + "=" + v);
        }
    }
    // The pointers refer into the strings in entries. That vector must be complete by now, since
    // growing it could move the strings and leave the pointers dangling.
    std::vector<char*> block;
    for (std::string& e : entries) {
        block.push_back(e.data());
    }
    // posix_spawn finds the end of the environment by this null pointer.
    block.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number directly, so 0 means the child was started.
    ASSERT_EQ(posix_spawn(&pid, exe, nullptr, nullptr, argv, block.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only after a normal exit; a child ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the password is still in /proc/<pid>/environ; 2: not taken";
}

TEST(xfIsIbmiName, AcceptsOnlyObjectNames) {
    // Ten characters pass and eleven do not. Digits and the underscore are accepted inside a name
    // but not at its start, and lower-case letters are refused.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"KVREL2", true},       {L"$LIB#@_9", true}, {L"@A", true},    {L"ABCDEFGHIJ", true},
        {L"ABCDEFGHIJK", false}, {L"", false},        {L"1LIB", false}, {L"_LIB", false},
        {L"..", false},          {L"A/B", false},     {L"lib", false},  {L"A B", false},
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(xfIsIbmiName(name), valid) << xfToUtf8(name);
    }
}

} // namespace
