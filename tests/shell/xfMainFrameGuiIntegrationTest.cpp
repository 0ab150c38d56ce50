// The main frame against the simulated gateway: the host message poll on the frame's timer (what its
// answer starts, and through which job), the keep-alive of persistent-job mode on the frame's own session,
// and the close with a session window open (asked, the job's QUIT sent, the layout saved), with a
// screenshot of the frame holding the window.
#include "../host/kvScenarioGateway.h"
#include "kvGatewayActions.h"
#include "kvGatewayLog.h"
#include "kvMainFrameFixture.h"
#include "xfTimerEvent.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string MessageAnswer(const std::string& command) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED</ACTION><CMDRES>" +
           command + "</CMDRES></KVHEAD></KVDOC>\n";
}

// The active session's job, as far as the frame uses it.
class RecordingJob : public xfActiveJob {
public:
    void SubmitStartCommand(const std::wstring& command) override { started.push_back(command); }
    [[nodiscard]] std::wstring GetDisplayFileName() const override { return {}; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return {}; }
    [[nodiscard]] std::wstring GetFunctionKeyText() const override { return {}; }
    [[nodiscard]] xfBaseModel* GetSubfileMessageTarget() override { return nullptr; }
    std::vector<std::wstring> started;
};

class MainFrameWithGateway : public kvtest::MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        env->SetPassword(L"DEMO1234");
        xfXmlSetUtf8(1);
    }
    void TearDown() override {
        env->SetActiveJob(nullptr);
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gateway.reset();
        xfXmlSetUtf8(0);
        MainFrameTest::TearDown();
    }
    void Start(const std::string& rules = "", const std::map<std::string, std::string>& files = {}) {
        gateway = kvtest::StartScenarioGateway(scratch.path() / "scenario", rules, files);
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    }
    // How often the gateway was asked for an action (GET queries and posted documents alike).
    int Count(const std::string& action) const {
        const std::vector<std::string> actions = kvtest::GatewayActions(*gateway);
        return static_cast<int>(std::count(actions.begin(), actions.end(), action));
    }
    std::vector<kvtest::Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }
    int Windows() const { return static_cast<int>(frame->GetMdiArea()->subWindowList().size()); }

    std::unique_ptr<kvtest::TestGateway> gateway;
};

TEST_F(MainFrameWithGateway, MessagePollStartsWhatTheHostSends) {
    Start(R"("base": "default", "rules": [
        {"method": "GET", "action": "KVRTVMSG", "count": 1, "answer": "self.xml"},
        {"method": "GET", "action": "KVRTVMSG", "count": 1, "answer": "empty.xml"},
        {"method": "GET", "action": "KVRTVMSG", "answer": "command.xml"}])",
          {{"self.xml", MessageAnswer("{{USER}}")},
           {"empty.xml", MessageAnswer("")},
           {"command.xml", MessageAnswer("CALL PGM(KVDEMO/CUSTPGM)")}});
    StartFrame();
    clock.AdvanceSeconds(60);
    frame->OnTimer();
    EXPECT_TRUE(Requests("KVRTVMSG").empty()) << "not due before its minute has passed";
    EXPECT_EQ(frame->GetPollSession(), nullptr);

    const struct {
        const char* name;
        bool activeJob;
        int windows;
        int starts;
        int submitted;
    } cases[] = {
        {"CMDRES is the user's name", false, 0, 0, 0},
        {"CMDRES is empty", false, 0, 0, 0},
        {"a command without an active job", false, 1, 1, 0},
        {"a command with an active job", true, 1, 1, 1},
    };
    RecordingJob job;
    int polls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env->SetActiveJob(c.activeJob ? &job : nullptr);
        clock.AdvanceSeconds(61);
        frame->OnTimer();
        const std::vector<kvtest::Json> asked = Requests("KVRTVMSG");
        ASSERT_EQ(asked.size(), static_cast<std::size_t>(++polls));
        EXPECT_EQ(asked.back()["query"]["USER"].text, "DEMO");
        EXPECT_EQ(asked.back()["user"].text, "DEMO");
        EXPECT_EQ(Windows(), c.windows);
        EXPECT_EQ(Count("START"), c.starts);
        EXPECT_EQ(job.started.size(), static_cast<std::size_t>(c.submitted));
    }
    EXPECT_EQ(job.started.back(), L"CALL PGM(KVDEMO/CUSTPGM)");
    // The poll keeps its session and its event for the next minute.
    EXPECT_NE(frame->GetPollSession(), nullptr);
}

TEST_F(MainFrameWithGateway, KeepAliveGoesOnTheFramesSessionOnceThePollMadeIt) {
    Start();
    env->SetSharedJobName(L"123456/DEMO/QPADEV0001");
    env->SetSharedJobKey(L"A1B2C3D4E5F6G7H8I9");
    StartFrame(false);
    // Without the message poll there is no session to keep the job alive with.
    xfTimerEventList& events = env->GetTimerEvents();
    ASSERT_EQ(events.GetSize(), 1u);
    std::unique_ptr<xfTimerEvent> poll = events.RemoveAt(0);
    frame->AddAliveTimerEvent();
    clock.AdvanceSeconds(601);
    frame->OnTimer();
    EXPECT_TRUE(Requests("ALIVE").empty());
    EXPECT_EQ(frame->GetPollSession(), nullptr);

    // With it, the first poll makes the session and the keep-alive follows on it.
    (void)env->AddTimerEvent(std::move(poll));
    clock.AdvanceSeconds(61);
    frame->OnTimer();
    EXPECT_EQ(Requests("KVRTVMSG").size(), 1u);
    EXPECT_TRUE(Requests("ALIVE").empty());
    clock.AdvanceSeconds(540);
    frame->OnTimer();
    const std::vector<kvtest::Json> alive = Requests("ALIVE");
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0]["query"]["JOBNAME"].text, "123456/DEMO/QPADEV0001");
    EXPECT_EQ(alive[0]["query"]["K18"].text, "A1B2C3D4E5F6G7H8I9");
    EXPECT_EQ(alive[0]["query"]["KPGM18"].text, "XXXXXXXXXXXXXXXXXX");
    EXPECT_EQ(alive[0]["agent"].text, "KESTRAV400 2.0");

    // A session that opens ends the keep-alive.
    frame->RemoveKeepAliveEvents();
    clock.AdvanceSeconds(601);
    frame->OnTimer();
    EXPECT_EQ(Requests("ALIVE").size(), 1u);
}

TEST_F(MainFrameWithGateway, CloseWithASessionWindowAsksQuitsAndSavesTheLayout) {
    Start();
    StartFrame();
    frame->resize(1024, 768);
    frame->OpenSessionWithCommand(L"CALL PGM(KVDEMO/CUSTPGM)");
    ASSERT_EQ(Windows(), 1);
    EXPECT_EQ(Count("START"), 1);
    QMdiSubWindow* window = frame->GetMdiArea()->subWindowList().front();
    EXPECT_TRUE(window->isVisible());

    const QPixmap shot = frame->grab();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / "mainFrame.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    // The session window lies inside the area the bars leave free.
    const QRect area = frame->GetClientArea();
    const QRect placed(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(area.contains(placed.topLeft())) << "window at " << placed.x() << "," << placed.y();

    boxes.Script({IDOK});
    ASSERT_TRUE(CloseFrame());
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgForcedClose});
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Error);
    EXPECT_EQ(Windows(), 0);
    EXPECT_EQ(Count("QUIT"), 1);
    EXPECT_EQ(Saved(kToolBarKey), L"2;0;59419;0.500000;63");
    EXPECT_EQ(Saved(kFKeysBarKey), L"0;0;59420;1.000000;76");
    EXPECT_TRUE(env->IsShutDown());
}

} // namespace
