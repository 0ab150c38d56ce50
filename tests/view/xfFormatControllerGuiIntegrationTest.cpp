// The format controller against the simulated gateway: keys pressed on an offscreen form become format
// requests, and each kind of host answer (new screens, RETRY polls, program errors, display files changed
// or missing, the screens that dialogs replace) is handled as the user would expect.
#include "../host/kvHostEnvironmentFixture.h"
#include "kvControllerDoubles.h"
#include "kvGatewayLog.h"
#include "xfFieldControls.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using View = kvtest::ControllerView<>;

// Each test starts on the first screen of the demo program. SetUp starts a gateway on the
// controller scenario, runs the CALL command through the job model and lets a controller on an
// offscreen window process the response. The tests then press keys and read the gateway's request
// log, the scripted message boxes and the recording host. The view works on the job's format
// model, so TearDown releases view, window, job and gateway in that order.
class ControllerWithGateway : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        xfXmlSetUtf8(1);
        xfRegisterFieldControls();
        kvtest::TestGateway::Options options;
        options.scenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/controller";
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        // The address is known only once the gateway runs, and it has to be set before the CALL
        // command below goes out.
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        job = std::make_unique<xfJobModel>();
        ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        view = std::make_unique<View>();
        view->SetWindow(window.get());
        view->SetModel(job->GetMasterFormat());
        view->CreateController();
        Control().SetHost(&host);
        window->show();
        Control().ProcessResponse(job->GetResponse());
    }
    void TearDown() override {
        // A failed ASSERT in SetUp returns before the view exists, and TearDown still runs then,
        // so the pointer may be null here.
        if (view) {
            view->DestroyComponents();
        }
        view.reset();
        window.reset();
        job.reset();
        gateway.reset();
        // Takes back the switch made in SetUp. It belongs to no object of the fixture, so nothing
        // else here would reset it.
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }

    [[nodiscard]] kvtest::RecordingController& Control() const { return view->Control(); }
    [[nodiscard]] xfFormatModel& Master() const { return *job->GetMasterFormat(); }

    // The requests of one action the gateway received so far.
    [[nodiscard]] std::vector<kvtest::Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }
    static std::string Head(const kvtest::Json& entry, const std::string& name) {
        return kvtest::RequestHead(entry, name);
    }
    [[nodiscard]] QWidget* FieldWidget(const std::wstring& name) const {
        return kvtest::FieldWidgetOf(*view, name);
    }
    // The field is looked up for every key because an answer may have replaced the screen and its
    // widgets. On a screen without CUSTNAME the key goes to the window itself.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = FieldWidget(L"CUSTNAME");
        QTest::keyClick(target != nullptr ? target : window.get(), key, modifiers);
    }

    std::unique_ptr<kvtest::TestGateway> gateway;
    std::unique_ptr<xfJobModel> job;
    kvtest::RecordingHost host;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<View> view;
    xfScriptedMessageBox boxes;
    // Has to stay below boxes: members are built in the order of their declaration, and this one
    // takes boxes in its initializer.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(ControllerWithGateway, KeysBecomeFormatRequestsWithTheirAidTheScreenAndTheChangedValue) {
    ASSERT_EQ(Master().GetHeader().masterFormatName, L"KVENTRY");
    QWidget* name = FieldWidget(L"CUSTNAME");
    ASSERT_NE(name, nullptr);
    QApplication::setActiveWindow(window.get());
    name->setFocus();
    QTest::keyClicks(name, "Rossi");

    struct Case {
        Qt::Key key;
        const char* aid;
        const char* master;
        const char* answer;
    };
    // The rows form one walk. Enter on KVENTRY brings list.xml, so F12 is pressed on KVLISTCTL;
    // entry.xml leads back to KVENTRY, where F3 gets quit.xml. In another order the expected
    // formats would not match.
    const Case cases[] = {
        {Qt::Key_Return, "F1", "KVENTRY", "list.xml"},
        {Qt::Key_F12, "3C", "KVLISTCTL", "entry.xml"},
        {Qt::Key_F3, "33", "KVENTRY", "quit.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aid);
        // The log grows from row to row, so only the increase shows that this key sent exactly one
        // request.
        const std::size_t before = Requests("PROCEED").size();
        Press(c.key);
        const std::vector<kvtest::Json> sent = Requests("PROCEED");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(Head(sent.back(), "DSPAID"), c.aid);
        EXPECT_EQ(Head(sent.back(), "MSTFMTN"), c.master);
        EXPECT_EQ(sent.back()["answer"].text, c.answer);
    }
    // Entry 0 is the Enter of the first row, the request that carried the typed name.
    const std::vector<kvtest::Json> sent = Requests("PROCEED");
    EXPECT_EQ(Head(sent[0], "CURFMTN"), "ENTRY");
    EXPECT_EQ(Head(sent[0], "CURFLDN"), "CUSTNAME");
    // Typed as Rossi but expected in upper case in the request.
    EXPECT_NE(sent[0]["body"].text.find("<CUSTNAME O=\"CUSTNAME\">ROSSI</CUSTNAME>"), std::string::npos)
        << "the typed value goes with Enter";
    EXPECT_EQ(host.closed, 1) << "QUIT closes the view";
}

TEST_F(ControllerWithGateway, DisabledKeyIsNeverSentAndGoesToTheView) {
    Press(Qt::Key_F2);
    EXPECT_TRUE(Requests("PROCEED").empty());
    ASSERT_EQ(view->unhandled.size(), 1u);
    // Key ids start with 5112 for F1, so 5113 is F2.
    EXPECT_EQ(view->unhandled[0].first, 5113);
}

TEST_F(ControllerWithGateway, RetryAsksBeforeEveryThirdPollAndEndsWithQuit) {
    // With 2, polls 1 and 2 go out unasked and the box comes before poll 3. Polls 4 and 5 go
    // unasked again, the box returns before poll 6, and poll 7 brings QUIT.
    env->GetSessionConfig().KVRTRY = 2;
    boxes.Script({IDRETRY, IDRETRY});
    Press(Qt::Key_F1, Qt::ShiftModifier);
    const std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Head(sent[0], "DSPAID"), "B1") << "Shift+F1 is F13";
    // Six RETRY answers, then QUIT: the box asks before polls 3 and 6.
    EXPECT_EQ(Requests("RETRY").size(), 7u);
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{57470, 57470, 57396}));
    EXPECT_EQ(host.closed, 1);
}

TEST_F(ControllerWithGateway, CancelledRetryWithErrorCode1524ClosesTheView) {
    boxes.Script({IDCANCEL});
    Press(Qt::Key_F5);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57470});
    // The box comes before the first poll, so cancelling it leaves no RETRY in the log.
    EXPECT_TRUE(Requests("RETRY").empty());
    EXPECT_EQ(host.closed, 1);
}

TEST_F(ControllerWithGateway, ProgramErrorShowsTheJobLogAtOnceOnNewServersAndAsksOnOlderOnes) {
    struct Case {
        const wchar_t* version;
        std::initializer_list<int> answers;
        std::vector<unsigned> boxes;
        int jobLogs;
    };
    const Case cases[] = {
        {L"4.0.0.1", {}, {}, 1},
        {L"4.10", {}, {}, 1},
        {L"3.9.0.0", {IDYES}, {57469}, 1},
        {L"3.9.0.0", {IDNO}, {57469}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.version));
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = c.version;
        // A script of its own for each row, so that ShownIds holds only the boxes of this row.
        xfScriptedMessageBox caseBoxes;
        xfScopedMessageBox scoped(caseBoxes);
        caseBoxes.Script(c.answers);
        Control().jobLogs = 0;
        Press(Qt::Key_F6);
        EXPECT_EQ(caseBoxes.ShownIds(), c.boxes);
        // The question is the host's: an Enter typed ahead answers No.
        for (const xfMessageBoxRequest& shown : caseBoxes.Shown()) {
            EXPECT_EQ(xfButtonAnswer(shown.buttons, shown.defaultButton), IDNO);
        }
        EXPECT_EQ(Control().jobLogs, c.jobLogs);
        EXPECT_EQ(host.closed, 0) << "no error code that ends the job";
    }
    // The version was written to the link that xfGetHostLink returns, not to a member of the
    // fixture, so the test clears it itself.
    xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION.clear();
}

TEST_F(ControllerWithGateway, NewerDisplayFileIsFetchedAgainAndAMissingOneIsReported) {
    // SetUp may already have downloaded descriptions, so the test compares the increase and not
    // the total.
    const std::size_t fetched = Requests("GETDSPF").size();
    Press(Qt::Key_F7);
    EXPECT_EQ(Control().loadingTexts, std::vector<unsigned>{57431});
    EXPECT_EQ(Requests("GETDSPF").size(), fetched + 1) << "the changed description is downloaded";
    EXPECT_NE(FieldWidget(L"CUSTNAME"), nullptr) << "the screen is built again";

    Press(Qt::Key_F8);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57395});
}

TEST_F(ControllerWithGateway, SoftwareNotificationNeedsItsLibraryAndAttachmentAnswersAreBounded) {
    kvtest::RecordingServiceDialogs dialogs;
    Press(Qt::Key_F9);
    EXPECT_EQ(dialogs.notifications, 0) << "no library, no dialog";
    Press(Qt::Key_F10);
    EXPECT_EQ(dialogs.notifications, 1);

    // The screen stays for an unknown display file; the attachments dialog keeps answering with its own
    // screen.
    Press(Qt::Key_F11);
    // The lower bound shows that the dialog came up at all, the upper one that the chain of
    // answers ended before the ceiling.
    EXPECT_GE(dialogs.attachments, 1);
    EXPECT_LT(dialogs.attachments, kMaxAttachmentRounds);
}

} // namespace
