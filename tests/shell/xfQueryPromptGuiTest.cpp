// The query prompt of the main frame: started with /P, "&Generic Query Prompt" (9091) asks for a statement
// and opens a query window for it through the application's desktop and query template; without /P it is
// not offered.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "CKestrav400App.h"
#include "kvRecordingApp.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfQueryView.h"
#include "xfStartQueryDialog.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

// Runs the application in-process and judges the query prompt by the statements of the query
// windows left open in the main frame. A test calls Start with a command line, fires the menu
// action or calls the prompt function directly, then compares QueryWindows with the statements it
// expects. Clock and message boxes are replaced for the fixture's lifetime, so a box ends up in a
// list the test can check.
class QueryPromptTest : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        app = std::make_unique<kvtest::RecordingApp>(env.get());
        app->SetInstallDesktopHooks(false);
    }
    void TearDown() override {
        // The application was built on env, so it goes before the base class takes the environment
        // down.
        app.reset();
        // No event loop runs here, so objects released with deleteLater would otherwise outlive
        // the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UIEnvironmentTest::TearDown();
    }
    bool Start(const std::wstring& line) {
        app->SetProcessCommandLine(line);
        // Set before InitInstance: the sign-on succeeds whatever it is passed and puts the demo
        // application into the environment.
        app->SetSignOn([this](std::wstring_view) {
            kvtest::UseDemoApplication(*env);
            return true;
        });
        return app->InitInstance();
    }
    QAction* PromptAction() const {
        for (QAction* action : app->GetMainFrame()->menuBar()->findChildren<QAction*>()) {
            // An action without the property yields 0 and is passed over.
            if (action->property("controlId").toInt() == kCommandGenericQueryPrompt) {
                return action;
            }
        }
        return nullptr;
    }
    // The query windows of the main frame: the statement of each.
    std::vector<std::wstring> QueryWindows() const {
        std::vector<std::wstring> statements;
        for (QMdiSubWindow* window : app->GetMainFrame()->GetMdiArea()->subWindowList()) {
            auto* frame = qobject_cast<xfChildFrame*>(window);
            // The null test comes first, so GetView is not called on a subwindow of another kind.
            if (frame == nullptr || dynamic_cast<xfQueryView*>(frame->GetView()) == nullptr) {
                continue;
            }
            EXPECT_EQ(frame->GetDocument()->GetTitle(), L"KESTRAV400 Query Session");
            xfFieldModel* field = frame->GetDocument()->GetRootFormat()->FindFormatField(L"QUERYCTL", L"QUERYSFL");
            // A missing field gives "?", which fails the caller's comparison instead of crashing
            // here.
            statements.push_back(field != nullptr ? field->GetValue() : L"?");
        }
        return statements;
    }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    std::unique_ptr<kvtest::RecordingApp> app;
};

TEST_F(QueryPromptTest, WithPTheQueryPromptOpensAQueryWindowForTheStatement) {
    ASSERT_TRUE(Start(L"/UDEMO /H127.0.0.1:1 /P"));
    ASSERT_NE(app->GetMainFrame(), nullptr);
    QAction* prompt = PromptAction();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), QStringLiteral("&Generic Query Prompt"));
    EXPECT_TRUE(prompt->isEnabled());

    bool asked = false;
    // Queued before the trigger, because the modal dialog holds up trigger() until it is closed;
    // the timer fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<xfStartQueryDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        asked = true;
        QTest::keyClicks(dialog->GetEdit(), "select * from orders");
        dialog->accept();
    });
    prompt->trigger();
    EXPECT_TRUE(asked);
    // Typed in lower case, the statement is expected in upper case.
    EXPECT_EQ(QueryWindows(), std::vector<std::wstring>{L"SELECT * FROM ORDERS"});

    // A query command of the environment (a host service's, a menu's) opens one the same way.
    env->RunQueryCommand(L"@QPADEV0001@A1B2C3D4E5F6G7H8I9@123456CUSTPGM00001@SELECT 1 FROM T");
    // Only the text after the fourth @ is the statement; the first window stays open and is listed
    // first, in creation order.
    EXPECT_EQ(QueryWindows(), (std::vector<std::wstring>{L"SELECT * FROM ORDERS", L"SELECT 1 FROM T"}));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(QueryPromptTest, WithoutPThePromptIsNotOffered) {
    ASSERT_TRUE(Start(L"/UDEMO /H127.0.0.1:1"));
    QAction* prompt = PromptAction();
    // Without /P the action still exists in the menu, but disabled.
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->isEnabled());
    // Asked for all the same, it opens nothing.
    EXPECT_FALSE(xfRunGenericQueryPrompt(app->GetMainFrame(), *env));
    EXPECT_TRUE(QueryWindows().empty());
}

} // namespace
