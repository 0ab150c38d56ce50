// Request documents posted through the session to the simulated gateway, and its answers read back as
// responses: what the host sees of every builder, in both document encodings, and what the client makes of
// good and bad answers.
#include "kvRequestDocs.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"

#include "kvGatewayLog.h"
#include "kvTestSupport.h"
#include "xfEnvironmentHostLink.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder comes from a compile-time definition. It serves as the default scenario and, in the
// last test, as the base that a generated scenario builds on.
const fs::path kResponses = fs::path(KV_TEST_DATA_DIR) / "responses";

using kvtest::HeadValues;
using kvtest::Values;

// One field of a line of the gateway's log: a text (JSON escapes undone) or a number.
std::string LogField(const std::string& line, const std::string& name) {
    // Numbers come back as their text too, which is why the status is compared with "200" and not
    // with 200.
    return kvtest::Json::Parse(line)[name].text;
}

// One row of a table of requests: the label for failure messages, the builder call and the
// elements the gateway must have seen.
struct BuilderCase {
    const char* name;
    // Returns the size of the document, above zero on success, and puts the document in the
    // string. It runs once for each encoding, so anything it changes in the environment must be
    // put back before it returns.
    std::function<long(xfKestrav400Request&, std::string&)> build;
    // An ordered list of pairs, not a map: order is part of the check, and a name may occur twice,
    // as KVLANGID does in the generic request.
    Values expected; // as the gateway's log shows them: passwords masked
};

// Sets up an environment with known values, posts documents to a simulated gateway and compares
// them with the gateway's log. A test normally just hands its table to PostEveryCase; those that
// examine answers open a gateway and session themselves.
class DocumentsIntegration : public ::testing::Test {
protected:
    // Many of these values return in the expected documents although no test passes them to a
    // builder: the installation code as KVUUID, KVSESI as FJOBNAME, KVPDEV as PRTDEV, the log
    // switch as PRINTLOG. Changing one here means changing the tables below.
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
        env->SetApplicationName(L"KESTRAV400");
        env->SetUser(L"DEMO");
        env->SetHost(L"127.0.0.1:4400");
        env->SetInstallationCode(L"8F0C-UUID");
        env->SetPrintLogOnCGI(1);
        xfSessionConfig& config = env->GetSessionConfig();
        config.KVSESI = L"KVJOB01";
        config.KVLANGID = L"ITA";
        config.KVCCSID = L"280";
        config.KVGRPID = L"GRP1";
        config.KVPDEV = L"PRT01";
    }
    // The encoding switch and the registered environment are global, so both are put back for the
    // next test. The registration has to go before the object is destroyed, or the global pointer
    // would be left dangling.
    void TearDown() override {
        xfXmlSetUtf8(0);
        xfSetEnvironment(nullptr);
        env.reset();
        xfRemoveProcessTempFolder();
    }

    // Connects a session to the gateway just started, whose address replaces the host named in the
    // environment. It uses EXPECT because the ASSERT macros cannot be used in a function that
    // returns a value, so a failed connection is reported but the caller goes on.
    std::unique_ptr<xfKestrav400Session> Open(const kvtest::TestGateway& gateway) {
        auto session = std::make_unique<xfKestrav400Session>(L"KESTRAV400 2.0");
        EXPECT_TRUE(
            session->SetURL(xfFromUtf8("http://" + gateway.hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        EXPECT_TRUE(session->Connect(false));
        return session;
    }

    // Posts every case in both document encodings; the gateway must have received exactly the elements
    // expected, in their order, in the encoding of the mode.
    void PostEveryCase(const std::vector<BuilderCase>& cases) {
        kvtest::TestGateway gateway({kResponses.string()});
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(gateway.running());
        auto session = Open(gateway);
        for (int utf8 : {0, 1}) {
            // Has to come before the build call, since the builders choose their declaration and
            // encoding from this switch. One session serves both modes.
            xfXmlSetUtf8(utf8);
            for (const BuilderCase& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (utf8 ? " UTF-8" : " ISO-8859-1"));
                std::string body;
                ASSERT_GT(c.build(request, body), 0);
                ASSERT_GT(session->Post(body), 0);
                // Requests go out one at a time, so the last line of the log belongs to the
                // document just posted.
                const std::string line = gateway.logLines().back();
                EXPECT_EQ(LogField(line, "status"), "200");
                // In the ISO-8859-1 mode the gateway reports "ebcdic": the declaration names one
                // encoding while the transfer is logged as another, and the two are checked
                // separately.
                EXPECT_EQ(LogField(line, "encoding"), utf8 ? "utf-8" : "ebcdic");
                std::string text = LogField(line, "body");
                // Searching backwards from position 0 can match only at the very start, so a
                // result of 0 means that the text begins with this declaration.
                EXPECT_EQ(text.rfind(utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                          : "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                     0),
                          0u);
                if (!utf8) {
                    // The log gives the body as UTF-8. Parsed like that under an ISO-8859-1
                    // declaration, an accented letter would be read as two characters and the
                    // comparison would fail.
                    text = xfEncode(xfFromUtf8(text), xfCodePage::Latin1); // the bytes the declaration names
                }
                // Compares the whole list, so an extra, absent or reordered element fails as well
                // as a wrong value.
                EXPECT_EQ(HeadValues(text), c.expected);
            }
        }
    }

    kvtest::ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
    // Created before SetUp fills the environment, and shared by the cases of a test. Tests change
    // environment values later and still see them in the documents, so the builders read them at
    // each call.
    xfKestrav400Request request;
};

TEST_F(DocumentsIntegration, GenericSignOnAndParameterRequests) {
    // Mixes markup characters, an accented letter and the euro sign, for which ISO-8859-1 has no
    // code. It must still read back the same in both modes.
    const std::wstring text = L"Città & <€> \"1\"";
    PostEveryCase({
        {"generic",
         [&](xfKestrav400Request& r, std::string& b) {
             // The caller's values follow the four standard elements and are not merged with them:
             // KVLANGID appears first as the session's ITA and then as the caller's ENG.
             return r.BuildRequest(
                 L"GETENVS",
                 {{L"LIBRARY", L"KVDEMO"}, {L"USER", L"DEMO"}, {L"KVLANGID", L"ENG"}, {L"TEXT", text}}, b);
         },
         {{"ACTION", "GETENVS"},
          {"KVLANGID", "ITA"},
          {"KVCCSID", "280"},
          {"KVUUID", "8F0C-UUID"},
          {"LIBRARY", "KVDEMO"},
          {"USER", "DEMO"},
          {"KVLANGID", "ENG"},
          {"TEXT", xfToUtf8(text)}}},
        {"sign-on",
         [](xfKestrav400Request& r, std::string& b) {
             // The log masks the password, so this case shows that P is present and that its
             // markup characters do not break the document, but not what it contains.
             return r.BuildSignOnRequest(L"USRAUTH", L"DEMO", L"pa&ss<1>", 1700000000, b);
         },
         {{"PRINTLOG", "1"},
          {"ACTION", "USRAUTH"},
          {"U", "DEMO"},
          {"P", "********"},
          {"TIMET", "1700000000"}}},
        {"parameters (password change)",
         [](xfKestrav400Request& r, std::string& b) {
             // Values are numbered P1, P2, P3 in the order given. This kind of request carries no
             // language, installation or log element.
             return r.BuildParametersRequest(L"2", L"DEMO", L"vecchia1", L"nuova22", b);
         },
         {{"ACTION", "2"}, {"P1", "DEMO"}, {"P2", "********"}, {"P3", "********"}}},
    });
}

TEST_F(DocumentsIntegration, ControlCharactersPastedInValuesReachTheGatewayAsSubstitutes) {
    // Without the replacement the gateway's parser refuses the whole document (400).
    PostEveryCase({
        {"generic",
         [](xfKestrav400Request& r, std::string& b) {
             return r.BuildRequest(L"GETENVS", {{L"TEXT", L"incollato\u0001qui"}, {L"BELL", L"\u0007\uFFFE"}},
                                   b);
         },
         {{"ACTION", "GETENVS"},
          {"KVLANGID", "ITA"},
          {"KVCCSID", "280"},
          {"KVUUID", "8F0C-UUID"},
          {"TEXT", "incollato?qui"},
          {"BELL", "??"}}},
        {"command",
         [](xfKestrav400Request& r, std::string& b) {
             // Empty job values still produce their elements: SRVJOB, SRVK18 and SRVP18 arrive
             // empty and are not dropped.
             return r.BuildJobRequest(L"CALL PGM(X) PARM('\u001B')", L"DEMO", L"", L"", L"", L"NO", L"SQLI",
                                      b);
         },
         {{"PRINTLOG", "1"},
          {"ACTION", "SQLI"},
          {"JOBNAME", "DEMO"},
          {"LANGID", "ITA"},
          {"CCSID", "280"},
          {"KVUUID", "8F0C-UUID"},
          {"CMD", "CALL PGM(X) PARM('?')"},
          {"SRVJOB", ""},
          {"SRVK18", ""},
          {"SRVP18", ""},
          {"BATCH", "NO"}}},
    });
}

TEST_F(DocumentsIntegration, JobRequests) {
    // Overrides the 1 from SetUp, so the PRINTLOG of 0 expected below proves that the element
    // follows the setting.
    env->SetPrintLogOnCGI(0);
    PostEveryCase({
        {"command",
         [](xfKestrav400Request& r, std::string& b) {
             // The commands arrive already wrapped in their numbered elements, yet with a bare '&'
             // inside. The builder has to keep the wrapping as markup and escape only the
             // contents. CMDCOUNT, here 2, is worked out by the builder and follows the last
             // command.
             return r.BuildCommandRequest(L"STARTSEC", L"<CMD1>CALL A</CMD1><CMD2>CALL B PARM('x&y')</CMD2>",
                                          L"ADDLIBLE KVDEMO", L"RMVLIBLE KVDEMO", L"DEMO", L"QPADEV0001",
                                          L"A1B2C3D4E5F6G7H8I9", L"123456CUSTPGM00001", L"YES", b);
         },
         {{"PRINTLOG", "0"},
          {"ACTION", "STARTSEC"},
          {"JOBNAME", "DEMO"},
          {"PROLOGUE", "ADDLIBLE KVDEMO"},
          {"CMD1", "CALL A"},
          {"CMD2", "CALL B PARM('x&y')"},
          {"CMDCOUNT", "2"},
          {"EPILOGUE", "RMVLIBLE KVDEMO"},
          {"SRVJOB", "QPADEV0001"},
          {"SRVK18", "A1B2C3D4E5F6G7H8I9"},
          {"SRVP18", "123456CUSTPGM00001"},
          {"BATCH", "YES"}}},
        {"job",
         [](xfKestrav400Request& r, std::string& b) {
             // LANGID and CCSID are not arguments; they come from the session settings. The
             // accented letter in the statement must survive both encodings.
             return r.BuildJobRequest(L"SELECT * FROM CLIENTI WHERE CITTA = 'Forlì'", L"DEMO", L"QPADEV0001",
                                      L"A1B2C3D4E5F6G7H8I9", L"123456CUSTPGM00001", L"NO", L"SQLI", b);
         },
         {{"PRINTLOG", "0"},
          {"ACTION", "SQLI"},
          {"JOBNAME", "DEMO"},
          {"LANGID", "ITA"},
          {"CCSID", "280"},
          {"KVUUID", "8F0C-UUID"},
          {"CMD", "SELECT * FROM CLIENTI WHERE CITTA = 'Forlì'"},
          {"SRVJOB", "QPADEV0001"},
          {"SRVK18", "A1B2C3D4E5F6G7H8I9"},
          {"SRVP18", "123456CUSTPGM00001"},
          {"BATCH", "NO"}}},
        {"start",
         [](xfKestrav400Request& r, std::string& b) {
             // The menu key is optional: given here, it adds MENUKEY after the command. FJOBNAME
             // is taken from the session settings.
             return r.BuildStartRequest(L"CALL PGM(KVDEMO/CUSTPGM)", std::wstring_view(L"MAIN"), L"DEMO",
                                        L"001", L"START", b);
         },
         {{"ACTION", "START"},
          {"KVGRPID", "GRP1"},
          {"KVCOMPID", "001"},
          {"LANGID", "ITA"},
          {"CCSID", "280"},
          {"KVUUID", "8F0C-UUID"},
          {"PRTDEV", "PRT01"},
          {"JOBNAME", "DEMO"},
          {"FJOBNAME", "KVJOB01"},
          {"CMD", "CALL PGM(KVDEMO/CUSTPGM)"},
          {"MENUKEY", "MAIN"},
          {"PRINTLOG", "0"}}},
        {"start in single-job mode",
         [this](xfKestrav400Request& r, std::string& b) {
             // In this mode the shared job identifies the request: JOBNAME is the shared name and
             // not the DEMO passed in, the shared program key travels as JOBNUMBER and the shared
             // job key as K18. FJOBNAME is not sent, and without a menu key neither is MENUKEY.
             env->GetSessionConfig().KVMSM = 1;
             env->SetSharedJobName(L"QPADEV0007");
             env->SetSharedProgramKey(L"654321");
             env->SetSharedJobKey(L"Z9Y8X7W6V5U4T3S2R1");
             const long size =
                 r.BuildStartRequest(L"CALL PGM(KVDEMO/CUSTPGM)", std::nullopt, L"DEMO", L"001", L"START", b);
             // Put back before returning, hence the size kept in a variable. The table runs a
             // second time in UTF-8, and the plain start case would otherwise be built in
             // single-job mode.
             env->GetSessionConfig().KVMSM = 0;
             return size;
         },
         {{"ACTION", "START"},
          {"KVGRPID", "GRP1"},
          {"KVCOMPID", "001"},
          {"LANGID", "ITA"},
          {"CCSID", "280"},
          {"KVUUID", "8F0C-UUID"},
          {"PRTDEV", "PRT01"},
          {"MONOSESSION", "Y"},
          {"JOBNUMBER", "654321"},
          {"K18", "Z9Y8X7W6V5U4T3S2R1"},
          {"JOBNAME", "QPADEV0007"},
          {"CMD", "CALL PGM(KVDEMO/CUSTPGM)"},
          {"PRINTLOG", "0"}}},
    });
}

TEST_F(DocumentsIntegration, ApplicationRequests) {
    // KVCCSID is left unset on purpose: the requests must then carry "*USRPRF" for it, while the
    // language and group set here are sent as they are.
    xfSessionConfig record;
    record.KVUSRI = L"DEMO";
    record.KVAPPN = L"KVDEMO";
    record.KVADLIB = L"KVDEMOLIB";
    record.KVLANGID = L"ITA";
    record.KVGRPID = L"GRP1";
    record.KVDFTM = L"DFTMNU";
    record.KVDFTL = L"DFTLIB";
    record.KVINPR = L"*NONE";
    record.KVINPL = L"";
    record.KVMNUN = L"MAIN";
    record.KVMNUL = L"KVDEMO";
    record.KVUSRPS = 1;
    xfSessionConfig bare; // everything empty: the defaults the host knows stand in
    // Filled by position, so the order of the members matters. The two flags show up as STDDFT "Y"
    // for true and CDATAR "N" for false.
    xfDefaultsRequestValues defaults{L"KVDEMOLIB", L"DEMO",    L"001", L"GRP1",
                                     L"ITA",       L"CUSTFLT", L"D1",  L"Clienti di Forlì",
                                     true,         L"flt.xml", false};
    const Values userHead = {{"ACTION", "GETUMNU"},    {"USER", "DEMO"},        {"APPNAME", "KVDEMO"},
                             {"KVADLIB", "KVDEMOLIB"}, {"KVLANGID", "ITA"},     {"KVCCSID", "*USRPRF"},
                             {"KVGRPID", "GRP1"},      {"KVUUID", "8F0C-UUID"}, {"COMPANYID", "001"},
                             {"DFTMNUN", "DFTMNU"},    {"DFTMNUL", "DFTLIB"},   {"INITPN", "*NONE"},
                             {"INITPL", ""},           {"MMNUN", "MAIN"},       {"MMNUL", "KVDEMO"}};
    // Takes the first list by value, so the shared head stays unchanged for the other cases.
    auto with = [](Values v, const Values& tail) {
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    Values infoHead = userHead;
    // The changes go by position: 0 is ACTION and 8 is COMPANYID. Inserting an element into the
    // head above shifts these indexes.
    infoHead[0].second = "GETMNUINF";
    infoHead[8].second = "*DEFAULT";
    PostEveryCase({
        {"user menu",
         [&](xfKestrav400Request& r, std::string& b) {
             // The trailing 3 appears as USRLEVEL. USRPS is not sent although the record has
             // KVUSRPS set, because the flag argument is false here; the next case passes true and
             // gets it.
             return r.BuildUserRequest(L"GETUMNU", record, L"001", false, b, 3, 0);
         },
         with(userHead, {{"USEMNUTRE", "N"}, {"USRLEVEL", "3"}, {"NODUP", "Y"}})},
        {"menu information",
         [&](xfKestrav400Request& r, std::string& b) {
             // The empty company becomes "*DEFAULT". With the last two arguments left at their
             // defaults, USEMNUTRE, USRLEVEL and NODUP are not sent at all.
             return r.BuildUserRequest(L"GETMNUINF", record, L"", true, b);
         },
         with(infoHead, {{"USRPS", "Y"}})},
        {"help classes",
         [&](xfKestrav400Request& r, std::string& b) {
             return r.BuildHelpClassesRequest(bare, L"KVDEMO", b);
         },
         {{"ACTION", "GETKVHCLL"},
          {"DSPFLIB", "KVDEMO"},
          {"APPNAME", "*DEFAULT"},
          {"KVADLIB", ""},
          {"KVLANGID", ""},
          {"KVGRPID", ""}}},
        {"help document",
         [&](xfKestrav400Request& r, std::string& b) {
             return r.BuildHelpDocumentRequest(record, L"CUSTDSPF/KVENTRY/CUSTNO", L"KVDEMO", b);
         },
         {{"ACTION", "KVHDCGET"},
          {"APPNAME", "KVDEMO"},
          {"KVADLIB", "KVDEMOLIB"},
          {"KVLANGID", "ITA"},
          {"KVGRPID", "GRP1"},
          {"XKEYUN", "CUSTDSPF/KVENTRY/CUSTNO"},
          {"DSPFLIB", "KVDEMO"}}},
        {"display file",
         [&](xfKestrav400Request& r, std::string& b) {
             return r.BuildDisplayFileRequest(L"GETDSPF", L"CUSTDSPF", L"KVDEMO", 280, bare, b);
         },
         {{"PRINTLOG", "1"},
          {"ACTION", "GETDSPF"},
          {"DSPFNAME", "CUSTDSPF"},
          {"KVDSPFLIB", "KVDEMO"},
          {"DSPFCCSID", "280"},
          {"LANGID", "*DFT"},
          {"CCSID", "*USRPRF"},
          {"GRPID", "*DFT"},
          {"COMPID", "*DFT"},
          {"KVUUID", "8F0C-UUID"}}},
        {"save a default",
         [&](xfKestrav400Request& r, std::string& b) {
             return r.BuildDefaultsRequest(L"KVDFTSAVE", defaults, b);
         },
         {{"ACTION", "KVDFTSAVE"},
          {"KVADLIB", "KVDEMOLIB"},
          {"KVLANGID", "ITA"},
          {"KVGRPID", "GRP1"},
          {"KVUSR", "DEMO"},
          {"KVCOMP", "001"},
          {"DFTKEY", "CUSTFLT"},
          {"DFTID", "D1"},
          {"DFTDES", "Clienti di Forlì"},
          {"DFTFLN", "flt.xml"},
          {"STDDFT", "Y"},
          {"CDATAR", "N"}}},
        {"list the defaults",
         [&](xfKestrav400Request& r, std::string& b) {
             // Uses the same values as the save above, but this action stops after the key:
             // identifier, description, file name and flags are left out.
             return r.BuildDefaultsRequest(L"GETDFTLST", defaults, b);
         },
         {{"ACTION", "GETDFTLST"},
          {"KVADLIB", "KVDEMOLIB"},
          {"KVLANGID", "ITA"},
          {"KVGRPID", "GRP1"},
          {"KVUSR", "DEMO"},
          {"KVCOMP", "001"},
          {"DFTKEY", "CUSTFLT"}}},
    });
}

// One response object takes every answer in turn, so the order of the steps matters: later checks
// rely on what earlier answers left behind.
TEST_F(DocumentsIntegration, AnswersOfTheGatewayBecomeResponses) {
    kvtest::TestGateway gateway({kResponses.string()});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    xfKestrav400Response response;
    // Posts a document holding just the action and the standard elements, and returns the action
    // code read from the answer. The result of the post is not checked here; a failure shows up as
    // an unexpected code.
    auto ask = [&](const wchar_t* action) {
        std::string body;
        EXPECT_GT(request.BuildRequest(action, {}, body), 0);
        session->Post(body);
        return response.LoadBuffer(session->GetAnswer());
    };

    // The program starts: the default scenario's first screen.
    std::string body;
    ASSERT_GT(
        request.BuildStartRequest(L"CALL PGM(KVDEMO/CUSTPGM)", std::nullopt, L"DEMO", L"", L"START", body),
        0);
    ASSERT_GT(session->Post(body), 0);
    EXPECT_EQ(response.LoadBuffer(session->GetAnswer()), kActionProceed);
    EXPECT_EQ(response.GetJobName(), L"QPADEV0001");
    EXPECT_EQ(response.GetMasterFormatName(), L"KVENTRY");
    EXPECT_EQ(response.GetFormatNames(), std::vector<std::wstring>{L"KVENTRY"});

    EXPECT_EQ(ask(L"KVTFULL"), kActionNewFormat);
    EXPECT_EQ(response.GetMessage(), L"Città & €uro <ok>");
    EXPECT_EQ(response.GetServerUser(), L"DEMO");
    EXPECT_EQ(response.GetMessages().GetSize(), 3u);
    EXPECT_EQ(response.GetSevereMessages().GetSize(), 2u);
    // The value -1 stands for no time, so anything else means that the answer's time was read.
    EXPECT_NE(response.GetDisplayFileTime(), -1);

    EXPECT_EQ(ask(L"KVTDATA"), kActionProceed);
    EXPECT_EQ(response.GetSevereMessages().GetSize(), 2u); // none added after KVDATA
    EXPECT_EQ(ask(L"KVTUSRDTA"), kActionNoRecord);
    EXPECT_NE(response.GetUserDataNode(), nullptr);
    EXPECT_EQ(ask(L"KVTBOM"), kActionNoRecord);

    // Only the first answer is reported as not being XML. The other three keep the state kXml and
    // still give no usable action, so the parse state alone does not tell a good answer from a bad
    // one.
    const struct {
        const wchar_t* action;
        int state;
    } bad[] = {{L"KVTNOTXML", xfHostResponse::kNotXml},
               {L"KVTTRUNC", xfHostResponse::kXml},
               {L"KVTROOT", xfHostResponse::kXml},
               {L"KVTNOHEAD", xfHostResponse::kXml}};
    for (const auto& b : bad) {
        SCOPED_TRACE(xfToUtf8(b.action));
        EXPECT_EQ(ask(b.action), kActionUnknown);
        EXPECT_EQ(response.GetParseState(), b.state);
        // The action text is cleared with each bad answer, unlike the job name, so an earlier
        // action cannot be taken for the current one.
        EXPECT_EQ(response.GetActionText(), L"");
        EXPECT_EQ(response.GetJobName(), L"QPADEV0001"); // what an earlier answer said stays
    }
}

TEST_F(DocumentsIntegration, EveryActionCodeFromBufferAndFile) {
    // The last two pairs expect 0, the code for an action that is not recognised. "proceed" next
    // to "PROCEED" shows that upper and lower case are told apart.
    const std::vector<std::pair<std::string, int>> actions = {
        {"PROCEED", 1}, {"NEWFORMAT", 2}, {"REWIND", 3}, {"RETRY", 4},   {"PROGRAMERROR", 5}, {"QUIT", 6},
        {"ENOENT", 7},  {"EDISUSR", 8},   {"ENOREC", 9}, {"ECHPWD", 10}, {"proceed", 0},      {"UNKNOWN", 0}};
    const fs::path folder = scratch.path() / "scenario";
    std::string rules;
    for (const auto& [action, code] : actions) {
        kvtest::WriteFile(folder / (action + ".xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>" + action +
                              "</ACTION></KVHEAD></KVDOC>\n");
        // All rules share the action KVTACT and differ in the WANT value. A request with WANT set
        // to RETRY is thus answered with RETRY.xml and must give code 4. The comma goes before
        // each rule but the first, which keeps the list valid JSON.
        rules += std::string(rules.empty() ? "" : ",") + "{\"action\": \"KVTACT\", \"when\": {\"WANT\": \"" +
                 action + "\"}, \"answer\": \"" + action + ".xml\"}";
    }
    kvtest::WriteFile(folder / "rules.json",
                      "{\"base\": \"" + kResponses.string() + "\", \"rules\": [" + rules + "]}");
    kvtest::TestGateway gateway({folder.string()});
    ASSERT_TRUE(gateway.running());
    auto session = Open(gateway);
    const fs::path target = scratch.path() / "answer.xml";
    for (const auto& [action, code] : actions) {
        SCOPED_TRACE(action);
        std::string body;
        ASSERT_GT(request.BuildRequest(L"KVTACT", {{L"WANT", xfFromUtf8(action)}}, body), 0);
        // Copied before the first post, so the second one sends the same document whatever the
        // first leaves in the string.
        std::string again = body;
        ASSERT_GT(session->Post(body), 0);
        // A new object for each answer, since a response keeps some values of earlier ones and
        // could hide a failed load.
        xfKestrav400Response fromBuffer;
        EXPECT_EQ(fromBuffer.LoadBuffer(session->GetAnswer()), code);
        // This form writes the answer to the file, which is reused in every round; a post that
        // left the old file in place would show up as the previous action's code.
        ASSERT_GT(session->Post(again, target), 0);
        xfKestrav400Response fromFile;
        EXPECT_EQ(fromFile.LoadFile(target), code);
        // The text is kept as received even where the code is 0, so an unknown action can still be
        // named.
        EXPECT_EQ(fromFile.GetActionText(), xfFromUtf8(action));
    }
}

} // namespace
