// The environment model: sign-on values, host address, histories, separators, the accessor, the start and
// the shutdown.
#include "za400EnvironmentControl.h"
#include "kvEnvironmentFixture.h"
#include "xfFileHelpers.h"
#include "xfRegistry.h"
#include "xfText.h"
#include "xfTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using kvtest::EnvironmentTest;
using kvtest::RecordingHostLink;

namespace {

// The registry paths under which the environment's values are expected. Reading them directly
// shows what was really stored, independent of the environment's own getters.
const wchar_t kUserKey[] = L"Software\\ZOL Srl\\KESTRAV400\\SezioneUtente";
const wchar_t kClientServerKey[] = L"Software\\ZOL Srl\\KESTRAV400\\SezioneClientServer";

std::optional<std::wstring> userValue(const wchar_t* key, const std::wstring& name) {
    return xfRegistryGetString(xfRegistryRoot::CurrentUser, key, name);
}

// Nothing is loaded or set beforehand, so these are the values that code running before the start
// sees. Only start mode 1 is on, and the start state is -1 until a start has taken place.
TEST_F(EnvironmentTest, StartsWithTheDefaultsOfTheClient) {
    EXPECT_EQ(env->GetCgiLibrary(), L"kestrav400p");
    EXPECT_EQ(env->GetCgiProgram(), L"jxxhtml09.pgm");
    EXPECT_EQ(env->GetClientId(), L"KESTRAV400 2.0");
    EXPECT_EQ(env->GetPort(), 4400);
    EXPECT_EQ(env->GetDefaultPort(), 4400);
    EXPECT_EQ(env->IsSecure(), 0);
    EXPECT_EQ(env->IsTraceEnabled(), 0);
    EXPECT_EQ(env->IsRequestLogEnabled(), 0);
    EXPECT_EQ(env->GetStartMode(0), 0);
    EXPECT_EQ(env->GetStartMode(1), 1);
    EXPECT_EQ(env->GetStartMode(2), 0);
    EXPECT_EQ(env->GetStartMode(3), 0);
    EXPECT_EQ(env->IsLookupRunning(), 1);
    EXPECT_EQ(env->GetPendingLookups(), 0);
    EXPECT_EQ(env->GetStartState(), -1);
    EXPECT_EQ(env->GetOption(xfUiOption::SaveLastUser), 0);
    env->SetInteractionValue(7, 1); // out of range: ignored
    EXPECT_EQ(env->GetInteractionValue(7), 0);
}

// The port is read from the digits after the colon and stops at the first other character, so
// "srv:80x" gives 80. With no digits after the colon the earlier port stays, as "srv:" keeps 5000.
// A number too large for an int ends at its maximum, and an empty host gets no port added.
TEST_F(EnvironmentTest, HostTextPortAndCgiUrl) {
    struct Case {
        const wchar_t* host;
        int portBefore;
        int portAfter;
        const wchar_t* hostAndPort;
    } cases[] = {
        {L"srv", 4400, 4400, L"srv:4400"},
        {L"srv", 5999, 4400, L"srv:4400"}, // no port named: the gateway's own, not an earlier host's
        {L"srv:8080", 4400, 8080, L"srv:8080"},
        {L"srv:80x", 4400, 80, L"srv:80x"},
        {L"srv:", 5000, 5000, L"srv:"},
        {L"", 4400, 4400, L""},
        {L"srv:99999999999", 1, 2147483647, L"srv:99999999999"},
        {L"srv:x1", 4400, 4400, L"srv:x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.host));
        // Set before the host, because SetHost may replace it or leave it; the column portBefore
        // shows which.
        env->SetPort(c.portBefore);
        env->SetHost(c.host);
        EXPECT_EQ(env->GetPort(), c.portAfter);
        EXPECT_EQ(env->GetHostAndPort(), c.hostAndPort);
        EXPECT_EQ(env->GetHost(), c.hostAndPort); // the port, once added, stays in the host text
    }

    env->SetPort(4400);
    env->SetHost(L"srv");
    EXPECT_EQ(env->GetCgiUrl(), L"http://srv:4400/kestrav400p/jxxhtml09.pgm");
    env->SetHost(L"127.0.0.1:5999");
    EXPECT_EQ(env->GetCgiUrl(), L"http://127.0.0.1:5999/kestrav400p/jxxhtml09.pgm");
    // The 5999 of the previous address must not leak into this one: a host without a port goes
    // back to 4400.
    env->SetHost(L"127.0.0.1");
    EXPECT_EQ(env->GetCgiUrl(), L"http://127.0.0.1:4400/kestrav400p/jxxhtml09.pgm");
    // The flag changes only the scheme; the port still comes from the host text.
    env->SetSecure(1);
    env->SetHost(L"as400.example.com:8443");
    EXPECT_EQ(env->GetCgiUrl(), L"https://as400.example.com:8443/kestrav400p/jxxhtml09.pgm");
}

// The company is stored under a name built from host and port, so each gateway remembers its own.
TEST_F(EnvironmentTest, UserLosesTrailingBlanksAndTheCompanyIsRememberedPerHost) {
    Name();
    env->SetUser(L"ROSSI   ");
    EXPECT_EQ(env->GetUser(), L"ROSSI");
    // No host yet: the choice is held, and nothing is read or kept under an empty host name.
    EXPECT_EQ(env->GetStoredCompanyId(), L"001");
    EXPECT_EQ(env->GetKeptCompanyId(), L"");
    env->SetCompanyId(L"003");
    EXPECT_EQ(env->GetCompanyId(), L"003");
    EXPECT_EQ(env->GetKeptCompanyId(), L"");
    EXPECT_EQ(xfGetProfileString(L"SezioneApplicazioni", L"LastInformationSystem-", L"none"), L"none");
    // The "003" chosen without a host is not carried over to this gateway, as the empty kept value
    // below shows.
    env->SetHost(L"srv");
    // Nothing kept for this gateway yet, and asking keeps nothing either (no default stored).
    EXPECT_EQ(env->GetKeptCompanyId(), L"");
    EXPECT_EQ(xfGetProfileString(L"SezioneApplicazioni", L"LastInformationSystem-srv:4400", L"none"), L"none");
    // With a host set, the choice is stored at once, under the host text with its added port:
    // "srv:4400".
    env->SetCompanyId(L"002");
    EXPECT_EQ(env->GetCompanyId(), L"002");
    EXPECT_EQ(xfGetProfileString(L"SezioneApplicazioni", L"LastInformationSystem-srv:4400", L""), L"002");
    EXPECT_EQ(env->GetStoredCompanyId(), L"002");
    EXPECT_EQ(env->GetKeptCompanyId(), L"002");
    // Another port is another gateway.
    env->SetHost(L"srv:4401");
    EXPECT_EQ(env->GetKeptCompanyId(), L"");
}

// There are ten slots. The loop fills them in order, and the eleventh host finds none free and
// replaces the first.
TEST_F(EnvironmentTest, HostHistoryFillsTheFirstFreeSlotAndThenOverwritesHost1) {
    Name();
    for (int i = 1; i <= 10; ++i) {
        env->SetHost(L"h" + std::to_wstring(i) + L":4400");
        env->SaveHostHistory();
    }
    std::vector<std::wstring> hosts;
    env->LoadHostHistory(hosts);
    ASSERT_EQ(hosts.size(), 10u);
    // The history is loaded without ports, although each host was saved with ":4400".
    EXPECT_EQ(hosts[0], L"h1");
    EXPECT_EQ(hosts[9], L"h10");

    env->SetHost(L"h11");
    env->SaveHostHistory();
    EXPECT_EQ(userValue(kUserKey, L"Host1"), L"h11");
    EXPECT_EQ(userValue(kUserKey, L"Host2"), L"h2");
    EXPECT_EQ(userValue(kClientServerKey, L"Hostname"), L"h11");

    // A known host in another case changes only "Hostname".
    env->SetHost(L"H5:9000");
    env->SaveHostHistory();
    hosts.clear();
    env->LoadHostHistory(hosts);
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), L"h5"), 1);
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), L"H5"), 0);
    EXPECT_EQ(userValue(kClientServerKey, L"Hostname"), L"H5:9000");
}

// The newest code is first. After thirteen additions C13 leads and C1 is last; adding C5 again
// moves it to the front without making the list longer.
TEST_F(EnvironmentTest, ProcessedCodesMoveToTheFrontAndKeepThirteen) {
    Name();
    for (int i = 1; i <= 13; ++i) {
        env->AddProcessedCode(L"C" + std::to_wstring(i));
    }
    env->AddProcessedCode(L"C5");
    std::vector<std::wstring> codes;
    env->LoadProcessedCodes(codes);
    ASSERT_EQ(codes.size(), 13u);
    EXPECT_EQ(codes[0], L"C5");
    EXPECT_EQ(codes[1], L"C13");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), L"C5"), 1);

    // The list is full, so each new code pushes one out at the end: C1 goes for "c5", then C2 for
    // "NEW".
    env->AddProcessedCode(L"c5"); // another code: the comparison keeps case
    env->AddProcessedCode(L"NEW");
    // Emptied before loading, so the count below covers the second load alone.
    codes.clear();
    env->LoadProcessedCodes(codes);
    ASSERT_EQ(codes.size(), 13u);
    EXPECT_EQ(codes[0], L"NEW");
    EXPECT_EQ(codes[1], L"c5");
    EXPECT_EQ(codes[2], L"C5");
    EXPECT_EQ(std::find(codes.begin(), codes.end(), L"C1"), codes.end()); // the oldest dropped out

    env->SaveCurrentShortcut(L"MENU01");
    std::wstring shortcut;
    env->LoadCurrentShortcut(shortcut);
    EXPECT_EQ(shortcut, L"MENU01");
    env->SetUser(L"VERDI");
    env->SaveUserName();
    EXPECT_EQ(userValue(kClientServerKey, L"Username"), L"VERDI");
}

// Only the first character of each text counts, so ",x" gives a comma. Empty texts give a point, a
// comma and a slash. If decimal and thousands are equal, thousands keeps its character and decimal
// takes the other of point and comma: twice "." becomes "," and ".".
TEST(UserSeparators, LocaleTextsBecomeTheSeparators) {
    struct Case {
        xfLocaleSeparatorTexts texts;
        wchar_t decimal, thousands, date;
    } cases[] = {
        {{L",", L".", L"/"}, L',', L'.', L'/'},
        {{L"", L"", L""}, L'.', L',', L'/'},
        {{L".", L".", L"-"}, L',', L'.', L'-'},
        {{L",", L",", L"."}, L'.', L',', L'.'},
        {{L"\x066B", L"\x066C", L"/"}, 0x066B, 0x066C, L'/'},
        {{L",x", L"\x202F", L""}, L',', 0x202F, L'/'},
    };
    for (const Case& c : cases) {
        const xfUserSeparators s = xfSeparatorsFromLocale(c.texts);
        EXPECT_EQ(s.decimal, c.decimal);
        EXPECT_EQ(s.thousands, c.thousands);
        EXPECT_EQ(s.date, c.date);
    }
}

TEST(UserSeparators, TheCLocaleGivesTheDefaultsAndTheEnvironmentHoldsThem) {
    const char* saved = std::getenv("LC_ALL");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv.
    const std::string old = saved ? saved : "";
    // LC_ALL overrides the other locale variables, so the result does not depend on the machine
    // running the test.
    setenv("LC_ALL", "C", 1);
    const xfLocaleSeparatorTexts texts = xfQueryLocaleSeparators();
    EXPECT_EQ(texts.decimal, L".");
    EXPECT_EQ(texts.thousands, L""); // the C locale groups nothing
    EXPECT_EQ(texts.date, L"/");
    {
        // Built while LC_ALL is "C", so the separators it starts with come from the texts queried
        // above, with the comma filling in for the empty thousands text.
        za400EnvironmentControl env;
        EXPECT_EQ(env.GetDecimalSeparator(), L'.');
        EXPECT_EQ(env.GetThousandsSeparator(), L',');
        EXPECT_EQ(env.GetDateSeparator(), L'/');
        xfSetEnvironment(&env);
        env.SetUserSeparators({L',', L'.', L'-'});
        EXPECT_EQ(xfGetUserSeparators().date, L'-');
        // The free function writes to the current environment, so the change shows up in env
        // without naming it.
        xfSetUserSeparators({L'.', L'\'', L'.'});
        EXPECT_EQ(env.GetThousandsSeparator(), L'\'');
    }
    // The environment went: the default one is current again.
    EXPECT_EQ(xfGetEnvironment(), xfGetDefaultEnvironment());
    // A variable that was not set must be unset again, since an empty value is not the same. The
    // checks above do not end the test on failure, so this part is still reached.
    if (saved) {
        setenv("LC_ALL", old.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

// Both counter calls return the new value, not the old one.
TEST_F(EnvironmentTest, CountersAndLocks) {
    EXPECT_EQ(env->IncrementPendingLookups(), 1);
    EXPECT_EQ(env->IncrementPendingLookups(), 2);
    {
        // The counter and the flag are changed while this thread already holds the commands lock,
        // as callers may do.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        EXPECT_EQ(env->DecrementPendingLookups(), 1);
        env->SetLookupRunning(0);
    }
    EXPECT_EQ(env->IsLookupRunning(), 0);
    // One lock per purpose, shared by every environment of the process.
    EXPECT_NE(&za400EnvironmentControl::GetSqlRequestLock(), &za400EnvironmentControl::GetSqlTransferLock());
    EXPECT_EQ(&za400EnvironmentControl::GetCommandsLock(), &za400EnvironmentControl::GetCommandsLock());
}

TEST(EnvironmentAccessor, TheDefaultEnvironmentIsCurrentUntilAnotherIsSetAndNeverTraces) {
    kvtest::ScratchFolder scratch;
    EXPECT_EQ(xfGetEnvironment(), xfGetDefaultEnvironment());
    // xfTrace returns the environment it used, so this shows both that the default one was taken
    // and, with the next check, that it wrote nothing.
    EXPECT_EQ(xfTrace(L"before the start"), xfGetDefaultEnvironment());
    EXPECT_FALSE(fs::exists(scratch.path() / "XDG_DATA_HOME" / "ZOL Srl"));

    za400EnvironmentControl ui;
    xfSetEnvironment(&ui);
    EXPECT_EQ(xfGetEnvironment(), &ui);
    // Null is a valid argument and means a return to the default environment; it must be given
    // before ui goes out of use.
    xfSetEnvironment(nullptr);
    EXPECT_EQ(xfGetEnvironment(), xfGetDefaultEnvironment());
}

// The settings are stored first, then read back by xfInitEnvironment into the environment the
// fixture has made current.
TEST_F(EnvironmentTest, StartReadsTheSettingsIntoTheCurrentEnvironment) {
    xfSetProfileApplicationName(L"KESTRAV400");
    xfWriteProfileString(L"SezioneClientServer", L"Hostname", L"srv:8080");
    xfWriteProfileString(L"SezioneClientServer", L"Username", L"ROSSI  ");
    xfWriteProfileBool(L"SezioneApplicazioni", L"TraceEnabled", true);
    xfWriteProfileBool(L"SezioneApplicazioni", L"PrintLogOnCGI", true);
    // The name is cleared again so that the start has to set it itself; otherwise the check of the
    // profile name below would prove nothing.
    xfSetProfileApplicationName(L"");

    EXPECT_EQ(xfInitEnvironment(L"KESTRAV400"), 0);
    EXPECT_EQ(env->GetApplicationName(), L"KESTRAV400");
    EXPECT_EQ(xfGetProfileApplicationName(), L"KESTRAV400");
    EXPECT_EQ(env->GetHost(), L"srv:8080");
    // The start takes over the host text without reading the port out of it, unlike SetHost, which
    // would have made it 8080.
    EXPECT_EQ(env->GetPort(), 4400); // the stored port lives in the host text only
    EXPECT_EQ(env->GetHostAndPort(), L"srv:8080");
    EXPECT_EQ(env->GetUser(), L"ROSSI");
    EXPECT_EQ(env->GetJobName(), L"KV");
    EXPECT_EQ(env->IsTraceEnabled(), 1);
    // The two print settings are separate: turning on the one for CGI leaves the other off.
    EXPECT_EQ(env->GetPrintLogOnCGI(), 1);
    EXPECT_EQ(env->GetPrintLog(), 0);
    const fs::path work = xfToPath(env->GetWorkingDirectory());
    EXPECT_EQ(work, scratch.path() / "XDG_DATA_HOME" / "ZOL Srl" / "Kestrav400");
    EXPECT_TRUE(fs::is_directory(work));

    // The platform layer's lines (settings reads among them) now reach the day's trace.
    xfPlatformTrace(L"from the platform");
    bool found = false;
    for (const auto& entry : fs::directory_iterator(work / "TRACES")) {
        // Every file in the folder is searched, so the test need not know the day's file name. The
        // blank before the text and the line feed after it ensure that it closes a stamped line.
        found = found || kvtest::ReadFile(entry.path()).find(" from the platform\n") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

// Two conditions must hold together, single-job mode and a shared job key that is not empty; each
// of the other two cases lacks one of them.
TEST_F(EnvironmentTest, ShutdownSendsTheFinalQuitOnlyInSingleJobModeWithASharedJob) {
    struct Case {
        bool singleJob;
        const wchar_t* jobKey;
        std::size_t quits;
    } cases[] = {{true, L"K18VALUE", 1}, {true, L"", 0}, {false, L"K18VALUE", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.singleJob);
        za400EnvironmentControl e;
        // Shared with the link, because Shutdown releases the link; the log has to survive it to
        // be read afterwards.
        auto log = std::make_shared<RecordingHostLink::Log>();
        e.SetHostLink(std::make_unique<RecordingHostLink>(log));
        e.GetSessionConfig().KVMSM = c.singleJob ? 1 : 0;
        e.SetApplicationName(L"KESTRAV400");
        e.SetHost(L"srv");
        e.SetUser(L"ROSSI");
        e.SetPassword(L"segreta");
        e.SetSharedJobKey(c.jobKey);
        e.SetSharedProgramKey(L"PGM001");
        e.SetSharedJobName(L"KVJOB");
        e.Shutdown();
        // A second call must not send the request again, and the expected count of 1 covers both
        // calls.
        e.Shutdown(); // once only
        ASSERT_EQ(log->quits.size(), c.quits);
        // The link is released in all three cases, whether or not a quit was sent.
        EXPECT_EQ(e.GetHostLink(), nullptr);
        if (c.quits) {
            const xfFinalQuitRequest& q = log->quits[0];
            EXPECT_EQ(q.agentName, L"KESTRAV400");
            // The host was set as "srv", so the URL shows the port that SetHost added.
            EXPECT_EQ(q.url, L"http://srv:4400/kestrav400p/jxxhtml09.pgm");
            EXPECT_EQ(q.user, L"ROSSI");
            EXPECT_EQ(q.password, L"segreta");
            EXPECT_EQ(q.jobKey, L"K18VALUE");
            EXPECT_EQ(q.programKey, L"PGM001");
            EXPECT_EQ(q.jobName, L"KVJOB");
        }
    }
    // Without a host link (the host layer never came) nothing is sent and nothing breaks.
    env->SetSharedJobKey(L"K18VALUE");
    env->Shutdown();
    EXPECT_TRUE(env->IsShutDown());
}

TEST_F(EnvironmentTest, ShutdownFreesWhatTheEnvironmentHoldsAndRemovesTheTemporaryFolder) {
    Name();
    // Static, so that the lambda can use the counter without a capture and still serve as a plain
    // function pointer. The reset on the next line matters when the test is repeated in one
    // process.
    static int freed = 0;
    freed = 0;
    static int token = 1;
    env->SetDataInterceptorModule(xfModuleHandle(&token, [](void*) { ++freed; }));
    for (int i = 0; i < 7; ++i) {
        EXPECT_NE(env->GetSQLThreadManager().Add(std::make_unique<xfSQLThread>()), nullptr);
    }
    const fs::path temp = xfToPath(env->GetTempDirectory());
    ASSERT_TRUE(fs::is_directory(temp));
    // A file inside a subfolder means that the removal has to be recursive; deleting an empty
    // folder would not be enough.
    kvtest::WriteFile(temp / "sub" / "file.tmp", "x");
    xfWriteProfileString(L"KESTRAV400", L"ToolBar", L"10,20");
    xfWriteProfileString(L"KESTRAV400", L"MenuBar", L"1");
    // Only with this flag does Shutdown clear the stored bar positions; the next test covers the
    // case without it.
    env->SetResetBarPositions(1);

    env->Shutdown();
    // Exactly 1: the module handle's deleter ran, and it ran only once.
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(env->GetDataInterceptorModule(), nullptr);
    EXPECT_EQ(env->GetSQLThreadManager().GetCount(), 0u);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(xfRegistryGetString(xfRegistryRoot::CurrentUser, L"Software\\ZOL Srl\\KESTRAV400", L"ToolBar"),
              L"");
    EXPECT_EQ(xfRegistryGetString(xfRegistryRoot::CurrentUser, L"Software\\ZOL Srl\\KESTRAV400", L"MenuBar"),
              L"");
}

// The counterpart of the test above: the same stored position, no flag, and the value is unchanged
// after the shutdown.
TEST_F(EnvironmentTest, BarPositionsStayWithoutTheResetFlag) {
    Name();
    xfWriteProfileString(L"KESTRAV400", L"ToolBar", L"10,20");
    env->Shutdown();
    EXPECT_EQ(xfRegistryGetString(xfRegistryRoot::CurrentUser, L"Software\\ZOL Srl\\KESTRAV400", L"ToolBar"),
              L"10,20");
}

} // namespace
