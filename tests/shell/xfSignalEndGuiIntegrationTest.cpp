// A termination signal ends the whole run of the client in this process (the program's own Run, the real
// sign-on, real message boxes) against the simulated gateway, whatever the client is doing: the sign-on
// dialog up, a message box up during the start or in the main loop, the gateway gone. Each run ends with
// the environment shut down and no window left; with the gateway there the session's host job is quit.
#include "kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayActions.h"
#include "xfMessageBox.h"
#include "xfQtMessageBox.h"
#include "xfRequestStop.h"
#include "xfResourceString.h"
#include "xfServiceCredentials.h"
#include "xfSignOn.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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

} // namespace
