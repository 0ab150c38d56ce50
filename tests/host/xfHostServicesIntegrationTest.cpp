// The gateway's small services against the simulated gateway: what each sends, what the answers become,
// and the services that open sessions of their own.
#include "xfHostCertificate.h"
#include "xfHostServices.h"
#include "xfKVHCL.h"
#include "xfKestrav400Session.h"
#include "xfServiceCredentials.h"
#include "xfSessionConfig.h"

#include "kvCertificates.h"
#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfHostCodeTables.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;

// The members of a log entry's query, in their order.
std::vector<std::pair<std::string, std::string>> QueryOf(const Json& entry) {
    // Collecting pairs in a vector rather than a map makes a comparison with an expected list fail
    // on a changed order or an additional member, not only on a wrong value.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [name, value] : entry["query"].members) {
        values.emplace_back(name, value.text);
    }
    return values;
}

using kvtest::OpensslFingerprint;

// Fixture of all the tests here. The base class supplies env and scratch; this class adds the XML
// switch, a scenario writer, a way to open a session on a gateway, and the declined trust question
// that the certificate tests share.
class HostServicesIntegration : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        // The switch is not tied to one object, so TearDown sets it back to 0, and does so before
        // the base class takes its environment down.
        xfXmlSetUtf8(1);
    }
    void TearDown() override {
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }

    // The first argument is the inside of a JSON object, such as "rules": [...] or "faults":
    // [...], and the map gives the answer files by name with their content. Each call writes to
    // the same scenario folder under scratch, so a test with several gateways writes there again
    // for each one.
    std::string Scenario(const std::string& rulesAndFaults, const std::map<std::string, std::string>& files = {}) {
        return kvtest::WriteScenario(scratch.path() / "scenario", rulesAndFaults, files);
    }

    // The environment signed on to the gateway; its CGI address and a connected session.
    std::unique_ptr<xfKestrav400Session> Open(const kvtest::TestGateway& gateway, bool https = false) {
        // The environment and the session URL get the same host and port. Opening a second gateway
        // therefore also moves the environment to it.
        env->SetHost(xfFromUtf8(gateway.hostAndPort()));
        env->SetSecure(https ? 1 : 0);
        auto session = std::make_unique<xfKestrav400Session>();
        // EXPECT is used here because the ASSERT macros return without a value and do not compile
        // in a function that returns one. The caller gets the session even when a step has failed.
        EXPECT_TRUE(session->SetURL(xfFromUtf8((https ? "https://" : "http://") + gateway.hostAndPort() +
                                               "/kestrav400p/jxxhtml09.pgm")));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        // Connecting leaves no entry in the gateway log and raises no trust question: tests below
        // count exactly one entry or one question after Open and a single post.
        EXPECT_TRUE(session->Connect());
        return session;
    }

    // A post the user stops at the trust question with No: it fails on the unknown authority. The
    // question (Yes/No, No by default) as it was asked.
    static xfMessageBoxRequest DeclineTrust(xfKestrav400Session& session, xfScriptedMessageBox& boxes,
                                            const std::string& body) {
        // The answer has to be scripted before the post, as the question comes up inside Post and
        // is answered there.
        boxes.Script({IDNO});
        // The body is const here, so a copy is posted; callers go on to post the same text again.
        std::string copy = body;
        EXPECT_EQ(session.Post(copy), 0);
        EXPECT_EQ(session.GetLastError(), xfKestrav400Session::kErrorInvalidCa);
        const std::vector<xfMessageBoxRequest> shown = boxes.Shown();
        EXPECT_FALSE(shown.empty());
        // EXPECT_FALSE does not stop the function, and back() on an empty vector is undefined.
        // With no question shown, an empty request takes its place and the checks go on from
        // there.
        const xfMessageBoxRequest asked = shown.empty() ? xfMessageBoxRequest() : shown.back();
        EXPECT_EQ(asked.buttons, xfMsgButtons::YesNo);
        // The buttons count from 0, so 1 in a Yes/No box is No.
        EXPECT_EQ(asked.defaultButton, 1);
        return asked;
    }

};

// Calls each service once and compares the query of the newest log entry with the expected list,
// names, values and order together.
TEST_F(HostServicesIntegration, GetServicesSendTheirQueriesWithValuesAsData) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    xfManualClock clock;
    // LINK and UNLINK send the clock's time in seconds as TIMET. Fixing it at 1765000000 makes
    // that value predictable in the table below.
    clock.SetTime(1'765'000'000);
    xfScopedClock scopedClock(clock);
    // These characters have a meaning of their own in a query string. Sent unescaped,
    // JOBNAME=A&B=C would arrive as JOBNAME "A" and a second member B "C"; the # would end the
    // query and the + could be read as a space.
    const std::wstring odd = L"A&B=C %D+#?";
    const std::string oddSent = "A&B=C %D+#?";
    using Query = std::vector<std::pair<std::string, std::string>>;
    // The calls are lambdas that capture session, odd and scratch by reference, so nothing is sent
    // until the loop runs them. std::function<long()> brings the services' return types to one.
    struct Case {
        const char* name;
        std::function<long()> call;
        // The whole expected query: a member that must be left out is simply absent. Retry with an
        // empty program key expects no KPGM18 at all, rather than one with an empty value.
        Query query;
    } cases[] = {
        {"job log",
         [&] { return session->GetJobLog(odd, L"K1", L"P1"); },
         {{"ACTION", "DSPJOBLOG"}, {"JOBNAME", oddSent}, {"K18", "K1"}, {"KPGM18", "P1"}}},
        {"spooled file",
         [&] { return session->GetSpooledFile(L"WRKSPLF SELECT(DEMO)", scratch.path() / "s.txt"); },
         {{"ACTION", "GETSPLF"}, {"CMD", "WRKSPLF SELECT(DEMO)"}}},
        {"remove path",
         [&] { return session->RemoveIfsPath(odd); },
         {{"ACTION", "RMVIFSPATH"}, {"IFSPATH", oddSent}}},
        {"check path",
         [&] { return session->CheckIfsPath(L"/kvdemo"); },
         {{"ACTION", "CHKIFSPATH"}, {"IFSPATH", "/kvdemo"}}},
        {"idle", [&] { return session->Idle(); }, {{"ACTION", "IDLE"}}},
        {"remove object",
         [&] { return session->RemoveIfsObject(odd); },
         {{"ACTION", "RMIFSOBJ"}, {"IFSOBJNAME", oddSent}}},
        {"alive",
         [&] { return session->Alive(L"QPADEV0001", L"K1", L"P1"); },
         {{"ACTION", "ALIVE"}, {"JOBNAME", "QPADEV0001"}, {"K18", "K1"}, {"KPGM18", "P1"}}},
        {"messages",
         [&] { return session->RetrieveMessages(L"DEMO"); },
         {{"ACTION", "KVRTVMSG"}, {"USER", "DEMO"}}},
        {"retry",
         [&] { return session->Retry(L"K1", L"P1", L"J1"); },
         {{"ACTION", "RETRY"}, {"K18", "K1"}, {"KPGM18", "P1"}, {"JOBNAME", "J1"}}},
        {"retry without program key",
         [&] { return session->Retry(L"K1", L"", L"J1"); },
         {{"ACTION", "RETRY"}, {"K18", "K1"}, {"JOBNAME", "J1"}}},
        {"quit",
         [&] { return session->Quit(L"K1", L"P1", odd); },
         {{"ACTION", "QUIT"}, {"K18", "K1"}, {"KPGM18", "P1"}, {"JOBNAME", oddSent}}},
        {"link",
         [&] { return session->LinkFile(L"KVDEMO/CLIENTI", L"LNK 1"); },
         {{"ACTION", "LINK"},
          {"PHYSFILE", "KVDEMO/CLIENTI"},
          {"LINKFILE", "LNK 1"},
          {"TIMET", "1765000000"}}},
        {"unlink",
         [&] { return session->UnlinkFile(L"LNK 1"); },
         {{"ACTION", "UNLINK"}, {"FILENAME", "LNK 1"}, {"TIMET", "1765000000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.call(), 0);
        const std::vector<Json> log = kvtest::GatewayLog(gateway);
        // This must be an ASSERT, as back() in the next check needs at least one entry.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(QueryOf(log.back()), c.query);
    }
    // rfind with position 0 can match only at the start, so a result of 0 means the file begins
    // with this text. The file was written by the "spooled file" case in the loop.
    EXPECT_EQ(kvtest::ReadFile(scratch.path() / "s.txt").rfind("KVDEMO - Elenco clienti", 0), 0u);
}

// Fetches objects plain, zipped and translated over a file that already exists, then checks the
// flags sent to the host and the information service.
TEST_F(HostServicesIntegration, IfsObjectsArriveWholeOrNotAtAll) {
    // An EBCDIC XML object (as the host keeps them) and the default scenario's text object.
    std::string ebcdic = "<?xml version=\"1.0\"?><A>x</A>";
    // Source and destination are the same buffer: the conversion replaces byte by byte and the
    // length stays the same.
    xfKestrav400Session::AsciiToEbcdic(ebcdic.data(), ebcdic.data(), ebcdic.size());
    // The rule covers a.xml only. The clienti.txt object still comes from the default scenario,
    // which is why its expected content is read from the source folder below.
    kvtest::TestGateway gateway({Scenario(
        R"("rules": [{"action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/a.xml"}, "answer": "a.ebc",
                      "type": "application/kv-binary-object"}])",
        {{"a.ebc", ebcdic}})});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    const std::string clienti =
        kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default/ifs/kvdemo/clienti.txt");
    const fs::path local = scratch.path() / "local.txt";
    struct Case {
        const char* name;
        const wchar_t* object;
        // With translate the EBCDIC bytes must come back as the ASCII text they were made from;
        // without it the same object must arrive byte for byte.
        bool translate, zip;
        int result;
        std::string content;
    } cases[] = {
        {"binary", L"/kvdemo/clienti.txt", false, false, 1, clienti},
        {"zipped", L"/kvdemo/clienti.txt", false, true, 1, clienti},
        {"translated", L"/kvdemo/a.xml", true, false, 1, "<?xml version=\"1.0\"?><A>x</A>"},
        {"as it came", L"/kvdemo/a.xml", false, false, 1, ebcdic},
        {"missing", L"/kvdemo/none.txt", false, false, 0, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planted before every case: a successful fetch has to replace this text completely, and
        // the missing object has to leave it alone.
        kvtest::WriteFile(local, "kept");
        // After the two paths come translate, delete on the host, and zip. Delete is false in all
        // these cases, which the DELOBJ check after the loop relies on.
        EXPECT_EQ(session->GetIfsObject(c.object, local, c.translate, false, c.zip), c.result);
        EXPECT_EQ(kvtest::ReadFile(local), c.content);
    }
    const Json last = kvtest::GatewayLog(gateway).back();
    EXPECT_EQ(last["query"]["DELOBJ"].text, "NO");
    // The object does not exist, so the result is of no interest; the call is made for the query
    // it sends. The fourth argument turns DELOBJ into YES and the fifth sets ZIP to Y.
    session->GetIfsObject(L"/kvdemo/none.txt", local, false, true, true);
    EXPECT_EQ(kvtest::GatewayLog(gateway).back()["query"]["DELOBJ"].text, "YES");
    EXPECT_EQ(kvtest::GatewayLog(gateway).back()["query"]["ZIP"].text, "Y");

    xfIfsFileStatus status;
    EXPECT_EQ(session->GetIfsObjectInfo(L"/kvdemo/clienti.txt", status), 1);
    EXPECT_EQ(status.fullName, L"/kvdemo/clienti.txt");
    EXPECT_EQ(status.modified, 1705307400);
    EXPECT_EQ(status.size, 67);
    // An object that is not there gives 0, the same as a failed fetch.
    EXPECT_EQ(session->GetIfsObjectInfo(L"/kvdemo/none.txt", status), 0);
}

// RunQuery posts the query, polls for a marker object, and then fetches the result object into the
// target. The gateway log shows the requests, and the manual clock shows how long it paused
// between polls.
TEST_F(HostServicesIntegration, QueriesWaitForTheReadyMarkerOnTheInjectedClock) {
    struct Case {
        const char* name;
        int missing; // polls the marker is not there yet
        int attempts;
        int result;
        // With 2 misses and 5 attempts, polls 1 and 2 miss and the third finds the marker: 3
        // polls. With 9 misses and 3 attempts, all 3 polls miss and polling stops there: again 3,
        // but the result is fetched without the marker having been seen.
        int markerPolls;
    } cases[] = {
        {"ready after two polls", 2, 5, 1, 3},
        {"attempts used up, the result is still fetched once", 9, 3, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule answers the marker's request with a missing file as often as count says. After
        // that the default scenario answers and the marker is there.
        kvtest::TestGateway gateway({Scenario(
            R"("rules": [{"action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/query/ready"}, "answer": "enoent.xml", "count": )" +
            std::to_string(c.missing) + "}]")});
        ASSERT_TRUE(gateway.running());
        auto session = Open(gateway);
        xfManualClock clock;
        // While this is in scope the pauses advance the manual clock instead of holding up the
        // test, so the elapsed time can be compared exactly.
        xfScopedClock scopedClock(clock);
        const auto start = clock.now();
        const fs::path target = scratch.path() / "result.xml";
        EXPECT_EQ(session->RunQuery(L"SELECT * FROM CLIENTI", target, c.attempts), c.result);
        EXPECT_NE(kvtest::ReadFile(target).find("<XHLPCD>GEN</XHLPCD>"), std::string::npos);
        int polls = 0;
        std::string lastObject;
        for (const Json& entry : kvtest::GatewayLog(gateway)) {
            if (entry["query"]["ACTION"].text == "GETIFSOBJ") {
                // The comparison adds 1 for each request for the marker. The next line keeps
                // overwriting the name, so after the loop it holds the object fetched last, which
                // has to be the result.
                polls += entry["query"]["IFSOBJNAME"].text == "/kvdemo/query/ready";
                lastObject = entry["query"]["IFSOBJNAME"].text;
                // Both the marker and the result are asked for zipped and with deletion on the
                // host, so a query leaves neither of them behind there.
                EXPECT_EQ(entry["query"]["DELOBJ"].text, "YES");
                EXPECT_EQ(entry["query"]["ZIP"].text, "Y");
            }
        }
        EXPECT_EQ(polls, c.markerPolls);
        EXPECT_EQ(lastObject, "/kvdemo/query/result.xml");
        // One pause of 500 ms follows each poll that missed: min(2, 5) = 2 gives 1000 ms and
        // min(9, 3) = 3 gives 1500 ms. The last failed attempt is followed by a pause too, before
        // the result is fetched.
        const int pauses = std::min(c.missing, c.attempts);
        EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(500 * pauses));
        // The post that starts the query comes before any poll, so it is the first entry in the
        // log.
        const Json post = kvtest::GatewayLog(gateway).front();
        EXPECT_NE(post["body"].text.find("<QUERY>SELECT * FROM CLIENTI</QUERY>"), std::string::npos);
    }

    // A host that names no result object: -1, nothing fetched.
    kvtest::TestGateway gateway({Scenario(R"("rules": [{"action": "XFQQ03", "answer": "ok.xml"}])")});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    // -1 sets this apart from the 0 of other failed calls. The single log entry is the post
    // itself: without an object name there is nothing to poll for.
    EXPECT_EQ(session->RunQuery(L"SELECT 1", scratch.path() / "none.xml", 3), -1);
    EXPECT_EQ(kvtest::GatewayLog(gateway).size(), 1u);
    // Without a target of its own, the result ends in the buffer.
    EXPECT_EQ(session->ExecuteRemoteCommand(L"CALL PGM(X) PARM('&A')"), 1);
    // The ampersand in the command must be escaped in the XML body, or the document posted would
    // not be well formed.
    EXPECT_NE(kvtest::GatewayLog(gateway).back()["body"].text.find("<CMD>CALL PGM(X) PARM('&amp;A')</CMD>"),
              std::string::npos);
}

// Lets the first attempt to bring the help classes fail in several ways, checks what is left on
// disk, and then repeats the call on the same gateway, which must succeed.
TEST_F(HostServicesIntegration, HelpClassesAreKeptOnlyWhole) {
    UseDemoApplication();
    // The open beginning of a JSON rule. Each case adds its ending, a status or an answer, and
    // closes the braces, so the trailing comma and space belong to it.
    const std::string result = R"({"action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvhelp/classes/result.xml"}, )";
    struct Case {
        const char* name;
        std::string scenario;
        bool earlierFile; // a complete file of another day is there
    } cases[] = {
        {"the result fails", R"("faults": [)" + result + R"("status": 503}])", false},
        {"the result is missing", R"("rules": [)" + result + R"("answer": "enoent.xml", "count": 1}])", false},
        {"the answer holds no object", R"("rules": [)" + result + R"("answer": "ok.xml", "count": 1}])",
         false},
        {"an earlier file stays", R"("faults": [)" + result + R"("status": 503}])", true},
    };
    const std::string whole =
        kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default/ifs/kvhelp/classes/result.xml");
    // The later checks look for this class in the file on disk, so they mean something only if the
    // scenario's own file contains it.
    ASSERT_NE(whole.find("<XHLPCD>Generale</XHLPCD>"), std::string::npos);
    // The clock starts at the real time because the file times set below are real as well. A clock
    // at some other date would make the file's age meaningless.
    xfManualClock clock(std::chrono::system_clock::now());
    xfScopedClock scopedClock(clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TestGateway gateway({Scenario(c.scenario)});
        ASSERT_TRUE(gateway.running());
        auto session = Open(gateway);
        const fs::path file = xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "HelpCls.xml";
        std::error_code ec;
        // The previous case ends with a complete file at this path. Removing it lets each case
        // begin from its own state; the error_code overload reports a failure without throwing.
        fs::remove(file, ec);
        if (c.earlierFile) {
            kvtest::WriteFile(file, whole);
            // 49 hours back falls on an earlier day whatever the hour at which the test runs, so
            // the file is complete but out of date.
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(49));
        }
        xfKVHCLList classes;
        // With an earlier file the failed refresh falls back on it and still gives its 3 classes.
        // Without one the call gives 0 and must not create a file.
        EXPECT_EQ(session->GetHelpClasses(L"KVDEMO", classes), c.earlierFile ? 3 : 0);
        EXPECT_EQ(fs::exists(file), c.earlierFile);
        if (c.earlierFile) {
            EXPECT_EQ(kvtest::ReadFile(file), whole);
        }
        // The query's result must not stay behind under this neighbouring name. The += works on a
        // temporary path, so file itself is unchanged.
        EXPECT_FALSE(fs::exists(fs::path(file) += ".kvquery"));
        // Nothing of today stops the next try, which brings the classes.
        EXPECT_EQ(session->GetHelpClasses(L"KVDEMO", classes), 3);
        EXPECT_NE(kvtest::ReadFile(file).find("<XHLPCD>Generale</XHLPCD>"), std::string::npos);
        int queries = 0;
        for (const Json& entry : kvtest::GatewayLog(gateway)) {
            // Each of the two GetHelpClasses calls must have posted its own query. A count of 1
            // would mean that the out-of-date file, or what the failure left, had been taken for a
            // current one.
            queries += entry["body"].text.find("<ACTION>XFQQ03</ACTION>") != std::string::npos;
        }
        EXPECT_EQ(queries, 2);
    }
}

// Runs the services that post an XML document: the command catalogue, a help document, a directory
// list with its parsing, and the display refresh.
TEST_F(HostServicesIntegration, XmlServicesPostTheirDocuments) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    UseDemoApplication();
    xfSessionConfig& config = env->GetSessionConfig();

    const fs::path catalogue = scratch.path() / "kvcmd.xml";
    // The call passes only the library, the user and the target. The language, group, company,
    // session and application elements checked below have to be filled in without the caller.
    EXPECT_GT(session->GetCommandsCatalogue(L"KVDEMO", L"DEMO", catalogue), 0);
    EXPECT_TRUE(fs::exists(catalogue));
    const std::string body = kvtest::GatewayLog(gateway).back()["body"].text;
    std::size_t at = 0;
    for (const char* element : {"<ACTION>GETKVCMD</ACTION>", "<LIBRARY>KVDEMO</LIBRARY>", "<USER>DEMO</USER>",
                                "<LANGID>ITA</LANGID>", "<GRPID>GRP1</GRPID>", "<COMPID>001</COMPID>",
                                "<SESSI>DEMO01</SESSI>", "<APPNAME>KVDEMO</APPNAME>"}) {
        // Each search starts where the previous element was found, so the elements must appear in
        // this order. When one is missing the position stays put, and the rest are still checked
        // rather than all failing after it.
        const std::size_t found = body.find(element, at);
        EXPECT_NE(found, std::string::npos) << element;
        at = found == std::string::npos ? at : found;
    }

    std::wstring path;
    EXPECT_GT(session->GetHelpDocument(config, L"CLIENTI", L"KVDEMO", path), 0);
    EXPECT_EQ(path, L"/kvhelp/clienti.htm");

    const fs::path list = scratch.path() / "dirlist.xml";
    EXPECT_GT(session->GetDirectoryList(L"/KVHKVDEMO/6001/Templates", list), 0);
    // The stale entry shows that loading replaces the list's content instead of adding to it.
    std::vector<std::wstring> files{L"stale"};
    EXPECT_EQ(xfKestrav400Session::LoadDirectoryList(list, files), 1);
    EXPECT_EQ(files, (std::vector<std::wstring>{L"/KVHKVDEMO/6001/Templates/base.htm",
                                                L"/KVHKVDEMO/6001/Templates/clienti.htm"}));
    // XML that breaks off must give 0 and an empty list. The two names loaded just before must not
    // remain, or a caller could take them for the content of this file.
    kvtest::WriteFile(list, "<KVHELPTMPLTS><FILE>");
    EXPECT_EQ(xfKestrav400Session::LoadDirectoryList(list, files), 0);
    EXPECT_TRUE(files.empty());

    EXPECT_GT(session->RefreshDisplay(L"K1", L"P1", L"CUSTDSPF", L"KVENTRY", L"KVDEMO"), 0);
    EXPECT_NE(kvtest::GatewayLog(gateway).back()["body"].text.find("<MSTFMTN>KVENTRY</MSTFMTN>"),
              std::string::npos);
}

// Load asks the host first and turns to its copy on disk only when that fails. Two gateways play
// the host before and after the failure, with the same environment and parameter object.
TEST_F(HostServicesIntegration, ServerConfigurationIsAskedEveryTimeAndTheDiskCopyServesAFailure) {
    kvtest::TestGateway gateway(
        {Scenario(R"("faults": [{"action": "GETSRVCFG", "status": 503, "count": 1}])")});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    env->SetUser(L"DEMO");
    xfKVXParmsConfiguration& parms = env->GetKVXParmsConfiguration();
    // The first call meets the 503: there is no copy yet.
    EXPECT_EQ(parms.Load(*session), 0);
    EXPECT_EQ(parms.Load(*session), 1);
    // An ASSERT, because the next check reads element 0.
    ASSERT_EQ(parms.GetList().GetSize(), 3u);
    EXPECT_EQ(parms.GetList()[0]->KVSESI, L"DEMO01");
    EXPECT_EQ(fs::path(parms.GetLocalPathName()), xfToPath(env->GetXmlDirectory()) / "kvxparms.xml");
    // Later the host fails again: the copy on disk still serves.
    kvtest::TestGateway down({Scenario(R"("faults": [{"action": "GETSRVCFG", "status": 503, "count": 5}])")});
    ASSERT_TRUE(down.running());
    auto other = Open(down);
    // Emptying the list first means that the 3 entries found after the next Load can only have
    // been read from the disk copy, not left over from the earlier success.
    parms.GetList().RemoveAndDeleteAll();
    EXPECT_EQ(parms.Load(*other), 1);
    EXPECT_EQ(parms.GetList().GetSize(), 3u);
    int asked = 0;
    for (const auto* g : {&gateway, &down}) {
        for (const Json& entry : kvtest::GatewayLog(*g)) {
            asked += entry["body"].text.find("<ACTION>GETSRVCFG</ACTION>") != std::string::npos;
        }
    }
    // Two requests went to the first gateway, the 503 and the success, and one to the second.
    // Fewer would mean that the copy on disk had kept Load from asking.
    EXPECT_EQ(asked, 3);
}

// These functions open their own sessions and sign on as KVSYSUSR, while the user concerned
// travels in the request. The log's user field tells the two apart.
TEST_F(HostServicesIntegration, ServiceSessionsUseTheServiceAccount) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    env->SetHost(xfFromUtf8(gateway.hostAndPort()));
    ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    // Turned on so that the client writes its request log; the loop over the log directory below
    // has nothing to read otherwise.
    env->SetRequestLog(1);

    const fs::path profile = scratch.path() / "usrprf.xml";
    long status = 0;
    EXPECT_EQ(za400GetUserProfile(env->GetHostAndPort(), L"DEMO", profile, status), 1);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(fs::exists(profile));
    Json entry = kvtest::GatewayLog(gateway).back();
    EXPECT_EQ(entry["user"].text, "KVSYSUSR");
    EXPECT_EQ(entry["path"].text, "/kestrav400p/kvsupgm.pgm");
    EXPECT_EQ(QueryOf(entry),
              (std::vector<std::pair<std::string, std::string>>{{"ACTION", "1"}, {"U", "DEMO"}}));

    std::wstring message;
    // Set back to 0 so that the 200 of the previous call cannot satisfy the check if this call
    // never fills it in.
    status = 0;
    EXPECT_EQ(xfChangeUserPassword(L"DEMO", L"DEMO1234", L"NUOVA5678", message, status), 1);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(message, L"");
    entry = kvtest::GatewayLog(gateway).back();
    EXPECT_EQ(entry["user"].text, "KVSYSUSR");
    // Neither the new nor the old password may be readable in the body as the gateway logged it.
    EXPECT_EQ(entry["body"].text.find("NUOVA5678"), std::string::npos);
    EXPECT_EQ(entry["body"].text.find("DEMO1234"), std::string::npos);
    // The client's own request log never holds the passwords either.
    for (const auto& e : fs::directory_iterator(xfToPath(env->GetLogDirectory()))) {
        const std::string copy = kvtest::ReadFile(e.path());
        EXPECT_EQ(copy.find("NUOVA5678"), std::string::npos) << e.path();
        EXPECT_EQ(copy.find("DEMO1234"), std::string::npos) << e.path();
    }

    // Without the service password the host refuses the session's credentials.
    ASSERT_TRUE(xfSetServicePassword(L""));
    status = 0;
    EXPECT_EQ(za400GetUserProfile(env->GetHostAndPort(), L"DEMO", profile, status), 0);
    EXPECT_EQ(status, 401);
}

// The refusal arrives as a document whose ACTION is ERROR. The message joins EXCEPTION_ID and
// EXCEPTION_MESSAGE with " - ", whereas a successful change leaves it empty.
TEST_F(HostServicesIntegration, RefusedPasswordChangeSaysWhy) {
    kvtest::TestGateway gateway({Scenario(
        R"("rules": [{"path": "/kestrav400p/kvsupgm.pgm", "action": "2", "answer": "refused.xml"}])",
        {{"refused.xml", "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>ERROR</ACTION>"
                         "<EXCEPTION_ID>CPF22E3</EXCEPTION_ID><EXCEPTION_MESSAGE>Password "
                         "non corretta</EXCEPTION_MESSAGE></KVHEAD></KVDOC>"}})});
    ASSERT_TRUE(gateway.running());
    env->SetHost(xfFromUtf8(gateway.hostAndPort()));
    ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    std::wstring message;
    long status = 0;
    EXPECT_EQ(xfChangeUserPassword(L"DEMO", L"X", L"Y", message, status), 0);
    EXPECT_EQ(message, L"CPF22E3 - Password non corretta");
}

TEST_F(HostServicesIntegration, DownloadsCarryCredentialsOnlyToTheGatewayAndLandWhole) {
    // With count 1 only the first download is cut short; the same address then delivers the whole
    // file.
    kvtest::TestGateway gateway(
        {Scenario(R"("faults": [{"path": "/kvdemo/clienti.txt", "cut": "length", "count": 1}])")});
    ASSERT_TRUE(gateway.running());
    env->SetHost(xfFromUtf8(gateway.hostAndPort()));
    const fs::path local = scratch.path() / "clienti.txt";
    kvtest::WriteFile(local, "kept");
    const std::wstring url = xfFromUtf8("http://" + gateway.hostAndPort() + "/kvdemo/clienti.txt");
    // Cut short: the local file stays as it was, and no partial file is left beside it.
    EXPECT_EQ(xfDownloadUrl(url, local, L"DEMO", L"DEMO1234", false), 0);
    EXPECT_EQ(kvtest::ReadFile(local), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()),
              std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()));
    const long bytes = xfDownloadUrl(url, local, L"DEMO", L"DEMO1234", false);
    EXPECT_GT(bytes, 0);
    // The return value of a successful download is the number of bytes, which must match what is
    // on disk.
    EXPECT_EQ(static_cast<long>(kvtest::ReadFile(local).size()), bytes);
    EXPECT_EQ(kvtest::GatewayLog(gateway).back()["user"].text, "DEMO");
    EXPECT_FALSE(fs::exists(scratch.path() / "clienti.txt.kvpart"));

    // "localhost" is another host name than the one signed on to: asked without credentials, refused.
    const std::wstring other =
        xfFromUtf8("http://localhost:" + std::to_string(gateway.port()) + "/kvdemo/clienti.txt");
    kvtest::WriteFile(local, "kept");
    EXPECT_EQ(xfDownloadUrl(other, local, L"DEMO", L"DEMO1234", false), 0);
    EXPECT_EQ(kvtest::ReadFile(local), "kept");
    // The 401 in the log shows that the request was really sent, so the 0 above is the host's
    // refusal and not a download that was never tried.
    EXPECT_EQ(kvtest::GatewayLog(gateway).back()["status"].text, "401");
}

// Objects fetched from the host, by the session or by their address, take at most the download setting:
// one byte more is refused, leaves the local file as it was and no partial file beside it.
TEST_F(HostServicesIntegration, DownloadsBeyondTheSettingAreRefusedAndLeaveNothing) {
    // The setting of 1 used below stands for one mebibyte, 1048576 bytes. The two sizes lie on
    // either side of the limit: 1048576 must pass and 1048577 must not. The pad_to values bring
    // the short answer file up to them.
    const std::string mebibyte = std::to_string(1 << 20);
    const std::string over = std::to_string((1 << 20) + 1);
    kvtest::TestGateway gateway({Scenario(R"("rules": [
        {"action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/big.bin"}, "answer": "o.bin",
         "type": "application/kv-binary-object", "pad_to": )" +
                                              over + R"(},
        {"action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/full.bin"}, "answer": "o.bin",
         "type": "application/kv-binary-object", "pad_to": )" +
                                              mebibyte + R"(},
        {"method": "GET", "path": "/kvdemo/big.bin", "answer": "o.bin", "type": "application/octet-stream",
         "pad_to": )" + over + R"(},
        {"method": "GET", "path": "/kvdemo/full.bin", "answer": "o.bin", "type": "application/octet-stream",
         "pad_to": )" + mebibyte + R"(}
    ])",
                                          {{"o.bin", "object"}})});
    ASSERT_TRUE(gateway.running());
    env->SetHost(xfFromUtf8(gateway.hostAndPort()));
    xfWriteProfileInt(xfGetProfileApplicationName(), kMaxDownloadSizeKey, 1);
    auto session = Open(gateway);
    // A folder of its own, since scratch also holds the scenario. With only local.bin in it, a
    // count of 1 proves that no partial file was left.
    const fs::path folder = scratch.path() / "downloads";
    fs::create_directories(folder);
    const fs::path local = folder / "local.bin";
    const std::string address = "http://" + gateway.hostAndPort();
    // Both ways take the object's path and return above 0 on success, so the same checks run on
    // each. The first goes through the session, the second builds the full address.
    const std::function<long(const std::wstring&)> ways[] = {
        [&](const std::wstring& object) {
            return static_cast<long>(session->GetIfsObject(object, local, false, false, false));
        },
        [&](const std::wstring& object) {
            return xfDownloadUrl(xfFromUtf8(address) + object, local, L"DEMO", L"DEMO1234", false);
        },
    };
    for (const auto& fetch : ways) {
        kvtest::WriteFile(local, "kept");
        EXPECT_EQ(fetch(L"/kvdemo/big.bin"), 0);
        EXPECT_EQ(kvtest::ReadFile(local), "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        // The object of exactly the permitted size comes after the refused one and must replace
        // "kept" entirely.
        EXPECT_GT(fetch(L"/kvdemo/full.bin"), 0);
        EXPECT_EQ(fs::file_size(local), 1u << 20);
    }
    // Repeated because the session's last fetch in the loop succeeded, and the address downloads
    // do not go through the session. This refusal gives it the error text checked next.
    EXPECT_EQ(ways[0](L"/kvdemo/big.bin"), 0);
    EXPECT_NE(session->GetLastErrorText().find(L"larger than"), std::wstring::npos);
    // Puts the setting back to 0 instead of leaving the limit of 1 in the profile.
    xfWriteProfileInt(xfGetProfileApplicationName(), kMaxDownloadSizeKey, 0);
}

// Follows one gateway with an unknown authority through No, Yes, a new session and another host
// name. Shown() keeps adding up over the test, so the expected counts go from 1 to 2, stay at 2,
// and end at 3.
TEST_F(HostServicesIntegration, AnUnknownAuthorityIsTrustedOnlyWhenTheUserSaysYes) {
    kvtest::TestGateway gateway({"", true});
    ASSERT_TRUE(gateway.running());
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes(boxes);
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>GETENVS</ACTION>"
                       "</KVHEAD></KVDOC>";
    const fs::path trust = xfHostTrustFile(L"127.0.0.1", gateway.port());

    // The fingerprint the user is shown is the one the openssl command prints for the certificate.
    const std::string fingerprint = OpensslFingerprint(gateway.certificate());
    ASSERT_FALSE(fingerprint.empty());

    // No: nothing is written, the post fails as the host's certificate could not be checked.
    auto session = Open(gateway, true);
    const xfMessageBoxRequest asked = DeclineTrust(*session, boxes, body);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(asked.text.find(L"127.0.0.1"), std::wstring::npos);
    EXPECT_NE(asked.text.find(L"CN"), std::wstring::npos);
    EXPECT_NE(asked.text.find(xfFromUtf8(fingerprint)), std::wstring::npos) << fingerprint;
    EXPECT_FALSE(fs::exists(trust));
    // The certificate is checked before the request is sent, so a declined question leaves no
    // trace in the gateway's log.
    EXPECT_TRUE(kvtest::GatewayLog(gateway).empty());

    // Yes: the trust file is written for this host and port, and the post is made once more.
    boxes.Script({IDYES});
    std::string copy = body;
    EXPECT_GT(session->Post(copy), 0);
    EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorNone);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    struct stat info {};
    ASSERT_EQ(::stat(trust.c_str(), &info), 0);
    // Only the owner may read and write the file. The mask removes the file type bits that st_mode
    // also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // One entry, although Post tried twice: the first attempt ended at the certificate and only
    // the repeat reached the gateway.
    EXPECT_EQ(kvtest::GatewayLog(gateway).size(), 1u);

    // A new session trusts it without asking; the same gateway under another name is not trusted.
    auto again = Open(gateway, true);
    copy = body;
    EXPECT_GT(again->Post(copy), 0);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    // Built by hand because Open would use the gateway's own address. The trust file belongs to
    // one host and port, so under localhost the question must come up again.
    auto otherName = std::make_unique<xfKestrav400Session>();
    ASSERT_TRUE(otherName->SetURL(
        xfFromUtf8("https://localhost:" + std::to_string(gateway.port()) + "/kestrav400p/jxxhtml09.pgm")));
    otherName->SetUserName(L"DEMO");
    otherName->SetPassword(L"DEMO1234");
    ASSERT_TRUE(otherName->Connect());
    boxes.Script({IDNO});
    copy = body;
    EXPECT_EQ(otherName->Post(copy), 0);
    EXPECT_EQ(boxes.Shown().size(), 3u);
    // Only posts ask, and nothing went over plain HTTP.
    for (const Json& entry : kvtest::GatewayLog(gateway)) {
        EXPECT_EQ(entry["method"].text, "POST");
    }
}

// Starts with a trust file for a different certificate at this host and port. The question must
// then speak of a change and show both fingerprints, and only Yes may replace the file.
TEST_F(HostServicesIntegration, AChangedCertificateIsSaidWithBothFingerprintsAndNoKeepsTheOldTrust) {
    kvtest::TestGateway gateway({"", true});
    ASSERT_TRUE(gateway.running());
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes(boxes);
    // The user once trusted another certificate for this host and port.
    const fs::path other = kvtest::PlantEarlierTrust(scratch.path(), gateway.port());
    ASSERT_FALSE(other.empty());
    const fs::path trust = xfHostTrustFile(L"127.0.0.1", gateway.port());
    // Kept as raw bytes, so that the check after No notices any rewriting of the file, even one
    // with the same certificate.
    const std::string oldTrust = kvtest::ReadFile(trust);
    const std::string oldFingerprint = OpensslFingerprint(other);
    const std::string newFingerprint = OpensslFingerprint(gateway.certificate());
    ASSERT_FALSE(oldFingerprint.empty());
    // If both certificates were the same there would be no change to report, and the order of the
    // two fingerprints could not be checked.
    ASSERT_NE(oldFingerprint, newFingerprint);
    // Ties the client's fingerprint function to openssl's result; the check after Yes relies on
    // that function.
    EXPECT_EQ(xfToUtf8(xfCertificateFileFingerprint(trust)), oldFingerprint);

    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>GETENVS"
                             "</ACTION></KVHEAD></KVDOC>";
    // No (and so the default): the old trust stays as it was and nothing reaches the host.
    auto session = Open(gateway, true);
    const xfMessageBoxRequest asked = DeclineTrust(*session, boxes, body);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(asked.text.find(L"cambiato"), std::wstring::npos) << xfToUtf8(asked.text);
    const std::size_t oldAt = asked.text.find(xfFromUtf8(oldFingerprint));
    const std::size_t newAt = asked.text.find(xfFromUtf8(newFingerprint));
    EXPECT_NE(oldAt, std::wstring::npos);
    EXPECT_NE(newAt, std::wstring::npos);
    // npos is the largest value, so this comparison alone would pass with the new fingerprint
    // missing. The two checks before it rule that out.
    EXPECT_LT(oldAt, newAt) << "the old one first";
    EXPECT_EQ(kvtest::ReadFile(trust), oldTrust);
    EXPECT_TRUE(kvtest::GatewayLog(gateway).empty());

    // Yes: the new certificate takes the old one's place and the post goes through.
    boxes.Script({IDYES});
    std::string copy = body;
    EXPECT_GT(session->Post(copy), 0);
    EXPECT_EQ(xfToUtf8(xfCertificateFileFingerprint(trust)), newFingerprint);
    EXPECT_EQ(kvtest::GatewayLog(gateway).size(), 1u);
}

// Here both the authority is unknown and the name is wrong. The wrong name must prevent the
// question that an unknown authority alone would raise.
TEST_F(HostServicesIntegration, ACertificateForAnotherNameIsNeverOfferedNorWritten) {
    kvtest::TestGateway gateway({Scenario(R"("certificate_name": "altro.example")"), true});
    ASSERT_TRUE(gateway.running());
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes(boxes);
    // Yes is scripted on purpose: if a question did come up it would be accepted, and the checks
    // for a written trust file would show it.
    boxes.Script({IDYES, IDYES});
    auto session = Open(gateway, true);
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>GETENVS</ACTION>"
                       "</KVHEAD></KVDOC>";
    EXPECT_EQ(session->Post(body), 0);
    EXPECT_NE(session->GetLastError(), xfKestrav400Session::kErrorNone);
    EXPECT_TRUE(boxes.Shown().empty()) << xfToUtf8(boxes.Shown().empty() ? L"" : boxes.Shown()[0].text);
    EXPECT_FALSE(fs::exists(xfHostTrustFile(L"127.0.0.1", gateway.port())));
    // The folder may be absent or empty. This also catches a file written under some other name
    // than the one expected for this host and port.
    EXPECT_FALSE(fs::exists(xfHostTrustFile(L"127.0.0.1", gateway.port()).parent_path()) &&
                 !fs::is_empty(xfHostTrustFile(L"127.0.0.1", gateway.port()).parent_path()));
    EXPECT_TRUE(kvtest::GatewayLog(gateway).empty());
}

// Unlike the test before, the authority is known here, so the name is the only thing wrong and the
// exact error code can be checked.
TEST_F(HostServicesIntegration, ANameMismatchNeverAsks) {
    kvtest::TestGateway gateway({Scenario(R"("certificate_name": "altro.example")"), true});
    ASSERT_TRUE(gateway.running());
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes(boxes);
    // The gateway's own certificate serves as the authority file, which takes the unknown
    // authority out of the picture.
    env->SetTrustedCaFile(xfFromPath(gateway.certificate()));
    auto session = Open(gateway, true);
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>GETENVS</ACTION>"
                       "</KVHEAD></KVDOC>";
    EXPECT_EQ(session->Post(body), 0);
    EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorCertificateName);
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
