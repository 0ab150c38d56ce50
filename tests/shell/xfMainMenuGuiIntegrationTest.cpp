// The main menu's host commands in whole runs of the client against the simulated gateway: File Download
// lists the application's transfers and opens the chosen one, the system utilities start the jobs list,
// the help navigator names the session's display file and the command prompt opens what was typed.
#include "kvClientRunFixture.h"
#include "kvGatewayActions.h"
#include "xfClock.h"
#include "xfFieldMenu.h"
#include "xfGenericCommandPromptDialog.h"
#include "xfMainFrame.h"
#include "xfMainFrameCommands.h"
#include "xfMainMenu.h"
#include "xfMessageBox.h"
#include "xfProfile.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainMenuRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartDemoGateway();
    }
    void TearDown() override {
        xfSetMenuChooser(nullptr);
        ClientRunTest::TearDown();
    }
    void Choose(int id) {
        QAction* item = xfGetMainMenu(*app->GetMainFrame())->GetAction(id);
        ASSERT_NE(item, nullptr);
        for (QMenu* popup : xfGetMainMenu(*app->GetMainFrame())->GetPopups()) {
            Q_EMIT popup->aboutToShow();
        }
        ASSERT_TRUE(item->isEnabled()) << id;
        item->trigger();
    }
    // The host commands a session window opens go out once the events queued for them have run.
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // The request bodies of the action, in order.
    std::vector<std::string> Bodies(const std::string& action) const {
        std::vector<std::string> found;
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
        const std::vector<std::string> actions = kvtest::GatewayActions(*gateway);
        for (std::size_t i = 0; i < log.size() && i < actions.size(); ++i) {
            if (actions[i] == action) {
                found.push_back(log[i]["body"].text);
            }
        }
        return found;
    }
    // Whether some request after the first `from` carries the text.
    bool Sent(const std::string& text, std::size_t from = 0) const {
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
        for (std::size_t i = from; i < log.size(); ++i) {
            if (log[i]["body"].text.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(MainMenuRun, FileDownloadListsTheTransfersAndOpensTheChosenOneWithItsValuesQuoted) {
    ASSERT_TRUE(StartClient(L"", L"DEMO03"));
    ASSERT_NE(app->GetMainFrame(), nullptr);
    std::vector<QString> offered;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        for (QAction* item : menu.actions()) {
            offered.push_back(item->text());
        }
        return 1;
    });
    const std::size_t before = kvtest::GatewayLog(*gateway).size();
    Choose(xfMainMenuCommand::kFileDownload);
    EXPECT_EQ(offered, std::vector<QString>{QStringLiteral("Vendite del gruppo A'B")});

    const std::vector<std::string> actions = kvtest::GatewayActions(*gateway);
    const std::vector<std::string> after(actions.begin() + static_cast<std::ptrdiff_t>(before),
                                         actions.end());
    const auto catalogue = std::find(after.begin(), after.end(), "GETKVFTR");
    ASSERT_NE(catalogue, after.end());
    const auto start = std::find(catalogue, after.end(), "START");
    ASSERT_NE(start, after.end());
    const std::vector<std::string> starts = Bodies("START");
    ASSERT_FALSE(starts.empty());
    // A transfer that is not standard: empty second value, the language third, the group's apostrophe
    // doubled.
    EXPECT_NE(
        starts.back().find("CALL PGM(KVFTRPC) PARM('VENDITE' '' 'ITA' '001' 'A''B' 'DEMO' 'KVTREE' 'N')"),
        std::string::npos)
        << starts.back();
}

TEST_F(MainMenuRun, SystemUtilitiesHelpNavigatorAndCommandPromptStartTheirHostCommands) {
    ASSERT_TRUE(StartClient());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    QApplication::setActiveWindow(frame);
    Settle();

    // The jobs list of the system popup.
    std::vector<int> items;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        for (QAction* item : menu.actions()) {
            items.push_back(item->data().toInt());
        }
        return xfMainMenuCommand::kUserJobs;
    });
    std::size_t before = kvtest::GatewayLog(*gateway).size();
    ASSERT_TRUE(xfMainFrameOnCommand(*frame, xfMainMenuCommand::kSystemUtilities));
    EXPECT_EQ(items, (std::vector<int>{5000, 5002}));
    Settle();
    const std::size_t jobs = before;

    // The help navigator of the session's display file.
    before = kvtest::GatewayLog(*gateway).size();
    Choose(xfMainMenuCommand::kHelpNavigator);
    Settle();
    EXPECT_TRUE(Sent("CALL RHLPNVC PARM('KVDEMO' 'CUSTDSPF')", before));

    // The command prompt, offered by the prompt start: typed in lower case, sent in upper case.
    env->GetSessionConfig().KVCPRMPT = 1;
    before = kvtest::GatewayLog(*gateway).size();
    kvtest::WhenModal<xfGenericCommandPromptDialog>([](xfGenericCommandPromptDialog& prompt) {
        prompt.GetEdit()->clear();
        QTest::keyClicks(prompt.GetEdit(), "call pgm(kvdemo/custpgm)");
        prompt.accept();
    });
    Choose(xfMainMenuCommand::kCommandPrompt);
    Settle();
    EXPECT_TRUE(Sent("CALL PGM(KVDEMO/CUSTPGM)", before));
    EXPECT_EQ(xfGetProfileString(env->GetApplicationName(), kSettingLastCall, L""),
              L"CALL PGM(KVDEMO/CUSTPGM)");
    // The jobs list went to the host as well.
    EXPECT_TRUE(Sent("CALL KVLISTJOBC", jobs));

    boxes.Script({IDOK});
    ASSERT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
