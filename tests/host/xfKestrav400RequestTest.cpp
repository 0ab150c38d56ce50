// The request builders without a host: the commands text, the job-name rule, the single-job identity, the
// document encoding and escaping, and what the request log keeps of passwords.
#include "xfKestrav400Request.h"
#include "kvRequestDocs.h"

#include "kvTestSupport.h"
#include "xfEnvironmentHostLink.h"
#include "xfFileHelpers.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kvtest::HeadValues;
using kvtest::Values;

// Each test gets a fresh environment, registered through xfSetEnvironment, together with its own
// request builder and scratch folder. The values set up here come back in the expected lists of
// the tests: UUID-42 as KVUUID, ITA and 280 as language and CCSID, GRP1 as KVGRPID.
class RequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
        env->SetInstallationCode(L"UUID-42");
        env->SetPrintLogOnCGI(1);
        xfSessionConfig& config = env->GetSessionConfig();
        config.KVLANGID = L"ITA";
        config.KVCCSID = L"280";
        config.KVGRPID = L"GRP1";
    }
    // The UTF-8 switch does not belong to the environment, so it is put back here; otherwise a
    // test that ends with it on would change the encoding for the next one. The registered pointer
    // is a raw one and is withdrawn before env is destroyed, so it never points to a dead object.
    void TearDown() override {
        xfXmlSetUtf8(0);
        xfSetEnvironment(nullptr);
        env.reset();
        xfRemoveProcessTempFolder();
    }

    // Session name and printer go through the session configuration, the menu key as an argument.
    // Both configuration fields are written on each call, so a printer from an earlier call does
    // not linger. The result holds the header values in document order.
    Values Start(const std::wstring& sessionName, std::optional<std::wstring_view> menuKey = std::nullopt,
                 const std::wstring& printer = L"") {
        xfSessionConfig& config = env->GetSessionConfig();
        config.KVSESI = sessionName;
        config.KVPDEV = printer;
        std::string body;
        // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
        // that returns void.
        EXPECT_GT(
            request.BuildStartRequest(L"CALL PGM(KVDEMO/CUSTPGM)", menuKey, L"ROSSI", L"001", L"START", body),
            0);
        return HeadValues(body);
    }

    kvtest::ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
    xfKestrav400Request request;
};

TEST_F(RequestTest, CommandsTextBecomesOneOrNumberedCommands) {
    // The text is split only when <CMD1> stands at its very first character. The same tag inside a
    // PARM, or after one leading blank, leaves the whole text as a single CMD. When the text does
    // start with <CMD1> but no number is closed, no command element is sent, not even CMDCOUNT.
    struct Case {
        const wchar_t* commands;
        Values commandElements; // between JOBNAME (or PROLOGUE) and SRVJOB
    } cases[] = {
        {L"<CMD1>A</CMD1><CMD2>B</CMD2>", {{"CMD1", "A"}, {"CMD2", "B"}, {"CMDCOUNT", "2"}}},
        {L"CALL PGM(X) PARM('<CMD1>')", {{"CMD", "CALL PGM(X) PARM('<CMD1>')"}}},
        {L" <CMD1>A</CMD1>", {{"CMD", " <CMD1>A</CMD1>"}}},
        {L"<CMD1></CMD1>", {{"CMD1", ""}, {"CMDCOUNT", "1"}}},
        // A number without its closing tag is left out but still counted; a gap in the numbers ends the list.
        {L"<CMD1>A<CMD2>B</CMD2>", {{"CMD2", "B"}, {"CMDCOUNT", "2"}}},
        {L"<CMD1>A</CMD1><CMD3>C</CMD3>", {{"CMD1", "A"}, {"CMDCOUNT", "1"}}},
        {L"<CMD1>unclosed", {}},
        {L"<CMD1>a & b <x/> ]]></CMD1>", {{"CMD1", "a & b <x/> ]]>"}, {"CMDCOUNT", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.commands));
        std::string body;
        ASSERT_GT(request.BuildCommandRequest(L"STARTSEC", c.commands, L"", L"", L"ROSSI", L"QPADEV0001",
                                              L"K18", L"P18", L"NO", body),
                  0);
        // The lists are compared element by element, so order counts as much as content. Prologue
        // and epilogue are empty in this loop, and for an empty text the element is left out
        // altogether.
        Values expected = {{"PRINTLOG", "1"}, {"ACTION", "STARTSEC"}, {"JOBNAME", "ROSSI"}};
        expected.insert(expected.end(), c.commandElements.begin(), c.commandElements.end());
        expected.insert(expected.end(),
                        {{"SRVJOB", "QPADEV0001"}, {"SRVK18", "K18"}, {"SRVP18", "P18"}, {"BATCH", "NO"}});
        EXPECT_EQ(HeadValues(body), expected);
    }
    // Prologue and epilogue stand around the commands, and only when there are any.
    env->SetPrintLogOnCGI(0);
    std::string body;
    request.BuildCommandRequest(L"STARTSEC", L"<CMD1>A</CMD1>", L"PRE", L"POST", L"J", L"S", L"K", L"P",
                                L"YES", body);
    EXPECT_EQ(HeadValues(body), (Values{{"PRINTLOG", "0"},
                                        {"ACTION", "STARTSEC"},
                                        {"JOBNAME", "J"},
                                        {"PROLOGUE", "PRE"},
                                        {"CMD1", "A"},
                                        {"CMDCOUNT", "1"},
                                        {"EPILOGUE", "POST"},
                                        {"SRVJOB", "S"},
                                        {"SRVK18", "K"},
                                        {"SRVP18", "P"},
                                        {"BATCH", "YES"}}));
}

TEST_F(RequestTest, StartRequestNamesTheJobBySessionName) {
    // The job elements under test stand between KVUUID and CMD, so each expected list is before,
    // then jobElements, then after. PRTDEV and MENUKEY are absent because Start is called without
    // a printer and without a menu key.
    const Values before = {{"ACTION", "START"}, {"KVGRPID", "GRP1"}, {"KVCOMPID", "001"},
                           {"LANGID", "ITA"},   {"CCSID", "280"},    {"KVUUID", "UUID-42"}};
    const Values after = {{"CMD", "CALL PGM(KVDEMO/CUSTPGM)"}, {"PRINTLOG", "1"}};
    // A closing star makes the session name the job name, with every star removed: K*VJ* gives
    // KVJ. A name without stars leaves ROSSI as JOBNAME and travels beside it as FJOBNAME. *ALL,
    // which starts with a star but does not end with one, adds nothing.
    struct Case {
        const wchar_t* sessionName;
        Values jobElements;
    } cases[] = {
        {L"KVJ*", {{"JOBNAME", "KVJ"}}},
        {L"K*VJ*", {{"JOBNAME", "KVJ"}}},
        {L"KVJOB01", {{"JOBNAME", "ROSSI"}, {"FJOBNAME", "KVJOB01"}}},
        {L"*ALL", {{"JOBNAME", "ROSSI"}}},
        {L"", {{"JOBNAME", "ROSSI"}}},
        // Stars alone leave no name: the caller's stands rather than an empty one.
        {L"**", {{"JOBNAME", "ROSSI"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.sessionName));
        Values expected = before;
        expected.insert(expected.end(), c.jobElements.begin(), c.jobElements.end());
        expected.insert(expected.end(), after.begin(), after.end());
        EXPECT_EQ(Start(c.sessionName), expected);
    }
    // Printer device and menu key (an empty one counts as given).
    const Values withBoth = Start(L"", std::wstring_view(L""), L"PRT01");
    EXPECT_EQ(withBoth, (Values{{"ACTION", "START"},
                                {"KVGRPID", "GRP1"},
                                {"KVCOMPID", "001"},
                                {"LANGID", "ITA"},
                                {"CCSID", "280"},
                                {"KVUUID", "UUID-42"},
                                {"PRTDEV", "PRT01"},
                                {"JOBNAME", "ROSSI"},
                                {"CMD", "CALL PGM(KVDEMO/CUSTPGM)"},
                                {"MENUKEY", ""},
                                {"PRINTLOG", "1"}}));
}

// KVMSM set to 1 adds MONOSESSION in both halves of the test. What changes between them is the
// identity behind it: once the environment knows a shared job, its number, key and name are sent,
// and the session name KVJOB01 no longer appears.
TEST_F(RequestTest, SingleJobModeSendsTheSharedJob) {
    env->GetSessionConfig().KVMSM = 1;
    const Values before = {{"ACTION", "START"}, {"KVGRPID", "GRP1"}, {"KVCOMPID", "001"},
                           {"LANGID", "ITA"},   {"CCSID", "280"},    {"KVUUID", "UUID-42"}};
    const Values after = {{"CMD", "CALL PGM(KVDEMO/CUSTPGM)"}, {"MENUKEY", "MAIN"}, {"PRINTLOG", "1"}};
    auto expect = [&](const Values& job) {
        Values v = before;
        v.insert(v.end(), job.begin(), job.end());
        v.insert(v.end(), after.begin(), after.end());
        return v;
    };
    // No shared job yet: the job-name rule.
    EXPECT_EQ(Start(L"KVJOB01", std::wstring_view(L"MAIN")),
              expect({{"MONOSESSION", "Y"}, {"JOBNAME", "ROSSI"}, {"FJOBNAME", "KVJOB01"}}));
    env->SetSharedJobName(L"QPADEV0007");
    // The element names differ from the setter names: the shared program key is sent as JOBNUMBER
    // and the shared job key as K18.
    env->SetSharedProgramKey(L"123456");
    env->SetSharedJobKey(L"A1B2C3D4E5F6G7H8I9");
    EXPECT_EQ(Start(L"KVJOB01", std::wstring_view(L"MAIN")), expect({{"MONOSESSION", "Y"},
                                                                     {"JOBNUMBER", "123456"},
                                                                     {"K18", "A1B2C3D4E5F6G7H8I9"},
                                                                     {"JOBNAME", "QPADEV0007"}}));
}

TEST_F(RequestTest, DocumentDeclaresTheSessionEncodingAndKeepsValuesAsText) {
    // The text mixes a letter Latin-1 can hold, one it cannot, a tag the document itself uses, an
    // entity that is already escaped, the end mark of a CDATA section and both quotes. Unescaped,
    // <KVHEAD> would open an element, and &amp; would come back as a bare &.
    const std::wstring hostile = L"città € <KVHEAD>&amp; ]]> \"'";
    for (int utf8 : {0, 1}) {
        SCOPED_TRACE(utf8);
        xfXmlSetUtf8(utf8);
        std::string body;
        // The returned size counts bytes and not characters, so it differs between the two
        // encodings for the same text.
        const long size = request.BuildParametersRequest(L"2", hostile, L"", L"x", body);
        ASSERT_EQ(size, static_cast<long>(body.size()));
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // prefix without scanning the body.
        EXPECT_EQ(body.rfind(utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                  : "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                             0),
                  0u);
        // ISO-8859-1 carries "à" as one byte and "€", which it cannot hold, as a character reference.
        EXPECT_NE(body.find(utf8 ? "citt\xC3\xA0 \xE2\x82\xAC" : "citt\xE0 &#8364;"), std::string::npos);
        // The expected values are UTF-8 in both rounds, so the text has to survive either encoding
        // unchanged. The empty second parameter is still sent as P2, which keeps x in P3.
        EXPECT_EQ(HeadValues(body),
                  (Values{{"ACTION", "2"}, {"P1", xfToUtf8(hostile)}, {"P2", ""}, {"P3", "x"}}));

        const fs::path file = scratch.path() / "request.xml";
        // The builder keeps the document of its last successful build, and this is what gets
        // saved. Both rounds write the same path, so the second save has to replace the first
        // file.
        EXPECT_GT(request.SaveToFile(file), 0);
        EXPECT_EQ(HeadValues(kvtest::ReadFile(file)), HeadValues(body));
    }
}

TEST_F(RequestTest, GenericRequestNeedsAnActionAndEndsAtAnEmptyName) {
    std::string body = "left over";
    EXPECT_EQ(request.BuildRequest(L"", {{L"A", L"1"}}, body), 0);
    EXPECT_TRUE(body.empty());

    // The empty name works as an end mark: its own value and the pair behind it are dropped, while
    // the request is still built and the pairs before it are sent.
    EXPECT_GT(request.BuildRequest(
                  L"GETENVS",
                  {{L"LIBRARY", L"KVDEMO"}, {L"KVLANGID", L"ENG"}, {L"", L"end"}, {L"AFTER", L"not sent"}},
                  body),
              0);
    // The session's language, CCSID and installation code come before the caller's pairs. A pair
    // with the same name does not replace them: KVLANGID appears twice, first ITA from the session
    // and then ENG.
    EXPECT_EQ(HeadValues(body), (Values{{"ACTION", "GETENVS"},
                                        {"KVLANGID", "ITA"},
                                        {"KVCCSID", "280"},
                                        {"KVUUID", "UUID-42"},
                                        {"LIBRARY", "KVDEMO"},
                                        {"KVLANGID", "ENG"}}));
}

TEST_F(RequestTest, PairNamesThatCannotBeElementNamesRefuseTheRequest) {
    std::string body;
    // The rule is narrower than XML's own, which would allow a colon and an accented letter in a
    // name. Here both are refused, like a blank, markup, a slash, a leading digit or a leading
    // hyphen.
    for (const wchar_t* name : {L"BAD NAME", L"1X", L"a<b", L"x:y", L"A/", L"\u00C8", L"-A"}) {
        SCOPED_TRACE(xfToUtf8(name));
        // Filled again in each round, so that the empty body below is the work of this very call.
        body = "left over";
        // The bad name stands between two good ones: the whole request is refused, not just that
        // pair, and no half-built document stays in the builder.
        EXPECT_EQ(
            request.BuildRequest(L"GETENVS", {{L"LIBRARY", L"KVDEMO"}, {name, L"v"}, {L"AFTER", L"x"}}, body),
            0);
        EXPECT_TRUE(body.empty());
        EXPECT_FALSE(request.HasDocument());
    }
    // Unusual but valid names go through; the builder is usable again after a refusal.
    ASSERT_GT(request.BuildRequest(L"GETENVS", {{L"_A", L"1"}, {L"B.C-2", L"2"}}, body), 0);
    const Values values = HeadValues(body);
    // ACTION and the three session values take places 0 to 3, so the caller's pairs are at 4 and
    // 5. The size is asserted first to keep those two indexes in range.
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[4], (std::pair<std::string, std::string>{"_A", "1"}));
    EXPECT_EQ(values[5], (std::pair<std::string, std::string>{"B.C-2", "2"}));
}

TEST_F(RequestTest, ControlCharactersInValuesLeaveAWellFormedDocument) {
    for (int utf8 : {0, 1}) {
        SCOPED_TRACE(utf8);
        xfXmlSetUtf8(utf8);
        std::string body;
        // XML 1.0 allows neither character, not even as a character reference, so escaping cannot
        // help. Each is replaced by one question mark, which keeps the length: pasted, U+0001,
        // here, U+FFFF becomes pasted?here?.
        ASSERT_GT(request.BuildRequest(L"GETENVS", {{L"TEXT", L"pasted\u0001here\uFFFF"}}, body), 0);
        EXPECT_EQ(HeadValues(body).back(), (std::pair<std::string, std::string>{"TEXT", "pasted?here?"}));
        ASSERT_GT(request.BuildSignOnRequest(L"USRAUTH", L"ROSSI\u001B", L"pw\u0002", 1, body), 0);
        EXPECT_EQ(HeadValues(body)[2], (std::pair<std::string, std::string>{"U", "ROSSI?"}));
        EXPECT_EQ(HeadValues(body)[3], (std::pair<std::string, std::string>{"P", "pw?"}));
    }
}

TEST_F(RequestTest, RequestLogNeverHoldsAPassword) {
    env->SetUser(L"ROSSI");
    env->SetHost(L"127.0.0.1:4400");
    env->SetRequestLog(1);
    const fs::path log = xfToPath(env->GetLogDirectory());
    ASSERT_FALSE(log.empty());

    // Reads every file in the log folder whatever its name, so a password in any of them would be
    // found. Emptying the folder also means that the next call sees the next request alone.
    auto logged = [&]() {
        std::string all;
        for (const auto& e : fs::directory_iterator(log)) {
            all += kvtest::ReadFile(e.path());
            fs::remove(e.path()); // the next copy may carry the same second in its name
        }
        return all;
    };
    std::string body;
    ASSERT_GT(request.BuildSignOnRequest(L"USRAUTH", L"ROSSI", L"s3gr&t<o", 1700000000, body), 0);
    std::string copy = logged();
    EXPECT_NE(copy.find("<U>ROSSI</U>"), std::string::npos) << copy;
    EXPECT_NE(copy.find("<P>********</P>"), std::string::npos) << copy;
    EXPECT_NE(copy.find("<TIMET>1700000000</TIMET>"), std::string::npos) << copy;
    // The search uses only the start of the password, up to its first special character. That part
    // looks the same raw and escaped, so either form would be found.
    EXPECT_EQ(copy.find("s3gr"), std::string::npos) << copy;
    EXPECT_NE(body.find("<P>s3gr&amp;t&lt;o</P>"), std::string::npos); // the host gets the real one

    // The password change: user, old and new password.
    ASSERT_GT(request.BuildParametersRequest(L"2", L"ROSSI", L"vecchia1", L"nuova22", body), 0);
    copy = logged();
    EXPECT_NE(copy.find("<P1>ROSSI</P1>"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("vecchia1"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("nuova22"), std::string::npos) << copy;
}

TEST_F(RequestTest, ASavedRequestIsLoggedAndKeptAsTheLastOneBothMasked) {
    env->SetUser(L"ROSSI");
    env->SetHost(L"127.0.0.1:4400");
    env->SetRequestLog(1);
    const fs::path log = xfToPath(env->GetLogDirectory());
    ASSERT_FALSE(log.empty());

    std::string body;
    ASSERT_GT(request.BuildSignOnRequest(L"USRAUTH", L"ROSSI", L"s3gr&t<o", 1700000000, body), 0);
    std::string last;
    std::vector<std::string> stamped;
    // A directory is listed in no fixed order, so the two files are told apart by name: the plain
    // clntreq.xml is the last request, and a longer name with the same ending is the stamped copy.
    for (const auto& e : fs::directory_iterator(log)) {
        const std::string name = e.path().filename().string();
        if (name == "clntreq.xml") {
            last = kvtest::ReadFile(e.path());
        } else {
            EXPECT_GT(name.size(), std::string("clntreq.xml").size()) << name;
            EXPECT_TRUE(name.ends_with("clntreq.xml")) << name;
            stamped.push_back(kvtest::ReadFile(e.path()));
        }
    }
    // One build leaves exactly one stamped copy. It is asserted because stamped[0] is read below.
    ASSERT_EQ(stamped.size(), 1u);
    EXPECT_NE(last.find("<U>ROSSI</U>"), std::string::npos) << last;
    EXPECT_NE(last.find("<P>********</P>"), std::string::npos) << last;
    EXPECT_EQ(last.find("s3gr"), std::string::npos) << last;
    // The two files are equal byte for byte, so the mask checks made on the last request hold for
    // the stamped copy too.
    EXPECT_EQ(stamped[0], last);
    // The host still gets the real one.
    EXPECT_NE(body.find("<P>s3gr&amp;t&lt;o</P>"), std::string::npos);
}

} // namespace
