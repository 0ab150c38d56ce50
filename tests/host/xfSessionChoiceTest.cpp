// The choice of the session configuration: narrowing, the chooser's items, the current configuration, the
// other instances started for chosen configurations (their password never an argument) and the client
// programs of the installation.
#include "xfSessionChoice.h"

#include "kvHostEnvironmentFixture.h"
#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Session.h"
#include "xfProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using Configs = std::vector<std::pair<std::string, std::string>>;

// Answers OK with the chosen texts of its script in turn (nothing: Cancel), the last one again when the
// script is used up, and keeps the items it was shown.
class ScriptedChooser final : public xfSessionChooser {
public:
    using Answer = std::optional<std::vector<std::wstring>>;
    // A single answer makes a script of one, which is then given at every call.
    explicit ScriptedChooser(Answer answer) : m_answers{std::move(answer)} {}
    explicit ScriptedChooser(std::vector<Answer> answers) : m_answers(std::move(answers)) {}
    bool Choose(const std::vector<std::wstring>& items, std::vector<std::wstring>& chosen) override {
        // The number of lists shown so far is the index of the answer, so it must be read before
        // this call's list is added. With three answers the fourth call uses index 2 again. The
        // script needs at least one answer, or the subtraction wraps round.
        const Answer& answer = m_answers[std::min(shown.size(), m_answers.size() - 1)];
        // The items are kept before the Cancel check, so a cancelled call counts as shown too. On
        // Cancel the caller's chosen list is left untouched.
        shown.push_back(items);
        if (!answer) {
            return false;
        }
        chosen = *answer;
        return true;
    }
    std::vector<std::vector<std::wstring>> shown;

private:
    std::vector<Answer> m_answers;
};

// The tests share a simulated installation under the scratch folder, a session and the
// configurations written by Offer. Program puts client programs into the installation, and
// ListTexts shows what a call has left of the configuration list.
class SessionChoice : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        env->SetHost(L"srv:4400");
        install = scratch.path() / "install";
        fs::create_directories(install);
        session = std::make_unique<xfKestrav400Session>();
    }
    void TearDown() override {
        // The session was made after the base SetUp, so it goes before the base TearDown takes the
        // environment away.
        session.reset();
        HostEnvironmentTest::TearDown();
    }
    // The host's configurations as the last copy on disk (the session below reaches no host).
    void Offer(const Configs& configs) {
        // The names go into the XML unescaped, so they must hold no markup characters. An
        // application A gets the library LIBA, and an empty list writes a document with its root
        // element alone.
        std::string xml = "<?xml version=\"1.0\"?><SRVCFGDOC>";
        for (const auto& [application, session] : configs) {
            xml += "<SESCFG><KVAPPN>" + application + "</KVAPPN><KVSESI>" + session +
                   "</KVSESI><KVADLIB>LIB" + application + "</KVADLIB></SESCFG>";
        }
        kvtest::WriteFile(xfToPath(env->GetXmlDirectory()) / "kvxparms.xml", xml + "</SRVCFGDOC>");
    }
    std::vector<std::wstring> ListTexts() {
        std::vector<std::wstring> texts;
        // Reads the list env holds at that moment, in its own order, so comparisons with the
        // result also check the sequence.
        const xfSessionConfigList& list = env->GetKVXParmsConfiguration().GetList();
        for (std::size_t i = 0; i < list.GetSize(); ++i) {
            texts.push_back(xfSessionItemText(*list[i]));
        }
        return texts;
    }
    void Program(const char* name, const std::string& script = "#!/bin/sh\n") {
        kvtest::WriteFile(install / name, script);
        // A newly written file has no execute permission, so it is granted here to let the script
        // count as a program and run.
        fs::permissions(install / name, fs::perms::owner_all);
    }

    std::unique_ptr<xfKestrav400Session> session;
    fs::path install;
};

TEST_F(SessionChoice, NarrowsOffersAndMakesOneCurrent) {
    using Texts = std::vector<std::wstring>;
    // Empty names and *ALL do not narrow. With *ALL and S2, one of three configurations remains
    // and becomes current without the chooser; with two empty names every configuration is
    // offered.
    struct Case {
        const char* what;
        Configs configs;
        std::wstring application, sessionName;
        std::optional<Texts> answer; // the non-interactive chooser's answer
        Texts items;                 // what the chooser showed; empty: not shown
        bool hasCurrent;
        std::wstring current; // its item text
        // The list afterwards, in order. In the first case B - S1 is narrowed away and the chosen
        // A - S2 moves from second place to first.
        Texts left;
    } cases[] = {
        {"the application narrows",
         {{"A", "S1"}, {"A", "S2"}, {"B", "S1"}},
         L"A",
         L"",
         Texts{L"A - S2"},
         {L"A - S1", L"A - S2"},
         true,
         L"A - S2",
         {L"A - S2", L"A - S1"}},
        {"the session narrows to one",
         {{"A", "S1"}, {"A", "S2"}, {"B", "S1"}},
         L"*ALL",
         L"S2",
         std::nullopt,
         {},
         true,
         L"A - S2",
         {L"A - S2"}},
        {"any session is the application alone",
         {{"A", "*ALL"}, {"B", "S1"}},
         L"",
         L"",
         std::nullopt,
         {L"A", L"B - S1"},
         false,
         L"",
         {L"A", L"B - S1"}},
        {"a single one is current unfiltered",
         {{"B", "S9"}},
         L"A",
         L"S1",
         std::nullopt,
         {},
         true,
         L"B - S9",
         {L"B - S9"}},
        {"none", {}, L"", L"", std::nullopt, {}, false, L"", {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Offer(c.configs);
        // The environment outlives a pass of the loop, so the current configuration of the case
        // before must be cleared, or the cases without one would still find it.
        env->GetSessionConfig() = xfSessionConfig();
        ScriptedChooser chooser(c.answer);
        // Both names are passed by reference and may be changed by the call, so copies keep the
        // values of the case for the comparison at the end.
        std::wstring application = c.application;
        std::wstring sessionName = c.sessionName;
        EXPECT_FALSE(xfSelectApplication(*session, application, sessionName, false, &chooser));
        // An empty record means the chooser was not asked at all, which is the expected result
        // when one configuration or none remains.
        EXPECT_EQ(chooser.shown.empty() ? Texts{} : chooser.shown.front(), c.items);
        EXPECT_EQ(ListTexts(), c.left);
        if (c.hasCurrent) {
            EXPECT_EQ(xfSessionItemText(env->GetSessionConfig()), c.current);
            // The caller's two variables must name the same configuration as the environment. In
            // the single-item case they start as A and S1 and end as B and S9.
            EXPECT_EQ(application + L" - " + sessionName, c.current);
        } else {
            EXPECT_EQ(env->GetSessionConfig().KVAPPN, L"");
            EXPECT_EQ(application, c.application) << "Cancel and nothing to choose leave the values";
        }
    }
}

TEST_F(SessionChoice, TwoChosenInteractivelyStartTwoInstancesWithoutThePassword) {
    Program("kestrav400");
    Offer({{"A", "S1"}, {"A", "S2"}, {"B", "S1"}});
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scoped(launcher);
    // The vector of texts becomes one answer, not a script of two, so both items are chosen in the
    // same call.
    ScriptedChooser chooser(std::vector<std::wstring>{L"A - S1", L"B - S1"});
    std::wstring application;
    std::wstring sessionName;
    EXPECT_FALSE(xfSelectApplication(*session, application, sessionName, true, &chooser));
    // The chosen configurations run in instances of their own, so this instance takes none of them
    // over and its names stay empty.
    EXPECT_EQ(application, L"");
    // Both started configurations have left the list, and the one not chosen remains.
    EXPECT_EQ(ListTexts(), (std::vector<std::wstring>{L"A - S2"}));
    const std::vector<xfProcessRequest> started = launcher.Started();
    ASSERT_EQ(started.size(), 2u);
    const std::wstring program = xfFromPath(install / "kestrav400");
    // A switch letter and its value form one argument, so /AA is the switch /A with application A,
    // and /SS1 is /S with session S1. The instances are expected in the order of the choice.
    const std::vector<std::wstring> expected[] = {
        {program, L"/UDEMO", L"/Hsrv:4400", L"/AA", L"/SS1"},
        {program, L"/UDEMO", L"/Hsrv:4400", L"/AB", L"/SS1"},
    };
    for (std::size_t i = 0; i < started.size(); ++i) {
        EXPECT_EQ(started[i].argv, expected[i]);
        // The password travels as an environment variable of the new process, and the loop below
        // searches each argument for it, including inside a longer one.
        EXPECT_EQ(started[i].extraEnv, std::vector<std::wstring>{L"KV_PASSWORD=DEMO1234"});
        for (const std::wstring& argument : started[i].argv) {
            EXPECT_EQ(argument.find(L"DEMO1234"), std::wstring::npos);
        }
    }
}

TEST_F(SessionChoice, TheChooserStaysUntilSomethingIsChosen) {
    Program("kestrav400");
    Offer({{"A", "S1"}, {"A", "S2"}});
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scoped(launcher);
    using Texts = std::vector<std::wstring>;
    // The first two answers are OK with nothing chosen, which differs from Cancel: the chooser has
    // to come up again each time, until the third answer names A - S2.
    ScriptedChooser chooser(std::vector<ScriptedChooser::Answer>{Texts{}, Texts{}, Texts{L"A - S2"}});
    std::wstring application;
    std::wstring sessionName;
    EXPECT_FALSE(xfSelectApplication(*session, application, sessionName, true, &chooser));
    // Three lists shown means one for each answer, so the loop ends with the first real choice.
    EXPECT_EQ(chooser.shown.size(), 3u);
    ASSERT_EQ(launcher.Started().size(), 1u);
    EXPECT_EQ(launcher.Started()[0].argv.back(), L"/SS2");
}

TEST_F(SessionChoice, CancelAndNoChooserStartNothing) {
    Offer({{"A", "S1"}, {"A", "S2"}});
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scoped(launcher);
    ScriptedChooser cancel(std::nullopt);
    std::wstring application = L"X";
    std::wstring sessionName;
    EXPECT_FALSE(xfSelectApplication(*session, application, sessionName, true, &cancel));
    // A null chooser is accepted and ends like Cancel.
    EXPECT_FALSE(xfSelectApplication(*session, application, sessionName, true, nullptr));
    EXPECT_EQ(application, L"X");
    EXPECT_TRUE(launcher.Started().empty());
}

TEST_F(SessionChoice, ARealInstanceGetsThePasswordOnlyThroughItsEnvironment) {
    // The started program writes down what its command line and its environment hold.
    Program("kestrav400", "#!/bin/sh\ntr '\\0' ' ' < /proc/$$/cmdline > \"$(dirname \"$0\")/cmdline.txt\"\n"
                          "printf %s \"$KV_PASSWORD\" > \"$(dirname \"$0\")/password.txt\"\n");
    // Starts real processes through xfSpawnLauncher and keeps their ids, because xfGoApplication
    // is called here without using a result and the test needs the id to wait.
    class Waiting final : public xfProcessLauncher {
    public:
        pid_t Start(const xfProcessRequest& request) override {
            // emplace_back returns a reference to the new element, so one statement both stores
            // the id and hands it back.
            return pids.emplace_back(spawn.Start(request));
        }
        int Wait(pid_t pid) override { return spawn.Wait(pid); }
        xfSpawnLauncher spawn;
        std::vector<pid_t> pids;
    } launcher;
    xfScopedProcessLauncher scoped(launcher);
    xfGoApplication(L"KVDEMO", L"DEMO01");
    ASSERT_EQ(launcher.pids.size(), 1u);
    ASSERT_GT(launcher.pids[0], 0);
    // The script writes its two files while it runs, so reading them before it has ended could
    // find them missing or half written.
    EXPECT_EQ(launcher.Wait(launcher.pids[0]), 0);
    const std::string commandLine = kvtest::ReadFile(install / "cmdline.txt");
    // The kernel separates arguments with NUL bytes, which the script turned into blanks, so the
    // four switches can be searched as one text. The interpreter and the program path stand before
    // them.
    EXPECT_NE(commandLine.find("/UDEMO /Hsrv:4400 /AKVDEMO /SDEMO01"), std::string::npos) << commandLine;
    EXPECT_EQ(commandLine.find("DEMO1234"), std::string::npos);
    EXPECT_EQ(kvtest::ReadFile(install / "password.txt"), "DEMO1234");
}

TEST_F(SessionChoice, FindsTheClientProgramOfTheApplication) {
    struct Case {
        const char* what;
        std::vector<const char*> present;
        const wchar_t* application;
        bool found;
        const char* program;
        const wchar_t* name; // the application name afterwards
    } cases[] = {
        {"*DEFAULT with only kestrav400", {"kestrav400"}, L"*DEFAULT", true, "kestrav400", L"KESTRAV400"},
        {"*ALL prefers pelluxor", {"kestrav400", "pelluxor"}, L"*ALL", true, "pelluxor", L"PELLUXOR"},
        {"PELLUX", {"kestrav400", "pelluxor"}, L"PELLUX", true, "pelluxor", L"PELLUXOR"},
        {"PELLUX without its program", {"kestrav400"}, L"PELLUX", false, "", L"KESTRAV400"},
        {"nothing installed", {}, L"*DEFAULT", false, "", L"KESTRAV400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Programs left by the case before would be found again, so the installation is emptied
        // and made anew in each pass.
        fs::remove_all(install);
        fs::create_directories(install);
        for (const char* name : c.present) {
            Program(name);
        }
        // The search may change the application name, so it is reset for the next case. It becomes
        // PELLUXOR when that program is found and stays as it was when the search fails.
        env->SetApplicationName(L"KESTRAV400");
        std::wstring folder;
        std::wstring path;
        EXPECT_EQ(xfFindApplicationProgram(c.application, folder, path), c.found);
        // The folder is reported even when no program is found; only the path stays empty then.
        EXPECT_EQ(folder, xfFromPath(install));
        EXPECT_EQ(path, c.found ? xfFromPath(install / c.program) : L"");
        EXPECT_EQ(env->GetApplicationName(), c.name);
    }
}

TEST_F(SessionChoice, AReleaseLibraryNamesAFolderOnlyAsAnIbmiName) {
    fs::create_directories(install / "KVREL2");
    kvtest::WriteFile(install / "KVREL2" / "kestrav400", "#!/bin/sh\n");
    fs::permissions(install / "KVREL2" / "kestrav400", fs::perms::owner_all);
    // A new host link gives the test a server environment of its own, and the release library is
    // set on it directly, without an answer being loaded.
    env->SetHostLink(std::make_unique<xfHostEnvironmentLink>());
    xfHttpServerEnvironment& server = xfGetHostLink().GetServerEnvironment();
    std::wstring folder;
    std::wstring path;
    server.KESTRAV_LIBRARY = L"KVREL2";
    // With a release library the program is searched in the folder of that name under the
    // installation. The program there is still kestrav400, although the application asked for is
    // KVDEMO.
    EXPECT_TRUE(xfFindApplicationProgram(L"KVDEMO", folder, path));
    EXPECT_EQ(path, xfFromPath(install / "KVREL2" / "kestrav400"));
    // KVREL2 exists on disk, so these names fail by their form: a slash or dots, small letters, or
    // a digit in front.
    for (const wchar_t* bad : {L"../KVREL2", L"kvrel2", L"KVREL2/..", L"1KVREL2"}) {
        server.KESTRAV_LIBRARY = bad;
        EXPECT_FALSE(xfFindApplicationProgram(L"KVDEMO", folder, path)) << xfToUtf8(bad);
        // The folder is cleared too, so the one found by the successful call above does not remain
        // in the variable.
        EXPECT_EQ(folder, L"");
    }
}

TEST_F(SessionChoice, LoadingTheCurrentSessionAgainNeverDoublesTheList) {
    Offer({{"A", "S1"}, {"A", "S2"}});
    EXPECT_FALSE(xfLoadCurrentSession(*session, L"", L""));
    EXPECT_TRUE(ListTexts().empty()) << "nothing is loaded for no application and no session";
    // One load would not show entries being added to those of the load before; with three, an
    // appending load would leave six instead of two.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(xfLoadCurrentSession(*session, L"A", L"S2"));
    }
    // Unlike the choice above, loading does not narrow or reorder: A - S1 stays first although A -
    // S2 is the current one.
    EXPECT_EQ(ListTexts(), (std::vector<std::wstring>{L"A - S1", L"A - S2"}));
    EXPECT_EQ(xfSessionItemText(env->GetSessionConfig()), L"A - S2");
    EXPECT_FALSE(xfLoadCurrentSession(*session, L"B", L"S1"));
    EXPECT_EQ(xfSessionItemText(env->GetSessionConfig()), L"A - S2") << "no match keeps the current one";
}

} // namespace
