// The clock, folders, message boxes and process start of the platform layer.
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFolders.h"
#include "xfMessageBox.h"
#include "xfPlatformTrace.h"
#include "xfProcess.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(xfClock, ManualClockIsInstalledAndMovesOnlyWhenTold) {
    xfManualClock clock;
    clock.SetTime(1'000'000);
    {
        xfScopedClock scoped(clock);
        EXPECT_EQ(xfNowTime(), 1'000'000);
        EXPECT_EQ(xfNowTime(), 1'000'000);
        clock.AdvanceSeconds(600);
        EXPECT_EQ(xfNowTime(), 1'000'600);
    }
    // Back to the system clock once the scope ends.
    EXPECT_GT(xfNowTime(), 1'600'000'000);
}

TEST(xfFolders, EveryFolderFollowsItsVariable) {
    kvtest::ScratchFolder scratch;
    const fs::path root = scratch.path();
    EXPECT_EQ(xfUserDataFolder(), root / "XDG_DATA_HOME");
    EXPECT_EQ(xfUserConfigFolder(), root / "XDG_CONFIG_HOME");
    EXPECT_EQ(xfUserRuntimeFolder(), root / "XDG_RUNTIME_DIR");
    EXPECT_EQ(xfMachineDataFolder(), root / "KV_MACHINE_DIR");
    EXPECT_EQ(xfSystemTempFolder(), root / "TMPDIR");
}

TEST(xfFolders, DefaultsWhenVariablesAreMissingOrRelative) {
    kvtest::ScratchFolder scratch;
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CONFIG_HOME", "relative/path", 1); // relative values do not count
    unsetenv("XDG_RUNTIME_DIR");
    const fs::path home = scratch.path() / "HOME";
    EXPECT_EQ(xfUserDataFolder(), home / ".local" / "share");
    EXPECT_EQ(xfUserConfigFolder(), home / ".config");
    const fs::path runtime = xfUserRuntimeFolder();
    EXPECT_EQ(runtime.parent_path(), xfSystemTempFolder());
    struct stat st{};
    ASSERT_EQ(stat(runtime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(xfMakeFolders(xfUserDataFolder() / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(home / ".local" / "share" / "a" / "b"));
}

// Without XDG_RUNTIME_DIR the runtime folder lies in the shared temporary folder, where another user may
// have made a folder of our name first: only a folder of our own with mode 0700 is taken, else the next
// name. Root makes the other users' folders with chown; without root those rows are left out.
TEST(xfFolders, TheRuntimeFolderIsNeverAFolderSomeoneElseCanReach) {
    constexpr uid_t kOtherUser = 4242;
    const bool canChown = ::geteuid() == 0;
    struct Folder {
        const char* suffix; // "" the base name, ".1" the first other one
        enum { Own, Open, Foreign, Link } kind;
    };
    struct Case {
        const char* what;
        std::vector<Folder> before;
        const char* taken;
        bool needsRoot;
    } cases[] = {
        {"nothing there yet", {}, "", false},
        {"our own private folder", {{"", Folder::Own}}, "", false},
        {"ours but open to others", {{"", Folder::Open}}, ".1", false},
        {"a link to a private folder of ours", {{"", Folder::Link}}, ".1", false},
        {"another user's", {{"", Folder::Foreign}}, ".1", true},
        {"another user's, twice", {{"", Folder::Foreign}, {".1", Folder::Foreign}}, ".2", true},
        {"another user's, then ours", {{"", Folder::Foreign}, {".1", Folder::Own}}, ".1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !canChown) {
            continue;
        }
        kvtest::ScratchFolder scratch;
        unsetenv("XDG_RUNTIME_DIR");
        const fs::path base = xfSystemTempFolder() / ("kestrav400-" + std::to_string(::geteuid()));
        for (const Folder& f : c.before) {
            fs::path p = base;
            p += f.suffix;
            if (f.kind == Folder::Link) {
                const fs::path target = scratch.path() / "elsewhere";
                ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
                fs::create_directory_symlink(target, p);
                continue;
            }
            ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(p.c_str(), f.kind == Folder::Open ? 0777 : 0700), 0);
            if (f.kind == Folder::Foreign) {
                ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
            }
        }
        fs::path expected = base;
        expected += c.taken;
        const fs::path runtime = xfUserRuntimeFolder();
        EXPECT_EQ(runtime, expected);
        EXPECT_TRUE(xfIsPrivateFolder(runtime));
        EXPECT_EQ(xfUserRuntimeFolder(), runtime) << "every program of the user meets in the same folder";
        // A folder that was refused is left as it was.
        for (const Folder& f : c.before) {
            fs::path p = base;
            p += f.suffix;
            struct stat st{};
            ASSERT_EQ(::lstat(p.c_str(), &st), 0);
            if (f.kind == Folder::Open) {
                EXPECT_EQ(st.st_mode & 0777, 0777u);
            }
            if (f.kind == Folder::Foreign) {
                EXPECT_EQ(st.st_uid, kOtherUser);
            }
        }
    }
}

TEST(xfMessageBox, DefaultHandlerTracesAndGivesTheDefaultButton) {
    std::vector<std::wstring> traced;
    xfSetPlatformTraceSink([&](std::wstring_view l) { traced.emplace_back(l); });
    xfMessageBoxRequest r;
    r.messageId = 57373;
    r.text = L"Chiudere?";
    r.buttons = xfMsgButtons::YesNo;
    EXPECT_EQ(xfMessageBox(r), IDYES);
    r.defaultButton = 1;
    EXPECT_EQ(xfMessageBox(r), IDNO);
    r.buttons = xfMsgButtons::RetryCancel;
    r.defaultButton = 7; // out of range: the first button
    EXPECT_EQ(xfMessageBox(r), IDRETRY);
    xfSetPlatformTraceSink(nullptr);
    ASSERT_EQ(traced.size(), 3u);
    EXPECT_NE(traced[0].find(L"57373"), std::wstring::npos);
    EXPECT_NE(traced[0].find(L"Chiudere?"), std::wstring::npos);
}

TEST(xfMessageBox, ScriptedDoubleAnswersInOrderAndRecords) {
    xfScriptedMessageBox script;
    xfScopedMessageBox scoped(script);
    script.Script({IDCANCEL, IDRETRY});
    xfMessageBoxRequest r;
    r.messageId = 57470;
    r.buttons = xfMsgButtons::RetryCancel;
    EXPECT_EQ(xfMessageBox(r), IDCANCEL);
    EXPECT_EQ(xfMessageBox(L"text", L"caption", xfMsgButtons::OkCancel), IDRETRY);
    EXPECT_EQ(xfMessageBox(L"after the script"), IDOK);
    EXPECT_EQ(script.ShownIds(), (std::vector<unsigned>{57470, 0, 0}));
    EXPECT_EQ(script.Shown()[1].caption, L"caption");
}

TEST(xfProcess, ArgumentsReachTheProgramUntouched) {
    kvtest::ScratchFolder scratch;
    // Characters a shell would act on arrive as they are.
    const fs::path target = scratch.path() / "a b;$(echo x)&'\"";
    xfProcessRequest req;
    req.argv = {L"touch", target.wstring()};
    pid_t pid = xfStartProcess(req);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(xfGetProcessLauncher().Wait(pid), 0);
    EXPECT_TRUE(fs::exists(target));

    req.argv = {L"false"};
    pid = xfStartProcess(req);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(xfGetProcessLauncher().Wait(pid), 1);

    req.argv = {L"pwd"};
    req.workingFolder = scratch.path();
    pid = xfStartProcess(req);
    EXPECT_EQ(xfGetProcessLauncher().Wait(pid), 0);

    req.argv = {L"/nonexistent/program"};
    EXPECT_EQ(xfStartProcess(req), -1);
    req.argv.clear();
    EXPECT_EQ(xfStartProcess(req), -1);
}

// The exit code read without waiting: still active while the program runs, then its code once it ended
// (-1 for a program that was killed).
TEST(xfProcess, ExitCodeWithoutWaiting) {
    xfSpawnLauncher launcher;
    const auto settle = [&launcher](pid_t pid) {
        int code = xfProcessLauncher::kStillActive;
        while ((code = launcher.GetExitCode(pid)) == xfProcessLauncher::kStillActive) {
        }
        return code;
    };
    xfProcessRequest req;
    req.argv = {L"sleep", L"600"};
    pid_t pid = launcher.Start(req);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(launcher.GetExitCode(pid), xfProcessLauncher::kStillActive);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(settle(pid), -1);

    req.argv = {L"sh", L"-c", L"exit 3"};
    pid = launcher.Start(req);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(settle(pid), 3);

    // Once the system has seen a process end, its exit code is read at once, whether the reaper has got
    // to it yet or not: a caller that looks right after the end is never told it still runs.
    for (int run = 0; run < 20; ++run) {
        req.argv = {L"sh", L"-c", L"exit 5"};
        pid = launcher.Start(req);
        ASSERT_GT(pid, 0);
        siginfo_t info{};
        (void)::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        EXPECT_EQ(launcher.GetExitCode(pid), 5);
    }
}

// A process nobody waits for is reaped when it ends: it is gone from the process table (a zombie would
// still take signals), and whoever asked to be told of its end is told its exit code, at once when asked
// after the end. A wait after the end reads the code once.
TEST(xfProcess, EveryStartedProcessIsReapedAndItsEndTold) {
    xfSpawnLauncher launcher;
    xfProcessRequest req;
    req.argv = {L"sh", L"-c", L"exit 3"};
    const pid_t pid = launcher.Start(req);
    ASSERT_GT(pid, 0);
    std::promise<int> told;
    launcher.WhenEnded(pid, [&told](int code) { told.set_value(code); });
    EXPECT_EQ(told.get_future().get(), 3);
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    int late = 0;
    launcher.WhenEnded(pid, [&late](int code) { late = code; });
    EXPECT_EQ(late, 3);
    EXPECT_EQ(launcher.Wait(pid), 3);
    EXPECT_EQ(launcher.GetExitCode(pid), -1);

    // Many at once, none waited for: every one is reaped.
    std::vector<pid_t> started;
    req.argv = {L"true"};
    for (int i = 0; i < 20; ++i) {
        started.push_back(launcher.Start(req));
        ASSERT_GT(started.back(), 0);
    }
    for (const pid_t each : started) {
        std::promise<int> ended;
        launcher.WhenEnded(each, [&ended](int code) { ended.set_value(code); });
        EXPECT_EQ(ended.get_future().get(), 0);
        EXPECT_EQ(::kill(each, 0), -1);
    }

    // The recording double tells of an end when the test ends the pid.
    xfRecordingLauncher recorder(200);
    std::vector<int> ends;
    recorder.WhenEnded(200, [&ends](int code) { ends.push_back(code); });
    EXPECT_TRUE(ends.empty());
    recorder.End(200, 4);
    recorder.WhenEnded(200, [&ends](int code) { ends.push_back(code); });
    EXPECT_EQ(ends, (std::vector<int>{4, 4}));
}

TEST(xfProcess, RecordingDoubleKeepsEveryArgumentVector) {
    xfRecordingLauncher recorder(77, 3);
    xfScopedProcessLauncher scoped(recorder);
    xfProcessRequest req;
    req.argv = {L"kvbroker", L"/P", L"value with blanks"};
    EXPECT_EQ(xfStartProcess(req), 77);
    EXPECT_EQ(xfGetProcessLauncher().Wait(77), 3);
    ASSERT_EQ(recorder.Started().size(), 1u);
    EXPECT_EQ(recorder.Started()[0].argv, req.argv);
}

// A recorded process runs until the test ends it; later starts may get pids of their own.
TEST(xfProcess, RecordingDoubleRunsUntilTheTestEndsThePid) {
    xfRecordingLauncher recorder(100, 0, 1);
    const xfProcessRequest req{{L"prog"}, {}, {}};
    EXPECT_EQ(recorder.Start(req), 100);
    EXPECT_EQ(recorder.Start(req), 101);
    EXPECT_EQ(recorder.GetExitCode(100), xfProcessLauncher::kStillActive);
    recorder.End(101, 2);
    EXPECT_EQ(recorder.GetExitCode(100), xfProcessLauncher::kStillActive);
    EXPECT_EQ(recorder.GetExitCode(101), 2);
    recorder.End(100);
    EXPECT_EQ(recorder.GetExitCode(100), 0);
}

} // namespace
