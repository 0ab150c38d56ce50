// A termination signal ends the whole run of the client in this process (the program's own Run, the real
// sign-on, real message boxes) against the simulated gateway, whatever the client is doing: the sign-on
// dialog up, a message box up during the start or in the main loop, the gateway gone, the answer to an
// Enter trickling in. Each run ends with the environment shut down and no window left; with the gateway
// there the session's host job is quit.
#include "kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayActions.h"
#include "xfChildFrame.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfQtMessageBox.h"
#include "xfRequestStop.h"
#include "xfResourceString.h"
#include "xfServiceCredentials.h"
#include "xfSignOn.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace {

class SignalEnd : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartDemoGateway();
        // As the program runs: the run ends with its frame, never with the last window closed.
        QApplication::setQuitOnLastWindowClosed(false);
        xfInstallSignalHandlers();
        env = std::make_unique<za400UIEnvironmentControl>();
        app = std::make_unique<CKestrav400App>(env.get());
        app->SetInstallDesktopHooks(false);
    }
    void EndRun() override {
        xfResetRequestStop();
        QApplication::setQuitOnLastWindowClosed(true);
        // The ended loops leave the thread's quit mark set; one main loop clears it for later tests.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
    }
    // Raises the signal once a modal window of exactly the class is up in an event loop (the sign-on dialog
    // is a plain QDialog to the meta-object system); the class is kept.
    void RaiseWhenModal(const char* className, int signal) {
        QObject::disconnect(&watcher, nullptr, nullptr, nullptr);
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [this, className, signal] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && std::string(modal->metaObject()->className()) == className) {
                watcher.stop();
                modalSeen = className;
                raise(signal);
            }
        });
        watcher.start();
    }
    // Runs the program's whole run; the gateway's actions afterwards.
    int Run(const std::wstring& switches) {
        app->SetProcessCommandLine(switches);
        return app->Run();
    }
    [[nodiscard]] static bool NoWindowLeft() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
    }
    std::size_t Count(const std::string& action) const {
        const std::vector<std::string> actions = kvtest::GatewayActions(*gateway);
        return static_cast<std::size_t>(std::count(actions.begin(), actions.end(), action));
    }

    xfQtMessageBox qtBoxes;
    xfScopedMessageBox scopedBoxes{qtBoxes};
    QTimer watcher;
    std::string modalSeen;
};

TEST_F(SignalEnd, DuringTheStartTheDialogOrBoxUpClosesAndTheRunEnds) {
    struct Case {
        const char* name;
        std::wstring password; // none: the sign-on dialog asks
        const char* modal;
        int signal;
    };
    const Case cases[] = {
        {"sign-on dialog", L"", "QDialog", SIGINT},
        {"access denied box", L"WRONG99", "QMessageBox", SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modalSeen.clear();
        RaiseWhenModal(c.modal, c.signal);
        const std::wstring switches =
            c.password.empty() ? L"/H" + xfFromUtf8(gateway->hostAndPort()) : DemoSwitches(c.password);
        EXPECT_EQ(Run(switches), 1); // the start did not go through
        EXPECT_EQ(modalSeen, c.modal);
        EXPECT_EQ(app->GetMainFrame(), nullptr);
        EXPECT_TRUE(env->IsShutDown());
        EXPECT_TRUE(NoWindowLeft());
        EXPECT_EQ(Count("START"), 0u);
        // The next run of the same process starts from scratch.
        TearDown();
        SetUp();
    }
}

TEST_F(SignalEnd, InTheMainLoopWithABoxUpTheFrameClosesAndTheHostJobIsQuit) {
    // Once the main loop runs, the program asks something; the signal comes while its box waits.
    QTimer::singleShot(0, qApp, [] {
        xfStringMessageBox(57389, L"Accesso negato.", xfMsgIcon::Error, xfMsgButtons::OkCancel);
    });
    RaiseWhenModal("QMessageBox", SIGTERM);
    EXPECT_EQ(Run(DemoSwitches(L"DEMO1234")), 0);
    EXPECT_EQ(modalSeen, "QMessageBox");
    EXPECT_EQ(Count("START"), 1u);
    EXPECT_EQ(Count("QUIT"), 1u);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(env->IsShutDown());
    EXPECT_TRUE(NoWindowLeft());
}

TEST_F(SignalEnd, WithTheGatewayGoneTheRunEndsAllTheSame) {
    QTimer::singleShot(0, qApp, [this] {
        gateway.reset(); // stopped and waited for: nothing listens on its port any more
        raise(SIGTERM);
    });
    EXPECT_EQ(Run(DemoSwitches(L"DEMO1234")), 0);
    EXPECT_EQ(gateway, nullptr);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(env->IsShutDown());
    EXPECT_TRUE(NoWindowLeft());
}

// The host's answer to Enter asks to run a program, and while its question waits the run ends: by the signal
// alone, or with the session window closed first (its form goes while the Enter that asked is still being
// handled). The handler returns through nothing that is gone, the program is not run, and the run ends.
TEST_F(SignalEnd, WhileAnAnswersQuestionWaitsTheRunEndsWithoutTouchingTheGoneForm) {
    struct Case {
        const char* name;
        bool closeSessionWindow;
    };
    const Case cases[] = {{"signal", false}, {"session window closed", true}};
    std::string list = kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default/list.xml");
    const std::size_t end = list.rfind("</KVDOC>");
    ASSERT_NE(end, std::string::npos);
    const std::filesystem::path ran = scratch.path() / "ran";
    list.insert(end, "  <KVMSG msgtype=\"99\" msgsev=\"99\">/usr/bin/touch " + ran.string() + "</KVMSG>\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{kvtest::WriteScenario(
            scratch.path() / (std::string("scenario-") + (c.closeSessionWindow ? "closed" : "signal")),
            R"("rules": [{"method": "POST", "action": "PROCEED", "when": {"MSTFMTN": "KVENTRY", "DSPAID": "F1"},
                          "answer": "list-run.xml"}])",
            {{"list-run.xml", list}})});
        ASSERT_TRUE(gateway->running());
        modalSeen.clear();
        // Once the main loop runs, Enter on the session's form.
        QTimer::singleShot(0, qApp, [this] {
            const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
            if (windows.size() == 1 && windows[0]->focusWidget() != nullptr) {
                QTest::keyClick(windows[0]->focusWidget(), Qt::Key_Return);
            }
        });
        QObject::disconnect(&watcher, nullptr, nullptr, nullptr);
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [this, &c] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || std::string(modal->metaObject()->className()) != "QMessageBox") {
                return;
            }
            watcher.stop();
            modalSeen = "QMessageBox";
            if (c.closeSessionWindow) {
                for (QMdiSubWindow* window : app->GetMainFrame()->GetMdiArea()->subWindowList()) {
                    if (auto* frame = qobject_cast<xfChildFrame*>(window)) {
                        frame->CloseDocument();
                    }
                }
            }
            raise(SIGTERM);
        });
        watcher.start();
        EXPECT_EQ(Run(DemoSwitches(L"DEMO1234")), 0);
        EXPECT_EQ(modalSeen, "QMessageBox");
        EXPECT_FALSE(std::filesystem::exists(ran));
        EXPECT_EQ(Count("START"), 1u);
        EXPECT_EQ(app->GetMainFrame(), nullptr);
        EXPECT_TRUE(env->IsShutDown());
        EXPECT_TRUE(NoWindowLeft());
        TearDown();
        SetUp();
    }
}

// The answer to Enter comes 2 bytes a second, and the signal comes while it does: the request ends at once
// (its time limit is far off) and so does the run, the host job quit.
TEST_F(SignalEnd, WhileTheAnswerToEnterTricklesInTheRequestAndTheRunEndAtOnce) {
    constexpr int kLimitSeconds = 120;
    gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{kvtest::WriteScenario(
        scratch.path() / "trickle", R"("faults": [{"action": "PROCEED", "trickle": 2}])")});
    ASSERT_TRUE(gateway->running());
    bool raisedWhileWaiting = false;
    std::chrono::steady_clock::time_point raisedAt{};
    // Queued before the Enter, it runs while the request waits: once the host has the Enter, the signal.
    std::function<void()> raiseOnceSent = [&] {
        if (Count("PROCEED") == 0) {
            QMetaObject::invokeMethod(qApp, raiseOnceSent, Qt::QueuedConnection);
            return;
        }
        raisedWhileWaiting = xfRequestWaiting();
        raisedAt = std::chrono::steady_clock::now();
        raise(SIGTERM);
    };
    QTimer::singleShot(0, qApp, [&] {
        xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, kLimitSeconds);
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        if (windows.size() == 1 && windows[0]->focusWidget() != nullptr) {
            QMetaObject::invokeMethod(qApp, raiseOnceSent, Qt::QueuedConnection);
            QTest::keyClick(windows[0]->focusWidget(), Qt::Key_Return);
        }
    });
    EXPECT_EQ(Run(DemoSwitches(L"DEMO1234")), 0);
    // Counted from the signal, against a limit far beyond what a loaded machine takes to end the run: a
    // request that ran to its limit ends only after it.
    EXPECT_LT(std::chrono::steady_clock::now() - raisedAt, std::chrono::seconds(kLimitSeconds / 2))
        << "the request ran to its limit";
    xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 0);
    EXPECT_TRUE(raisedWhileWaiting);
    EXPECT_EQ(Count("PROCEED"), 1u);
    EXPECT_EQ(Count("QUIT"), 1u);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(env->IsShutDown());
    EXPECT_TRUE(NoWindowLeft());
}

} // namespace
