// Object references and their execution against the simulated gateway (scenario "objects"): direct
// fetches checked by the host's modification time, the host's object lookup, uploads, and the
// user-interface environment executing references, interactive services, client actions and the job log.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvJobScreen.h"
#include "kvTestSupport.h"
#include "kvWorkbookReader.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfMessageBox.h"
#include "xfObjectURL.h"
#include "xfObjectURLHost.h"
#include "xfProfile.h"
#include "xfRegistry.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400UIEnvironmentControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const std::wstring kK18 = L"A1B2C3D4E5F6G7H8I9";
// Eighteen characters, like kK18. The first six are what ShowJobLog passes on as a job number, and
// the quote among them makes the job log test prove that quotes are doubled: 12'456 becomes
// '12''456' in the command.
const std::wstring kP18 = L"12'456CUSTPGM00001";

// Gives each test its own simulated gateway and an environment pointed at it, while programs,
// message boxes and desktop openings are recorded instead of happening. Tests that need a screen
// call Format for a signed-on job, run a reference through env or an xfObjectURL, then compare the
// recorders and the gateway's log with what should have happened.
class ObjectsOnTheGateway : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        kvtest::TestGateway::Options options;
        options.scenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/objects";
        gateway = std::make_unique<kvtest::TestGateway>(options);
        // A fatal failure here leaves SetUp at once and the test body is skipped, but TearDown
        // still runs. It therefore has to cope with a job that was never made.
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        env->SetPassword(L"DEMO1234");
        // The environment gets the address of a member, so the base class's TearDown must be done
        // with the environment before this fixture is destroyed.
        env->SetDesktop(&desktop);
    }
    void TearDown() override {
        // The job goes first and the gateway last, so that neither the job's session nor the
        // environment outlives the server they talk to. The process's temporary folder is removed
        // once the environment is done with it.
        job.reset();
        UIEnvironmentTest::TearDown();
        xfRemoveProcessTempFolder();
        gateway.reset();
    }
    // A job signed on to the gateway whose current format belongs to the display file.
    xfFormatModel* Format(const wchar_t* displayFile) {
        // Replaces the job of an earlier call and destroys it, so a format pointer returned before
        // is no longer valid. ExecuteObjectByKindAndDisplayFile calls Format again for RLKM02FM
        // for this reason.
        job = std::make_unique<xfJobModel>();
        job->SetJobName(L"QPADEV0001");
        job->CreateSession(xfKestrav400Session::kAgentName);
        job->GetSession()->SetURL(env->GetCgiUrl());
        job->GetSession()->SetUserName(L"DEMO");
        job->GetSession()->SetPassword(L"DEMO1234");
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(job->GetSession()->Connect(false));
        xfFormatModel* format = job->GetMasterFormat();
        // The header is filled by hand instead of from a host answer. The display file name
        // decides between viewer and desktop, the library goes into host lookups, and the two keys
        // end up in the suffix of commands and in the job log call.
        format->GetHeader().displayFileName = displayFile;
        format->GetHeader().displayFileLibrary = L"KVDEMO";
        format->GetHeader().jobKey = kK18;
        format->GetHeader().programKey = kP18;
        job->SetCurrentFormat(format);
        return format;
    }
    // Covers the whole test so far, not just the last call. Tests that repeat an action therefore
    // take the count beforehand and compare the difference.
    [[nodiscard]] std::vector<kvtest::Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }
    [[nodiscard]] std::size_t LogSize() const { return kvtest::GatewayLog(*gateway).size(); }
    fs::path ServiceFile(const char* relative) const {
        return xfToPath(env->GetServiceFilesDirectory()) / relative;
    }

    std::unique_ptr<kvtest::TestGateway> gateway;
    std::unique_ptr<xfJobModel> job;
    kvtest::RecordingDesktop desktop;
    xfRecordingLauncher launcher;
    // Must stay below the launcher it refers to: members are built in the order of declaration and
    // destroyed in reverse, so the recorder exists as long as it is installed. The same holds for
    // box and scopedBox.
    xfScopedProcessLauncher scopedLauncher{launcher};
    xfScriptedMessageBox box;
    xfScopedMessageBox scopedBox{box};
};

TEST_F(ObjectsOnTheGateway, DirectFetchesFollowTheHostsModificationTime) {
    // A new xfObjectURL for each call, so nothing can be remembered in the object itself. What
    // carries over from one fetch to the next is the cached file and its modification time.
    const auto fetch = [&](int& fetched) {
        xfObjectURL object(L"/kvdemo/logo.jpg", L"KVDEMO");
        object.SetDirect(1);
        object.SetWebFirst(0);
        std::wstring text;
        int kind = 0;
        const int state = object.Resolve(L"/kvdemo/logo.jpg", text, kind);
        EXPECT_EQ(kind, xfObjectURL::kKindWeb);
        fetched = object.IsFetched();
        return std::pair(state, text);
    };
    int fetched = 0;
    const auto [state, path] = fetch(fetched);
    ASSERT_EQ(state, xfObjectURL::kReady);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(kvtest::ReadFile(xfToPath(path)), "JFIF-logo");
    EXPECT_EQ(Requests("GETIFSOBJ").size(), 1u);

    // Equal times: the cached copy is used as it is.
    EXPECT_EQ(fetch(fetched), std::pair(xfObjectURL::kReady, path));
    // The flag is 1 again although the request count stays at 1, so it does not tell whether this
    // call transferred anything. The gateway's log is what proves that the cache was used.
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(Requests("GETIFSOBJ").size(), 1u);

    // A copy of another time is fetched again.
    kvtest::WriteFile(xfToPath(path), "old");
    // Rewriting the file gave it the present time, which differs from the host's. That alone must
    // cause the second GETIFSOBJ, and the path stays the same.
    EXPECT_EQ(fetch(fetched), std::pair(xfObjectURL::kReady, path));
    EXPECT_EQ(Requests("GETIFSOBJ").size(), 2u);
    EXPECT_EQ(kvtest::ReadFile(xfToPath(path)), "JFIF-logo");
    // The fetch stamps the cached file with the host's time, and the next comparison depends on
    // it. The epoch of the file clock is up to the library, so the time is converted to the system
    // clock before it is compared as seconds: 1705307400 is 15 January 2024, 08:30 UTC.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                  fs::file_time_type::clock::to_sys(fs::last_write_time(xfToPath(path))).time_since_epoch())
                  .count(),
              1705307400);
}

// With the environment on HTTPS, an address on the gateway's own host and port is asked over HTTPS whatever
// scheme the host wrote: the picture arrives from the secure gateway with the user's credentials, and
// something listening in the clear on that port never receives them.
TEST_F(ObjectsOnTheGateway, TheGatewaysPortIsAskedOnlyOverTheSecureSessionsScheme) {
    kvtest::TestGateway::Options options;
    options.scenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/objects";
    options.tls = true;
    // A second gateway beside the fixture's plain one. The plain one stays up to play the listener
    // that must not receive the credentials.
    const kvtest::TestGateway secure(options);
    ASSERT_TRUE(secure.running());
    env->SetSecure(1);
    // The test gateway's own certificate is made the trusted authority; without it the TLS
    // connection to the gateway would have nothing to be verified against.
    env->SetTrustedCaFile(xfFromPath(secure.certificate()));
    const struct {
        const kvtest::TestGateway* listener;
        const char* scheme;
        bool arrives;
    } cases[] = {
        {&secure, "https://", true},
        {&secure, "http://", true},        // asked over HTTPS, never in the clear
        {gateway.get(), "http://", false}, // a plain listener on the gateway's port gets no password
        {gateway.get(), "HTTP://", false},
    };
    for (const auto& c : cases) {
        const std::string address = c.scheme + c.listener->hostAndPort();
        SCOPED_TRACE(address);
        // Makes this listener the environment's own gateway, so that the address under test
        // matches its host and port. Otherwise the rule for the gateway's own port would not apply
        // and the case would prove nothing.
        env->SetHost(xfFromUtf8(c.listener->hostAndPort()));
        // The two listeners serve two cases each and their logs grow, so the requests of one case
        // are counted from here.
        const std::size_t before = kvtest::GatewayLog(*c.listener).size();
        const std::wstring reference = xfFromUtf8(address + "/kvdemo/logo.jpg");
        xfObjectURL object(reference, L"KVDEMO");
        object.SetDirect(1);
        std::wstring text;
        int kind = 0;
        const int state = object.Resolve(reference, text, kind);
        EXPECT_EQ(kind, xfObjectURL::kKindWeb);
        EXPECT_EQ(state == xfObjectURL::kReady, c.arrives);
        // One request each time: the object itself with the user's credentials, or the plain listener
        // seeing the start of TLS and nothing after it.
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*c.listener);
        EXPECT_EQ(log.size(), before + 1);
        // The count above is checked with an EXPECT, which carries on after a failure. This guard
        // keeps back() from being called on an empty log.
        if (log.size() > before) {
            EXPECT_EQ(log.back()["method"].text, c.arrives ? "GET" : "TLS");
            EXPECT_EQ(log.back()["user"].text, c.arrives ? "DEMO" : "null");
        }
        if (c.arrives) {
            EXPECT_EQ(kvtest::ReadFile(xfToPath(text)), "JFIF-logo");
        }
    }
}

TEST_F(ObjectsOnTheGateway, IconsPagesAndQueriesNeedNoHost) {
    // The number is the state Resolve must return. State 0 does not always mean an empty text: the
    // address ending in "?x=1.jpg" is handed back as it came, and ExecuteObject later opens it in
    // place, while the bare "x.jpg" gives no text and nothing is opened.
    const struct {
        const wchar_t* reference;
        int state;
        const wchar_t* text;
    } cases[] = {
        {L"/KESTRAV400/IMAGES/ILENTE2.GIF", 3, L"#BMP(2027)"},
        {L"exec://CALL X", 3, L"#BMP(2025)"},
        {L"notes://db/doc", 3, L"#BMP(2029)"},
        {L"http://other.example/a/page.HTM", 3, L"http://other.example/a/page.HTM"},
        {L"http://other.example/a/q?x=1.jpg", 0, L"http://other.example/a/q?x=1.jpg"},
        {L"x.jpg", 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.reference));
        xfObjectURL object(c.reference, L"KVDEMO");
        std::wstring text;
        int kind = 0;
        EXPECT_EQ(object.Resolve(c.reference, text, kind), c.state);
        EXPECT_EQ(text, c.text);
    }
    // The whole log can be compared with zero because this test never calls Format, so no job
    // signs on and adds requests of its own.
    EXPECT_EQ(LogSize(), 0u);
    EXPECT_TRUE(launcher.Started().empty());
}

TEST_F(ObjectsOnTheGateway, TheHostNamesWhereAnObjectIs) {
    // The second argument is the display-file library. It is sent as KVDSPFLIB with each lookup
    // below, whatever name is asked for.
    xfObjectURL object(L"LOGO", L"KVDEMO");
    const struct {
        const wchar_t* name;
        int status;
        const wchar_t* url;
    } cases[] = {
        {L"LOGO", 0, L"/kvdemo/logo.jpg"},
        {L"SAME", -1, L""},  // the answer names the object asked for
        {L"OTHER", -1, L""}, // no OBJURL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.name));
        // A fresh string for each name, so that the address found for LOGO cannot pass for an
        // answer to the two names that have none.
        std::wstring url;
        EXPECT_EQ(object.AskHostObjectURL(c.name, url), c.status);
        EXPECT_EQ(url, c.url);
    }
    const auto sent = Requests("GETGOBJ");
    // One lookup for each of the three names: the two whose answer is turned down were asked for
    // as well.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0]["body"].text.find("<KVDSPFLIB>KVDEMO</KVDSPFLIB>"), std::string::npos);
    EXPECT_NE(sent[0]["body"].text.find("<OBJNAME>LOGO</OBJNAME>"), std::string::npos);

    // A file the host names is never a local file at a path of the host's choosing: neither from the root
    // nor climbing out of where it starts. The objects cache is asked for it instead (here: queued).
    const fs::path local = scratch.path() / "Doc.Report.docx";
    kvtest::WriteFile(local, "x");
    // The file really exists, so a refusal below cannot be put down to a missing file. The
    // relative form leads from the working directory to the scratch folder, and the next check
    // makes sure that it does climb with "..".
    const fs::path climbing = fs::relative(local, fs::current_path());
    ASSERT_TRUE(climbing.string().starts_with("..")) << climbing;
    // A braced list in a range-for needs elements of one single type, hence the explicit
    // std::wstring around the literal that is not joined to a path.
    for (const std::wstring& reference :
         {L"FILE:" + xfFromPath(local), L"file://" + xfFromPath(local), std::wstring(L"FILE:///etc/passwd"),
          L"FILE:" + xfFromPath(climbing)}) {
        SCOPED_TRACE(xfToUtf8(reference));
        std::wstring text;
        int kind = 0;
        EXPECT_NE(object.Resolve(reference, text, kind), xfObjectURL::kReady);
        EXPECT_EQ(kind, xfObjectURL::kKindFile);
        EXPECT_EQ(text, L"");
    }
}

TEST_F(ObjectsOnTheGateway, UploadsGoToTheGatewayOnly) {
    const fs::path local = scratch.path() / "a.txt";
    kvtest::WriteFile(local, "upload");
    // The empty reference does no harm here: the target of an upload comes from the argument of
    // UploadToHost.
    xfObjectURL object(L"", L"KVDEMO");
    EXPECT_EQ(object.UploadToHost(L"/kvdemo/up/a.txt", xfFromPath(local)), xfObjectURL::kReady);
    EXPECT_EQ(Requests("IDLE").size(), 1u);
    const auto check = Requests("CHKIFSPATH");
    ASSERT_EQ(check.size(), 1u);
    // The check asks for the folder, not the file: "/kvdemo/up/a.txt" is cut to "/kvdemo/up",
    // while the upload itself carries the full name.
    EXPECT_EQ(check[0]["query"]["IFSPATH"].text, "/kvdemo/up");
    const auto uploads = Requests("*UPLOAD");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["upload_name"].text, "/kvdemo/up/a.txt");

    const std::size_t before = LogSize();
    // An address on another host returns 0, and the unchanged log shows that it is turned down
    // before the gateway gets even the IDLE or the path check.
    EXPECT_EQ(object.UploadToHost(L"http://other.example:4400/x/a.txt", xfFromPath(local)), 0);
    EXPECT_EQ(LogSize(), before);
}

TEST_F(ObjectsOnTheGateway, ExecuteObjectByKindAndDisplayFile) {
    // The viewer is a dummy file in the install folder. It is never run, since the recording
    // launcher takes the start and keeps its arguments.
    const std::wstring viewer = xfFromPath(install / "jxoview.exe");
    kvtest::WriteFile(xfToPath(viewer), "x");
    // The display file RLKM02FM sends a fetched picture to the viewer and returns 0. The same
    // picture under CUSTDSPF goes to the desktop and returns 1, as checked further down.
    xfFormatModel* rlkm = Format(L"RLKM02FM");

    EXPECT_EQ(env->ExecuteObject(L"/kvdemo/logo.jpg", rlkm), 0); // the viewer took it
    auto started = launcher.Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv.at(0), viewer);
    // The path follows two leading characters in the viewer's argument, which are cut off here.
    const std::wstring shown = started[0].argv.at(1).substr(2);
    EXPECT_EQ(xfToPath(shown).filename(), "logo.jpg");
    EXPECT_EQ(kvtest::ReadFile(xfToPath(shown)), "JFIF-logo");

    // A host path the gateway does not have is not opened as a local file of that name.
    EXPECT_EQ(env->ExecuteObject(L"/x.wav", rlkm), 0);
    EXPECT_TRUE(desktop.files.empty());
    EXPECT_EQ(env->ExecuteObject(L"/etc/passwd", Format(L"CUSTDSPF")), 0);
    EXPECT_TRUE(desktop.files.empty());
    // The call with CUSTDSPF above replaced the job, and the format held in rlkm went with it, so
    // it is made anew.
    rlkm = Format(L"RLKM02FM");
    EXPECT_EQ(env->ExecuteObject(L"x.jpg", rlkm), 0); // kind 0: nothing
    // The viewer is for fetched objects: a mail address goes to the desktop even under RLKM02FM.
    EXPECT_EQ(env->ExecuteObject(L"mailto:a@b.it", rlkm), 1);
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"mailto:a@b.it"});

    // Without a format there is no display file to choose by and no job to act for, so the call
    // returns 0 and opens nothing.
    EXPECT_EQ(env->ExecuteObject(L"/kvdemo/logo.jpg", nullptr), 0);

    xfFormatModel* other = Format(L"CUSTDSPF");
    EXPECT_EQ(env->ExecuteObject(L"/kvdemo/logo.jpg", other), 1);
    EXPECT_EQ(xfToPath(desktop.files.back()).filename(), "logo.jpg");
    // A web address the cache does not keep opens where it is.
    EXPECT_EQ(env->ExecuteObject(L"http://other.example/a/q?x=1.jpg", other), 1);
    EXPECT_EQ(desktop.files.back(), L"http://other.example/a/q?x=1.jpg");
    // Still the one start from the first call: neither "/x.wav" nor anything executed under
    // CUSTDSPF reached the viewer.
    EXPECT_EQ(launcher.Started().size(), 1u);
    // A web address goes to the browser as it stands, a bare "www." name as an address; neither the
    // gateway nor the web server is asked first.
    const std::size_t asked = LogSize();
    EXPECT_EQ(env->ExecuteObject(L"www.kestrav400.it", other), 1);
    EXPECT_EQ(desktop.files.back(), L"http://www.kestrav400.it");
    EXPECT_EQ(env->ExecuteObject(L"HTTP://127.0.0.1/kvdemo/logo.jpg", other), 1);
    EXPECT_EQ(desktop.files.back(), L"HTTP://127.0.0.1/kvdemo/logo.jpg");
    EXPECT_EQ(LogSize(), asked);

    // The suffix that ties a command to its screen: "###", the job name, then the job key, the
    // program key and "NO", each closed by "@".
    const std::wstring keys = L"###QPADEV0001@" + kK18 + L"@" + kP18 + L"@NO@";
    EXPECT_EQ(env->ExecuteObject(L"exec://CALL X", other), 1);
    EXPECT_EQ(env->ExecuteObject(L"sqli://SELECT * FROM T", other), 1);
    // One character over the limit of 2048. The return value is 1 all the same, so the refusal
    // shows only in the list of opened commands, which holds two entries after three calls.
    EXPECT_EQ(env->ExecuteObject(L"sqli://" + std::wstring(2049, L'X'), other), 1); // refused: not sent
    std::wstring statement = L"SELECT * FROM T";
    statement.resize(2048, L' ');
    // The request is laid out in fixed columns after "RFQXXX(": 19 blanks, 50 for the label (blank
    // here), then the statement padded to 2048 characters. The padding matters, since the closing
    // bracket and the key suffix come after the full width.
    EXPECT_EQ(desktop.opened,
              (std::vector<std::wstring>{L"CALL X" + keys, L"RFQXXX(" + std::wstring(19 + 50, L' ') +
                                                               statement + L")" + keys}));
    const std::wstring label = L"ETICHETTA";
    EXPECT_EQ(env->ExecuteRfqCommand(L"sqli://S", other, &label), 1);
    // With a label, the 9 characters of "ETICHETTA" start right after the 7 of "RFQXXX(" and the
    // 19 blanks, so they fill the front of the 50 columns that were blank above.
    EXPECT_EQ(desktop.opened.back().substr(0, 7 + 19 + 9), L"RFQXXX(" + std::wstring(19, L' ') + label);
}

TEST_F(ObjectsOnTheGateway, ARecordFormatActsWithTheIdentityOfItsScreen) {
    // The UTF-8 switch is global to the process. The destructor turns it off again even when an
    // ASSERT leaves the test early, so later tests are not affected.
    struct Utf8Documents {
        Utf8Documents() { xfXmlSetUtf8(1); }
        ~Utf8Documents() { xfXmlSetUtf8(0); }
    } utf8;
    kvtest::UseDemoApplication(*env);
    // The job is started with a real command instead of through Format, because the test needs the
    // nested record formats that a host answer brings with it.
    job = std::make_unique<xfJobModel>();
    ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    ASSERT_EQ(kvtest::ApplyJobAnswer(*job), 1);
    // The record format a field of the entry screen belongs to: its own header is empty.
    xfFormatModel* entry = job->GetMasterFormat()->FindFormat(L"KVENTRY");
    ASSERT_NE(entry, nullptr);
    // If FindFormat returned the master format, its filled header would make the checks below pass
    // without showing that a record format borrows the identity of its screen.
    ASSERT_NE(entry, job->GetMasterFormat());
    EXPECT_EQ(entry->GetHeader().jobKey, L"");

    EXPECT_EQ(env->ExecuteObject(L"exei://SAVE", entry), 1);
    const auto sent = Requests("EXECI");
    ASSERT_EQ(sent.size(), 1u);
    const std::string& body = sent[0]["body"].text;
    // The three values must come from the screen's header, as the entry format's own is empty. The
    // program key is the running program's 123456CUSTPGM00001 and not the kP18 that Format would
    // have set.
    EXPECT_NE(body.find("<SRVK18>A1B2C3D4E5F6G7H8I9</SRVK18>"), std::string::npos) << body;
    EXPECT_NE(body.find("<SRVP18>123456CUSTPGM00001</SRVP18>"), std::string::npos) << body;
    EXPECT_NE(body.find("<SRVJOB>QPADEV0001</SRVJOB>"), std::string::npos) << body;
    EXPECT_TRUE(fs::exists(ServiceFile("A/B/r.xml")));

    // A name the host resolves is looked up in the screen's display-file library.
    env->ExecuteObject(L"FILE:LOGO", entry);
    const auto asked = Requests("GETGOBJ");
    // Must be fatal, because the next line reads the first request.
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked[0]["body"].text.find("<KVDSPFLIB>KVDEMO</KVDSPFLIB>"), std::string::npos)
        << asked[0]["body"].text;
}

TEST_F(ObjectsOnTheGateway, InteractiveServicesSaveConvertAndOpen) {
    xfFormatModel* format = Format(L"CUSTDSPF");

    // "savedelete" is read in upper case; the target lands below the service files folder.
    EXPECT_EQ(env->ExecuteObject(L"exei://SAVE", format), 1);
    const auto sent = Requests("EXECI");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]["body"].text.find("<CMD>SAVE</CMD>"), std::string::npos);
    // The saved file must match the host's object byte for byte. The drive and the backslashes of
    // the answer's save path are gone: it lies under A/B in the service files folder.
    EXPECT_EQ(kvtest::ReadFile(ServiceFile("A/B/r.xml")),
              kvtest::ReadFile(fs::path(KV_SOURCE_DIR) / "tools/testhost/scenarios/default/ifs/kvdemo/"
                                                         "clienti.txt"));
    const auto fetched = Requests("GETIFSOBJ");
    ASSERT_EQ(fetched.size(), 1u);
    // Deleting the host's copy is asked for in the same request that fetches it; there is no
    // separate call.
    EXPECT_EQ(fetched[0]["query"]["DELOBJ"].text, "YES");

    // -104: one label at row 1, column 0 with the failure note; ".." never leads out of the folder.
    EXPECT_EQ(env->ExecuteObject(L"exei://CONVERT", format), 1);
    const std::string sheet = kvtest::ReadFile(ServiceFile("OUT/result.xls"));
    const std::string note =
        "INTERACTIVE SQL SERVICE FAILED (-104) MESSAGE:SQL SINTAX ERROR CPF:SQL0104 CPD: "
        "SQLSTATE:42601 TEXT:SELEC * FROM ITEMS";
    // Three records: 8 bytes of beginning, a label with 12 bytes before its text, and 4 bytes of
    // end. With the note's 118 characters that makes 142.
    ASSERT_EQ(sheet.size(), 8u + 12u + note.size() + 4u);
    EXPECT_EQ(sheet.substr(0, 4), std::string("\x09\x00\x04\x00", 4));
    // The label record: type 4, then its length as two bytes, low byte first, then the row. The
    // length counts 8 bytes of cell data plus the text, 118 + 8 = 126, which fits the low byte; a
    // note of more than 247 characters would break this comparison. The lengths given to
    // std::string are needed because the literals contain zero bytes.
    EXPECT_EQ(sheet.substr(8, 6), std::string("\x04\x00", 2) + static_cast<char>(note.size() + 8) +
                                      std::string("\x00\x01\x00", 3));
    EXPECT_EQ(sheet.substr(20, note.size()), note);
    EXPECT_EQ(sheet.substr(sheet.size() - 4), std::string("\x0A\x00\x00\x00", 4));

    // "open" is OPEN: the object is executed.
    EXPECT_EQ(env->ExecuteObject(L"exei://ANY", format), 1);
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"mailto:ufficio@example.com"});
}

// A converted SQL result is a workbook when the recorded spreadsheet program reads one (version 9 on) and
// the host did not name an old worksheet file; otherwise the old worksheet. Both hold the note of the
// failed statement in A2. The result fetched from the host (or handed in) never outlives the export, and a
// target with no place in the service files folder gets nothing.
TEST_F(ObjectsOnTheGateway, ConvertedResultsPickTheirWriterByVersionAndTarget) {
    xfFormatModel* format = Format(L"CUSTDSPF");
    // Static because the local struct below uses it: a local class cannot use the automatic
    // variables of the function around it.
    static constexpr std::wstring_view kVersionKey = L"SOFTWARE\\Classes\\Excel.Application\\CurVer\\";
    // Keeps the recorded version from before the test and writes it back on every way out, a
    // failed ASSERT included. The member's initializer reads the registry when the object is made,
    // so this must stand before the loop that changes the value.
    struct RecordedVersion {
        ~RecordedVersion() {
            (void)xfRegistrySetString(xfRegistryRoot::LocalMachine, kVersionKey, L"", kept);
        }
        std::wstring kept = xfRegistryGetString(xfRegistryRoot::LocalMachine, kVersionKey, L"").value_or(L"");
    } const restore;
    const std::string note =
        "INTERACTIVE SQL SERVICE FAILED (-104) MESSAGE:SQL SINTAX ERROR CPF:SQL0104 CPD: "
        "SQLSTATE:42601 TEXT:SELEC * FROM ITEMS";
    const fs::path folder = xfToPath(env->GetServiceFilesDirectory());
    ASSERT_FALSE(folder.empty());
    const fs::path temporaries = xfGetProcessTempFolder();
    ASSERT_FALSE(temporaries.empty());
    // Lists everything below a folder so that two states can be compared as sets. With the
    // error_code forms a folder that does not exist counts as empty instead of throwing.
    const auto entries = [](const fs::path& root) {
        std::set<fs::path> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            found.insert(it->path());
        }
        return found;
    };
    enum class Writer { Workbook, Worksheet, None };
    struct Case {
        const char* name;
        const wchar_t* version; // CurVer
        const wchar_t* object;  // the result on the host
        const wchar_t* savePath;
        const char* written; // below the service files folder, "" for nothing
        Writer writer;
        std::size_t fetches; // of the result, when it comes from the host
    };
    const wchar_t* const result = L"/kvdemo/sql104.xml";
    // The versions 16, 9 and 8 pin the limit as a number: compared as text, "16" would sort before
    // "9". The name matters only from 9 on, as version 8 writes a worksheet even into "res.xlsx".
    // The last two rows differ in the request count: a target without a place is dropped before
    // the fetch, a missing object is asked for once.
    const Case cases[] = {
        {"16, a workbook name", L"Excel.Application.16", result, L"C:\\OUT\\res.xlsx", "OUT/res.xlsx",
         Writer::Workbook, 1},
        {"16, an old worksheet name", L"Excel.Application.16", result, L"C:\\OUT\\RES.XLS", "OUT/RES.XLS",
         Writer::Worksheet, 1},
        {"16, an old name in mixed case", L"Excel.Application.16", result, L"OUT/res.Xls", "OUT/res.Xls",
         Writer::Worksheet, 1},
        {"9, the first with workbooks", L"Excel.Application.9", result, L"res.xlsx", "res.xlsx",
         Writer::Workbook, 1},
        {"8: the worksheet under the name given", L"Excel.Application.8", result, L"res.xlsx", "res.xlsx",
         Writer::Worksheet, 1},
        {"\"..\" stays in the folder", L"Excel.Application.16", result, L"../x.xlsx", "x.xlsx",
         Writer::Workbook, 1},
        {"no place in the folder: not even fetched", L"Excel.Application.16", result, L"C:\\..\\", "",
         Writer::None, 0},
        {"a result the host does not have", L"Excel.Application.16", L"/kvdemo/none.xml", L"res.xlsx", "",
         Writer::None, 1},
    };
    // An ASSERT in here leaves only the lambda, so the loop goes on with the next case.
    const auto exportOnce = [&](const Case& c, bool fromHost) {
        std::error_code ec;
        // Starting from an empty folder lets the listing at the end be compared exactly, with no
        // file left over from the case before.
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        const std::set<fs::path> before = entries(temporaries);
        const std::size_t fetches = Requests("GETIFSOBJ").size();
        xfKestrav400Response answer;
        (void)answer.LoadBuffer(xfToUtf8(
            L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD>"
            L"<ACTION>ConvertSaveDelete</ACTION><JOBNAME>QPADEV0001</JOBNAME><OBJNAME>" +
            std::wstring(c.object) + L"</OBJNAME><SAVEPATH>" + c.savePath + L"</SAVEPATH></KVHEAD></KVDOC>"));
        // The result of LoadBuffer is ignored, and this check stands in for it: an answer that did
        // not parse would have no save path, and the cases that expect nothing written would pass
        // for the wrong reason.
        ASSERT_EQ(answer.GetSavePath(), c.savePath);
        if (fromHost) {
            // The answer counts as processed, with 1, even in the cases where nothing is written;
            // the outcome shows in the folder alone.
            EXPECT_EQ(env->ProcessInteractiveServiceResponse(answer, format), 1);
            EXPECT_EQ(Requests("GETIFSOBJ").size(), fetches + c.fetches);
        } else {
            const fs::path downloaded = scratch.path() / "downloaded.xml";
            // A copy, because the export deletes the file it is handed and the scenario's own file
            // has to survive.
            fs::copy_file(fs::path(KV_SOURCE_DIR) / "tools/testhost/scenarios/objects/ifs/kvdemo/sql104.xml",
                          downloaded, fs::copy_options::overwrite_existing);
            if (*c.written != '\0') {
                fs::create_directories((folder / c.written).parent_path()); // as the answer's processing does
            }
            env->ExportServiceResult(answer, format, downloaded);
            EXPECT_FALSE(fs::exists(downloaded));
        }
        EXPECT_EQ(entries(temporaries), before) << "a temporary file was left behind";
        // The target "../x.xlsx" would land here, next to the service files folder, if its ".."
        // were followed.
        EXPECT_FALSE(fs::exists(folder.parent_path() / "x.xlsx"));

        // The listing contains folders too, so the parents are expected along with the file:
        // "OUT/res.xlsx" gives that file and "OUT", while "res.xlsx" has no parent and gives just
        // itself.
        std::set<fs::path> expected;
        if (*c.written != '\0') {
            expected = {folder / c.written};
            for (fs::path up = fs::path(c.written).parent_path(); !up.empty(); up = up.parent_path()) {
                expected.insert(folder / up);
            }
        }
        EXPECT_EQ(entries(folder), expected);
        if (c.writer == Writer::None) {
            return;
        }
        const std::string written = kvtest::ReadFile(folder / c.written);
        if (c.writer == Writer::Workbook) {
            // A workbook is a zip archive, and those begin with "PK". This tells the two writers
            // apart before the archive is unpacked.
            EXPECT_EQ(written.substr(0, 2), "PK");
            // The unpacked parts of an earlier workbook must go, or a cell of that one could be
            // read for this case.
            fs::remove_all(scratch.path() / "book", ec);
            const kvtest::Workbook book = kvtest::ReadWorkbook(folder / c.written, scratch.path() / "book");
            ASSERT_TRUE(book.read) << book.error;
            ASSERT_EQ(book.cells.count("A2"), 1u);
            EXPECT_EQ(book.cells.at("A2").text, note);
        } else {
            // BOF, the label at row 1, column 0, EOF.
            ASSERT_EQ(written.size(), 8u + 12u + note.size() + 4u);
            EXPECT_EQ(written.substr(0, 4), std::string("\x09\x00\x04\x00", 4));
            EXPECT_EQ(written.substr(20, note.size()), note);
            EXPECT_EQ(written.substr(written.size() - 4), std::string("\x0A\x00\x00\x00", 4));
        }
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(xfRegistrySetString(xfRegistryRoot::LocalMachine, kVersionKey, L"", c.version));
        for (const bool fromHost : {true, false}) {
            // Compares the text and not the pointers. A result that the host does not have cannot
            // have been downloaded, so the handed-in variant makes no sense for it.
            if (!fromHost && std::wstring_view(c.object) != result) {
                continue; // nothing was downloaded to hand in
            }
            SCOPED_TRACE(std::string(c.name) + (fromHost ? ", fetched from the host" : ", handed in"));
            exportOnce(c, fromHost);
        }
    }
}

TEST_F(ObjectsOnTheGateway, ClientActionsRunOnlyWhatTheUserAgreedTo) {
    xfFormatModel* format = Format(L"CUSTDSPF");
    // The list is built anew for each run because ExecuteClientActions empties it. Of its four
    // messages the first, 97 with "/bin/false", must neither ask nor start anything; the other
    // three ask one question each, in the order of the list.
    const auto run = [&](std::initializer_list<int> answers) {
        xfKestrav400MessageList list;
        list.Add(std::make_unique<xfKestrav400Message>(97, 99, L"/bin/false"));
        list.Add(std::make_unique<xfKestrav400Message>(99, 99, L"/usr/bin/prog \"a b\" c"));
        list.Add(std::make_unique<xfKestrav400Message>(96, 99, L"/kvdemo/exei-out.xml"));
        list.Add(std::make_unique<xfKestrav400Message>(95, 99, L"/UQSECOFR /WHOST$PW /C:CALL PGM(X)"));
        box.Script(answers);
        EXPECT_EQ(env->ExecuteClientActions(list, format), 0);
        EXPECT_TRUE(list.IsEmpty());
    };
    // The box keeps the questions of all runs, so "from" skips the earlier ones: 0 for the first
    // run, 3 for the second. The exact total also proves that message 97 asked nothing.
    const auto expectQuestions = [&](std::size_t from) {
        const auto shown = box.Shown();
        ASSERT_EQ(shown.size(), from + 3);
        const struct {
            unsigned id;
            const wchar_t* names;
        } questions[] = {
            {kMsgRunHostProgram, L"\na b\n"},
            {kMsgOpenHostObject, L"\nhttp://example.com/page.htm\n"}, // the object, not the answer's name
            {kMsgStartHostClient, L"\n/UQSECOFR\n/C:CALL PGM(X)\n"},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const xfMessageBoxRequest& asked = shown[from + i];
            EXPECT_EQ(asked.messageId, questions[i].id);
            EXPECT_EQ(asked.buttons, xfMsgButtons::YesNo);
            // The default button must answer No, so a user who just presses Enter agrees to
            // nothing.
            EXPECT_EQ(xfButtonAnswer(asked.buttons, asked.defaultButton), IDNO);
            EXPECT_NE(asked.text.find(questions[i].names), std::wstring::npos) << xfToUtf8(asked.text);
            // The password switch is left out of the text shown to the user, in all three
            // questions.
            EXPECT_EQ(asked.text.find(L"HOST$PW"), std::wstring::npos);
        }
    };
    run({IDYES, IDYES, IDYES});
    expectQuestions(0);
    const auto started = launcher.Started();
    ASSERT_EQ(started.size(), 2u);
    // The quotes group "a b" into one argument and are not passed on themselves.
    EXPECT_EQ(started[0].argv, (std::vector<std::wstring>{L"/usr/bin/prog", L"a b", L"c"}));
    // 95: another client with the host's switches, its password in the child's environment only.
    EXPECT_EQ(started[1].argv, (std::vector<std::wstring>{xfFromPath(install / "kestrav400"), L"/UQSECOFR",
                                                          L"/C:CALL PGM(X)"}));
    EXPECT_EQ(started[1].extraEnv, std::vector<std::wstring>{L"KV_PASSWORD=HOST$PW"});
    // 96: the answer object is fetched and processed (OPEN of a page goes to the desktop).
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"http://example.com/page.htm"});
    EXPECT_EQ(Requests("GETIFSOBJ").size(), 1u);

    run({}); // the default answer is No: nothing starts or opens
    expectQuestions(3);
    // Same totals as after the first run, so the second run added no start and no opening.
    EXPECT_EQ(launcher.Started().size(), 2u);
    EXPECT_EQ(desktop.files.size(), 1u);
}

TEST_F(ObjectsOnTheGateway, JobLogByServerVersion) {
    xfFormatModel* format = Format(L"CUSTDSPF");
    const struct {
        const wchar_t* version;
        bool hostJobLog;
    } cases[] = {{L"4.0.0.0", true}, {L"4.0.0.1", false}, {L"10.0.0.0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.version));
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = c.version;
        desktop.opened.clear();
        const std::size_t before = Requests("DSPJOBLOG").size();
        EXPECT_EQ(env->ShowJobLog(format), 1);
        if (c.hostJobLog) {
            EXPECT_EQ(Requests("DSPJOBLOG").size(), before + 1);
            EXPECT_TRUE(desktop.opened.empty());
        } else {
            EXPECT_EQ(Requests("DSPJOBLOG").size(), before);
            // The parameters are the job name, the first six characters of the program key and the
            // user. Doubling the quote in 12'456 keeps it inside its parameter instead of ending
            // it.
            EXPECT_EQ(desktop.opened,
                      std::vector<std::wstring>{L"CALL KVRTVM PARM('QPADEV0001' '12''456' 'DEMO')"});
        }
    }
}

TEST(xfObjectExecution, VersionsPartByPartAndConfinedTargets) {
    const struct {
        const wchar_t* left;
        const wchar_t* right;
        int sign;
    } versions[] = {
        {L"10.0.0.0", L"4.0.0.1", 1}, {L"4.0.0.0", L"4.0.0.1", -1}, {L"4.0.0.1", L"4.0.0.1", 0},
        {L"4.10", L"4.0.0.1", 1},     {L"", L"4.0.0.1", -1},        {L"4", L"4.0.0.0", 0},
    };
    for (const auto& v : versions) {
        SCOPED_TRACE(xfToUtf8(v.left));
        const int result = xfCompareVersions(v.left, v.right);
        // Reduces the result to -1, 0 or 1, since only its sign matters and not its size.
        EXPECT_EQ((result > 0) - (result < 0), v.sign);
    }
    // The drive and any ".." are dropped, backslashes become slashes, and the rest is placed below
    // the folder: "..\..\etc/passwd" turns into "/f/etc/passwd". When no name remains, as for
    // "C:\..\", the result is empty and callers write nothing.
    const struct {
        const wchar_t* target;
        const wchar_t* confined;
    } targets[] = {
        {L"C:\\A\\B\\r.xml", L"/f/A/B/r.xml"},
        {L"C:\\A\\r.pdf", L"/f/A/r.pdf"},
        {L"..\\..\\etc/passwd", L"/f/etc/passwd"},
        {L"/abs/x.xls", L"/f/abs/x.xls"},
        {L"C:\\..\\", L""},
        {L"", L""},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(xfToUtf8(t.target));
        EXPECT_EQ(xfConfineServiceTarget(L"/f", t.target), t.confined);
    }
    // Without a folder the result is empty too, and not a path relative to the working directory.
    EXPECT_EQ(xfConfineServiceTarget(L"", L"x"), L"");
}

TEST_F(ObjectsOnTheGateway, FieldModelsShowObjectIcons) {
    (void)xfGetHostLink(); // the host link installs the object references' icons
    xfFieldModel field;
    field.SetComponentKind(35);
    std::wstring shown;
    // The field reaches the same icons as Resolve does for these references in
    // IconsPagesAndQueriesNeedNoHost, and like there the gateway's log stays empty.
    field.FormatForDisplay(shown, L"/KESTRAV400/IMAGES/ILENTE2.GIF");
    EXPECT_EQ(shown, L"#BMP(2027)");
    field.FormatForDisplay(shown, L"exec://CALL X");
    EXPECT_EQ(shown, L"#BMP(2025)");
    EXPECT_EQ(LogSize(), 0u);
}

} // namespace
