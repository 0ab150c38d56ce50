// The host job's requests against the simulated gateway: command strings taken apart into START, STARTSEC
// and KVRFQXXX requests, the answer loop with its RETRY polling, the shared job of single-job mode, host
// file commands, interactive SQL and the QUIT when the job goes.
#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "xfClock.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfMessageBox.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {

// Both keys are exactly 18 characters long, the length the command string tests rely on. The first
// six characters of the program key, 123456, are also expected on their own in shared job mode.
const std::string kK18 = "A1B2C3D4E5F6G7H8I9";
const std::string kP18 = "123456CUSTPGM00001";
const std::wstring kWK18 = xfFromUtf8(kK18);
const std::wstring kWP18 = xfFromUtf8(kP18);

// The text of a KVHEAD element of a logged request document; nothing when the element is missing.
std::optional<std::string> Head(const kvtest::Json& entry, const std::string& name) {
    // The search works on the raw document text and decodes no entities, so expected values must
    // be written as they appear in the XML.
    const std::string& body = entry["body"].text;
    const std::size_t start = body.find("<" + name + ">");
    if (start == std::string::npos) {
        // An empty element gives an empty string, which keeps it distinct from a missing one.
        return body.find("<" + name + "/>") != std::string::npos ? std::optional<std::string>("")
                                                                 : std::nullopt;
    }
    // The 2 covers the angle brackets: for CMD found at position 10, the value starts at 10 + 3 +
    // 2 = 15.
    const std::size_t from = start + name.size() + 2;
    return body.substr(from, body.find("</" + name + ">", from) - from);
}

// The head is inserted as it is, without escaping, so callers must pass well-formed elements.
std::string Answer(const std::string& action, const std::string& head) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>" + action + "</ACTION>" +
           head + "</KVHEAD></KVDOC>\n";
}

// These constants are built from the keys above and must stay below them, because objects in one
// source file are initialized in the order of their definitions.
const std::string kRetryHead =
    "<JOBNAME>QPADEV0001</JOBNAME><K18>" + kK18 + "</K18><KPGM18>" + kP18 + "</KPGM18>";

// Gives each test a simulated gateway that it starts itself, with rules of its choice, and a log
// of what the job really sent. Most checks read that log, so they cover the request on the wire as
// well as the return value.
class JobRequests : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        env->SetJobName(L"DEMOJOB");
    }
    void TearDown() override {
        gateway.reset();
        HostEnvironmentTest::TearDown();
    }
    // The gateway with the default scenario, or with these rules before it.
    void StartGateway(const std::string& rules = {}, const std::map<std::string, std::string>& files = {}) {
        kvtest::TestGateway::Options options;
        if (!rules.empty()) {
            options.scenario = kvtest::WriteScenario(scratch.path() / "scenario", rules, files);
        }
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        // The environment must know the gateway's address before a job runs, so a test calls this
        // helper ahead of its first command.
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    }
    // A host that has every program the test names: each start is answered with the demo's first screen.
    void StartGatewayWithEveryProgram() {
        // The rules have no condition on CMD, so program names invented by a test are answered
        // too.
        StartGateway(R"("rules": [
            {"method": "POST", "action": "START", "answer": "start.xml"},
            {"method": "POST", "action": "STARTSEC", "answer": "start.xml"},
            {"method": "POST", "action": "KVRFQXXX", "answer": "start.xml"}
        ])");
    }
    [[nodiscard]] std::vector<kvtest::Json> Log() const { return kvtest::GatewayLog(*gateway); }
    // The matches keep the order of the log, so an index in a test means first sent, second sent
    // and so on.
    [[nodiscard]] std::vector<kvtest::Json> Requests(const std::string& action) const {
        std::vector<kvtest::Json> found;
        for (const kvtest::Json& entry : Log()) {
            // A GET carries its action in the query and a POST in the KVHEAD of its body, so both
            // places are looked at.
            if (entry["query"]["ACTION"].text == action || Head(entry, "ACTION") == action) {
                found.push_back(entry);
            }
        }
        return found;
    }

    std::unique_ptr<kvtest::TestGateway> gateway;
    xfScriptedMessageBox boxes;
    // This must follow boxes, which it refers to: members are built in order of declaration and
    // destroyed in reverse, so the handler is released before the box object goes.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(JobRequests, CommandStringsAreTakenApart) {
    StartGatewayWithEveryProgram();
    const std::wstring keys = L"@" + kWK18 + L"@" + kWP18;
    // The full form is command###job@key@program key@batch@company, and command@@@menu key is the
    // short one. The text is cut at the last ###, so the one inside PARM('A###B') stays in the
    // command. With nothing before the separator, as in @@@MAIN, the whole string is sent as the
    // command. A nullopt value means that the element must be absent.
    const struct {
        std::wstring command;
        int result;
        std::string action; // empty: nothing sent
        std::map<std::string, std::optional<std::string>> values;
    } cases[] = {
        {L"RUNQRY RFQXXX(A)###QPADEV0001" + keys + L"@NO@001",
         1,
         "KVRFQXXX",
         {{"CMD", "RUNQRY RFQXXX(A)"},
          {"JOBNAME", "DEMOJOB"},
          {"SRVJOB", "QPADEV0001"},
          {"SRVK18", kK18},
          {"SRVP18", kP18},
          {"BATCH", "NO"}}},
        {L"CALL PGM(KVDEMO/CUSTPGM)@@@MAIN",
         1,
         "START",
         {{"CMD", "CALL PGM(KVDEMO/CUSTPGM)"}, {"MENUKEY", "MAIN"}, {"KVCOMPID", "001"}}},
        {L"@@@MAIN", 1, "START", {{"CMD", "@@@MAIN"}, {"MENUKEY", std::nullopt}}},
        {L"CALL PGM(X)###QPADEV0001" + keys + L"@NO@001",
         1,
         "STARTSEC",
         {{"CMD", "CALL PGM(X)"},
          {"SRVJOB", "QPADEV0001"},
          {"SRVK18", kK18},
          {"SRVP18", kP18},
          {"BATCH", "NO"}}},
        {L"CALL PGM(X) PARM('A###B')###QPADEV0001" + keys + L"@NO@001",
         1,
         "STARTSEC",
         {{"CMD", "CALL PGM(X) PARM('A###B')"}, {"SRVJOB", "QPADEV0001"}, {"SRVK18", kK18}, {"SRVP18", kP18}}},
        {L"###QPADEV0001" + keys + L"@NO@001",
         1,
         "START",
         {{"CMD", "###QPADEV0001" + xfToUtf8(keys) + "@NO@001"}}},
        {L"CALL KVPRTR PARM('A')", 1, "START", {{"CMD", "CALL KVPRTR PARM('A')"}}},
        {L"CALL PGM(KVDEMO/CUSTPGM)",
         1,
         "START",
         {{"CMD", "CALL PGM(KVDEMO/CUSTPGM)"}, {"MENUKEY", std::nullopt}}},
        // Too short for its two keys: refused before anything is sent.
        {L"CALL PGM(X)###QPADEV0001@SHORT@KEYS@NO@001", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.command));
        // The count is taken anew in each pass because the previous job may have added a QUIT to
        // the log when it was destroyed.
        const std::size_t before = Log().size();
        xfJobModel job;
        EXPECT_EQ(job.RunCommandString(c.command), c.result);
        const std::vector<kvtest::Json> log = Log();
        if (c.action.empty()) {
            EXPECT_EQ(log.size(), before);
            continue;
        }
        ASSERT_GT(log.size(), before);
        // The entry at the old size is the first request this command caused, whatever follows it.
        const kvtest::Json& sent = log[before];
        EXPECT_EQ(Head(sent, "ACTION"), c.action);
        EXPECT_EQ(sent["agent"].text, "KESTRAV400 2.0");
        for (const auto& [name, value] : c.values) {
            EXPECT_EQ(Head(sent, name), value) << name;
        }
        // The name comes from the gateway's answer; the environment's own name, DEMOJOB, has been
        // replaced.
        EXPECT_EQ(job.GetJobName(), L"QPADEV0001");
    }
}

TEST_F(JobRequests, TheCompanyIdIsPaddedOnlyWithoutServerEnvironments) {
    StartGatewayWithEveryProgram();
    // A single digit makes the padding visible: 7 becomes 007 while the list of server
    // environments is empty.
    env->SetCompanyId(L"7");
    {
        xfJobModel job;
        ASSERT_EQ(job.RunCommandString(L"CALL PGM(A)"), 1);
        EXPECT_EQ(job.GetCompanyId(), L"007");
    }
    // One entry in the list is enough to turn the padding off, even without any values set in it.
    xfGetHostLink().GetServerEnvs().GetList().Add(std::make_unique<xfServerEnv>());
    {
        xfJobModel job;
        ASSERT_EQ(job.RunCommandString(L"CALL PGM(B)"), 1);
        EXPECT_EQ(job.GetCompanyId(), L"7");
    }
    const auto starts = Requests("START");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(Head(starts[0], "KVCOMPID"), "007");
    EXPECT_EQ(Head(starts[1], "KVCOMPID"), "7");
}

TEST_F(JobRequests, ProgramTextsWithCommandElements) {
    StartGatewayWithEveryProgram();
    xfJobModel job;
    // This first start gives the job its session, which the direct calls to StartProgramRequest
    // below depend on.
    ASSERT_EQ(job.RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    // PRE becomes PROLOGUE and POST becomes EPILOGUE. A single CMD keeps its name, while numbered
    // commands are sent as CMD1, CMD2 and a CMDCOUNT of 2, with no plain CMD beside them.
    const struct {
        std::wstring text;
        std::map<std::string, std::optional<std::string>> values;
    } cases[] = {
        {L"<PRE>CHGCURLIB KVDEMO</PRE><CMD>CALL PGM(X)</CMD><POST>DLTF QTEMP/W</POST>",
         {{"PROLOGUE", "CHGCURLIB KVDEMO"}, {"CMD", "CALL PGM(X)"}, {"EPILOGUE", "DLTF QTEMP/W"}}},
        {L"<CMD>CALL PGM(Y)</CMD>",
         {{"CMD", "CALL PGM(Y)"}, {"PROLOGUE", std::nullopt}, {"EPILOGUE", std::nullopt}}},
        {L"<PRE>ADDLIBLE A</PRE><CMD1>CALL PGM(A)</CMD1><CMD2>CALL PGM(B)</CMD2><POST>RMVLIBLE A</POST>",
         {{"PROLOGUE", "ADDLIBLE A"},
          {"CMD1", "CALL PGM(A)"},
          {"CMD2", "CALL PGM(B)"},
          {"CMDCOUNT", "2"},
          {"EPILOGUE", "RMVLIBLE A"},
          {"CMD", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.text));
        const std::size_t before = Log().size();
        EXPECT_EQ(job.StartProgramRequest(c.text, L"QPADEV0001", kWK18, kWP18, L"NO", L"STARTSEC"), 1);
        const std::vector<kvtest::Json> log = Log();
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(Head(log[before], "ACTION"), "STARTSEC");
        for (const auto& [name, value] : c.values) {
            EXPECT_EQ(Head(log[before], name), value) << name;
        }
        // The prologue block is no longer part of the commands.
        EXPECT_EQ(log[before]["body"].text.find("&lt;PRE&gt;"), std::string::npos);
    }
}

// An environment whose RunCommand records the command strings that would open new session documents.
class RecordingEnvironment : public za400EnvironmentControl {
public:
    // The base method is not called, so the command is only kept for the checks and no document is
    // opened.
    void RunCommand(const std::wstring& command) override { commands.push_back(command); }
    std::vector<std::wstring> commands;
};

TEST_F(JobRequests, SubmittingAStartCommand) {
    StartGateway();
    xfJobModel job;
    ASSERT_EQ(job.RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    xfFormatModel* master = job.GetMasterFormat();
    job.SetCurrentFormat(master);

    // Direct: a batch STARTSEC in the running job, whose PROCEED without display is a submission.
    EXPECT_EQ(job.SubmitStartCommand(L"CALL PGM(KVDEMO/BATCH)", 1), 1);
    const auto submitted = Requests("STARTSEC");
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(Head(submitted[0], "CMD"), "CALL PGM(KVDEMO/BATCH)");
    EXPECT_EQ(Head(submitted[0], "SRVJOB"), "QPADEV0001");
    EXPECT_EQ(Head(submitted[0], "SRVK18"), kK18);
    EXPECT_EQ(Head(submitted[0], "SRVP18"), kP18);
    EXPECT_EQ(Head(submitted[0], "BATCH"), "YES");
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgBatchCommandStarted});
    // The answer names the job the host submitted (QPADEV0002); the running job keeps its own name, so
    // the next command and the next screen still go to it.
    EXPECT_EQ(job.GetJobName(), L"QPADEV0001");
    // The second submission proves the point on the wire: had the job taken over the name from the
    // first answer, SRVJOB would now be QPADEV0002.
    EXPECT_EQ(job.SubmitStartCommand(L"CALL PGM(KVDEMO/BATCH2)", 1), 1);
    ASSERT_EQ(Requests("STARTSEC").size(), 2u);
    EXPECT_EQ(Head(Requests("STARTSEC")[1], "SRVJOB"), "QPADEV0001");
    EXPECT_EQ(job.GetJobName(), L"QPADEV0001");

    // Otherwise a command string for a new session document, and nothing sent.
    RecordingEnvironment recording;
    // The company id is the last field of the command string, so it is set here to give the 001
    // expected below.
    recording.SetCompanyId(L"001");
    xfSetEnvironment(&recording);
    const std::size_t before = Log().size();
    EXPECT_EQ(job.SubmitStartCommand(L"CALL PGM(KVDEMO/OTHER)", 0), 1);
    // The fixture's environment goes back in before the recording one leaves its scope, and before
    // the job is destroyed.
    xfSetEnvironment(env.get());
    EXPECT_EQ(Log().size(), before);
    ASSERT_EQ(recording.commands.size(), 1u);
    // This is the full form that RunCommandString takes apart, so the new document can start its
    // program with the keys of the running job.
    EXPECT_EQ(recording.commands[0],
              L"CALL PGM(KVDEMO/OTHER)###QPADEV0001@" + kWK18 + L"@" + kWP18 + L"@NO@001");
}

TEST_F(JobRequests, TheAnswerLoopEndsOnEveryAnswer) {
    // The display file name and library are what set this answer apart from the bare PROCEED of
    // nodisplay.xml, which starts no screen.
    const std::string display = "<JOBNAME>QPADEV0009</JOBNAME><K18>" + kK18 + "</K18><KPGM18>" + kP18 +
                                "</KPGM18><DSPFNAME>CUSTDSPF</DSPFNAME><KVDSPFLIB>KVDEMO</KVDSPFLIB>";
    // Each rule is chosen by the command text, so the command in a case also names the answer it
    // gets.
    StartGateway(R"("rules": [
        {"method": "POST", "action": "STARTSEC", "when": {"CMD": "DISPLAY"}, "answer": "display.xml"},
        {"method": "POST", "action": "STARTSEC", "when": {"CMD": "NODISPLAY"}, "answer": "nodisplay.xml"},
        {"method": "POST", "action": "STARTSEC", "when": {"CMD": "FAILED"}, "status": 500},
        {"method": "POST", "action": "STARTSEC", "when": {"CMD": "EMPTY"}, "empty": true},
        {"method": "POST", "action": "STARTSEC", "when": {"CMD": "NEWFORMAT"}, "answer": "newformat.xml"},
        {"method": "POST", "action": "STARTSEC", "when": {"CMD": "QUIT"}, "answer": "quit.xml"}
    ])",
                 {{"display.xml", Answer("PROCEED", display)},
                  {"nodisplay.xml", Answer("PROCEED", "<JOBNAME>QPADEV0009</JOBNAME>")},
                  {"newformat.xml", Answer("NEWFORMAT", "")},
                  {"quit.xml", Answer("QUIT", "")}});
    // The same PROCEED without a display counts as success for a batch request, with a message,
    // and as failure for an interactive one. The other failures return 0 without showing a box.
    const struct {
        const wchar_t* command;
        const wchar_t* batch;
        int result;
        int started;
        std::vector<unsigned> boxes;
    } cases[] = {
        {L"DISPLAY", L"NO", 1, 1, {}},   {L"NODISPLAY", L"YES", 1, 0, {kMsgBatchCommandStarted}},
        {L"NODISPLAY", L"NO", 0, 0, {}}, {L"FAILED", L"NO", 0, 0, {}},
        {L"EMPTY", L"NO", 0, 0, {}},     {L"NEWFORMAT", L"NO", 0, 0, {}},
        {L"QUIT", L"NO", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.command) + " " + xfToUtf8(c.batch));
        // A separate box object per case keeps messages from one case out of the next. The shared
        // handler is restored at the end of the pass, before this object goes.
        xfScriptedMessageBox caseBoxes;
        xfSetMessageBoxHandler(&caseBoxes);
        xfJobModel job;
        // StartProgramRequest is called without a RunCommandString before it, so the session has
        // to be created, given its address and user, and connected by hand.
        job.CreateSession(xfKestrav400Session::kAgentName);
        job.GetSession()->SetURL(env->GetCgiUrl());
        job.GetSession()->SetUserName(L"DEMO");
        job.GetSession()->SetPassword(L"DEMO1234");
        ASSERT_TRUE(job.GetSession()->Connect(false));
        const std::size_t before = Log().size();
        EXPECT_EQ(job.StartProgramRequest(c.command, L"J", kWK18, kWP18, c.batch, L"STARTSEC"), c.result);
        EXPECT_EQ(Log().size(), before + 1); // one POST, never read again
        EXPECT_EQ(job.GetMasterFormat()->IsStarted(), c.started);
        EXPECT_EQ(caseBoxes.ShownIds(), c.boxes);
        xfSetMessageBoxHandler(&boxes);
    }
}

// Adds a slow program to the fixture: its start is answered with RETRY, so the job has to poll.
// The job is a member so that a test can still inspect it after the start has returned.
class RetryLoop : public JobRequests {
protected:
    // START answers RETRY; the RETRY queries answer RETRY `retries` times (or always), then the display.
    void StartRetryGateway(const std::string& retryAnswer, int retries) {
        // A negative number leaves the count out, so the rule never runs out. With a count of 2,
        // the first two queries get RETRY and the third falls through to the next rule, which
        // answers with the display.
        const std::string count = retries < 0 ? "" : ", \"count\": " + std::to_string(retries);
        StartGateway(R"("rules": [
            {"method": "POST", "action": "START", "count": 1, "answer": "retry.xml"},
            {"method": "GET", "action": "RETRY")" +
                         count + R"(, "answer": "retry.xml"},
            {"method": "GET", "action": "RETRY", "answer": "start.xml"}
        ])",
                     {{"retry.xml", retryAnswer}});
    }
    int Start() {
        job = std::make_unique<xfJobModel>();
        return job->RunCommandString(L"CALL PGM(KVDEMO/SLOWPGM)");
    }
    std::unique_ptr<xfJobModel> job;
};

TEST_F(RetryLoop, TheUserIsAskedAtEveryThirdRetryAndCancelStops) {
    env->GetSessionConfig().KVRTRY = 2; // KVRTRY 3 is kept as 2
    StartRetryGateway(Answer("RETRY", kRetryHead + "<MESSAGE>Elaborazione lunga</MESSAGE>"), -1);
    // Two answers continue the wait and the third ends it, so the script also limits an otherwise
    // endless loop of RETRY answers.
    boxes.Script({IDRETRY, IDRETRY, IDCANCEL});
    EXPECT_EQ(Start(), 0);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 3u);
    for (const xfMessageBoxRequest& box : shown) {
        EXPECT_EQ(box.text, L"Elaborazione lunga");
        EXPECT_EQ(box.buttons, xfMsgButtons::RetryCancel);
        EXPECT_EQ(box.icon, xfMsgIcon::Error);
    }
    const auto retries = Requests("RETRY");
    // The answer to START is the first of the nine, so eight come from queries. Cancel at the
    // ninth answer stops the loop before another query is sent.
    ASSERT_EQ(retries.size(), 8u); // asked at the 3rd, 6th and 9th answer
    EXPECT_EQ(retries[0]["query"]["K18"].text, kK18);
    EXPECT_EQ(retries[0]["query"]["KPGM18"].text, kP18);
    EXPECT_EQ(retries[0]["query"]["JOBNAME"].text, "QPADEV0001");
}

TEST_F(RetryLoop, WithoutALimitEveryRetryAsksAndTheDefaultMessageShows) {
    // With 0 there are no silent retries, so the user is asked after each RETRY answer.
    env->GetSessionConfig().KVRTRY = 0;
    // No MESSAGE and no KPGM18 in the RETRY answer.
    StartRetryGateway(Answer("RETRY", "<JOBNAME>QPADEV0001</JOBNAME><K18>" + kK18 + "</K18>"), 2);
    boxes.Script({IDRETRY, IDRETRY, IDRETRY});
    EXPECT_EQ(Start(), 1);
    // Three boxes come from three RETRY answers, one to START and two to queries. The third query
    // then brings the display, which makes three queries as well.
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{kMsgProgramStillRunning, kMsgProgramStillRunning,
                                                       kMsgProgramStillRunning}));
    EXPECT_EQ(boxes.Shown()[0].text, kTextProgramStillRunning);
    const auto retries = Requests("RETRY");
    ASSERT_EQ(retries.size(), 3u);
    // The log helper gives this text for an absent parameter: a key that the answer did not name
    // is left out of the query, not sent empty.
    EXPECT_EQ(retries[0]["query"]["KPGM18"].text, "<missing>");
    EXPECT_EQ(job->GetMasterFormat()->IsStarted(), 1);
}

TEST_F(RetryLoop, TheDefaultBoxAnswerCancels) {
    xfSetMessageBoxHandler(nullptr); // the core's tracing box answers with its default button
    env->GetSessionConfig().KVRTRY = 0;
    StartRetryGateway(Answer("RETRY", kRetryHead), -1);
    EXPECT_EQ(Start(), 0);
    // The question comes after the answer to START and before the first query, so a cancel there
    // means no query is sent.
    EXPECT_TRUE(Requests("RETRY").empty());
    xfSetMessageBoxHandler(&boxes);
}

TEST_F(RetryLoop, AFailedRetryQueryEndsTheWait) {
    // The limit is high enough that the failing query comes before any question is due, so a box
    // here could only come from the failure itself.
    env->GetSessionConfig().KVRTRY = 4;
    StartGateway(R"("rules": [
        {"method": "POST", "action": "START", "count": 1, "answer": "retry.xml"},
        {"method": "GET", "action": "RETRY", "status": 500}
    ])",
                 {{"retry.xml", Answer("RETRY", kRetryHead)}});
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(Requests("RETRY").size(), 1u);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(JobRequests, SharedJobModeStartsOneHostJobAndQuitsItAtExit) {
    StartGateway();
    // With this setting the first job's start is recorded in the environment, and later jobs and
    // the exit work from those shared values.
    env->GetSessionConfig().KVMSM = 1;
    {
        xfJobModel first;
        ASSERT_EQ(first.RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
        EXPECT_EQ(first.HasStartedSharedJob(), 1);
        EXPECT_EQ(env->IsSharedJobStarted(), 1);
        EXPECT_EQ(env->GetSharedJobName(), L"QPADEV0001");
        // The environment keeps the program key twice: its first six characters here and all 18 in
        // the value checked below.
        EXPECT_EQ(env->GetSharedProgramKey(), L"123456");
        EXPECT_EQ(env->GetSharedJobKey(), kWK18);
        EXPECT_EQ(env->GetSharedJobProgramKeyWhole(), kWP18);

        xfJobModel second;
        const std::size_t before = Log().size();
        // While the shared job runs, a second document may not start another ordinary program: the
        // call returns 0 and sends nothing. A KVPRTR command is the exception and still goes out.
        EXPECT_EQ(second.RunCommandString(L"CALL PGM(KVDEMO/OTHER)"), 0);
        EXPECT_EQ(Log().size(), before);
        EXPECT_EQ(second.RunCommandString(L"CALL KVPRTR PARM('P1')"), 1);
        EXPECT_EQ(Log().size(), before + 1);
    }
    // Both documents closed: no QUIT yet, and the values wait for the one at exit.
    EXPECT_TRUE(Requests("QUIT").empty());
    EXPECT_EQ(env->GetSharedJobKey(), kWK18);
    // Shutdown sends the one QUIT that the closed documents held back, so it has to run while the
    // gateway is still up.
    env->Shutdown();
    const auto quits = Requests("QUIT");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0]["query"]["K18"].text, kK18);
    // The shared QUIT carries the six-character program key, unlike the QUIT of a job outside
    // shared mode, which carries all 18.
    EXPECT_EQ(quits[0]["query"]["KPGM18"].text, "123456");
    EXPECT_EQ(quits[0]["query"]["JOBNAME"].text, "QPADEV0001");
}

TEST_F(JobRequests, AJobOutsideSharedModeQuitsOnceWhenItGoes) {
    StartGateway();
    {
        xfJobModel job;
        ASSERT_EQ(job.RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    }
    const auto quits = Requests("QUIT");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0]["query"]["K18"].text, kK18);
    EXPECT_EQ(quits[0]["query"]["KPGM18"].text, kP18);
    EXPECT_EQ(quits[0]["query"]["JOBNAME"].text, "QPADEV0001");
}

TEST_F(JobRequests, AHostFileCommandFetchesAndRemovesItsResult) {
    StartGateway();
    xfJobModel job;
    ASSERT_EQ(job.RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    xfFormatModel& format = *job.GetMasterFormat();
    const std::filesystem::path local = scratch.path() / "clienti.txt";
    EXPECT_EQ(job.RunHostFileCommand(format, L"CPYTOSTMF FROMMBR(CLIENTI)", local, 1, L"KVHOSTF"), 1);

    const auto sent = Requests("KVHOSTF");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Head(sent[0], "CMD"), "CPYTOSTMF FROMMBR(CLIENTI)");
    // A host file command sends this fixed name instead of DEMOJOB; the running host job is
    // identified by SRVJOB and its two keys.
    EXPECT_EQ(Head(sent[0], "JOBNAME"), "KV");
    EXPECT_EQ(Head(sent[0], "SRVJOB"), "QPADEV0001");
    EXPECT_EQ(Head(sent[0], "SRVK18"), kK18);
    EXPECT_EQ(Head(sent[0], "SRVP18"), kP18);
    EXPECT_EQ(Head(sent[0], "BATCH"), "NO");
    const auto fetched = Requests("GETIFSOBJ");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0]["query"]["IFSOBJNAME"].text, "/kvdemo/clienti.txt");
    // The fetch leaves the object on the host, and a separate RMIFSOBJ removes it afterwards.
    EXPECT_EQ(fetched[0]["query"]["DELOBJ"].text, "NO");
    EXPECT_EQ(fetched[0]["query"]["ZIP"].text, "N");
    const auto removed = Requests("RMIFSOBJ");
    ASSERT_EQ(removed.size(), 1u);
    // The sequence numbers are compared as numbers, since as text 10 would sort before 9. Removing
    // the object before fetching it would lose the result.
    EXPECT_GT(std::stoi(removed[0]["seq"].text), std::stoi(fetched[0]["seq"].text));
    EXPECT_EQ(
        kvtest::ReadFile(local),
        kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default/ifs/kvdemo/clienti.txt"));
}

TEST_F(JobRequests, ServiceAnswersRenameTheJob) {
    const std::string renamed = "<JOBNAME>QPADEV0002</JOBNAME>";
    // The SQLI rule matches only the name given by the KVHOSTF answer, so the numbered answer
    // arrives only if the rename has taken effect.
    StartGateway(R"("rules": [
        {"method": "POST", "action": "KVHOSTF", "answer": "renamed.xml"},
        {"method": "POST", "action": "SQLI", "when": {"SRVJOB": "QPADEV0002"}, "answer": "numbered.xml"},
        {"method": "POST", "action": "EXECI", "answer": "unnamed.xml"}
    ])",
                 {{"renamed.xml", Answer("PROCEED", renamed)},
                  {"numbered.xml", Answer("PROCEED", "<JOBNUMBER>654321</JOBNUMBER><CMDRES>/r</CMDRES>")},
                  {"unnamed.xml", Answer("PROCEED", "")}});
    xfJobModel job;
    ASSERT_EQ(job.RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    ASSERT_EQ(job.GetJobName(), L"QPADEV0001");
    xfFormatModel& format = *job.GetMasterFormat();
    // The steps share one job and build on each other, so their order matters: QPADEV0001 becomes
    // QPADEV0002, then 654321, and then stays.
    const struct {
        const char* what;
        std::function<int()> run;
        std::wstring jobName;
    } steps[] = {
        {"host-file command", [&] { return job.RunHostFileCommand(format, L"X", {}, 0, L"KVHOSTF"); },
         L"QPADEV0002"},
        // Sent to the job the last answer named; its JOBNUMBER stands in for a missing JOBNAME.
        {"SQL statement", [&] { return job.RunSqlRequest(format, L"SELECT 1", scratch.path() / "r", nullptr); },
         L"654321"},
        // An answer that names no job leaves the name as it was.
        {"unnamed answer", [&] { return job.RunHostFileCommand(format, L"Y", {}, 0, L"EXECI"); }, L"654321"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The return value is ignored because only the job name is under test here.
        step.run();
        EXPECT_EQ(job.GetJobName(), step.jobName);
    }
    // SRVJOB shows the name held when the request was sent, one step behind the name its answer
    // may bring.
    EXPECT_EQ(Head(Requests("SQLI").at(0), "SRVJOB"), "QPADEV0002");
    EXPECT_EQ(Head(Requests("EXECI").at(0), "SRVJOB"), "654321");
}

// Runs SQL requests on a manual clock, so waiting for the ready marker moves the test's time
// forward without taking real time.
class SqlRequest : public JobRequests {
protected:
    // The argument sets how often the ready marker is reported missing: 0 uses the default
    // scenario alone, a positive number limits the misses, and a negative one makes them endless.
    void StartSqlGateway(int readyMisses) {
        const std::string count = readyMisses < 0 ? "" : ", \"count\": " + std::to_string(readyMisses);
        if (readyMisses == 0) {
            StartGateway();
        } else {
            StartGateway(R"("rules": [
                {"method": "GET", "action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/query/ready"})" +
                         count + R"(, "answer": "enoent.xml"}
            ])");
        }
        job = std::make_unique<xfJobModel>();
        ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    }
    std::unique_ptr<xfJobModel> job;
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
};

TEST_F(SqlRequest, AResultRecordIsFilledWithoutFetching) {
    StartSqlGateway(0);
    xfSqlResultRecord record;
    const std::filesystem::path local = scratch.path() / "result.xml";
    // Passing a record changes the outcome of the call: it returns the host paths and the local
    // path for a later fetch and does not poll for the marker itself.
    EXPECT_EQ(job->RunSqlRequest(*job->GetMasterFormat(), L"SELECT * FROM CLIENTI", local, &record), 1);
    EXPECT_EQ(record.done, 1);
    EXPECT_EQ(record.resultObject, L"/kvdemo/query/result.xml");
    EXPECT_EQ(record.readyObject, L"/kvdemo/query/ready");
    EXPECT_EQ(record.localPath, local);
    const auto sent = Requests("SQLI");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Head(sent[0], "CMD"), "SELECT * FROM CLIENTI");
    // An SQL request carries the environment's job name, unlike a host file command, which sends
    // KV.
    EXPECT_EQ(Head(sent[0], "JOBNAME"), "DEMOJOB");
    EXPECT_EQ(Head(sent[0], "SRVJOB"), "QPADEV0001");
    EXPECT_EQ(Head(sent[0], "BATCH"), "NO");
    EXPECT_TRUE(Requests("GETIFSOBJ").empty());
}

TEST_F(SqlRequest, TheResultIsFetchedOnceTheReadyMarkerIsThere) {
    StartSqlGateway(2);
    const std::filesystem::path local = scratch.path() / "result.xml";
    const auto start = clock.now();
    EXPECT_EQ(job->RunSqlRequest(*job->GetMasterFormat(), L"SELECT * FROM CLIENTI", local, nullptr), 1);
    // Each of the two misses costs one second, and the third look finds the marker without a
    // further wait.
    EXPECT_EQ(clock.now() - start, std::chrono::seconds(2));
    const auto fetched = Requests("GETIFSOBJ");
    // Three looks at the marker and one fetch of the result make four requests.
    ASSERT_EQ(fetched.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fetched[i]["query"]["IFSOBJNAME"].text, "/kvdemo/query/ready");
    }
    EXPECT_EQ(fetched[3]["query"]["IFSOBJNAME"].text, "/kvdemo/query/result.xml");
    // The result is deleted by the fetch itself and travels zipped, so no separate RMIFSOBJ is
    // needed as with a host file command.
    EXPECT_EQ(fetched[3]["query"]["DELOBJ"].text, "YES");
    EXPECT_EQ(fetched[3]["query"]["ZIP"].text, "Y");
    EXPECT_EQ(kvtest::ReadFile(local),
              kvtest::ReadFile(kvtest::SourceFolder() /
                               "tools/testhost/scenarios/default/ifs/kvdemo/query/result.xml"));
}

// The marker's bytes never stand in for a result that did not come.
TEST_F(SqlRequest, AResultGoneAfterItsMarkerLeavesTheFileAlone) {
    // Only the result is missing; the marker is still served by the default scenario, so the job
    // gets past the wait and fails at the fetch.
    StartGateway(R"("rules": [
        {"method": "GET", "action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/query/result.xml"}, "answer": "enoent.xml"}
    ])");
    job = std::make_unique<xfJobModel>();
    ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    const std::filesystem::path local = scratch.path() / "r.xml";
    kvtest::WriteFile(local, "earlier");
    EXPECT_EQ(job->RunSqlRequest(*job->GetMasterFormat(), L"SELECT 1", local, nullptr), 0);
    // One request found the marker and one asked for the result, which is not tried again.
    EXPECT_EQ(Requests("GETIFSOBJ").size(), 2u);
    EXPECT_EQ(kvtest::ReadFile(local), "earlier");
}

TEST_F(SqlRequest, SixtyMissesGiveUp) {
    StartSqlGateway(-1);
    const auto start = clock.now();
    EXPECT_EQ(job->RunSqlRequest(*job->GetMasterFormat(), L"SELECT 1", scratch.path() / "r.xml", nullptr), 0);
    // The wait follows the last miss too: 60 looks and 60 pauses of one second, not 59.
    EXPECT_EQ(clock.now() - start, std::chrono::seconds(60));
    // All sixty requests are for the marker, so the result itself is never asked for.
    EXPECT_EQ(Requests("GETIFSOBJ").size(), 60u);
}

} // namespace
