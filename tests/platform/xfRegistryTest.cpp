// The file-backed settings registry: hives, names, exact values, concurrent writers.
#include "xfRegistry.h"
#include "kvTestSupport.h"
#include "xfFolders.h"
#include "xfText.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed on to posix_spawn, so a writer process inherits the environment of the running test,
// including the variable that startWriter sets just before.
extern char** environ;

namespace fs = std::filesystem;
using Root = xfRegistryRoot;

namespace {

// The writer processes and the test that checks them share this key and the count below. Both
// sides run the same program, so they cannot disagree on either.
const wchar_t kRaceKey[] = L"Software\\ZOL Srl\\KESTRAV400\\Race";
constexpr int kRaceValues = 40;

// Builds a value name from the writer's letter and the index: writer 'A' with 3 gives "A3". The
// letter keeps the names of the two writers apart, so a missing value can only be a lost write and
// not one writer replacing the other's value.
std::wstring raceName(char writer, int i) {
    return std::wstring(1, static_cast<wchar_t>(writer)) + std::to_wstring(i);
}

// The writer process of the concurrency test: this same test program started
// again with KV_REGISTRY_TEST_WRITER set; it writes its values and exits
// before the test runner starts.
[[maybe_unused]] const bool g_writer = [] {
    // Runs while the program's globals are initialised, in the test process too. There the
    // variable is unset or empty, and the early return lets the tests start as usual.
    const char* who = std::getenv("KV_REGISTRY_TEST_WRITER");
    if (!who || !*who) {
        return false;
    }
    for (int i = 0; i < kRaceValues; ++i) {
        if (!xfRegistrySetString(Root::CurrentUser, kRaceKey, raceName(*who, i), L"v" + std::to_wstring(i))) {
            // Exit code 2 tells the waiting test that a write was refused, as opposed to a child
            // that could not be started or was killed.
            _exit(2);
        }
    }
    // _exit ends the process at once, so main and the tests never run in a writer and it cannot
    // start writers of its own.
    _exit(0);
}();

// Starts one writer and returns its process id, or -1 if it could not be started. The variable is
// set only around the spawn: the child gets its copy of the environment at that moment, and the
// parent must not keep the variable, or later children would inherit it.
pid_t startWriter(const char* who) {
    setenv("KV_REGISTRY_TEST_WRITER", who, 1);
    // On Linux this link leads to the running program whatever its path or the current folder, so
    // the child is the same test binary.
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe, nullptr, nullptr, argv, environ);
    unsetenv("KV_REGISTRY_TEST_WRITER");
    return rc == 0 ? pid : -1;
}

// Returns the child's exit code, or -1 if the wait failed or the child did not exit by itself, for
// example when a signal killed it. A crash is therefore never taken for the 0 of a successful
// writer.
int waitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(xfRegistry, HivesLiveInTheirFoldersAndKeepTheirOwnValues) {
    kvtest::ScratchFolder scratch;
    EXPECT_EQ(xfRegistryHiveFile(Root::LocalMachine), xfMachineDataFolder() / "registry.txt");
    EXPECT_EQ(xfRegistryHiveFile(Root::CurrentUser), xfUserConfigFolder() / "kestrav400" / "registry.txt");

    ASSERT_TRUE(
        xfRegistrySetString(Root::LocalMachine, L"Software\\ZOL Srl\\KESTRAV400", L"TraceEnabled", L"TRUE"));
    ASSERT_TRUE(
        xfRegistrySetString(Root::CurrentUser, L"Software\\ZOL Srl\\KESTRAV400", L"TraceEnabled", L"no"));
    EXPECT_EQ(xfRegistryGetString(Root::LocalMachine, L"Software\\ZOL Srl\\KESTRAV400", L"TraceEnabled"),
              L"TRUE");
    EXPECT_EQ(xfRegistryGetString(Root::CurrentUser, L"Software\\ZOL Srl\\KESTRAV400", L"TraceEnabled"),
              L"no");
    // The hive must be readable and writable by its owner alone, which is mode 0600.
    EXPECT_EQ(fs::status(xfRegistryHiveFile(Root::CurrentUser)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(xfRegistry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    kvtest::ScratchFolder scratch;
    // The backslashes around the key are not part of its name: the heading checked below has none.
    ASSERT_TRUE(xfRegistrySetString(Root::CurrentUser, L"\\Software\\ZOL Srl\\Kestrav400\\SezioneUtente\\",
                                    L"NumeroDitta1", L"1"));
    // Same key and value name in another case, so this must replace the 1 and not add a second
    // entry.
    ASSERT_TRUE(xfRegistrySetString(Root::CurrentUser, L"SOFTWARE\\zol srl\\KESTRAV400\\SEZIONEUTENTE",
                                    L"numeroditta1", L"2"));
    // Accented letters must fold too: a comparison that folds ASCII only would miss CITTÀ and
    // PERCHÉ below.
    ASSERT_TRUE(xfRegistrySetString(Root::CurrentUser, L"Software\\Città", L"Perché", L"x"));
    EXPECT_EQ(xfRegistryGetString(Root::CurrentUser, L"software\\ZOL SRL\\kestrav400\\sezioneutente",
                                  L"NUMERODITTA1"),
              L"2");
    EXPECT_EQ(xfRegistryGetString(Root::CurrentUser, L"SOFTWARE\\CITTÀ", L"PERCHÉ"), L"x");
    const std::string hive = kvtest::ReadFile(xfRegistryHiveFile(Root::CurrentUser));
    // Key and name stand as the first write spelled them, while the value is the 2 of the second
    // write.
    EXPECT_NE(hive.find("[Software\\ZOL Srl\\Kestrav400\\SezioneUtente]\nNumeroDitta1=sz:2\n"),
              std::string::npos)
        << hive;
    // A value belongs to its exact key, and a lookup in the parent key does not search the keys
    // below it.
    EXPECT_FALSE(xfRegistryGetString(Root::CurrentUser, L"Software\\ZOL Srl\\Kestrav400", L"NumeroDitta1"));
}

TEST(xfRegistry, ValuesComeBackExactly) {
    kvtest::ScratchFolder scratch;
    // The key holds the characters that the hive's own lines are built from, such as the brackets
    // of a heading and the equals sign, so it must not be stored as it stands.
    const std::wstring key = L"Software\\ZOL Srl\\KESTRAV400\\Odd [key]; =x%";
    // Each pair could be misread in a line of the form name=type:value: the name with %41 must not
    // come back as A, and the text sz:dword:1 must not be taken for a type.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"empty", L""},
        {L"blanks", L"  a  b  "},
        {L"lines", L"one\ntwo\r\nthree\r"},
        {L"percent %41 and tab\t", L"100% = %0A;[x]"},
        {L"=[;name]", L"sz:dword:1"},
        {L"", L"the key's default value"},
        {L"unicode", L"è€ 𝄞 \x01"},
    };
    for (const auto& [name, value] : cases) {
        ASSERT_TRUE(xfRegistrySetString(Root::CurrentUser, key, name, value));
    }
    // Larger than a signed 32-bit integer can hold, so a signed conversion on the way would show.
    ASSERT_TRUE(xfRegistrySetDword(Root::CurrentUser, key, L"count", 0xFFFFFFFEu));
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(xfRegistryGetString(Root::CurrentUser, key, name), value) << xfToUtf8(name);
    }
    EXPECT_EQ(xfRegistryGetDword(Root::CurrentUser, key, L"count"), 0xFFFFFFFEu);
    // A value of the other kind does not answer.
    EXPECT_FALSE(xfRegistryGetString(Root::CurrentUser, key, L"count"));
    EXPECT_FALSE(xfRegistryGetDword(Root::CurrentUser, key, L"blanks"));
    // Every value stays on its own line.
    const std::string hive = kvtest::ReadFile(xfRegistryHiveFile(Root::CurrentUser));
    // With seven cases this is 1 + 1 + 7 + 1 = 10 line ends. The "lines" value alone contains two
    // newlines, so storing it raw would give 12.
    EXPECT_EQ(std::count(hive.begin(), hive.end(), '\n'), 1 + 1 + static_cast<long>(cases.size()) + 1);
}

TEST(xfRegistry, HandEditedHiveIsReadAndBadLinesAreSkipped) {
    kvtest::ScratchFolder scratch;
    // The lines end in CR LF, as some editors write them. Software\A appears twice in different
    // case, and both sections must count as one key.
    kvtest::WriteFile(xfRegistryHiveFile(Root::CurrentUser),
                      "garbage before any key\r\n[Software\\A]\r\nGood=sz:yes\r\nNoType=plain\r\n"
                      "Bad=dword:zz\r\n[broken\r\nLost=sz:no\r\n[Software\\a]\r\nMore=dword:10\r\n");
    EXPECT_EQ(xfRegistryGetString(Root::CurrentUser, L"Software\\A", L"Good"), L"yes");
    // Digits after dword: are hexadecimal, so 10 reads as 16. The value also shows that reading
    // goes on after the bad lines.
    EXPECT_EQ(xfRegistryGetDword(Root::CurrentUser, L"SOFTWARE\\A", L"More"), 16u);
    EXPECT_FALSE(xfRegistryGet(Root::CurrentUser, L"Software\\A", L"NoType"));
    EXPECT_FALSE(xfRegistryGet(Root::CurrentUser, L"Software\\A", L"Bad"));
    // A heading without its closing bracket must not leave the previous key open, or Lost would
    // land in Software\A.
    EXPECT_FALSE(xfRegistryGet(Root::CurrentUser, L"Software\\A", L"Lost"));
}

TEST(xfRegistry, UnwritableMachineHiveDropsTheWriteQuietly) {
    kvtest::ScratchFolder scratch;
    // A machine folder that nobody, not even root, can create.
    kvtest::WriteFile(scratch.path() / "plainfile", "x");
    setenv("KV_MACHINE_DIR", (scratch.path() / "plainfile" / "machine").c_str(), 1);
    EXPECT_FALSE(
        xfRegistrySetString(Root::LocalMachine, L"Software\\ZOL Srl\\KESTRAV400", L"PrintLog", L"TRUE"));
    EXPECT_FALSE(xfRegistryGetString(Root::LocalMachine, L"Software\\ZOL Srl\\KESTRAV400", L"PrintLog"));
    // The failure of one hive must not stop writes to the other.
    EXPECT_TRUE(
        xfRegistrySetString(Root::CurrentUser, L"Software\\ZOL Srl\\KESTRAV400", L"PrintLog", L"TRUE"));
}

TEST(xfRegistry, FullDiskLeavesTheOldHiveWhole) {
    kvtest::ScratchFolder scratch;
    ASSERT_TRUE(xfRegistrySetString(Root::CurrentUser, L"Software\\K", L"Kept", L"old"));
    const fs::path hive = xfRegistryHiveFile(Root::CurrentUser);
    const std::string before = kvtest::ReadFile(hive);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing the process
    // Leaves 16 bytes beyond the present hive, far too few for 4000 more characters. Only the soft
    // limit is lowered, because a process without privileges could not raise the hard limit again.
    rlimit small{static_cast<rlim_t>(before.size() + 16), old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written =
        xfRegistrySetString(Root::CurrentUser, L"Software\\K", L"Big", std::wstring(4000, L'x'));
    // The limit covers every file the process writes, so it is lifted before the first check,
    // which may need to write a report.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(kvtest::ReadFile(hive), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(hive.parent_path()), fs::directory_iterator()), 2)
        << "only the hive and its lock file remain";
}

// If a write read the hive, changed it and wrote it back without shutting out the other process,
// the later one would erase what the other had just added. All 2 x 40 values and the earlier one
// must survive.
TEST(xfRegistry, TwoProcessesWritingAtOnceKeepAllTheirValues) {
    kvtest::ScratchFolder scratch;
    ASSERT_TRUE(xfRegistrySetString(Root::CurrentUser, kRaceKey, L"before", L"kept"));
    // Both writers are started before either is waited for, otherwise they would run one after the
    // other and never meet.
    const pid_t a = startWriter("A");
    const pid_t b = startWriter("B");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);
    EXPECT_EQ(xfRegistryGetString(Root::CurrentUser, kRaceKey, L"before"), L"kept");
    for (const char who : {'A', 'B'}) {
        for (int i = 0; i < kRaceValues; ++i) {
            EXPECT_EQ(xfRegistryGetString(Root::CurrentUser, kRaceKey, raceName(who, i)),
                      L"v" + std::to_wstring(i))
                << who << i;
        }
    }
}

} // namespace
