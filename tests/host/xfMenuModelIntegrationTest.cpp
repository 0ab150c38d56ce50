// The user menu and the sign-on loaders against the simulated gateway: the menu is downloaded only when
// the cached copy's time is not the header's, and the loaders' choices between menu and initial command.
#include "xfMenuModel.h"
#include "xfSignOnLoaders.h"

#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvScenarioGateway.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfKestrav400Session.h"
#include "xfProfile.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;

// Loads menus, user profiles and dictionaries through a simulated gateway and checks the results
// against the requests in its log, the cached menu file and its modification time, and the
// environment object. A test starts the gateway with its own rules or faults, may prepare the
// cache or the session configuration, then loads once or several times. The log grows over the
// life of the gateway, so tests compare totals, or the difference from a count taken before.
// Header builds the answer to GETMNUINF; an empty date or time leaves out the whole element.
std::string Header(const std::string& date, const std::string& time, const std::string& more = "") {
    return "<?xml version=\"1.0\" "
           "encoding=\"UTF-8\"?>\n<XFMDOC><MNULIB>KVDEMO</MNULIB><MNUNAME>MAIN</MNUNAME>" +
           more + (date.empty() ? "" : "<MNUFDATE>" + date + "</MNUFDATE>") +
           (time.empty() ? "" : "<MNUFTIME>" + time + "</MNUFTIME>") + "</XFMDOC>\n";
}

// Gives -1 when the file cannot be read, so a missing file fails the time comparisons instead of
// matching them.
std::time_t ModifiedAt(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_mtime : -1;
}

// Sets the access and modification times together, with zero nanoseconds. A failed assertion here
// leaves only this helper; the calling test runs on.
void SetModified(const fs::path& file, std::time_t time) {
    const struct timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Fixture for the menu and sign-on tests. Start must come first, since the helpers below use the
// gateway, session and environment it connects.
class MenuLoads : public kvtest::GatewaySessionTest {
protected:
    // The gateway with the default scenario, or with these rules and faults in front of it.
    // The gateway with the default scenario, or with these rules and faults in front of it.
    void Start(const std::string& rulesAndFaults = "", const std::map<std::string, std::string>& files = {}) {
        Connect(kvtest::StartScenarioGateway(scratch.path() / "scenario", rulesAndFaults, files));
    }
    // The posted actions, in order.
    std::vector<std::string> Actions() {
        std::vector<std::string> actions;
        for (const Json& entry : kvtest::GatewayLog(*gateway)) {
            const std::string& body = entry["body"].text;
            // Entries without an action in the body are skipped. The 8 is the length of the
            // opening tag, so the substring runs from just behind it to the closing tag.
            const std::size_t at = body.find("<ACTION>");
            if (at != std::string::npos) {
                actions.push_back(body.substr(at + 8, body.find("</ACTION>", at) - at - 8));
            }
        }
        return actions;
    }
    int Count(const std::string& action) {
        int n = 0;
        for (const std::string& a : Actions()) {
            n += a == action;
        }
        return n;
    }
    // Uses a new model for each load, so nothing but the file on disk and the environment carries
    // over from an earlier one. Tests that depend on what a model remembers keep their own.
    int Load() {
        xfMenuModel menu;
        return menu.LoadMenu(*session, env->GetSessionConfig());
    }
    fs::path CacheFile() { return xfToPath(env->GetXmlDirectory()) / "Menu" / "KVDEMO" / "main.xml"; }
};

TEST_F(MenuLoads, TheFirstLoadDownloadsAndTheNextAsksOnlyTheHeader) {
    Start();
    xfMenuModel menu;
    ASSERT_EQ(menu.LoadMenu(*session, env->GetSessionConfig()), 1);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"GETMNUINF", "GETUMNU"}));
    EXPECT_EQ(menu.GetMenuLibrary(), L"KVDEMO");
    // The host's upper-case name is a lower-case file whose time is the header's.
    EXPECT_EQ(xfToPath(menu.GetCacheFile()), CacheFile());
    EXPECT_EQ(xfToPath(env->GetMenuFile()), CacheFile());
    EXPECT_EQ(ModifiedAt(CacheFile()), xfMenuModel::HeaderTime(L"240115", L"093000"));
    ASSERT_EQ(menu.GetNodes().size(), 1u);
    ASSERT_NE(menu.GetSingleDirectNode(), nullptr);
    EXPECT_EQ(menu.GetSingleDirectNode()->content, L"CALL PGM(KVDEMO/CUSTPGM)");

    EXPECT_EQ(Load(), 1);
    // The second model found the file with the header's time, so it added a header request and no
    // download.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"GETMNUINF", "GETUMNU", "GETMNUINF"}));
}

TEST_F(MenuLoads, AChangedDateOrATimeOneSecondOffDownloadsAgain) {
    // The first two header requests get the old date and later ones the new date, so loads one and
    // two see the same header and load three a changed one.
    Start(R"("rules": [{"action": "GETMNUINF", "count": 2, "answer": "old.xml"},
                       {"action": "GETMNUINF", "answer": "new.xml"}])",
          {{"old.xml", Header("240115", "093000")}, {"new.xml", Header("240116", "093000")}});
    ASSERT_EQ(Load(), 1);
    // The copy is now one second newer than the header says. It is still fetched again, because
    // the times must be equal; a copy that is merely not older does not count as current.
    SetModified(CacheFile(), xfMenuModel::HeaderTime(L"240115", L"093000") + 1);
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(Count("GETUMNU"), 2);
    EXPECT_EQ(ModifiedAt(CacheFile()), xfMenuModel::HeaderTime(L"240115", L"093000"));
    ASSERT_EQ(Load(), 1); // MNUFDATE changed
    EXPECT_EQ(Count("GETUMNU"), 3);
    EXPECT_EQ(ModifiedAt(CacheFile()), xfMenuModel::HeaderTime(L"240116", L"093000"));
}

TEST_F(MenuLoads, AHeaderWithoutDateDownloadsEveryTime) {
    // The header still has its time, but without a date there is nothing complete to compare the
    // file with, so the second load downloads although the file exists.
    Start(R"("rules": [{"action": "GETMNUINF", "answer": "h.xml"}])", {{"h.xml", Header("", "093000")}});
    ASSERT_EQ(Load(), 1);
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(Count("GETUMNU"), 2);
    EXPECT_TRUE(fs::exists(CacheFile()));
}

TEST_F(MenuLoads, AHeaderThatDoesNotParseLoadsOnlyTheFileTheModelNames) {
    // The first header request gets a usable answer and every later one a document with another
    // root and no menu fields.
    Start(
        R"("rules": [{"action": "GETMNUINF", "count": 1, "answer": "mnuinf.xml"},
                       {"action": "GETMNUINF", "answer": "bad.xml"}])",
        {{"bad.xml", "<?xml version=\"1.0\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD></KVDOC>\n"}});
    xfMenuModel menu;
    // This load gives the model its file name, which the next load of the same model relies on.
    ASSERT_EQ(menu.LoadMenu(*session, env->GetSessionConfig()), 1);
    // The same model still names its file: that one is loaded, nothing downloaded.
    EXPECT_EQ(menu.LoadMenu(*session, env->GetSessionConfig()), 1);
    EXPECT_EQ(menu.GetNodes().size(), 1u);
    // A new model names none: nothing to load.
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(Count("GETUMNU"), 1);
}

TEST_F(MenuLoads, AFailedDownloadNeverMarksTheOldCopyCurrent) {
    // Just the first menu download fails; the header requests are answered as usual.
    Start(R"("faults": [{"action": "GETUMNU", "status": 500, "count": 1}])");
    fs::create_directories(CacheFile().parent_path());
    kvtest::WriteFile(CacheFile(),
                      "<?xml version=\"1.0\"?>\n<XFMDOC><XFMNODE TYPE=\"P\" KEY=\"OLD\"/></XFMDOC>\n");
    // Gives the old copy a time that differs from the header's, so that the load attempts a
    // download at all.
    SetModified(CacheFile(), 1000000000);
    xfMenuModel menu;
    EXPECT_EQ(menu.LoadMenu(*session, env->GetSessionConfig()), 1); // the old copy serves meanwhile
    EXPECT_EQ(menu.GetNodes()[0]->KEY, L"OLD");
    // The time must stay as it was. Had the failed load set it to the header's, the next load
    // would take the old menu for current and never fetch the new one.
    EXPECT_EQ(ModifiedAt(CacheFile()), 1000000000);
    ASSERT_EQ(Load(), 1);
    // The failed request counts too: one refused, one answered.
    EXPECT_EQ(Count("GETUMNU"), 2);
    EXPECT_EQ(ModifiedAt(CacheFile()), xfMenuModel::HeaderTime(L"240115", L"093000"));
}

TEST_F(MenuLoads, HostNamesStayInsideTheMenuFolder) {
    Start(R"("rules": [{"action": "GETMNUINF", "answer": "h.xml"}])",
          {{"h.xml", "<?xml version=\"1.0\"?>\n<XFMDOC><MNULIB>../..</MNULIB><MNUNAME>../../EVIL</MNUNAME>"
                     "<MNUFDATE>240115</MNUFDATE><MNUFTIME>093000</MNUFTIME></XFMDOC>\n"}});
    xfMenuModel menu;
    menu.LoadMenu(*session, env->GetSessionConfig());
    // With parent folder steps in both the library and the name, the model ends up without a cache
    // file and stops before asking for the menu.
    EXPECT_TRUE(menu.GetCacheFile().empty());
    EXPECT_EQ(Count("GETUMNU"), 0);
    EXPECT_FALSE(fs::exists(xfToPath(env->GetXmlDirectory()) / "evil.xml"));
}

TEST_F(MenuLoads, TheProfileMenuTakesTheCompanyOfTheHeader) {
    Start(R"("rules": [{"action": "GETMNUINF", "answer": "h.xml"}])",
          {{"h.xml", Header("240115", "093000", "<COMPID>007</COMPID>")}});
    xfMenuModel menu;
    ASSERT_EQ(menu.LoadProfileMenu(*session, env->GetSessionConfig()), 1);
    EXPECT_EQ(env->GetCompanyId(), L"007");
    // Puts another company in place, so the plain load below can be seen to leave it alone
    // although its header also carries 007.
    env->SetCompanyId(L"001");
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(env->GetCompanyId(), L"001");
}

TEST_F(MenuLoads, TheProfileMenuAsksForTheCompanyKeptForThisGateway) {
    // The host answers its default company 007 unless asked for 002, which the user may use.
    Start(R"("rules": [{"action": "GETMNUINF", "when": {"COMPANYID": "002"}, "answer": "h002.xml"},
                       {"action": "GETMNUINF", "answer": "h.xml"}])",
          {{"h.xml", Header("240115", "093000", "<COMPID>007</COMPID>")},
           {"h002.xml", Header("240115", "093000", "<COMPID>002</COMPID>")}});
    // The company the last header request asked for.
    const auto askedFor = [this] {
        // Each later header request overwrites the result, so the last one wins; the word none
        // remains if there was no such request. The 11 is the length of the opening tag.
        std::string asked = "none";
        for (const Json& entry : kvtest::GatewayLog(*gateway)) {
            const std::string& body = entry["body"].text;
            const std::size_t at = body.find("<COMPANYID>");
            if (body.find("<ACTION>GETMNUINF</ACTION>") != std::string::npos && at != std::string::npos) {
                asked = body.substr(at + 11, body.find("</COMPANYID>", at) - at - 11);
            }
        }
        return asked;
    };
    // The cases run in order on one environment. In the last, 009 does not match the rule for 002
    // and falls to the general one, which answers 007.
    const struct {
        const char* name;
        const wchar_t* kept; // nullptr: nothing kept for this gateway
        const char* asked;
        const wchar_t* company;
    } cases[] = {
        {"the first start takes the host's default", nullptr, "*DEFAULT", L"007"},
        {"the next start asks for the company chosen", L"002", "002", L"002"},
        {"a company the host refuses gives way to the host's", L"009", "009", L"007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kept != nullptr) {
            // The key contains host and port, so a company is kept separately for each gateway.
            xfWriteProfileString(kApplicationsSection, L"LastInformationSystem-" + env->GetHostAndPort(), c.kept);
        }
        xfMenuModel menu;
        ASSERT_EQ(menu.LoadProfileMenu(*session, env->GetSessionConfig()), 1);
        EXPECT_EQ(askedFor(), c.asked);
        EXPECT_EQ(env->GetCompanyId(), c.company);
        // What is kept afterwards is the company the host answered, not the one asked for: the
        // refused 009 is replaced by 007.
        EXPECT_EQ(env->GetKeptCompanyId(), c.company);
    }
}

TEST_F(MenuLoads, LoadUserMenuChoosesBetweenMenuAndInitialCommand) {
    Start();
    // With *NONE the menu is loaded, which takes two requests: header and menu. Otherwise the
    // initial program becomes a CALL, with its library if there is one, and no request is made.
    // *SHORTCUT uses the text of KVCMDF as it stands and ignores the library; with KVCMDF empty it
    // is treated like a program name.
    const struct {
        const char* name;
        const wchar_t* KVMNUN;
        const wchar_t* KVINPR;
        const wchar_t* KVINPL;
        const wchar_t* KVCMDF;
        const wchar_t* firstCommand;
        int menuRequests;
    } cases[] = {
        {"*SIGNOFF with *NONE loads the menu", L"*SIGNOFF", L"*NONE", L"", L"", L"", 2},
        {"library and program", L"*SIGNOFF", L"CUSTPGM", L"KVDEMO", L"", L"CALL PGM(KVDEMO/CUSTPGM)", 0},
        {"program alone", L"*SIGNOFF", L"CUSTPGM", L"", L"", L"CALL PGM(CUSTPGM)", 0},
        {"shortcut with its command", L"*SIGNOFF", L"*SHORTCUT", L"KVDEMO", L"WRKSPLF", L"WRKSPLF", 0},
        {"shortcut without a command", L"*SIGNOFF", L"*SHORTCUT", L"", L"", L"CALL PGM(*SHORTCUT)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the cached menu, so a case that loads it has to download it and the request
        // count does not depend on earlier cases.
        fs::remove_all(xfToPath(env->GetXmlDirectory()) / "Menu");
        const std::size_t before = Actions().size();
        xfSessionConfig& config = env->GetSessionConfig();
        config.KVMNUN = c.KVMNUN;
        config.KVINPR = c.KVINPR;
        config.KVINPL = c.KVINPL;
        config.KVCMDF = c.KVCMDF;
        // Clears the command and the start mode, since a value left by the previous case could
        // satisfy the checks below.
        env->SetFirstCommand(L"");
        env->SetStartMode(za400EnvironmentControl::kStartModeWithoutMenu, 0);
        EXPECT_EQ(xfLoadUserMenu(*session), 1);
        EXPECT_EQ(env->GetFirstCommand(), c.firstCommand);
        EXPECT_EQ(Actions().size() - before, static_cast<std::size_t>(c.menuRequests));
        // Either no menu, or the default menu's single start entry: a start without a menu.
        EXPECT_EQ(env->GetStartMode(za400EnvironmentControl::kStartModeWithoutMenu), 1);
    }
}

TEST_F(MenuLoads, LoadUserMenuFollowsKVINFSNAndKVSCMD) {
    Start(R"("rules": [{"action": "GETMNUINF", "answer": "h.xml"}])",
          {{"h.xml", Header("240115", "093000", "<COMPID>007</COMPID>")}});
    xfSessionConfig& config = env->GetSessionConfig();
    config.KVMNUN = L"MAIN";
    // KVINFSN decides the company: 1 takes 007 from the header, 0 keeps the 001 set before the
    // load. KVSCMD decides the start flag: N sets it to 1, Y leaves it at 0.
    const struct {
        int KVINFSN;
        wchar_t KVSCMD;
        const wchar_t* company;
        int startAtOnce;
    } cases[] = {
        {1, L'N', L"007", 1},
        {0, L'N', L"001", 1},
        {0, L'Y', L"001", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.KVINFSN << " " << static_cast<char>(c.KVSCMD));
        env->SetCompanyId(L"001");
        env->SetFirstCommandFlag(0);
        config.KVINFSN = c.KVINFSN;
        config.KVSCMDChar = c.KVSCMD;
        EXPECT_EQ(xfLoadUserMenu(*session), 1);
        EXPECT_EQ(env->GetCompanyId(), c.company);
        EXPECT_EQ(env->GetFirstCommandFlag(), c.startAtOnce);
    }
}

TEST_F(MenuLoads, LoadDictionaryFetchesTheCataloguesAndTakesTheJobName) {
    Start();
    // A recognisable name that the load has to replace with DEMO01.
    env->SetJobName(L"KEPT");
    EXPECT_EQ(xfLoadDictionary(*session), 1);
    const std::vector<std::string> actions = Actions();
    EXPECT_EQ(actions, (std::vector<std::string>{"GETIMGTEXT", "GETKVCMD", "GETFQCMD"}));
    EXPECT_EQ(env->GetJobName(), L"DEMO01");
    EXPECT_GT(env->GetImageTexts().GetCount(), 0u);

    // The results fit removing one trailing star first: ABC* gives ABC and AB** gives AB*. If
    // nothing remains, or *ALL in upper or lower case, the present job name stays; *ALL* becomes
    // *ALL and so falls under this too.
    const struct {
        const wchar_t* KVSESI;
        const wchar_t* jobName;
    } cases[] = {
        {L"ABC*", L"ABC"}, {L"*all", L"KEPT"}, {L"*ALL*", L"KEPT"},
        {L"*", L"KEPT"},   {L"", L"KEPT"},     {L"AB**", L"AB*"},
    };
    for (const auto& c : cases) {
        // Restores the name before each case, because a case such as ABC* replaces it.
        env->SetJobName(L"KEPT");
        env->GetSessionConfig().KVSESI = c.KVSESI;
        xfLoadDictionary(*session);
        EXPECT_EQ(env->GetJobName(), c.jobName) << xfToUtf8(c.KVSESI);
    }
    // Today's copies serve the later loads.
    EXPECT_EQ(Actions().size(), 3u);
}

} // namespace
