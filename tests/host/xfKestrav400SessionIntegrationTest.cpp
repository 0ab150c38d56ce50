// The session against the simulated host gateway: what reaches the host, and what the answers become.
#include "xfKestrav400Session.h"

#include "CZZCompressionLibrary32Wrapper.h"
#include "kvGatewayLog.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfHostCodeTables.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfRequestLog.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;

// Turns Latin-1 fixture bytes into the UTF-8 text that the gateway's log is compared with: the
// byte E9 of a fixture becomes the two bytes C3 A9.
std::string latin1ToUtf8(const std::string& bytes) {
    return xfToUtf8(xfDecode(bytes, xfCodePage::Latin1));
}

// Base of the tests here. It gives each one a fresh environment and a scratch folder, so settings,
// logs and target files of one test are not seen by the next. Gateways and sessions are locals of
// the test bodies, so they are gone before TearDown runs.
class SessionIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        // The global accessor receives a raw pointer while the fixture keeps ownership, so the
        // pointer must be cleared before env is destroyed. It has to be set before a session is
        // opened.
        xfSetEnvironment(env.get());
        env->SetApplicationName(L"KESTRAV400");
        env->SetUser(L"DEMO");
        env->SetHost(L"127.0.0.1:4400");
    }
    void TearDown() override {
        // Several tests switch the UTF-8 flag on. It is process-wide, so without this reset a
        // later test that expects translated documents would depend on the order of the tests.
        xfXmlSetUtf8(0);
        // The global pointer is cleared first and the object destroyed second; the other way round
        // the pointer would dangle in between.
        xfSetEnvironment(nullptr);
        env.reset();
        xfRemoveProcessTempFolder();
    }

    // The first argument is the inside of a JSON object, such as a "rules" or "faults" member,
    // without the outer braces. The map gives the answer files by name and content. The folder is
    // the same at each call, so a test writes one scenario.
    std::string Scenario(const std::string& rulesAndFaults, const std::map<std::string, std::string>& files = {}) {
        return kvtest::WriteScenario(scratch.path() / "scenario", rulesAndFaults, files);
    }

    // Returns a connected session that has sent nothing yet: the tests count log entries from
    // their own first request, and a wrong password shows up at the first Get, not here.
    std::unique_ptr<xfKestrav400Session> Open(const kvtest::TestGateway& gateway,
                                              const wchar_t* password = L"DEMO1234", bool https = false) {
        auto session = std::make_unique<xfKestrav400Session>(L"KESTRAV400 2.0");
        const std::string url = std::string(https ? "https" : "http") + "://" + gateway.hostAndPort() +
                                "/kestrav400p/jxxhtml09.pgm";
        // EXPECT is used here and below because the fatal ASSERT macros need a function returning
        // void, and this one returns the session. After a failure the test carries on with an
        // unconnected session.
        EXPECT_TRUE(session->SetURL(xfFromUtf8(url)));
        // The name is given in lower case on purpose of the check further down: the gateway's log
        // is expected to show DEMO.
        session->SetUserName(L"demo");
        session->SetPassword(password);
        EXPECT_TRUE(session->Connect(false));
        return session;
    }

    static std::vector<Json> Log(const kvtest::TestGateway& gateway) { return kvtest::GatewayLog(gateway); }

    // The request-log copies written so far whose names end with the suffix.
    std::vector<std::string> RequestLogCopies(const std::string& suffix) {
        // Collects contents, not names. A folder that can't be opened gives an empty list through
        // the error code instead of an exception. Directory order is unspecified, so callers
        // compare the whole list only where a single copy is expected.
        std::vector<std::string> copies;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(xfToPath(env->GetLogDirectory()), ec)) {
            const std::string name = e.path().filename().string();
            // The length test comes first because the subtraction on the next line would wrap
            // around for a name shorter than the suffix. A name equal to the suffix is left out as
            // well.
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                copies.push_back(kvtest::ReadFile(e.path()));
            }
        }
        return copies;
    }

    // Holds scenario, source and target files. Being declared before env, it is destroyed after
    // it.
    kvtest::ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
};

// A small well-formed document that rules can pad to an exact size. The tests then compare the
// start of the answer with this text.
const std::string kXmlAnswer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED</ACTION>"
    "</KVHEAD></KVDOC>\n";

TEST_F(SessionIntegration, GetAndPostReachTheHostAsSent) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    // Switched on before the first request, since the copies checked at the end must include that
    // one.
    env->SetRequestLog(1);
    auto session = Open(gateway);

    // The value holds the characters that would break a query apart. Left raw, its "&K18=x" would
    // reach the host as a second K18 next to the real K18=A, and "+" could be read as a space.
    const std::wstring job = L"QPADEV 0001&K18=x+%";
    EXPECT_GT(session->Get(L"ACTION=ALIVE&JOBNAME=" + xfEncodeQueryValue(job) + L"&K18=A&KPGM18=B"), 0);
    EXPECT_EQ(session->GetStatus(), 200);
    EXPECT_EQ(session->GetContentType(), L"application/kv-xml-doc");
    EXPECT_EQ(session->GetAnswer().substr(0, 5), "<?xml");

    // ISO-8859-1 document, not yet UTF-8: through the request table, back to the same text at the host.
    xfXmlSetUtf8(0);
    // The accented letters, the section sign and FF lie in the upper half of Latin-1, where a
    // wrong table entry would show. The P element carries the password that the logs must mask.
    const std::string latin =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<KVDOC><KVHEAD><ACTION>GETENVS"
        "</ACTION><U>DEMO</U><P>segreta</P><TEXT>citt\xE0 perch\xE9 \xA7 \xFF</TEXT></KVHEAD>"
        "</KVDOC>\n";
    std::string body = latin;
    // Post takes the buffer by reference and translates it in place, which is why a copy is sent
    // and the original kept for the comparisons.
    EXPECT_GT(session->Post(body), 0);
    std::string translated = latin;
    // Source and destination are the same buffer, which the table translation allows because it
    // maps byte for byte. This expectation shows that Post uses this table; that the table suits
    // the host is shown by the logged body further down.
    xfTranslateBuffer(translated.size(), translated.data(), translated.data());
    EXPECT_EQ(body, translated); // the caller's buffer holds the host's bytes

    // UTF-8 documents go as they are.
    xfXmlSetUtf8(1);
    // The text contains the euro sign, three bytes in UTF-8 and absent from ISO-8859-1, so a
    // detour through the Latin-1 table could not give the same bytes back.
    const std::string utf8 =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>GETKVCMD</ACTION>"
        "<TEXT>citt\xC3\xA0 \xE2\x82\xAC</TEXT></KVHEAD></KVDOC>\n";
    // The previous Post left translated bytes in the buffer, so it is filled anew.
    body = utf8;
    EXPECT_GT(session->Post(body), 0);
    EXPECT_EQ(body, utf8);

    const std::vector<Json> log = Log(gateway);
    // Three calls, three entries: opening the session added none. The check is fatal because the
    // indexing below relies on it.
    ASSERT_EQ(log.size(), 3u);
    for (const Json& e : log) {
        EXPECT_EQ(e["user"].text, "DEMO");
        EXPECT_EQ(e["agent"].text, "KESTRAV400 2.0");
        EXPECT_EQ(e["path"].text, "/kestrav400p/jxxhtml09.pgm");
        EXPECT_EQ(e["status"].text, "200");
    }
    EXPECT_EQ(log[0]["method"].text, "GET");
    // The decoded value equals the original job name, so the escaping survived the whole trip; K18
    // is still A and was not replaced by the x inside the job name.
    EXPECT_EQ(log[0]["query"]["JOBNAME"].text, xfToUtf8(job));
    EXPECT_EQ(log[0]["query"]["K18"].text, "A");
    EXPECT_EQ(log[1]["method"].text, "POST");
    EXPECT_EQ(log[1]["content_type"].text, "application/octet-stream;");
    EXPECT_EQ(log[1]["encoding"].text, "ebcdic");
    // The conversion to UTF-8 comes before the masking, since the log holds UTF-8. The seven
    // letters of the password give way to eight asterisks, so the expected text is one byte longer
    // than the sent one.
    std::string masked = latin1ToUtf8(latin);
    masked.replace(masked.find("segreta"), 7, "********"); // the gateway's own log masks passwords too
    EXPECT_EQ(log[1]["body"].text, masked);
    EXPECT_EQ(log[2]["encoding"].text, "utf-8");
    EXPECT_EQ(log[2]["body"].text, utf8);

    // The request log holds the query and the documents as the client had them, passwords masked.
    EXPECT_EQ(RequestLogCopies("get_.txt"),
              std::vector<std::string>{
                  "/kestrav400p/jxxhtml09.pgm?ACTION=ALIVE&JOBNAME=QPADEV%200001%26K18%3Dx%2B%25"
                  "&K18=A&KPGM18=B"});
    const std::vector<std::string> posts = RequestLogCopies("post.xml");
    // Without this check the loop below would pass on an empty list and prove nothing about the
    // masking.
    ASSERT_FALSE(posts.empty());
    for (const std::string& copy : posts) {
        EXPECT_EQ(copy.find("segreta"), std::string::npos);
    }
}

TEST_F(SessionIntegration, StatusRulesDecideSuccess) {
    const std::string html = "<html><body>Server error</body></html>";
    // Each action picks one combination of status, type and body. 298 and 299 sit on the two sides
    // of the limit for success, and MOVED points to an action that would succeed if the redirect
    // were followed.
    kvtest::TestGateway gateway({Scenario(R"("rules": [
        {"action": "S298", "status": 298, "answer": "ok.xml"},
        {"action": "S299", "status": 299, "answer": "ok.xml"},
        {"action": "HTML", "type": "text/html", "answer": "page.html"},
        {"action": "HTMLPARAM", "type": "text/html; charset=UTF-8", "answer": "page.html"},
        {"action": "OCTETPARAM", "type": "application/octet-stream; name=x", "answer": "ok.xml"},
        {"action": "EMPTY", "empty": true},
        {"action": "MOVED", "status": 302, "answer": "ok.xml",
         "headers": {"Location": "/kestrav400p/jxxhtml09.pgm?ACTION=ALIVE"}}
    ])",
                                          {{"page.html", html}})});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    // A status of 200 is not enough for success: HTML fails by its content type, with or without a
    // charset, and EMPTY fails for want of a body. NOSUCHACTION has no rule and gets the gateway's
    // 404.
    struct Case {
        const wchar_t* action;
        bool succeeds;
        long status;
    } cases[] = {
        {L"S298", true, 298},       {L"S299", false, 299},         {L"HTML", false, 200},
        {L"HTMLPARAM", false, 200}, {L"OCTETPARAM", true, 200},    {L"EMPTY", false, 200},
        {L"MOVED", false, 302},     {L"NOSUCHACTION", false, 404},
    };
    for (const Case& c : cases) {
        const long size = session->Get(std::wstring(L"ACTION=") + c.action);
        EXPECT_EQ(size > 0, c.succeeds) << c.action;
        // The return value and the stored size must agree, so a failed request can't leave the
        // previous answer's size behind.
        EXPECT_EQ(session->GetAnswerSize() > 0, c.succeeds) << c.action;
        EXPECT_EQ(session->GetStatus(), c.status) << c.action;
    }
    // "application/octet-stream" with parameters is no zip archive: the XML answer is in the buffer.
    session->Get(L"ACTION=OCTETPARAM");
    // The parameter after the semicolon decides this: the same type without it is treated as an
    // archive in the tests that serve zip files.
    EXPECT_EQ(session->GetAnswer().substr(0, 5), "<?xml");
    // A failed status leaves what arrived in the answer file.
    session->Get(L"ACTION=HTML");
    EXPECT_EQ(kvtest::ReadFile(session->GetAnswerFile()), html);

    // The redirect was not followed: every request is one of ours.
    const std::vector<Json> log = Log(gateway);
    // Eight cases and the two extra requests make ten. A followed redirect would add an ALIVE
    // entry and make eleven.
    ASSERT_EQ(log.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(log[i]["query"]["ACTION"].text, xfToUtf8(cases[i].action));
    }

    // Wrong credentials: 401 at once, never repeated.
    auto refused = Open(gateway, L"WRONG");
    // This is a second session with its own state. Its first answer is the 401, so there is no
    // earlier success that would justify a reconnect.
    EXPECT_EQ(refused->Get(L"ACTION=ALIVE"), 0);
    EXPECT_EQ(refused->GetStatus(), 401);
    // One entry more than before, eleven in total; a silent repeat would show as a twelfth.
    EXPECT_EQ(Log(gateway).size(), std::size(cases) + 3);
}

TEST_F(SessionIntegration, A401AfterSuccessReconnectsOnce) {
    // A fault is used up after "count" requests. With a count of 1 a repeat would get a normal
    // answer, so the return value alone tells whether one took place; RETRY has 2, so that its
    // repeat fails too.
    kvtest::TestGateway gateway({Scenario(R"("faults": [
        {"action": "KVRTVMSG", "status": 401, "count": 1},
        {"action": "IDLE", "status": 401, "count": 1},
        {"action": "RETRY", "status": 401, "count": 2}
    ])")});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    EXPECT_EQ(session->Get(L"ACTION=KVRTVMSG&USER=DEMO"), 0); // first answer of the connection: no repeat
    EXPECT_GT(session->Get(L"ACTION=ALIVE"), 0);
    // The flag is 1 after a successful answer. That is the state in which the next 401 leads to a
    // reconnect.
    EXPECT_EQ(session->IsAnswered(), 1);
    EXPECT_GT(session->Get(L"ACTION=IDLE"), 0);                  // reconnected and repeated
    EXPECT_EQ(session->Get(L"ACTION=RETRY&K18=A&JOBNAME=J"), 0); // the repeat got a 401 too
    EXPECT_EQ(session->GetStatus(), 401);
    // The flag falls back to 0 after the second 401 while the connection stays, so the session
    // remains usable, as the ALIVE that follows shows.
    EXPECT_EQ(session->IsAnswered(), 0);
    EXPECT_TRUE(session->HasConnection());
    EXPECT_GT(session->Get(L"ACTION=ALIVE"), 0);

    std::vector<std::pair<std::string, std::string>> seen;
    for (const Json& e : Log(gateway)) {
        seen.emplace_back(e["query"]["ACTION"].text, e["status"].text);
    }
    // Five calls give seven entries: IDLE and RETRY appear twice, while KVRTVMSG, refused before
    // any success, appears once.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"KVRTVMSG", "401"}, {"ALIVE", "200"}, {"IDLE", "401"}, {"IDLE", "200"},
        {"RETRY", "401"},    {"RETRY", "401"}, {"ALIVE", "200"}};
    EXPECT_EQ(seen, expected);
}

// A POST the host may already have acted on goes once: not again by the transport on a fresh connection
// when the kept-alive one closed unanswered, and not again after the reconnect that a 401 brings.
TEST_F(SessionIntegration, APostIsNeverSentTwice) {
    // The faults for the action are used in order: the first POST is dropped, the second gets the
    // 401, the third is answered. A hidden resend inside the first Post would use up the 401, and
    // the second Post would then succeed and fail its check.
    kvtest::TestGateway gateway({Scenario(R"("faults": [
        {"action": "GETKVCMD", "drop": true, "count": 1},
        {"action": "GETKVCMD", "status": 401, "count": 1}
    ])")});
    ASSERT_TRUE(gateway.running());
    xfXmlSetUtf8(1);
    auto session = Open(gateway);
    const std::string request =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>GETKVCMD</ACTION></KVHEAD></KVDOC>\n";
    EXPECT_GT(session->Get(L"ACTION=ALIVE"), 0); // the connection is kept alive from here

    // Post may rewrite the buffer it gets, so each of the three posts starts from a fresh copy of
    // the request.
    std::string body = request;
    EXPECT_EQ(session->Post(body), 0);
    // The text must say that the request was not repeated, because the return value 0 looks the
    // same as for other failures and the caller can't know whether the host acted on it.
    EXPECT_NE(session->GetLastErrorText().find(L"not sent again"), std::wstring::npos)
        << xfToUtf8(session->GetLastErrorText());
    body = request;
    EXPECT_EQ(session->Post(body), 0);
    EXPECT_EQ(session->GetStatus(), 401);
    // The 401 is reported as it is, yet the connection is ready for use again, so the caller can
    // decide to post once more.
    EXPECT_TRUE(session->HasConnection());
    body = request;
    EXPECT_GT(session->Post(body), 0);

    std::vector<std::string> statuses;
    for (const Json& e : kvtest::GatewayRequests(gateway, "GETKVCMD")) {
        statuses.push_back(e["status"].text);
    }
    // The dropped request is logged with status 0 because it got no answer. Three posts, three
    // entries: a repeat by the session or the transport would add a fourth.
    EXPECT_EQ(statuses, (std::vector<std::string>{"0", "401", "200"}));
}

TEST_F(SessionIntegration, AnswersByContentType) {
    std::string bigXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC>";
    // Rows of 33 bytes are added until the text reaches 300,000 bytes, well past the initial
    // buffer, so both the unpacked and the plain answer force it to grow.
    while (bigXml.size() < 300000) {
        bigXml += "<ROW>0123456789 abcdefghij</ROW>\n";
    }
    bigXml += "</KVDOC>\n";
    // The expected bytes come from the file of the default scenario itself, so a change to that
    // file needs no change here.
    const std::string clienti =
        kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default/ifs/kvdemo/clienti.txt");
    // The content of notzip.bin starts with the signature of a zip entry but has no archive behind
    // it, so looking at the first bytes would not be enough to find the fault.
    kvtest::TestGateway gateway({Scenario(R"("rules": [
        {"action": "ZIPDOC", "answer": "big.xml", "zip": true},
        {"action": "BIGDOC", "answer": "big.xml"},
        {"action": "BADZIP", "type": "application/octet-stream", "answer": "notzip.bin"},
        {"action": "NOOBJECT", "type": "application/kv-binary-object", "empty": true}
    ])",
                                          {{"big.xml", bigXml}, {"notzip.bin", "PK\x03\x04 broken"}})});
    ASSERT_TRUE(gateway.running());
    env->SetRequestLog(1);
    auto session = Open(gateway);
    const fs::path target = scratch.path() / "target.dat";
    // The query stops at "ZIP=" so that the calls below append N for the plain object or Y for the
    // zipped one.
    const std::wstring object = L"ACTION=GETIFSOBJ&IFSOBJNAME=/kvdemo/clienti.txt&DELOBJ=NO&ZIP=";

    // A zip archive: unpacked into the buffer (grown past 131072 bytes), or into the target file.
    EXPECT_EQ(session->Get(L"ACTION=ZIPDOC"), static_cast<long>(bigXml.size()));
    EXPECT_EQ(session->GetAnswer(), bigXml);
    EXPECT_GE(session->GetBufferCapacity(), static_cast<long>(bigXml.size()));
    EXPECT_EQ(kvtest::ReadFile(session->GetAnswerFile()), bigXml);
    // The log copy is the unpacked document. This must be checked before the next requests, which
    // may add copies of their own, since the list is expected to have one element.
    EXPECT_EQ(RequestLogCopies("rsp_.txt"), std::vector<std::string>{bigXml});
    EXPECT_EQ(session->Get(L"ACTION=ZIPDOC", target), static_cast<long>(bigXml.size()));
    EXPECT_EQ(kvtest::ReadFile(target), bigXml);
    EXPECT_EQ(kvtest::ReadFile(xfToPath(env->GetLogDirectory()) / "hostrsp.xml"), bigXml);

    // An XML answer larger than the buffer.
    EXPECT_EQ(session->Get(L"ACTION=BIGDOC"), static_cast<long>(bigXml.size()));
    EXPECT_EQ(session->GetAnswer(), bigXml);

    // A binary object stays in the answer file, or is copied to the target.
    EXPECT_EQ(session->Get(object + L"N"), static_cast<long>(clienti.size()));
    EXPECT_EQ(kvtest::ReadFile(session->GetAnswerFile()), clienti);
    // With the target removed, the next call also shows that Get creates a missing file; later
    // calls replace an existing one.
    fs::remove(target);
    EXPECT_GT(session->Get(object + L"N", target), 0);
    EXPECT_EQ(kvtest::ReadFile(target), clienti);
    EXPECT_EQ(session->GetAnswer(), ""); // an answer that went to a target is not in the buffer
    // An XML answer checked on its way into a target is the answer in the buffer too.
    EXPECT_EQ(session->Get(L"ACTION=BIGDOC", target), static_cast<long>(bigXml.size()));
    EXPECT_EQ(session->GetAnswer(), bigXml);
    EXPECT_EQ(kvtest::ReadFile(target), bigXml);

    // A zipped object stays zipped without a target, and arrives unpacked in one.
    EXPECT_GT(session->Get(object + L"Y"), 0);
    // Without a target the object is kept as it was transferred, and "PK" is how a zip file
    // starts.
    EXPECT_EQ(kvtest::ReadFile(session->GetAnswerFile()).substr(0, 2), "PK");
    kvtest::WriteFile(target, "old");
    // The return value is the size of the unpacked object, not of the transferred archive, and the
    // old content of the target is gone.
    EXPECT_EQ(session->Get(object + L"Y", target), static_cast<long>(clienti.size()));
    EXPECT_EQ(kvtest::ReadFile(target), clienti);

    // A broken archive or an empty answer fails and leaves the target as it was.
    kvtest::WriteFile(target, "kept");
    EXPECT_EQ(session->Get(L"ACTION=BADZIP", target), 0);
    EXPECT_EQ(session->Get(L"ACTION=NOOBJECT", target), 0);
    // One check covers both failures, because the target is not written again between them.
    EXPECT_EQ(kvtest::ReadFile(target), "kept");

    // A whole object asked for by its path.
    EXPECT_GT(session->Get(L"/kvdemo/clienti.txt", {}, true), 0);
    EXPECT_EQ(session->GetCurrentObject(), L"/kvdemo/clienti.txt");
    EXPECT_EQ(Log(gateway).back()["path"].text, "/kvdemo/clienti.txt");
}

TEST_F(SessionIntegration, UploadSendsNameBlockThenFile) {
    // The fault hits one upload and is then used up, so the first PostFile must be the one that
    // expects the 500.
    kvtest::TestGateway gateway(
        {Scenario(R"("faults": [{"action": "*UPLOAD", "when": {}, "status": 500, "count": 1}])")});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    // The byte E9 is a single Latin-1 letter. It shows in the log whether the file was translated
    // for the host and read back correctly there.
    const std::string doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KVDOC><V>perch\xE9</V>" +
                            std::string(3000, 'x') + "</KVDOC>";
    const std::string text(2500, 'z');
    kvtest::WriteFile(scratch.path() / "doc.xml", doc);
    kvtest::WriteFile(scratch.path() / "text.txt", text);
    kvtest::WriteFile(scratch.path() / "empty.txt", "");

    // The last argument decides the translation: true makes the body arrive as EBCDIC, as for the
    // XML document, and false leaves it as UTF-8, as for the plain text. The result is 1 or 0, not
    // a size as with Post.
    EXPECT_EQ(session->PostFile(scratch.path() / "doc.xml", L"/KESTRAV400/temp/PGMUPD.xml", true), 0); // 500
    EXPECT_EQ(session->GetStatus(), 500);
    EXPECT_EQ(session->PostFile(scratch.path() / "doc.xml", L"/KESTRAV400/temp/citt\u00E0.xml", true), 1);
    EXPECT_EQ(session->PostFile(scratch.path() / "text.txt", L"/tmp/text.txt", false), 1);
    // The name has 5 + 250 + 10 = 265 characters. The block keeps 259, so it ends in "0123" and
    // the last six digits are lost, while the upload still counts as successful.
    const std::wstring longName = L"/tmp/" + std::wstring(250, L'n') + L"0123456789";
    EXPECT_EQ(session->PostFile(scratch.path() / "text.txt", longName, false), 1);
    EXPECT_EQ(session->PostFile(scratch.path() / "empty.txt", L"/tmp/empty.txt", false), 0);
    EXPECT_EQ(session->PostFile(scratch.path() / "missing.txt", L"/tmp/missing.txt", false), 0);

    const std::vector<Json> log = Log(gateway);
    // Six calls, four entries. The 500 counts as sent, and the two local failures end before any
    // traffic.
    ASSERT_EQ(log.size(), 4u); // nothing sent for the empty and the missing file
    EXPECT_EQ(log[0]["status"].text, "500");
    EXPECT_EQ(log[1]["content_type"].text, "application/kv-file-encoded;");
    EXPECT_EQ(log[1]["agent"].text, "KESTRAV400 2.0");
    EXPECT_EQ(log[1]["upload_name"].text, "/KESTRAV400/temp/citt\xC3\xA0.xml");
    EXPECT_EQ(log[1]["encoding"].text, "ebcdic");
    EXPECT_EQ(log[1]["body"].text, latin1ToUtf8(doc));
    EXPECT_EQ(log[2]["upload_name"].text, "/tmp/text.txt");
    EXPECT_EQ(log[2]["encoding"].text, "utf-8");
    EXPECT_EQ(log[2]["body"].text, text);
    EXPECT_EQ(log[3]["upload_name"].text,
              xfToUtf8(longName.substr(0, 259))); // the name block holds 259 bytes
    // The two calls just before returned 0 and the error code is still kErrorNone, so a caller has
    // to look at the return value for an empty or missing file.
    EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorNone);
}

TEST_F(SessionIntegration, HttpsOnlyWithATrustedCertificate) {
    // The second value makes the gateway serve https with its own certificate, which no installed
    // authority vouches for.
    kvtest::TestGateway gateway({"", true});
    ASSERT_TRUE(gateway.running());
    ASSERT_FALSE(gateway.certificate().empty());
    // Answers message boxes in place of a user and records them. It is declared before the scoped
    // installer, so it outlives the period in which it is installed.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes(boxes);

    auto untrusted = Open(gateway, L"DEMO1234", true);
    EXPECT_EQ(untrusted->IsSecure(), 1);
    // Get fails on the unknown authority without asking the user. The count of one box below
    // covers this call and the Post together, so a question from here would be noticed.
    EXPECT_EQ(untrusted->Get(L"ACTION=ALIVE"), 0);
    EXPECT_EQ(untrusted->GetLastError(), xfKestrav400Session::kErrorInvalidCa);
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>GETENVS</ACTION></KVHEAD>"
        "</KVDOC>";
    // With the flag set Post leaves the buffer unchanged, so the same body can be sent again by
    // the trusted session below.
    xfXmlSetUtf8(1);
    EXPECT_EQ(untrusted->Post(body), 0);
    EXPECT_EQ(untrusted->GetLastError(), xfKestrav400Session::kErrorInvalidCa);
    // The post asked whether to trust the host; its default answer, No, trusts nothing.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The handshake failed before a request was written, so neither the query nor the document
    // reached the host.
    EXPECT_TRUE(gateway.logLines().empty());

    // The test trusts the gateway's certificate through a CA file.
    env->SetTrustedCaFile(xfFromPath(gateway.certificate()));
    // A new session is opened after the CA file is set, so the check does not lean on anything the
    // refused session may have kept.
    auto trusted = Open(gateway, L"DEMO1234", true);
    EXPECT_GT(trusted->Get(L"ACTION=ALIVE"), 0);
    EXPECT_GT(trusted->Post(body), 0);
    EXPECT_EQ(trusted->GetLastError(), xfKestrav400Session::kErrorNone);
    // The certificate names "localhost" too.
    ASSERT_TRUE(trusted->SetURL(
        xfFromUtf8("https://localhost:" + std::to_string(gateway.port()) + "/kestrav400p/x")));
    // After a new URL the session needs another Connect before the next request goes to that
    // address.
    ASSERT_TRUE(trusted->Connect());
    EXPECT_GT(trusted->Get(L"/kvdemo/clienti.txt", {}, true), 0);
    const std::vector<Json> log = Log(gateway);
    // Two requests by the first address and one by "localhost"; the refused session contributed
    // none.
    ASSERT_EQ(log.size(), 3u);
    for (const Json& e : log) {
        EXPECT_EQ(e["pragma"].text, "no-cache"); // secure requests are never answered from a cache
    }
}

TEST_F(SessionIntegration, PlainRequestsAskForNoPragma) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    // The temporary session lives until the end of this statement, so it is already closed when
    // the log is read.
    EXPECT_GT(Open(gateway)->Get(L"ACTION=ALIVE"), 0);
    ASSERT_EQ(Log(gateway).size(), 1u);
    // The log shows "null" for a header that did not come, the counterpart of the "no-cache"
    // expected over https.
    EXPECT_EQ(Log(gateway)[0]["pragma"].text, "null");
}

TEST_F(SessionIntegration, ACertificateForAnotherNameIsTheNameError) {
    const std::string folder = Scenario(R"("certificate_name": "kv-elsewhere.invalid")");
    kvtest::TestGateway gateway({folder, true});
    ASSERT_TRUE(gateway.running());
    // With the authority accepted, the name is the one thing left to object to. Without this line
    // the unknown authority could be reported instead, and the test would not tell the two errors
    // apart.
    env->SetTrustedCaFile(xfFromPath(gateway.certificate())); // trusted, but made for another host
    auto session = Open(gateway, L"DEMO1234", true);
    EXPECT_EQ(session->Get(L"ACTION=ALIVE"), 0);
    EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorCertificateName)
        << xfToUtf8(session->GetLastErrorText());
    EXPECT_FALSE(session->GetLastErrorText().empty());
    // As with the unknown authority, the session gives up before a request is sent.
    EXPECT_TRUE(gateway.logLines().empty());
}

// Every way an answer can fail: the request gives nothing, says why, and a target file stays as it was
// with nothing left beside it.
TEST_F(SessionIntegration, FailedAnswersSayWhyAndKeepTheTarget) {
    const std::string object(300000, 'o');
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED" +
        std::string(4000, ' ') + "</ACTION></KVHEAD></KVDOC>\n";
    // Most faults have a count of 2 because each case asks twice, once with a target and once
    // without. GARBAGE has 4, which leaves room for a second try on a fresh connection in both
    // calls. The cut faults depend on the CUT parameter, so the plain DOCUMENT and OBJECT at the
    // end are answered whole.
    kvtest::TestGateway gateway(
        {Scenario(R"("rules": [
        {"action": "MALFORMED", "answer": "malformed.xml"},
        {"action": "DOCUMENT", "answer": "document.xml"},
        {"action": "OBJECT", "type": "application/kv-binary-object", "answer": "object.bin"},
        {"action": "EMPTY", "empty": true},
        {"action": "PAGE", "type": "text/html", "answer": "object.bin"},
        {"action": "BADZIP", "type": "application/octet-stream", "answer": "object.bin"},
        {"action": "BADZIPPEDOBJECT", "type": "application/kv-zipped-object", "answer": "object.bin"}
    ], "faults": [
        {"action": "S401", "status": 401, "count": 2},
        {"action": "S403", "status": 403, "count": 2},
        {"action": "S404", "status": 404, "count": 2},
        {"action": "S500", "status": 500, "count": 2},
        {"action": "DOCUMENT", "when": {"CUT": "close"}, "cut": "close", "count": 2},
        {"action": "DOCUMENT", "when": {"CUT": "length"}, "cut": "length", "count": 2},
        {"action": "OBJECT", "when": {"CUT": "length"}, "cut": "length", "count": 2},
        {"action": "OBJECT", "when": {"CUT": "chunked"}, "cut": "chunked", "count": 2},
        {"action": "GARBAGE", "garbage": true, "count": 4}
    ])",
                  {{"malformed.xml", "<?xml version=\"1.0\"?>\n<KVDOC><KVHEAD></KVDOC>\n"},
                   {"document.xml", document},
                   {"object.bin", object}})});
    ASSERT_TRUE(gateway.running());
    using S = xfKestrav400Session;
    // S401 has to come first. No request has succeeded by then, so its 401 is not repeated; after
    // a success one call would use up both faults and the second would find a normal answer.
    struct Case {
        const wchar_t* query;
        long error;
        // False for the two faults that only a check of the XML reveals. A body cut with a stated
        // length or inside a chunk is noticed by the transport, but a body ended by closing the
        // connection looks complete.
        bool failsWithoutTarget; // the response reader judges a document in the buffer itself
    } cases[] = {
        {L"ACTION=S401", S::kErrorHttpStatus, true},
        {L"ACTION=S403", S::kErrorHttpStatus, true},
        {L"ACTION=S404", S::kErrorHttpStatus, true},
        {L"ACTION=S500", S::kErrorHttpStatus, true},
        {L"ACTION=NOSUCHACTION", S::kErrorHttpStatus, true},
        {L"ACTION=EMPTY", S::kErrorInvalidServerResponse, true},
        {L"ACTION=PAGE", S::kErrorInvalidServerResponse, true},
        {L"ACTION=BADZIP", S::kErrorInvalidServerResponse, true},
        {L"ACTION=MALFORMED", S::kErrorInvalidServerResponse, false},
        {L"ACTION=DOCUMENT&CUT=close", S::kErrorInvalidServerResponse, false},
        {L"ACTION=DOCUMENT&CUT=length", S::kErrorConnectionAborted, true},
        {L"ACTION=OBJECT&CUT=length", S::kErrorConnectionAborted, true},
        {L"ACTION=OBJECT&CUT=chunked", S::kErrorConnectionAborted, true},
        {L"ACTION=GARBAGE", S::kErrorInvalidServerResponse, true},
    };
    // The target has a folder of its own, so a count of one entry proves that no temporary file
    // was left next to it.
    const fs::path folder = scratch.path() / "targets";
    fs::create_directories(folder);
    const fs::path target = folder / "target.dat";
    auto session = Open(gateway);
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.query));
        // Written anew for each case, so that damage done in one case can't be mistaken for that
        // of the next.
        kvtest::WriteFile(target, "kept");
        EXPECT_EQ(session->Get(c.query, target), 0);
        EXPECT_EQ(session->GetLastError(), c.error);
        EXPECT_FALSE(session->GetLastErrorText().empty());
        EXPECT_EQ(session->GetAnswerSize(), 0);
        EXPECT_EQ(session->GetAnswer(), "");
        EXPECT_EQ(kvtest::ReadFile(target), "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

        // The same request without a target. Here the malformed and the closed-off document are
        // handed over as they came, with no error, and judging them is left to the reader of the
        // buffer.
        const long size = session->Get(c.query);
        EXPECT_EQ(size == 0, c.failsWithoutTarget);
        EXPECT_EQ(session->GetLastError(), c.failsWithoutTarget ? c.error : S::kErrorNone);
        // The answer ends where the received bytes end; a view that ran on into unused buffer
        // space would contain zero bytes.
        EXPECT_EQ(session->GetAnswer().find('\0'), std::string_view::npos);
    }
    // The same answers whole do replace the target, each through a rename beside it.
    EXPECT_EQ(session->Get(L"ACTION=DOCUMENT", target), static_cast<long>(document.size()));
    EXPECT_EQ(kvtest::ReadFile(target), document);
    EXPECT_EQ(session->Get(L"ACTION=OBJECT", target), static_cast<long>(object.size()));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two strings of 300,000 bytes.
    EXPECT_TRUE(kvtest::ReadFile(target) == object);
    EXPECT_EQ(session->GetLastError(), S::kErrorNone);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A zip answer that expands beyond the limit of the settings fails at once and leaves the target alone.
TEST_F(SessionIntegration, ZippedAnswersBeyondTheLimitAreRefused) {
    const fs::path archive = scratch.path() / "zeros.zip";
    {
        // 4 << 20 is 4,194,304 bytes, which lies between the limits of 1 and 8 MB used below,
        // while the zeros shrink to a very small archive. The size of the transfer therefore gives
        // no hint of the unpacked size.
        const std::string zeros(4u << 20, '\0');
        int err = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // The source refers to the string's memory without copying it, and the last 0 tells libzip
        // not to free it. The string must therefore live until zip_close, which is when the data
        // is read.
        zip_file_add(z, "zeros.bin", zip_source_buffer(z, zeros.data(), zeros.size(), 0), 0);
        // libzip writes the archive to disk here, so this has to succeed before the scenario reads
        // the file back.
        ASSERT_EQ(zip_close(z), 0);
    }
    kvtest::TestGateway gateway({Scenario(R"("rules": [
        {"action": "ZEROS", "type": "application/octet-stream", "answer": "zeros.zip"},
        {"action": "ZEROSOBJ", "type": "application/kv-zipped-object", "answer": "zeros.zip"}
    ])",
                                          {{"zeros.zip", kvtest::ReadFile(archive)}})});
    ASSERT_TRUE(gateway.running());
    // One megabyte, a quarter of what the archive unpacks to.
    xfWriteProfileInt(L"KESTRAV400", L"MaxUnzippedSizeMB", 1);
    auto session = Open(gateway);
    const fs::path target = scratch.path() / "target.dat";
    // The general zip answer and the zipped object are both tried, since the limit must hold for
    // each of the two content types.
    for (const wchar_t* query : {L"ACTION=ZEROS", L"ACTION=ZEROSOBJ"}) {
        SCOPED_TRACE(xfToUtf8(query));
        kvtest::WriteFile(target, "kept");
        EXPECT_EQ(session->Get(query, target), 0);
        EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorInvalidServerResponse);
        EXPECT_NE(session->GetLastErrorText().find(L"limit"), std::wstring::npos);
        EXPECT_EQ(kvtest::ReadFile(target), "kept");
    }
    EXPECT_EQ(session->Get(L"ACTION=ZEROS"), 0);
    EXPECT_EQ(session->GetAnswer(), "");
    // The session opened under the lower limit follows the new value, so the setting is not fixed
    // when the session is opened.
    xfWriteProfileInt(L"KESTRAV400", L"MaxUnzippedSizeMB", 8);
    EXPECT_EQ(session->Get(L"ACTION=ZEROSOBJ", target), 4l << 20);
    EXPECT_EQ(fs::file_size(target), 4u << 20);
}

// Each kind of answer holds what it can: a screen answer read into memory at most 9,999 rows of the largest
// record, an object or a file at most the download setting. A body beyond its kind's bound is refused as it
// arrives, keeps nothing, and leaves the target and the session as they were.
TEST_F(SessionIntegration, AnswersBeyondWhatTheirKindHoldsAreRefused) {
    // 1 << 20, or 1,048,576 bytes. The rules use this size and one byte more to test the exact
    // edge.
    const long long mebibyte = 1 << 20;
    // For each action the rule with OVER=Y stands before the plain one, which has no condition and
    // would fit those requests too. pad_to brings the answer to an exact size, and "unframed"
    // sends it without a length.
    const std::string limits = R"("rules": [
        {"action": "SCREEN", "when": {"OVER": "Y"}, "answer": "doc.xml", "pad_to": )" +
                               std::to_string(kScreenAnswerLimit + 1) + R"(},
        {"action": "SCREEN", "answer": "doc.xml", "pad_to": )" +
                               std::to_string(2 * mebibyte) + R"(},
        {"action": "OBJECT", "when": {"OVER": "Y"}, "type": "application/kv-binary-object", "answer": "o.bin",
         "pad_to": )" + std::to_string(mebibyte + 1) +
                               R"(},
        {"action": "OBJECT", "type": "application/kv-binary-object", "answer": "o.bin", "pad_to": )" +
                               std::to_string(mebibyte) + R"(},
        {"action": "FILE", "when": {"OVER": "Y"}, "answer": "doc.xml", "pad_to": )" +
                               std::to_string(mebibyte + 1) + R"(},
        {"action": "FILE", "answer": "doc.xml", "pad_to": )" +
                               std::to_string(mebibyte) + R"(},
        {"action": "STREAMED", "when": {"OVER": "Y"}, "type": "application/kv-binary-object", "answer": "o.bin",
         "unframed": true, "pad_to": )" +
                               std::to_string(mebibyte + 1) +
                               R"(},
        {"action": "STREAMED", "type": "application/kv-binary-object", "answer": "o.bin", "unframed": true,
         "pad_to": )" + std::to_string(mebibyte) +
                               R"(}
    ])";
    kvtest::TestGateway gateway({Scenario(limits, {{"doc.xml", kXmlAnswer}, {"o.bin", "object"}})});
    ASSERT_TRUE(gateway.running());
    // The setting counts in mebibytes: with 1, an answer of 1,048,576 bytes is accepted and one of
    // 1,048,577 is refused.
    xfWriteProfileInt(L"KESTRAV400", kMaxDownloadSizeKey, 1);
    auto session = Open(gateway);
    const fs::path folder = scratch.path() / "targets";
    fs::create_directories(folder);
    const fs::path target = folder / "target.dat";
    const struct {
        const wchar_t* action;
        bool toTarget;
        // SCREEN and FILE serve the same document type. What puts FILE under the download setting
        // is the target, so 2 MiB pass as a screen answer where a file is stopped after 1 MiB.
        long long whole; // the size of the answer its kind holds; one byte more is refused
    } cases[] = {
        {L"SCREEN", false, 2 * mebibyte}, // a screen answer is not held to the download setting
        {L"OBJECT", true, mebibyte},
        {L"OBJECT", false, mebibyte},
        {L"FILE", true, mebibyte},
        // No length told: the body is counted as it arrives.
        {L"STREAMED", true, mebibyte},
        {L"STREAMED", false, mebibyte},
    };
    // Nothing of a refused answer stays in the session's answer file (at most an empty one, made for it).
    const auto answerFileHoldsNothing = [&session] {
        std::error_code error;
        const fs::path file = session->GetAnswerFile();
        return !fs::exists(file, error) || fs::file_size(file, error) == 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.action) + (c.toTarget ? " to a target" : ""));
        const std::wstring query = L"ACTION=" + std::wstring(c.action);
        kvtest::WriteFile(target, "kept");
        // An empty path stands for no target, so one call covers both ways of asking.
        EXPECT_EQ(session->Get(query + L"&OVER=Y", c.toTarget ? target : fs::path()), 0);
        EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorInvalidServerResponse);
        // The error code is shared with other bad answers, so the text is what tells that size was
        // the reason.
        EXPECT_NE(session->GetLastErrorText().find(L"larger than"), std::wstring::npos)
            << xfToUtf8(session->GetLastErrorText());
        EXPECT_EQ(session->GetAnswer(), "");
        EXPECT_TRUE(answerFileHoldsNothing());
        EXPECT_EQ(kvtest::ReadFile(target), "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

        // The same session fetches the largest permitted answer right after the refusal, which
        // shows that the refusal left it usable and its error state is cleared.
        EXPECT_EQ(session->Get(query, c.toTarget ? target : fs::path()), c.whole);
        EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorNone);
        if (c.toTarget) {
            EXPECT_EQ(static_cast<long long>(fs::file_size(target)), c.whole);
        }
    }
    // The screen answer one byte beyond its bound: refused, and what it took in memory let go.
    EXPECT_EQ(session->Get(L"ACTION=SCREEN&OVER=Y"), 0);
    EXPECT_NE(session->GetLastErrorText().find(L"larger than"), std::wstring::npos);
    EXPECT_EQ(session->GetAnswer(), "");
    // The answer grew the buffer far beyond its normal size before it was refused. Keeping that
    // capacity would hold the memory for the rest of the session's life.
    EXPECT_LE(session->GetBufferCapacity(), xfKestrav400Session::kBufferSize);
    EXPECT_TRUE(answerFileHoldsNothing());
    EXPECT_EQ(session->Get(L"ACTION=SCREEN"), 2 * mebibyte);
    EXPECT_EQ(session->GetAnswer().substr(0, kXmlAnswer.size()), kXmlAnswer);
    xfWriteProfileInt(L"KESTRAV400", kMaxDownloadSizeKey, 0);
}

// The debugging views show the first kShownDocumentMaxBytes of the last answer: the session keeps that
// much of a longer one, and one byte more to tell it was cut, not a second copy of the whole answer.
TEST_F(SessionIntegration, TheLastAnswerKeptForTheDebuggingViewsIsWhatTheyShow) {
    const std::string rules = R"("rules": [
        {"action": "SCREEN", "when": {"OVER": "Y"}, "answer": "doc.xml", "pad_to": )" +
                              std::to_string(kShownDocumentMaxBytes + 4096) + R"(},
        {"action": "SCREEN", "answer": "doc.xml"}
    ])";
    kvtest::TestGateway gateway({Scenario(rules, {{"doc.xml", kXmlAnswer}})});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    // The caller still gets the whole answer; the shortening concerns the copy kept for the views.
    EXPECT_EQ(session->Get(L"ACTION=SCREEN&OVER=Y"), static_cast<long>(kShownDocumentMaxBytes + 4096));
    // The extra byte is the sign of a cut: a document of exactly kShownDocumentMaxBytes is kept at
    // that size, and a longer one at that size plus one.
    EXPECT_EQ(session->GetLastAnswerDocument().size(), kShownDocumentMaxBytes + 1);
    EXPECT_EQ(session->GetLastAnswerDocument().substr(0, kXmlAnswer.size()), kXmlAnswer);
    // A short answer after a long one must replace the kept copy completely, with nothing left of
    // the earlier tail.
    EXPECT_EQ(session->Get(L"ACTION=SCREEN"), static_cast<long>(kXmlAnswer.size()));
    EXPECT_EQ(session->GetLastAnswerDocument(), kXmlAnswer);
}

// Status observer that appends each text to a list. The argument comes back as an untyped pointer,
// so it must be the address of a vector of wide strings, as registered below.
void Record(const std::wstring& text, void* argument) {
    static_cast<std::vector<std::wstring>*>(argument)->push_back(text);
}

// Global because the wait cursor hook is a plain function without an argument that could carry a
// list. The test clears it before use.
std::vector<bool> g_waitCursor;
void RecordWaitCursor(bool waiting) {
    g_waitCursor.push_back(waiting);
}

TEST_F(SessionIntegration, StatusTextsAndTracedErrors) {
    // The drop needs a count of 2: the reused connection uses the first, and the further try on a
    // fresh one uses the second. With 1 that try would be answered and no error would arise.
    kvtest::TestGateway gateway({Scenario(R"("faults": [{"action": "IDLE", "drop": true, "count": 2}])")});
    ASSERT_TRUE(gateway.running());
    env->SetTraceEnabled(1);
    // Declared before the session, so it outlives the object that holds its address.
    std::vector<std::wstring> texts;
    // Built by hand instead of through Open, which would connect before the observer could be set.
    xfKestrav400Session session;
    ASSERT_TRUE(session.SetURL(xfFromUtf8("http://" + gateway.hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
    session.SetUserName(L"DEMO");
    session.SetPassword(L"DEMO1234");
    session.SetStatusCallbackWanted(1);
    session.SetStatusObserver(&Record, &texts);
    ASSERT_TRUE(session.Connect());
    g_waitCursor.clear();
    // The hook is installed for one Get and removed right after, so the list holds the cursor
    // changes of that request alone: on once, off once.
    xfSetWaitCursorHook(&RecordWaitCursor);
    EXPECT_GT(session.Get(L"ACTION=ALIVE"), 0);
    xfSetWaitCursorHook(nullptr);
    EXPECT_EQ(g_waitCursor, (std::vector<bool>{true, false}));
    // The order counts, and so does the number: Connect ran with the observer already set and adds
    // no text of its own. The leading spaces belong to the texts.
    const std::vector<std::wstring> expected = {
        L"   Internet status sending request ", L"   Internet status receiving response",
        L"   Internet status response received", L"INTERNET_STATUS_REQUEST_COMPLETE"};
    EXPECT_EQ(texts, expected);

    // A connection the host drops (a reused connection is tried once more on a fresh one): no answer, a
    // traced error.
    EXPECT_EQ(session.Get(L"ACTION=IDLE"), 0);
    EXPECT_EQ(session.GetLastError(), xfKestrav400Session::kErrorInvalidServerResponse);
    std::string traces;
    std::error_code ec;
    // Joins every trace file, so the checks do not depend on which of them received the entry.
    for (const auto& e : fs::directory_iterator(xfToPath(env->GetWorkingDirectory()) / "TRACES", ec)) {
        traces += kvtest::ReadFile(e.path());
    }
    EXPECT_NE(traces.find("xfKestrav400Session::Get error :12152"), std::string::npos) << traces;
    // The traces were on while the password was set and used, and it must not appear in them.
    EXPECT_EQ(traces.find("DEMO1234"), std::string::npos);
}

} // namespace
