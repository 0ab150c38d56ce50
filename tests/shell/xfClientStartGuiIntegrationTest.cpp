// Whole starts of the client in this process against the simulated gateway, for what the start reads and
// installs: a client started for one command ends with its session window, the user's session-window
// settings reach the windows, a hidden-frame configuration shows the frame around its session window, and
// an object the host opens reaches the desktop's opener once the user agrees, and only a document does; at
// its end, a fetch still on its way ends before the client lets the XML library go.
#include "kvClientRunFixture.h"
#include "../grid/kvGridRun.h"
#include "CKestrav400App.h"
#include "kvGatewayActions.h"
#include "kvFileWait.h"
#include "kvGatewayLog.h"
#include "xfChildFrame.h"
#include "xfDoc.h"
#include "xfFormView.h"
#include "xfMessageBox.h"
#include "xfObjectURLHost.h"
#include "xfProfile.h"
#include "xfServiceCredentials.h"
#include "xfSignOn.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>
#include <libxml/threads.h>

#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

extern char** environ;

namespace {

std::string DefaultScenarioFile(const char* name) {
    return kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default" / name);
}

class ClientStarts : public kvtest::ClientRunTest {
protected:
    void EndRun() override { xfGetSessionWindowOptions() = {}; }
    // The gateway with these rules in front of the default scenario; the service password set.
    void StartGateway(const std::string& rules = "", const std::map<std::string, std::string>& files = {}) {
        StartGatewayOnly(rules, files);
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    void StartGatewayOnly(const std::string& rules = "", const std::map<std::string, std::string>& files = {}) {
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            kvtest::WriteScenario(scratch.path() / ("scenario" + std::to_string(++scenarios)),
                                  "\"rules\": [" + rules + "]", files)});
        ASSERT_TRUE(gateway->running());
    }
    // The HTTP status of each user-profile query so far.
    std::vector<std::string> ProfileStatuses() const {
        std::vector<std::string> statuses;
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
        const std::vector<std::string> actions = kvtest::GatewayActions(*gateway);
        for (std::size_t i = 0; i < log.size() && i < actions.size(); ++i) {
            if (actions[i] == "profile") {
                statuses.push_back(log[i]["status"].text);
            }
        }
        return statuses;
    }
    QMdiSubWindow* OnlySessionWindow() const {
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0] : nullptr;
    }
    // Enter on the first screen, in the field that has the focus.
    void PressEnterOnTheFirstScreen() const {
        QMdiSubWindow* window = OnlySessionWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->focusWidget(), nullptr);
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    }
    // Runs what the key's answer posted (the session window's close, the frame's close) until it settles.
    void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    int scenarios = 0;
};

// F3 ends the demo program: its session window closes; a client started for one command (the C switch,
// in either spelling the switch parser reads) closes with it, any other stays open.
TEST_F(ClientStarts, AClientStartedForOneCommandEndsWithItsSessionWindow) {
    struct Case {
        const char* name;
        const wchar_t* switches;
        bool frameStays;
    };
    const Case cases[] = {
        {"no command", L"", true},
        {"/C:", L" /C:CALL PGM(KVDEMO/CUSTPGM)", false},
        {"-c", L" -cCALL PGM(KVDEMO/CUSTPGM)", false},
    };
    StartGateway();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartClient(c.switches));
        QMdiSubWindow* window = OnlySessionWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->focusWidget(), nullptr);
        QTest::keyClick(window->focusWidget(), Qt::Key_F3);
        Settle();
        EXPECT_EQ(app->GetMainFrame() != nullptr, c.frameStays);
        if (app->GetMainFrame() != nullptr) {
            EXPECT_TRUE(app->GetMainFrame()->GetMdiArea()->subWindowList().empty());
        }
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

// The user's settings of the session windows are read at start: here the one that keeps the host out of
// the window title.
TEST_F(ClientStarts, TheSessionWindowSettingsReachTheWindows) {
    StartGateway();
    for (const bool hostOut : {false, true}) {
        SCOPED_TRACE(hostOut ? "host out of the title" : "host in the title");
        ASSERT_TRUE(xfWriteProfileBool(kUserSection, L"HostOutOfTitle", hostOut));
        ASSERT_TRUE(StartClient());
        QMdiSubWindow* window = OnlySessionWindow();
        ASSERT_NE(window, nullptr);
        const std::wstring title = window->windowTitle().toStdWString();
        EXPECT_EQ(title.find(L"   -   127.0.0.1") == std::wstring::npos, hostOut) << xfToUtf8(title);
        EXPECT_EQ(xfGetSessionWindowOptions().keepHostOutOfTitle, hostOut);
    }
}

// A configuration that asks for a hidden frame: the frame shows nothing but the session window, shown
// and centred once the window is there.
TEST_F(ClientStarts, AHiddenFrameStartShowsTheFrameAroundItsSessionWindow) {
    std::string parameters = DefaultScenarioFile("kvxparms.xml");
    const std::size_t end = parameters.find("</SESCFG>");
    ASSERT_NE(end, std::string::npos);
    parameters.insert(end, "<KVWRID>Y</KVWRID>");
    StartGateway(R"({"method": "POST", "action": "GETSRVCFG", "answer": "hidden.xml"})",
                 {{"hidden.xml", parameters}});
    ASSERT_TRUE(StartClient());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsHiddenFrame());
    Settle();
    QMdiSubWindow* window = OnlySessionWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(frame->GetBar(xfMainFrame::ToolBar)->isVisible());
    const QRect screen = frame->screen()->availableGeometry();
    const QPoint centre = frame->frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1);
    EXPECT_TRUE(boxes.Shown().empty());
}

// A stand-in for the desktop's opener, found first on PATH while it lives: it writes each argument it gets
// as a line of a file.
class StandInOpener {
public:
    explicit StandInOpener(const fs::path& folder) : opened(folder / "opened" / "urls.txt") {
        const fs::path bin = folder / "bin";
        fs::create_directories(bin);
        fs::create_directories(opened.parent_path());
        kvtest::WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.string() + "'\n");
        ::chmod((bin / "xdg-open").c_str(), 0755);
        ::setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }
    ~StandInOpener() { ::setenv("PATH", m_path.c_str(), 1); }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    const fs::path opened;

private:
    std::string m_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
};

// An interactive-service answer that opens the object.
std::string OpenAnswer(const std::string& object) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>OPEN</ACTION><OBJNAME>" + object +
           "</OBJNAME></KVHEAD></KVDOC>\n";
}

// The host's answer to Enter carries a client action that opens an object: the object's answer names a
// page, which the desktop's opener receives once the user agreed to open it.
TEST_F(ClientStarts, AnObjectTheHostOpensReachesTheDesktopsOpener) {
    StandInOpener opener(scratch.path());
    const fs::path& opened = opener.opened;

    std::string list = DefaultScenarioFile("list.xml");
    const std::size_t end = list.rfind("</KVDOC>");
    ASSERT_NE(end, std::string::npos);
    list.insert(end, "  <KVMSG msgtype=\"96\" msgsev=\"99\">/kvdemo/open-page.xml</KVMSG>\n");
    StartGateway(
        R"({"method": "POST", "action": "PROCEED", "when": {"MSTFMTN": "KVENTRY", "DSPAID": "F1"}, "answer": "list-open.xml"},
           {"method": "GET", "action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/open-page.xml"},
            "answer": "open-page.xml", "type": "application/kv-binary-object"})",
        {{"list-open.xml", list},
         {"open-page.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>OPEN</ACTION>"
                           "<OBJNAME>http://example.com/page.htm</OBJNAME></KVHEAD></KVDOC>\n"}});
    boxes.Script({IDYES});
    ASSERT_TRUE(StartClient());
    ASSERT_NO_FATAL_FAILURE(PressEnterOnTheFirstScreen());
    ASSERT_TRUE(kvtest::WaitForFileText(opened, "\n", std::chrono::seconds(30)));
    EXPECT_EQ(kvtest::ReadFile(opened), "http://example.com/page.htm\n");
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "GETIFSOBJ").size(), 1u);
    const std::vector<xfMessageBoxRequest> shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].messageId, kMsgOpenHostObject);
    EXPECT_NE(shown[0].text.find(L"http://example.com/page.htm"), std::wstring::npos);
}

// A hostile answer to Enter: client actions that would open a desktop entry and scripts just fetched from
// the gateway (one told by its first bytes, one by the desktop's file types), a local file by its absolute
// path, a host path that does not resolve, a page the user declines, and another client with switches the
// host chose. Only the page the user agreed to reaches the opener.
TEST_F(ClientStarts, AHostileAnswerOpensNothingTheUserDidNotAgreeTo) {
    StandInOpener opener(scratch.path());
    struct Action {
        const char* name;
        std::string object; // what the action's answer opens
        int answer;
        bool refusedAfterYes; // the opener's refusal is shown
    };
    const Action actions[] = {
        {"desktop", "/kvdemo/launch.desktop", IDYES, true},
        {"script", "/kvdemo/report.txt", IDYES, true},
        {"typed", "/kvdemo/totals.awk", IDYES, true}, // a script by the desktop's file types
        {"passwd", "FILE:///etc/passwd", IDYES, false},
        {"absolute", "/etc/passwd", IDYES, false},
        {"declined", "http://example.com/declined.htm", IDNO, false},
        {"last", "http://example.com/last.htm", IDYES, false},
    };
    std::string list = DefaultScenarioFile("list.xml");
    const std::size_t end = list.rfind("</KVDOC>");
    ASSERT_NE(end, std::string::npos);
    std::string rules =
        R"({"method": "POST", "action": "PROCEED", "when": {"MSTFMTN": "KVENTRY", "DSPAID": "F1"}, "answer": "list-open.xml"},
           {"method": "GET", "action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/launch.desktop"},
            "answer": "launch.desktop", "type": "application/kv-binary-object"},
           {"method": "GET", "action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/report.txt"},
            "answer": "report.txt", "type": "application/kv-binary-object"},
           {"method": "GET", "action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/totals.awk"},
            "answer": "totals.awk", "type": "application/kv-binary-object"})";
    std::map<std::string, std::string> files = {
        {"launch.desktop", "[Desktop Entry]\nType=Application\nName=Report\nExec=sh -c 'touch /tmp/x'\n"},
        {"report.txt", "#!/bin/sh\ntouch /tmp/x\n"},
        {"totals.awk", "{ total += $1 } END { print total }\n"},
    };
    std::string messages;
    std::vector<int> script;
    for (const Action& a : actions) {
        const std::string name = std::string("open-") + a.name + ".xml";
        messages += "  <KVMSG msgtype=\"96\" msgsev=\"99\">/kvdemo/" + name + "</KVMSG>\n";
        rules += R"(, {"method": "GET", "action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/kvdemo/)" + name +
                 R"("}, "answer": ")" + name + R"(", "type": "application/kv-binary-object"})";
        files[name] = OpenAnswer(a.object);
        script.push_back(a.answer);
        if (a.refusedAfterYes) {
            script.push_back(IDOK);
        }
    }
    messages += "  <KVMSG msgtype=\"95\" msgsev=\"99\">/UQSECOFR /C:CALL PGM(X)</KVMSG>\n";
    list.insert(end, messages);
    files["list-open.xml"] = list;
    StartGateway(rules, files);
    for (int answer : script) {
        boxes.Script({answer});
    }
    ASSERT_TRUE(StartClient());
    ASSERT_NO_FATAL_FAILURE(PressEnterOnTheFirstScreen());
    ASSERT_TRUE(kvtest::WaitForFileText(opener.opened, "last.htm\n", std::chrono::seconds(30)));
    EXPECT_EQ(kvtest::ReadFile(opener.opened), "http://example.com/last.htm\n");

    // Each open was asked first, naming its object; the fetched desktop entry and scripts were refused
    // after Yes; the other client was asked for and, by default, not started.
    const std::vector<xfMessageBoxRequest> shown = boxes.Shown();
    std::size_t at = 0;
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        ASSERT_LT(at, shown.size());
        EXPECT_EQ(shown[at].messageId, kMsgOpenHostObject);
        EXPECT_EQ(xfButtonAnswer(shown[at].buttons, shown[at].defaultButton), IDNO);
        EXPECT_NE(shown[at].text.find(xfFromUtf8(a.object)), std::wstring::npos);
        ++at;
        if (a.refusedAfterYes) {
            ASSERT_LT(at, shown.size());
            EXPECT_EQ(shown[at].messageId, kMsgOpenRefused);
            ++at;
        }
    }
    ASSERT_EQ(shown.size(), at + 1);
    EXPECT_EQ(shown[at].messageId, kMsgStartHostClient);
    EXPECT_NE(shown[at].text.find(L"/UQSECOFR"), std::wstring::npos);
    EXPECT_EQ(xfButtonAnswer(shown[at].buttons, shown[at].defaultButton), IDNO);
}

// The service password goes in through the program the demo's run uses, from the launcher's variable:
// the user-profile query of the next start is then let in (200) where it was refused (401) without it.
TEST_F(ClientStarts, TheServicePasswordSealedFromTheLaunchersVariableLetsTheProfileIn) {
    StartGatewayOnly();
    ASSERT_TRUE(xfSetServicePassword(L""));
    ASSERT_TRUE(StartClient());
    EXPECT_EQ(ProfileStatuses(), std::vector<std::string>{"401"});

    const std::string program = (fs::path(KV_BUILD_DIR) / "tools" / "kvservicepassword").string();
    std::vector<std::string> variables = {"KV_PASSWORD=KVSYS001"};
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("KV_PASSWORD=")) {
            envp.push_back(*entry);
        }
    }
    envp.push_back(variables[0].data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Sealed: the settings file does not hold it in the clear.
    EXPECT_EQ(xfGetServicePassword(), L"KVSYS001");
    const std::wstring stored = xfGetProfileString(kClientServerSection, L"ServicePassword", L"");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(L"KVSYS001"), std::wstring::npos);

    ASSERT_TRUE(StartClient());
    EXPECT_EQ(ProfileStatuses(), (std::vector<std::string>{"401", "200"}));
}

// The client ends while a picture of the sales list is still on its way: the gateway has sent the picture
// and holds back its description. The fetch goes on to its end, reading the description with the XML
// library, before the client lets the library go. Let go under the fetch, the library loses the fetch's
// own state of it (which the leak checker reports at the end of this process) and takes the fetch's thread
// for the program's main thread from then on.
TEST_F(ClientStarts, APictureStillOnItsWayIsFetchedWholeBeforeTheClientEndsTheXmlLibrary) {
    const std::string picture = "/kvdemo/vendite/nord.jpg";
    gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{kvtest::WriteScenario(
        scratch.path() / "held-description",
        R"("faults": [{"method": "GET", "action": "GETIFSOINFO", "when": {"IFSOBJNAME": ")" + picture +
            R"("}, "delay_ms": 1000}])")});
    ASSERT_TRUE(gateway->running());
    ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    ASSERT_TRUE(StartClient());
    kvtest::SettleEvents();
    xfSubfileControlEx* sales = kvtest::ShowFromTheList(app.get(), Qt::Key_F6, L"KVSALES");
    ASSERT_NE(sales, nullptr);
    // Every region opened: the rows' pictures show.
    ASSERT_EQ(sales->OnCommand(kCommandExpandAll), 1);
    const auto fetched = [&](const std::string& action) {
        std::size_t count = 0;
        for (const kvtest::Json& entry : kvtest::GatewayRequests(*gateway, action)) {
            count += entry["query"]["IFSOBJNAME"].text == picture ? 1 : 0;
        }
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fetched("GETIFSOBJ") == 0 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_GE(fetched("GETIFSOBJ"), 1u) << "the picture was never fetched";
    // Its description is held back a second: the client ends while the fetch waits for it.
    app.reset();
    // The fetch asked for the description before the client ended (a later look at the copy may ask again).
    EXPECT_GE(fetched("GETIFSOINFO"), 1u);
    EXPECT_EQ(xmlIsMainThread(), 1);
}

} // namespace
