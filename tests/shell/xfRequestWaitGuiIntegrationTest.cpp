// The whole client in this process (its own start, main frame and session window) against the simulated
// gateway, whose answer to Enter on the first screen comes 2 bytes a second: the Enter ends at the time
// limit of the setting with a message and what was typed still on the screen, the windows answer while it
// waits, and a close of the main frame or of the session window ends the request at once, the window then
// closing. Each Enter is given while an event loop runs, as the user gives it.
#include "kvClientRunFixture.h"
#include "../view/kvControllerDoubles.h"
#include "kvGatewayActions.h"
#include "kvGatewayLog.h"
#include "xfChildFrame.h"
#include "xfFormView.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfRequestStop.h"
#include "xfText.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

namespace {

// Counts the paints a widget gets while a request waits.
class PaintsWhileWaiting final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && xfRequestWaiting()) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

class RequestWait : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{kvtest::WriteScenario(
            scratch.path() / "trickle", R"("faults": [{"action": "PROCEED", "trickle": 2, "count": 10}])")});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    void EndRun() override { xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 0); }

    // The client started on the demo's first screen, its two fields found and what is typed into them.
    bool StartOnTheFirstScreen() {
        if (!StartClient()) {
            return false;
        }
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        frame = windows.size() == 1 ? qobject_cast<xfChildFrame*>(windows[0]) : nullptr;
        auto* view = frame != nullptr ? qobject_cast<xfFormView*>(frame->GetView()) : nullptr;
        if (view == nullptr) {
            return false;
        }
        canvas = &view->GetCanvas();
        number = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(*canvas, L"CUSTNO"));
        name = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(*canvas, L"CUSTNAME"));
        if (number.isNull() || name.isNull()) {
            return false;
        }
        // Keys as the window system delivers them: to the active main frame, which hands them to the field
        // that has the focus (a full field moves it on).
        QApplication::setActiveWindow(app->GetMainFrame());
        QApplication::processEvents();
        for (const char key : std::string("123456AB")) {
            QTest::keyClick(app->GetMainFrame()->windowHandle(), key);
        }
        return frame->focusWidget() == name;
    }
    // Enter (in the name field) from inside an event loop, once `before` has queued what is to come while the
    // request waits; the time the Enter took.
    std::chrono::steady_clock::duration EnterInALoop(const std::function<void()>& before) {
        QEventLoop loop;
        std::chrono::steady_clock::duration took{};
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                before();
                const auto start = std::chrono::steady_clock::now();
                QTest::keyClick(app->GetMainFrame()->windowHandle(), Qt::Key_Return);
                took = std::chrono::steady_clock::now() - start;
                loop.quit();
            },
            Qt::QueuedConnection);
        loop.exec();
        return took;
    }
    // Runs what was queued until it settles (a close that waited for the request).
    static void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    [[nodiscard]] std::size_t Count(const std::string& action) const {
        const std::vector<std::string> actions = kvtest::GatewayActions(*gateway);
        return static_cast<std::size_t>(std::count(actions.begin(), actions.end(), action));
    }
    // The boxes that told of a failed request (the others carry a message number of the client).
    [[nodiscard]] std::vector<xfMessageBoxRequest> FailureBoxes() const {
        std::vector<xfMessageBoxRequest> failures;
        for (const xfMessageBoxRequest& box : boxes.Shown()) {
            // The failed request's message (the time limit's) and any box without an id of its own.
            if (box.messageId == 0 || box.messageId == 57567) {
                failures.push_back(box);
            }
        }
        return failures;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    QPointer<xfChildFrame> frame;
    xfFormatViewport* canvas = nullptr;
    QPointer<QLineEdit> number;
    QPointer<QLineEdit> name;
};

TEST_F(RequestWait, AnEnterWhoseAnswerTricklesEndsAtTheTimeLimitSaysSoAndKeepsWhatWasTyped) {
    ASSERT_TRUE(StartOnTheFirstScreen());
    xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 1);
    PaintsWhileWaiting paints;
    frame->installEventFilter(&paints);
    bool ranWhileWaiting = false;
    bool waitCursorShown = false;
    EnterInALoop([&] {
        // Queued before the Enter: it runs while the request waits, and asks the window to paint again.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                ranWhileWaiting = xfRequestWaiting();
                waitCursorShown = QApplication::overrideCursor() != nullptr &&
                                  QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                frame->update();
            },
            Qt::QueuedConnection);
    });
    EXPECT_TRUE(ranWhileWaiting);
    EXPECT_TRUE(waitCursorShown);
    EXPECT_GT(paints.paints, 0) << "the window painted while the request waited";

    const std::vector<xfMessageBoxRequest> failures = FailureBoxes();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].text.find(L"non ha risposto in tempo"), std::wstring::npos)
        << xfToUtf8(failures[0].text);
    EXPECT_EQ(failures[0].icon, xfMsgIcon::Error);
    ASSERT_FALSE(number.isNull() || name.isNull()) << "the first screen is gone";
    EXPECT_EQ(canvas->GetFormat()->GetHeader().masterFormatName, L"KVENTRY");
    EXPECT_EQ(number->text().toStdString(), "123456");
    EXPECT_EQ(name->text().toStdString(), "AB");
    const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]["body"].text.find(">123456</CUSTNO>"), std::string::npos) << sent[0]["body"].text;
    frame->removeEventFilter(&paints);
}

TEST_F(RequestWait, AWindowClosedWhileTheAnswerTricklesEndsTheRequestAtOnceAndThenCloses) {
    struct Case {
        const char* name;
        bool mainFrame; // else the session window
    };
    const Case cases[] = {{"main frame", true}, {"session window", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartOnTheFirstScreen());
        // Far off: had the close not ended the request, the Enter would have taken this long.
        xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 30);
        const std::size_t proceedsBefore = Count("PROCEED");
        bool closedWhileWaiting = false;
        // Once the host has the Enter (its log is written before the answer starts), the window closes as the
        // user would close it: the main frame, or the session window's document.
        std::function<void()> closeOnceSent = [&] {
            if (Count("PROCEED") == proceedsBefore) {
                QMetaObject::invokeMethod(qApp, closeOnceSent, Qt::QueuedConnection);
                return;
            }
            closedWhileWaiting = xfRequestWaiting();
            if (c.mainFrame) {
                app->GetMainFrame()->close();
            } else {
                frame->CloseDocument();
            }
        };
        const auto took =
            EnterInALoop([&] { QMetaObject::invokeMethod(qApp, closeOnceSent, Qt::QueuedConnection); });
        EXPECT_TRUE(closedWhileWaiting);
        EXPECT_LT(took, std::chrono::seconds(15)) << "the request ran to its time limit";
        EXPECT_EQ(Count("PROCEED"), proceedsBefore + 1);
        // Nobody is told of a request ended for a window that goes.
        EXPECT_TRUE(FailureBoxes().empty());
        Settle();
        EXPECT_TRUE(frame.isNull()) << "the session window closed once the request returned";
        if (c.mainFrame) {
            EXPECT_EQ(app->GetMainFrame(), nullptr);
            EXPECT_TRUE(env->IsShutDown());
        } else {
            ASSERT_NE(app->GetMainFrame(), nullptr);
            EXPECT_TRUE(app->GetMainFrame()->GetMdiArea()->subWindowList().empty());
        }
    }
}

} // namespace
