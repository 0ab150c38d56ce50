// A whole run of the client against the simulated gateway (scenario gridcmds): the customer list's hidden
// key CUSTKEY carries the command DSPORD; the commands of the hidden columns offer it for a record, and run
// it starts the host command with that record's key.
#include "../shell/kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "CKestrav400App.h"
#include "xfBarButton.h"
#include "xfButtonInfo.h"
#include "xfCmdSrvBar.h"
#include "xfFormatJob.h"
#include "xfFormatViewport.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class GridCommandsRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartScenarioGateway("gridcmds");
        ASSERT_TRUE(StartClient());
        // Every move looks its cell up at once, from the list's first current cell on: no lookup of an
        // earlier cell is still on its way when a test moves.
        env->SetOption(xfUiOption::DisableCmdSrvTimer, 1);
        kvtest::SettleEvents();
        grid = kvtest::ShowTheList(app.get());
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetSubfile()->GetName(), L"KVLIST");
    }
    // The STARTSEC requests whose document holds the text.
    [[nodiscard]] std::size_t Started(const std::string& text) const {
        std::size_t count = 0;
        for (const kvtest::Json& request : kvtest::GatewayRequests(*gateway, "STARTSEC")) {
            count += request["body"].text.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // A click on record 2's customer number: the services bar's button of its orders, once the cell's
    // lookup has shown it; nullptr when the bar does not offer them.
    xfBarButton* ClickRecordTwoForItsOrders() {
        const int number = kvtest::GridColumnOf(*grid, L"CUSTNO");
        if (number < 1) {
            return nullptr;
        }
        const QPoint cell = grid->visualRect(grid->IndexOfCell(grid->GetFirstDataRow() + 1, number)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        kvtest::SettleEvents();
        auto* bar = dynamic_cast<xfCmdSrvBar*>(app->GetMainFrame()->GetServicesCommandsBar());
        if (bar == nullptr) {
            return nullptr;
        }
        const std::vector<xfButtonInfo>& commands = bar->GetCommands();
        const auto orders = std::find_if(commands.begin(), commands.end(), [](const xfButtonInfo& button) {
            return button.m_caption == L"Visualizza ordini";
        });
        return orders == commands.end() ? nullptr : bar->GetButton(static_cast<int>(orders - commands.begin()));
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    xfSubfileControl* grid = nullptr;
};

TEST_F(GridCommandsRun, TheHiddenKeysCommandStartsWithTheRecordsKey) {
    // The list was loaded with the commands of its hidden columns: DSPORD through CUSTKEY.
    const xfHiddenCommandKeys& hidden = grid->GetHiddenCommandKeys(2185);
    ASSERT_EQ(hidden.keys, std::vector<std::wstring>{L"DSPORD"});
    EXPECT_EQ(hidden.fields.at(L"DSPORD"), L"CUSTKEY");
    EXPECT_EQ(grid->GetHiddenFieldCommands(2185).size(), 1U);

    // Record 2 (grid row 3) offers DSPORD with its own key.
    std::vector<xfFieldCommand> values;
    std::vector<xfButtonInfo> buttons;
    ASSERT_EQ(grid->CollectToolbarButtons(grid->GetSubfile(), hidden.keys, 24, 3, values, buttons, 9200), 1);
    EXPECT_EQ(buttons[0].m_caption, L"Visualizza ordini");
    EXPECT_EQ(values[0].values, std::vector<std::wstring>{L"CK000102"});

    // Run as a menu runs its choice: from the job's pending list, through the form's view.
    xfFormatJob* job = grid->GetSubfile()->GetJob();
    ASSERT_NE(job, nullptr);
    ASSERT_NE(grid->GetOwner(), nullptr);
    const int id = values[0].id;
    job->GetPendingCommands() = values;
    grid->GetOwner()->ExecuteMenuCommand(id);
    kvtest::SettleEvents();
    EXPECT_EQ(Started("CALL PGM(KVDEMO/ORDDSP) PARM('CK000102')"), 1U);
    EXPECT_EQ(Started("CK000101"), 0U);
}

// Moving onto a record looks its cell up: the services bar offers the hidden key's orders in its free
// slots, and its button starts them with that record's key.
TEST_F(GridCommandsRun, ARecordsHiddenKeyOffersItsOrdersOnTheServicesBar) {
    xfBarButton* button = ClickRecordTwoForItsOrders();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // The command reaches the host through the form's own handling: waited for, not assumed done at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Started("CALL PGM(KVDEMO/ORDDSP) PARM('CK000102')") > 0; }, 20000));
    EXPECT_EQ(Started("CALL PGM(KVDEMO/ORDDSP) PARM('CK000102')"), 1U);
}

// The bar's button reads the record's key when it is clicked: a key the record holds by then (the host's
// answer rewrote it) is the one the command starts with, not the one of the lookup.
TEST_F(GridCommandsRun, TheServicesBarsOrdersRunWithTheKeyTheRecordHoldsWhenClicked) {
    xfBarButton* button = ClickRecordTwoForItsOrders();
    ASSERT_NE(button, nullptr);
    xfSubfileRow* record = grid->GetSubfile()->GetRow(1);
    ASSERT_NE(record, nullptr);
    xfFieldModel* key = record->FindField(L"CUSTKEY");
    ASSERT_NE(key, nullptr);
    record->SetFieldValue(key, L"CK000777", true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Started("CALL PGM(KVDEMO/ORDDSP) PARM('CK000777')") > 0; }, 20000));
    EXPECT_EQ(Started("CK000102"), 0U);
}

} // namespace
