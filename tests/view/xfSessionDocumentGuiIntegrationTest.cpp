// The session document against the simulated gateway: the first request's outcomes (a screen opens a
// window, everything else one message box or none and no window), the persistent job taken from a QUIT, and
// the logo fetched once from the gateway.
#include "../host/kvHostEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvSessionHost.h"
#include "xfChildFrame.h"
#include "xfDoc.h"
#include "xfDrawingAndFormatting.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"
#include "xfText.h"
#include "xfXml.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Drives session documents against a simulated gateway that answers from a small scenario of rules
// and files. A test calls Start first, because that launches the gateway and points the
// environment at it; it then opens a command through the window template, or works on a document
// or frame directly. The outcome is read from the recorded message boxes, the session windows in
// the host's area, the shared job kept in the environment and the gateway's log. The two keys here
// repeat the literals inside Answer and have to change together with them.
const std::wstring kK18 = L"A1B2C3D4E5F6G7H8I9";
const std::wstring kP18 = L"123456CUSTPGM00001";

// Builds one gateway answer with a fixed job identity. The head text goes in unescaped as the last
// elements of KVHEAD, so it must already be well-formed XML; with "QUIT" and an empty head the
// answer carries just the action and the job's names and keys.
std::string Answer(const std::string& action, const std::string& head) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>" + action +
           "</ACTION><JOBNAME>QPADEV0001</JOBNAME><JOBNUMBER>123456</JOBNUMBER><K18>A1B2C3D4E5F6G7H8I9</K18>"
           "<KPGM18>123456CUSTPGM00001</KPGM18>" +
           head + "</KVHEAD></KVDOC>\n";
}

// The names on the left are what a rule's "answer" refers to. Start writes the whole map beside
// the rules unless a test passes files of its own.
const std::map<std::string, std::string> kAnswers = {
    {"quit.xml", Answer("QUIT", "")},
    {"quit-error.xml", Answer("QUIT", "<ERRORCODE>0042</ERRORCODE><MESSAGE>Archivio bloccato</MESSAGE>")},
    {"job-ended.xml", Answer("PROGRAMERROR", "<ERRORCODE>1524</ERRORCODE><MESSAGE>Lavoro chiuso</MESSAGE>")},
    {"host-error.xml",
     Answer("PROGRAMERROR", "<ERRORCODE>1520</ERRORCODE><MESSAGE>Cliente inesistente</MESSAGE>")},
};

// Holds the environment, gateway, window host and scripted boxes of one test. scopedBoxes is
// declared after boxes, so it is destroyed first and never outlives the script it refers to.
class SessionDocument : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        env->SetJobName(L"DEMOJOB");
        xfXmlSetUtf8(1);
    }
    // The windows go first, while the gateway and the environment still exist. The window options
    // and the XML UTF-8 switch outlive the fixture object, so they are put back here or they would
    // carry over into the next test.
    void TearDown() override {
        host.reset();
        gateway.reset();
        xfGetSessionWindowOptions() = {};
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }
    // Replaces the running gateway, so it can be called again within one test. Empty rules mean no
    // scenario at all, and the files are then ignored; otherwise rules is the text of the
    // scenario's members, such as "rules": [].
    void Start(const std::string& rules, const std::map<std::string, std::string>& files = kAnswers) {
        gateway.reset();
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            rules.empty() ? std::string()
                          : kvtest::WriteScenario(scratch.path() / "scenario", rules, files)});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    }
    // The stub view stands where the form view will be, at the size a 24 x 80 screen takes.
    xfMultiDocTemplate sessions{[](xfDoc&) {
        auto* view = new QWidget;
        view->setMinimumSize(640, 400);
        return view;
    }};
    std::unique_ptr<kvtest::SessionHost> host = std::make_unique<kvtest::SessionHost>();
    std::unique_ptr<kvtest::TestGateway> gateway;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SessionDocument, FirstRequestsThatShowNoScreenOpenNoWindow) {
    // Uses the job name and both keys that Answer sends. The case with this command sets its rule
    // on STARTSEC where the others use START, and expects the QUIT to pass without a box.
    const std::wstring sequence = L"<CMD1>DSPLIB</CMD1>###QPADEV0001@" + kK18 + L"@" + kP18 + L"@NO@001";
    const struct {
        const char* name;
        std::string rules;
        std::wstring command;
        bool persistentJobHeld;
        // The ids of the boxes in the order shown. An empty list means no box, and 0 is the id
        // expected when the text is the host's own message.
        std::vector<unsigned> ids;
        std::string text; // a part of the one box's text
        xfMsgIcon icon;
    } cases[] = {
        {"401",
         R"("faults": [{"action": "START", "status": 401}])",
         L"CALL PGM(A)",
         false,
         {kMsgHttpError},
         "Errore HTTP: 401",
         xfMsgIcon::Error},
        {"400",
         R"("faults": [{"action": "START", "status": 400}])",
         L"CALL PGM(A)",
         false,
         {kMsgJobNotAvailable},
         "Elaborato non disponibile.",
         xfMsgIcon::Information},
        {"599",
         R"("faults": [{"action": "START", "status": 599}])",
         L"CALL PGM(A)",
         false,
         {kMsgJobNotAvailable},
         "Elaborato non disponibile.",
         xfMsgIcon::Information},
        {"held job",
         "",
         L"CALL PGM(A)",
         true,
         {kMsgPersistentJobBusy},
         "monosessione",
         xfMsgIcon::Information},
        {"quit",
         R"("rules": [{"action": "START", "answer": "quit.xml"}])",
         L"CALL PGM(A)",
         false,
         {kMsgProgramEnded},
         "terminata regolarmente",
         xfMsgIcon::Information},
        {"quit with code",
         R"("rules": [{"action": "START", "answer": "quit-error.xml"}])",
         L"CALL PGM(A)",
         false,
         {kMsgProgramEndedWithError},
         "codice di errore: 0042.\nArchivio bloccato.",
         xfMsgIcon::Error},
        {"command sequence",
         R"("rules": [{"action": "STARTSEC", "answer": "quit.xml"}])",
         sequence,
         false,
         {},
         "",
         xfMsgIcon::None},
        {"host explains",
         R"("rules": [{"action": "START", "answer": "host-error.xml"}])",
         L"CALL PGM(A)",
         false,
         {0},
         "Cliente inesistente",
         xfMsgIcon::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start takes an empty string as no scenario, which is how the next test gets its screen,
        // so the held-job case passes an empty rule list instead.
        Start(c.rules.empty() ? R"("rules": [])" : c.rules);
        // Both settings are written for each case, since all cases share one environment and the
        // held job would otherwise still be set for the cases after it.
        env->GetSessionConfig().KVMSM = c.persistentJobHeld ? 1 : 0;
        env->SetSharedJobStarted(c.persistentJobHeld ? 1 : 0);
        // A fresh script per case hides the fixture's, so the ids count from nothing each time.
        xfScriptedMessageBox script;
        xfScopedMessageBox scoped(script);
        EXPECT_EQ(sessions.OpenDocumentFile(c.command, true), nullptr);
        EXPECT_EQ(host->Sessions(), 0);
        EXPECT_EQ(script.ShownIds(), c.ids);
        if (!c.ids.empty()) {
            const xfMessageBoxRequest box = script.Shown()[0];
            EXPECT_NE(box.text.find(xfFromUtf8(c.text)), std::wstring::npos) << xfToUtf8(box.text);
            EXPECT_EQ(box.icon, c.icon);
            EXPECT_EQ(box.buttons, xfMsgButtons::Ok);
        }
    }
}

TEST_F(SessionDocument, FirstScreenOpensTheWindowTitledWithTheGateway) {
    Start("");
    // With this mode on, the job name from the answer is expected in the environment as the shared
    // job, checked below.
    env->GetSessionConfig().KVMSM = 1;
    env->GetSessionConfig().KVWRID = 1;
    host->hiddenStart = true;
    xfDoc* document = sessions.OpenDocumentFile(L"CALL PGM(KVDEMO/CUSTPGM)", true);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(boxes.ShownIds().empty());
    ASSERT_EQ(host->Sessions(), 1);
    auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList()[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetDocument(), document);
    EXPECT_NE(frame->GetView(), nullptr);
    // The title shows the address alone, although Start set the host with its port.
    EXPECT_EQ(frame->windowTitle().toStdString(), "KESTRAV400 Session   -   127.0.0.1");
    EXPECT_EQ(document->GetRootFormat()->GetHeader().displayFileName, L"CUSTDSPF");
    EXPECT_EQ(document->GetRootFormat()->GetHeader().masterFormatName, L"KVENTRY");
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(host->keepAliveRemoved, 1);
    EXPECT_EQ(host->hiddenStartEnded, 1);
    EXPECT_EQ(env->GetSharedJobName(), L"QPADEV0001");

    host->window.show();
    const QPixmap shot = host->window.grab();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / "sessionWindow.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_GT(fs::file_size(file), 0u);
    // A pixmap's size is in device pixels, so this holds at a display scale of 1.
    EXPECT_EQ(shot.size(), QSize(1024, 768));
}

// The same QUIT answer as in the table above, but with KVMSM on: there is still no document, yet
// the job's name and keys stay in the environment and the workspace is toggled once.
TEST_F(SessionDocument, QuitInPersistentJobModeKeepsTheJobAndShowsTheWorkspace) {
    Start(R"("rules": [{"action": "START", "answer": "quit.xml"}])");
    env->GetSessionConfig().KVMSM = 1;
    host->workspaceEnabled = true;
    EXPECT_EQ(sessions.OpenDocumentFile(L"CALL PGM(A)", true), nullptr);
    EXPECT_EQ(env->GetSharedJobName(), L"QPADEV0001");
    EXPECT_EQ(env->GetSharedJobKey(), kK18);
    EXPECT_EQ(env->GetSharedProgramKey(), L"123456");
    EXPECT_EQ(host->workspaceToggles, 1);
}

TEST_F(SessionDocument, ProgramErrorOfAnEndedJobClearsTheShownMark) {
    Start(R"("rules": [{"action": "START", "answer": "job-ended.xml"}])");
    xfDoc document;
    // Set by hand, because no screen has been shown here; without it the check for 0 below would
    // prove nothing.
    document.GetRootFormat()->SetDisplayed(1);
    boxes.Script({IDYES});
    EXPECT_FALSE(document.RunFirstRequest(L"CALL PGM(A)"));
    EXPECT_EQ(document.GetRootFormat()->GetDisplayedFlag(), 0);
    // The host's question to show the job log says No unless answered: an Enter typed ahead shows nothing.
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{57469});
    // Works out what Enter would give from the recorded buttons and default, independently of the
    // Yes scripted above.
    EXPECT_EQ(xfButtonAnswer(boxes.Shown()[0].buttons, boxes.Shown()[0].defaultButton), IDNO);
    // The job log is offered from the root format's job keys, taken from the answer.
    EXPECT_EQ(document.GetRootFormat()->GetHeader().jobKey, kK18);
}

// The gateway does answer with a screen here, so the failure comes from the view factory returning
// null.
TEST_F(SessionDocument, AViewThatCannotBeMadeLeavesNoWindow) {
    Start("");
    xfMultiDocTemplate broken{[](xfDoc&) -> QWidget* { return nullptr; }};
    EXPECT_EQ(broken.OpenDocumentFile(L"CALL PGM(KVDEMO/CUSTPGM)", true), nullptr);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgCannotCreateDocument});
    EXPECT_EQ(host->Sessions(), 0);
}

TEST_F(SessionDocument, LogoIsFetchedOnceFromTheGatewayIntoTheLogosFolder) {
    const std::string icon = kvtest::ReadFile(fs::path(KV_TEST_DATA_DIR) / "view" / "data" / "good.ico");
    // The gateway serves files below "ifs", so this one answers the path /KVDEMO/LOGHI/my
    // logo.ico. The blank in the name is deliberate test data: it has to survive the request and
    // the local file name.
    Start(R"("rules": [])", {{"ifs/KVDEMO/LOGHI/my logo.ico", icon}});
    xfGetSessionWindowOptions().applicationLogoPath = L"/KVDEMO/LOGHI/my logo.ico";
    // The expected picture comes from the same icon file, and both sides are converted to ARGB32
    // so that the comparison does not depend on pixel format.
    const QImage logo = xfDrawingAndFormatting::CreateIconFromData(
                            fs::path(KV_TEST_DATA_DIR) / "view" / "data" / "good.ico", 32, 32)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    // Reads the log afresh on each call and counts the requests for the logo's path.
    auto fetched = [&] {
        int count = 0;
        for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
            count += entry["path"].text == "/KVDEMO/LOGHI/my logo.ico" ? 1 : 0;
        }
        return count;
    };
    // The first frame causes the one request; the second must show the same icon while the count
    // stays at 1.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* frame = new xfChildFrame();
        ASSERT_TRUE(frame->Create(std::make_unique<xfDoc>(), {}));
        host->area->addSubWindow(frame);
        EXPECT_EQ(frame->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), logo);
        EXPECT_EQ(fetched(), 1);
    }
    // The local copy keeps only the last part of the host path, without KVDEMO/LOGHI.
    EXPECT_TRUE(fs::exists(xfToPath(env->GetXmlDirectory()) / "Logos" / "my logo.ico"));
}

} // namespace
