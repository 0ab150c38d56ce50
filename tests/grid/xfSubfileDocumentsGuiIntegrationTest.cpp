// Whole runs of the client against the simulated gateway on the demo's customer list: a print list's
// spool file and a web object of the host shown through the desktop (a text that would send the
// credentials to another host fetches nothing), and the attachments check of every record.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfToolbarCommands.h"

#include <map>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GridDocumentsRun : public kvtest::ClientRunTest {
protected:
    void EndRun() override {
        if (env) {
            env->SetDesktop(nullptr);
        }
    }
    // The client on the customer list of the scenario (the default one when empty).
    xfSubfileControl* OpenCustomerList(const std::string& scenario = {}) {
        if (scenario.empty()) {
            StartDemoGateway();
        } else {
            StartScenarioGateway(scenario);
        }
        if (HasFatalFailure() || !StartClient()) {
            return nullptr;
        }
        env->SetDesktop(&desktop);
        kvtest::SettleEvents();
        return kvtest::ShowTheList(app.get());
    }
    [[nodiscard]] std::vector<kvtest::Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }

    kvtest::RecordingDesktop desktop;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(GridDocumentsRun, SpoolFilesAndWebObjectsOfTheHostAreFetchedAndOpened) {
    xfSubfileControl* grid = OpenCustomerList();
    ASSERT_NE(grid, nullptr);

    grid->ShowSpoolFile(L"CALL X", 1);
    const std::vector<kvtest::Json> spools = Requests("GETSPLF");
    ASSERT_EQ(spools.size(), 1U);
    EXPECT_EQ(spools[0]["query"]["CMD"].text, "CALL X");
    ASSERT_EQ(desktop.files.size(), 1U);
    EXPECT_TRUE(desktop.files[0].ends_with(L"/XML/DEMO/SPOOLFILE/CURSPOOLFILE.html")) << xfToUtf8(desktop.files[0]);

    // A path of the host: fetched into the folder under its own name and opened.
    grid->ShowSpoolFile(L"/KESTRAV400/RES/LOGO.WDF", 0);
    ASSERT_EQ(desktop.files.size(), 2U);
    EXPECT_TRUE(desktop.files[1].ends_with(L"/SPOOLFILE/LOGO.WDF")) << xfToUtf8(desktop.files[1]);
    EXPECT_GT(std::filesystem::file_size(xfToPath(desktop.files[1])), 0U);

    // Text that is no path of the host is never fetched with the credentials.
    const std::size_t logged = kvtest::GatewayLog(*gateway).size();
    grid->ShowSpoolFile(L"@127.0.0.2/x", 0);
    grid->ShowSpoolFile(L"x/../../y", 0);
    EXPECT_EQ(kvtest::GatewayLog(*gateway).size(), logged);
    EXPECT_EQ(desktop.files.size(), 2U);
}

TEST_F(GridDocumentsRun, TheAttachmentsCheckMarksEveryRecordByTheHostsAnswer) {
    xfSubfileControl* grid = OpenCustomerList("gridcmds");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetSubfile()->GetRowCount(), 4);
    // The attachment commands the columns accept, and the catalogue's ALLCLI.
    std::vector<std::wstring> keys;
    std::map<std::wstring, std::wstring> fields;
    grid->CollectAttachmentCommands(keys, fields);
    int id = 0;
    for (const xfToolbarCommand& command : xfSubfileControl::CopyCommandCatalogue().all) {
        id = command.key == L"ALLCLI" ? command.id : id;
    }
    ASSERT_GE(id, 15000);
    const std::size_t uploads = Requests("*UPLOAD").size();

    EXPECT_EQ(grid->CheckAttachmentsAllRows(keys, fields, id), 1);
    EXPECT_EQ(Requests("*UPLOAD").size(), uploads + 1);
    std::vector<std::string> commands;
    for (const kvtest::Json& entry : Requests("EXECSCMD")) {
        commands.push_back(kvtest::RequestHead(entry, "CMD"));
    }
    ASSERT_FALSE(commands.empty());
    EXPECT_TRUE(commands.back().starts_with("CALL PGM(RLKR96)")) << commands.back();
    EXPECT_FALSE(Requests("GETIFSOBJ").empty());
    EXPECT_FALSE(Requests("RMIFSOBJ").empty());
    // "SNS": the first and third records have attachments, the second none, the fourth is not answered
    // for; the corner shows the check.
    std::vector<int> marks;
    for (int b = 0; b < 4; ++b) {
        marks.push_back(grid->GetSubfile()->GetRow(b)->GetAttachmentMark());
    }
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_TRUE(grid->IsAttachmentsChecked());
}

} // namespace
