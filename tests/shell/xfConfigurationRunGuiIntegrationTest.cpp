// The frame's tools in whole runs of the client against the simulated gateway: "&Configurazione" and the
// about box from the menus, and the command lists downloaded again as the client (its agent name) with
// the catalogue the gateway now has.
#include "kvClientRunFixture.h"
#include "kvGatewayActions.h"
#include "xfAboutDlg.h"
#include "xfCommandListRefresh.h"
#include "xfConfigurationDlg.h"
#include "xfHostEnvironmentLink.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfMenuModel.h"
#include "xfMessageBox.h"
#include "xfProfile.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ToolsRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartScenarioGateway("shelltools");
    }
    // Chooses the menu item and runs `act` on the modal dialog of that type once a user could act on it.
    template <class Dialog> bool ChooseDialog(int id, const std::function<void(Dialog&)>& act) {
        bool shown = false;
        kvtest::WhenModal<Dialog>([&](Dialog& dialog) {
            shown = true;
            act(dialog);
            if (dialog.isVisible()) {
                dialog.reject();
            }
        });
        xfMainMenu* menu = xfGetMainMenu(*app->GetMainFrame());
        QAction* item = menu != nullptr ? menu->GetAction(id) : nullptr;
        EXPECT_NE(item, nullptr);
        if (item == nullptr) {
            return false;
        }
        for (QMenu* popup : menu->GetPopups()) {
            Q_EMIT popup->aboutToShow();
        }
        EXPECT_TRUE(item->isEnabled()) << id;
        item->trigger();
        kvtest::CancelModalSteps(); // the step was for this choice only
        return shown;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(ToolsRun, TheToolsMenuEditsTheSettingsAndTheHelpMenuShowsTheVersion) {
    ASSERT_TRUE(StartClient());
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(
        ChooseDialog<xfConfigurationDlg>(xfMainMenuCommand::kConfiguration, [](xfConfigurationDlg& dialog) {
            EXPECT_GE(dialog.GetTabWindow()->count(), 3);
            QLineEdit* job = dialog.GetConnectionPage()->Edit(xfConnectionParmsDlg::kJobId);
            job->clear();
            QTest::keyClicks(job, QStringLiteral("kvjob"));
            QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)),
                              Qt::LeftButton);
        }));
    EXPECT_EQ(xfGetProfileString(kClientServerSection, L"Jobname", L""), L"KVJOB");
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{xfConfigurationDlg::kMsgRestart});

    EXPECT_TRUE(ChooseDialog<xfAboutDlg>(xfMainMenuCommand::kAbout, [](xfAboutDlg& dialog) {
        EXPECT_EQ(dialog.GetTemplateId(), xfAboutDlg::kPlainTemplateId);
        EXPECT_EQ(dialog.GetTexts()[3], L"CGI Program vers. 1.09");
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }));
}

TEST_F(ToolsRun, TheCommandListsAndTheMenuComeAgainAsTheClientAsksForThem) {
    ASSERT_TRUE(StartClient());
    xfKvCmdMap& commands = xfGetHostLink().GetCommands();
    ASSERT_NE(commands.Lookup(L"DSPCUST"), nullptr);
    EXPECT_EQ(commands.Lookup(L"CUSTMAP"), nullptr);
    const std::size_t before = kvtest::GatewayLog(*gateway).size();

    EXPECT_EQ(xfRefreshCommandList(false), 1);
    xfMenuModel menu;
    EXPECT_NE(menu.LoadMenuWithNewSession(env->GetCompanyId(), env->GetSessionConfig(), true), 0);

    const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
    const std::vector<std::string> actions = kvtest::GatewayActions(*gateway);
    std::vector<std::string> asked;
    for (std::size_t i = before; i < log.size() && i < actions.size(); ++i) {
        if (actions[i] == "GETKVCMD" || actions[i] == "GETFQCMD" || actions[i] == "GETUMNU") {
            asked.push_back(actions[i]);
            EXPECT_EQ(log[i]["agent"].text, "KESTRAV400 2.0") << actions[i];
        }
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"GETKVCMD", "GETFQCMD", "GETUMNU"}));
    // The catalogue is the one the gateway has now.
    EXPECT_NE(commands.Lookup(L"CUSTMAP"), nullptr);
    EXPECT_NE(commands.Lookup(L"DSPCUST"), nullptr);
}

} // namespace
