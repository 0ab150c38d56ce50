// The sign-on's host catalogues against the simulated gateway: the user profile, the CGI environment, the
// server environments and both commands catalogues, with what each request carries and when it is sent.
#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfServiceCredentials.h"

#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;

// Ends inside the open ACTION element; Profile adds the action and closes it.
constexpr const char* kProfileHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>";

// Makes the host's answer to a profile request. The values are put in unescaped and as text, so a
// case can also send a port that is no number, such as "none".
std::string Profile(const std::string& action, const std::string& days, const std::string& port,
                    const std::string& ssl) {
    return kProfileHead + action + "</ACTION><PWDEXPDAYS>" + days +
           "</PWDEXPDAYS></KVHEAD><KVUSRDTA><AODAZI><XODHTP>" + port + "</XODHTP><XODSSL>" + ssl +
           "</XODSSL></AODAZI></KVUSRDTA></KVDOC>";
}

// The requests of that action in the log.
std::vector<Json> Requests(const kvtest::TestGateway& gateway, const std::string& action) {
    // Reads the log anew at each call and counts from the gateway's start, so the numbers expected
    // within a test only grow.
    std::vector<Json> found;
    for (const Json& entry : kvtest::GatewayLog(gateway)) {
        // A GET carries its action in the query and a POST in its body. The body is searched for
        // the whole element, so the same word in another value does not count.
        if (entry["query"]["ACTION"].text == action ||
            entry["body"].text.find("<ACTION>" + action + "</ACTION>") != std::string::npos) {
            found.push_back(entry);
        }
    }
    return found;
}

// True when the body holds the elements in this order.
bool InOrder(const std::string& body, const std::vector<std::string>& elements) {
    // Other text may stand between the elements. Each search starts at the element found before
    // and not behind it, so the list must name different elements.
    std::size_t at = 0;
    for (const std::string& element : elements) {
        at = body.find(element, at);
        if (at == std::string::npos) {
            // Records the failure here, which is why callers may ignore the result.
            ADD_FAILURE() << element << " not in order in " << body;
            return false;
        }
    }
    return true;
}

// Gives each test a service password and UTF-8 XML, and helpers to write a gateway scenario and
// open a session. Both settings are made outside the fixture's own members, so TearDown puts them
// back before the environment goes.
class HostCatalogues : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        xfXmlSetUtf8(1);
        // The profile is asked for by the service user and not by the person signing on, so this
        // password has to be set first.
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    void TearDown() override {
        xfSetServicePassword(L"");
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }

    std::string Scenario(const std::string& rulesAndFaults,
                         const std::map<std::string, std::string>& files = {}) {
        // The counter goes up before use, giving scenario1, scenario2 and so on, so that a test
        // with several gateways does not overwrite its own files.
        return kvtest::WriteScenario(scratch.path() / ("scenario" + std::to_string(++scenarios)),
                                     rulesAndFaults, files);
    }

    std::unique_ptr<xfKestrav400Session> Open(const kvtest::TestGateway& gateway) {
        env->SetHost(xfFromUtf8(gateway.hostAndPort()));
        auto session = std::make_unique<xfKestrav400Session>();
        // A function that returns a value cannot use the ASSERT macros. A failed step is recorded,
        // the session is returned all the same, and the test goes on.
        EXPECT_TRUE(
            session->SetURL(xfFromUtf8("http://" + gateway.hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        EXPECT_TRUE(session->Connect());
        return session;
    }

    int scenarios = 0;
};

TEST_F(HostCatalogues, UserProfileSetsPortSecureModeAndExpiry) {
    // Answers the profile request, action 1, with the p.xml that each case supplies.
    const std::string rule =
        R"({"method": "GET", "path": "/kestrav400p/kvsupgm.pgm", "action": "1", "answer": "p.xml"})";
    struct Case {
        const char* name;
        std::string scenario;
        std::string profile;
        // 8 is the answer for a disabled user. A user without a record and a failing server both
        // give 1, so neither stops the sign-on.
        int result;
        // Taken from the answer whatever its action, 3 for the disabled user for example. Only the
        // server error leaves the -1 set before the call.
        int days;
        int port; // 0: the gateway's own
        // Port and secure mode are taken over on PROCEED only: the same 4455 and S have no effect
        // with EDISUSR or ENOREC.
        int secure;
    } cases[] = {
        {"proceed", R"("rules": [)" + rule + "]", Profile("PROCEED", "7", "4455", "S"), 1, 7, 4455, 1},
        {"proceed without a port", R"("rules": [)" + rule + "]", Profile("PROCEED", "2", "none", "N"), 1, 2,
         0, 0},
        {"disabled user", R"("rules": [)" + rule + "]", Profile("EDISUSR", "3", "4455", "S"), 8, 3, 0, 0},
        {"no record", R"("rules": [)" + rule + "]", Profile("ENOREC", "0", "4455", "S"), 1, 0, 0, 0},
        {"server error", R"("faults": [{"path": "/kestrav400p/kvsupgm.pgm", "status": 500}])", "", 1, -1, 0,
         0},
    };
    for (const Case& c : cases) {
        // A new gateway for each case starts with an empty log, so exactly one request can be
        // expected below.
        kvtest::TestGateway gateway({Scenario(c.scenario, {{"p.xml", c.profile}})});
        ASSERT_TRUE(gateway.running());
        // The environment lives on from case to case. Without this reset the secure mode and the
        // days of the case before could pass for a result.
        env->SetSecure(0);
        env->SetPasswordExpiryDays(-1);
        const std::wstring hostText = xfFromUtf8(gateway.hostAndPort());
        EXPECT_EQ(za400LoadUserProfile(hostText, L"DEMO"), c.result) << c.name;
        // The default port stays the one the host was named with, even when the profile moves the
        // connection to 4455.
        EXPECT_EQ(env->GetDefaultPort(), gateway.port()) << c.name;
        EXPECT_EQ(env->GetPasswordExpiryDays(), c.days) << c.name;
        const int port = c.port ? c.port : gateway.port();
        EXPECT_EQ(env->GetPort(), port) << c.name;
        EXPECT_EQ(env->GetHost(), L"127.0.0.1:" + std::to_wstring(port)) << c.name;
        EXPECT_EQ(env->IsSecure(), c.secure) << c.name;
        const std::vector<Json> asked = Requests(gateway, "1");
        ASSERT_EQ(asked.size(), 1u) << c.name;
        // The request is made as the service user, while the parameter U names the user whose
        // profile is wanted.
        EXPECT_EQ(asked[0]["user"].text, "KVSYSUSR");
        EXPECT_EQ(asked[0]["query"]["U"].text, "DEMO");
    }
}

TEST_F(HostCatalogues, AHostWithoutAPortIsAskedOnTheGatewaysOwnPort) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    // If the gateway happened to run on the default port, the two halves of this test could not be
    // told apart.
    ASSERT_NE(gateway.port(), za400EnvironmentControl::kDefaultPort);
    EXPECT_EQ(za400LoadUserProfile(xfFromUtf8(gateway.hostAndPort()), L"DEMO"), 1);
    EXPECT_EQ(env->GetHost(), L"127.0.0.1:" + std::to_wstring(gateway.port()));
    ASSERT_EQ(Requests(gateway, "1").size(), 1u);

    // The same address named without a port: 4400, not the port the host had a moment ago.
    za400LoadUserProfile(L"127.0.0.1", L"DEMO");
    EXPECT_EQ(env->GetDefaultPort(), za400EnvironmentControl::kDefaultPort);
    EXPECT_EQ(env->GetHostAndPort(), L"127.0.0.1:4400");
    EXPECT_EQ(env->GetCgiUrl(), L"http://127.0.0.1:4400/kestrav400p/jxxhtml09.pgm");
    // Still one request: the second call did not go to the gateway's port.
    EXPECT_EQ(Requests(gateway, "1").size(), 1u);
}

TEST_F(HostCatalogues, TheProfileNeverTurnsSecureConnectionsOff) {
    const std::string rule =
        R"({"method": "GET", "path": "/kestrav400p/kvsupgm.pgm", "action": "1", "answer": "p.xml"})";
    // The profile answers N for secure mode, while the connection it arrives on is already secure.
    kvtest::TestGateway gateway(
        {Scenario(R"("rules": [)" + rule + "]", {{"p.xml", Profile("PROCEED", "9", "{{PORT}}", "N")}}),
         true});
    ASSERT_TRUE(gateway.running());
    // The certificate must be known before the profile is loaded, because that call already
    // connects securely.
    env->SetTrustedCaFile(xfFromPath(gateway.certificate()));
    env->SetSecure(1);
    // Needed for the check below, which reads the decision from the trace files.
    env->SetTraceEnabled(1);
    EXPECT_EQ(za400LoadUserProfile(xfFromUtf8(gateway.hostAndPort()), L"DEMO"), 1);
    EXPECT_EQ(env->GetPasswordExpiryDays(), 9);
    EXPECT_EQ(env->IsSecure(), 1);
    std::string traces;
    std::error_code ec;
    // With the error code a missing folder gives an empty loop and no exception, and the test then
    // fails on the missing message.
    for (const auto& e : fs::directory_iterator(xfToPath(env->GetWorkingDirectory()) / "TRACES", ec)) {
        traces += kvtest::ReadFile(e.path());
    }
    EXPECT_NE(traces.find("secure connections stay on"), std::string::npos) << traces;
    // The service password is used for this very request and must not reach the trace.
    EXPECT_EQ(traces.find("KVSYS001"), std::string::npos);
}

TEST_F(HostCatalogues, ServerEnvironmentFillsTheCgiValues) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    xfHostEnvironmentLink& link = xfGetHostLink();
    // Fills the environment that the link itself holds, so the values are then read back through
    // the link.
    EXPECT_GT(session->GetServerEnvironment(link.GetServerEnvironment()), 0);
    const xfHttpServerEnvironment& cgi = link.GetServerEnvironment();
    EXPECT_EQ(cgi.KESTRAV_VERSION, L"4.10");
    EXPECT_EQ(cgi.KESTRAV_CGI_BUILD, L"5.0.0.3");
    EXPECT_EQ(cgi.REMOTE_USER, L"DEMO");
    EXPECT_EQ(cgi.SERVER_PORT, gateway.port());
    EXPECT_EQ(cgi.CGI_MODE, L"%%MIXED%%");
    EXPECT_EQ(link.GetReleaseName(), L"KESTRAV400");
    EXPECT_EQ(env->IsReleaseVersionRequired(), 0);
}

TEST_F(HostCatalogues, ServerEnvironmentsAreLoadedOnce) {
    const std::string one = R"({"method": "POST", "action": "GETENVS", "answer": "one.xml"})";
    struct Case {
        const char* name;
        std::string scenario;
        // The answer of the case "one" has two ENV elements, but the one with the text ERROR is
        // not counted as an environment.
        std::size_t entries;
        // A company is set only when there is a single environment to choose. Its text " 0 0 1 "
        // gives 001, so the blanks inside it are dropped too.
        const wchar_t* company;
    } cases[] = {
        {"two", R"("rules": [])", 2, L""},
        {"one", R"("rules": [)" + one + "]", 1, L"001"},
    };
    for (const Case& c : cases) {
        kvtest::TestGateway gateway({Scenario(
            c.scenario, {{"one.xml", "<?xml version=\"1.0\"?><XFENVDOC><ENV TEXT=\"A\"> 0 0 1 </ENV>"
                                     "<ENV>ERROR</ENV></XFENVDOC>"}})});
        ASSERT_TRUE(gateway.running());
        auto session = Open(gateway);
        // Must be set before Load: the request takes language and group from here, as the ITA and
        // GRP1 expected below show, and not from the arguments "ignored".
        env->GetSessionConfig().KVLANGID = L"ITA";
        env->GetSessionConfig().KVGRPID = L"GRP1";
        xfServerEnvs envs;
        EXPECT_EQ(envs.Load(*session, L"DEMO", L"ignored", L"ignored", L"KVDEMO"), 1) << c.name;
        EXPECT_EQ(envs.GetList().GetSize(), c.entries) << c.name;
        EXPECT_EQ(env->GetCompanyId(), c.company) << c.name;
        // The second call succeeds from what the first one loaded; the single request in the log
        // proves that the host was not asked again.
        EXPECT_EQ(envs.Load(*session, L"DEMO", L"", L"", L"KVDEMO"), 1);
        const std::vector<Json> asked = Requests(gateway, "GETENVS");
        ASSERT_EQ(asked.size(), 1u) << c.name;
        InOrder(asked[0]["body"].text, {"<ACTION>GETENVS</ACTION>", "<LIBRARY>KVDEMO</LIBRARY>",
                                        "<USER>DEMO</USER>", "<LANGID>ITA</LANGID>", "<GRPID>GRP1</GRPID>"});
        EXPECT_EQ(fs::path(envs.GetLocalPathName()),
                  xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "serverenv.xml");
    }
}

TEST_F(HostCatalogues, CommandsCataloguesAreFetchedWhenNotCurrentOrRefreshed) {
    // Answers from the second request on, because the rule placed before it is good for one
    // request only. A changed catalogue thus shows which answer the map was filled from.
    const std::string later = R"({"method": "POST", "action": "GETKVCMD", "answer": "later.xml"})";
    kvtest::TestGateway gateway({Scenario(
        R"("rules": [{"method": "POST", "action": "GETKVCMD", "answer": "kvcmd.xml", "count": 1}, )" + later +
            "]",
        {{"later.xml",
          "<?xml version=\"1.0\"?><XFCMDDOC><XFCMD><CMDKEY>NEWCMD</CMDKEY></XFCMD></XFCMDDOC>"}})});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    UseDemoApplication();
    xfManualClock clock;
    // The copies get their file times from the real clock, so the manual clock has to start at the
    // real time for them to count as today's.
    clock.SetTime(std::time(nullptr));
    xfScopedClock scoped(clock);

    xfKvCmdMap& map = xfGetHostLink().GetCommands();
    EXPECT_EQ(map.LoadCommands(*session, L"KVDEMO", L"DEMO", L"KVDEMO", false), 1);
    EXPECT_EQ(map.LoadQueryCommands(*session, false), 1);
    {
        // Held as long as the pointers from Lookup are in use. The block ends before the next
        // load, so the lock is free again by then.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        ASSERT_NE(map.Lookup(L"DSPCUST"), nullptr);
        EXPECT_EQ(map.Lookup(L"DSPCUST")->m_menuId, 15000);
        // Found in the same map as DSPCUST: both catalogues share one table and one range of menu
        // numbers.
        EXPECT_EQ(map.Lookup(L"QRYCUST")->m_menuId, 15005);
    }
    EXPECT_EQ(fs::path(map.GetCommandsPath()), xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "kvcmd.xml");
    EXPECT_EQ(fs::path(map.GetQueryCommandsPath()), xfToPath(env->GetXmlDirectory()) / "jxfqrte.xml");
    const std::vector<Json> commands = Requests(gateway, "GETKVCMD");
    ASSERT_EQ(commands.size(), 1u);
    // Language, group, company and session are not arguments of the load; they come from the
    // session's configuration.
    InOrder(commands[0]["body"].text,
            {"<ACTION>GETKVCMD</ACTION>", "<LIBRARY>KVDEMO</LIBRARY>", "<USER>DEMO</USER>",
             "<LANGID>ITA</LANGID>", "<GRPID>GRP1</GRPID>", "<COMPID>001</COMPID>", "<SESSI>DEMO01</SESSI>",
             "<APPNAME>KVDEMO</APPNAME>"});
    const std::vector<Json> queries = Requests(gateway, "GETFQCMD");
    ASSERT_EQ(queries.size(), 1u);
    InOrder(queries[0]["body"].text,
            {"<ACTION>GETFQCMD</ACTION>", "<USER>DEMO</USER>", "<APPNAME>KVDEMO</APPNAME>",
             "<KVLANGID>ITA</KVLANGID>", "<GRPID>GRP1</GRPID>", "<COMPID>001</COMPID>"});

    // Today's copies serve without asking; a refresh asks, and a key the new catalogue lacks is gone.
    map.RemoveAll();
    EXPECT_EQ(map.LoadCommands(*session, L"KVDEMO", L"DEMO", L"KVDEMO", false), 1);
    EXPECT_EQ(map.LoadQueryCommands(*session, false), 1);
    EXPECT_EQ(Requests(gateway, "GETKVCMD").size(), 1u);
    EXPECT_EQ(Requests(gateway, "GETFQCMD").size(), 1u);
    map.RemoveAll();
    // The last argument asks for a refresh, which goes to the host although the saved copy is of
    // today.
    EXPECT_EQ(map.LoadCommands(*session, L"KVDEMO", L"DEMO", L"KVDEMO", true), 1);
    EXPECT_EQ(Requests(gateway, "GETKVCMD").size(), 2u);
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        EXPECT_EQ(map.Lookup(L"DSPCUST"), nullptr);
        ASSERT_NE(map.Lookup(L"NEWCMD"), nullptr);
        // NEWCMD is the only command of the new catalogue, yet it does not get 15000: emptying the
        // map does not start the menu numbers again.
        EXPECT_EQ(map.Lookup(L"NEWCMD")->m_menuId, 15012);
    }

    // A copy from the same day a year ago is not current.
    const fs::path file = xfToPath(map.GetCommandsPath());
    // Goes back 365 days, which is the same day and month unless a 29 February lies between. A
    // check that left out the year would take this copy for today's.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(24 * 365));
    map.RemoveAll();
    EXPECT_EQ(map.LoadCommands(*session, L"KVDEMO", L"DEMO", L"KVDEMO", false), 1);
    // Asked again without a refresh, on account of the file's age alone.
    EXPECT_EQ(Requests(gateway, "GETKVCMD").size(), 3u);

    // With the commands switch off nothing is asked or read; the query commands do not follow it.
    env->SetCommandsSwitch(0);
    map.RemoveAll();
    // Gives 0 even with a refresh asked for: the switch is stronger than the argument.
    EXPECT_EQ(map.LoadCommands(*session, L"KVDEMO", L"DEMO", L"KVDEMO", true), 0);
    EXPECT_EQ(Requests(gateway, "GETKVCMD").size(), 3u);
    // Has to be checked before the query commands are loaded, as they go into the same map.
    EXPECT_EQ(map.GetCount(), 0u);
    // The refresh makes this the second query request; the first was sent at the start of the
    // test.
    EXPECT_EQ(map.LoadQueryCommands(*session, true), 1);
    EXPECT_EQ(Requests(gateway, "GETFQCMD").size(), 2u);
}

} // namespace
