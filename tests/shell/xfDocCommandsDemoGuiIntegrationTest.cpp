// The session window's document commands in a client started as a person starts it, against the
// simulated gateway's "shelltools" scenario: Instant Report asks the job's library list and starts the
// report editor with the print-file library and the password in its environment only; the job log opens
// KVRTVM in a session window of its own; the debugging views show the last answer and request and the
// display file's description in windows of the client's own.
#include "kvClientRunFixture.h"
#include "kvGatewayActions.h"
#include "kvGatewayLog.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfFieldViewport.h"
#include "xfInstallation.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfMessageBox.h"
#include "xfProcess.h"
#include "xfXml.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

class DocCommandsDemo : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartScenarioGateway("shelltools");
        ASSERT_TRUE(StartClient());
        ASSERT_EQ(Windows().size(), 1);
    }
    [[nodiscard]] QList<QMdiSubWindow*> Windows() const {
        return app->GetMainFrame()->GetMdiArea()->subWindowList();
    }
    [[nodiscard]] xfDoc& Document(int window = 0) const {
        return *qobject_cast<xfChildFrame*>(Windows()[window])->GetDocument();
    }
    // The menu's item of the command, brought up to date as its popup opens, and chosen.
    void Choose(int id) {
        xfMainMenu* menu = xfGetMainMenu(*app->GetMainFrame());
        QAction* item = menu->GetAction(id);
        ASSERT_NE(item, nullptr) << id;
        for (QMenu* popup : menu->GetPopups()) {
            Q_EMIT popup->aboutToShow();
        }
        ASSERT_TRUE(item->isEnabled()) << id;
        item->trigger();
    }
    // The field's widget in the first session window.
    [[nodiscard]] QWidget* Field(const std::wstring& name) const {
        for (QWidget* widget : Windows()[0]->findChildren<QWidget*>()) {
            auto* viewport = dynamic_cast<xfFieldViewport*>(widget);
            if (viewport != nullptr && viewport->GetField() != nullptr && viewport->GetField()->GetName() == name) {
                return widget;
            }
        }
        return nullptr;
    }
    // The arguments of the parameter file the report editor was started with, by name.
    static std::map<std::string, std::string> EditorArguments(const fs::path& file) {
        std::map<std::string, std::string> arguments;
        const xfXmlDocument document(xfXmlParseFile(file));
        xmlNodePtr root = document ? xmlDocGetRootElement(document.get()) : nullptr;
        for (xmlNodePtr args = root != nullptr ? root->children : nullptr; args != nullptr; args = args->next) {
            for (xmlNodePtr arg = args->children; arg != nullptr; arg = arg->next) {
                if (xfXmlIsElement(arg, "KVARG")) {
                    arguments[xfToUtf8(xfXmlGetPropW(arg, "N").value_or(L""))] =
                        xfToUtf8(xfXmlGetNodeTextW(arg).value_or(L""));
                }
            }
        }
        return arguments;
    }
    // The programs handed to the desktop's opener, in order.
    [[nodiscard]] std::vector<fs::path> Opened() const {
        std::vector<fs::path> files;
        for (const xfProcessRequest& request : launcher.Started()) {
            if (request.argv.size() == 2 && request.argv[0] == L"xdg-open") {
                files.push_back(xfToPath(request.argv[1]));
            }
        }
        return files;
    }

    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scopedLauncher{launcher};
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(DocCommandsDemo, InstantReportStartsTheEditorWithThePrintFileLibraryAndThePasswordOutOfItsFile) {
    const fs::path editor = scratch.path() / "qdr";
    fs::create_directories(editor);
    kvtest::WriteFile(editor / "QDRRPT.exe", "x");
    xfRegisterProgram(kReportEditorProduct, xfFromPath(editor), L"QDRRPT.exe");

    Choose(xfMainMenuCommand::kInstantReport);
    const std::vector<kvtest::Json> lists = kvtest::GatewayRequests(*gateway, "GETLIBL");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(lists[0], "JOBNAME"), "QPADEV0001");
    EXPECT_EQ(kvtest::RequestHead(lists[0], "JOBNUMBER"), "123456");

    std::vector<xfProcessRequest> started = launcher.Started();
    std::erase_if(started, [](const xfProcessRequest& request) {
        return request.argv.empty() || xfToPath(request.argv[0]).filename() != "QDRRPT.exe";
    });
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].argv.size(), 2u);
    EXPECT_EQ(xfToPath(started[0].argv[0]), editor / "QDRRPT.exe");
    ASSERT_TRUE(started[0].argv[1].starts_with(L"/F"));
    EXPECT_EQ(started[0].extraEnv, std::vector<std::wstring>{L"KV_PASSWORD=DEMO1234"});
    const fs::path file = xfToPath(started[0].argv[1].substr(2));
    EXPECT_EQ(kvtest::ReadFile(file).find("DEMO1234"), std::string::npos);
    std::map<std::string, std::string> arguments = EditorArguments(file);
    EXPECT_EQ(arguments["PRTFILIB"], "PRTFI01");
    EXPECT_EQ(arguments["PWD"], "");
    EXPECT_EQ(arguments["USER"], "DEMO");
    EXPECT_EQ(arguments["DSPFNAME"], "CUSTDSPF");
    EXPECT_FALSE(arguments["WNDH"].empty());
    // The screen's structure and the display file's description the editor reads.
    const xfXmlDocument structure(xfXmlParseFile(xfToPath(xfFromUtf8(arguments["HOSTRSP"]))));
    ASSERT_NE(structure, nullptr);
    xmlNodePtr head = xmlDocGetRootElement(structure.get())->children;
    ASSERT_TRUE(xfXmlIsElement(head, "KVHEAD"));
    EXPECT_EQ(xfXmlGetNodeTextW(head->children).value_or(L""), L"CUSTDSPF");
    EXPECT_NE(kvtest::ReadFile(xfToPath(xfFromUtf8(arguments["HOSTRSP"]))).find("<KVENTRY O=\"KVENTRY\""),
              std::string::npos);
    EXPECT_NE(kvtest::ReadFile(xfToPath(xfFromUtf8(arguments["DSPF"]))).find("XFFMTN=\"KVENTRY\""),
              std::string::npos);
}

TEST_F(DocCommandsDemo, TheJobLogOpensKvrtvmInASessionWindowOfItsOwn) {
    Choose(xfMainMenuCommand::kJobLog);
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
    std::vector<std::string> commands;
    for (const kvtest::Json& start : kvtest::GatewayRequests(*gateway, "START")) {
        commands.push_back(kvtest::RequestHead(start, "CMD"));
    }
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], "CALL KVRTVM PARM('QPADEV0001' '123456' 'DEMO')");
    EXPECT_EQ(Windows().size(), 2);
}

TEST_F(DocCommandsDemo, TheDebugViewsShowTheLastAnswerTheLastRequestAndTheDescriptionInWindowsOfTheirOwn) {
    QWidget* number = Field(L"CUSTNO");
    ASSERT_NE(number, nullptr);
    QTest::keyClick(number, Qt::Key_Return);
    QCoreApplication::processEvents();

    // Whatever the request log, each shows its document in the client's own window, no desktop program.
    const struct {
        int id;
        const char* title;
        const char* holds;
    } views[] = {
        {xfMainMenuCommand::kHostResponse, "Host Response (Debug)", "KVLISTCTL"},
        {xfMainMenuCommand::kClientRequest, "Client Request (Debug)", "<ACTION>PROCEED</ACTION>"},
        {xfMainMenuCommand::kXmlDisplayFile, "XML Display File (Debug)", "XFFMTN=\"KVLIST\""},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.title);
        Choose(view.id);
        QPlainTextEdit* shown = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == QString::fromLatin1(view.title)) {
                shown = window->findChild<QPlainTextEdit*>();
            }
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isReadOnly());
        EXPECT_TRUE(shown->toPlainText().contains(QString::fromLatin1(view.holds)))
            << shown->toPlainText().left(200).toStdString();
        shown->window()->close();
    }
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(boxes.Shown().empty());

    // Locked, the three are grayed.
    env->SetDebugCommandsLock(1);
    xfMainMenu* menu = xfGetMainMenu(*app->GetMainFrame());
    for (QMenu* popup : menu->GetPopups()) {
        Q_EMIT popup->aboutToShow();
    }
    for (int id : {xfMainMenuCommand::kHostResponse, xfMainMenuCommand::kClientRequest,
                   xfMainMenuCommand::kXmlDisplayFile}) {
        EXPECT_FALSE(menu->GetAction(id)->isEnabled()) << id;
    }
}

} // namespace
