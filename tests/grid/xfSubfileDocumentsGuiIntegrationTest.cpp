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
            gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
                (kvtest::SourceFolder() / "tools/testhost/scenarios" / scenario).string()});
            EXPECT_TRUE(gateway->running());
            EXPECT_TRUE(xfSetServicePassword(L"KVSYS001"));
        }
        if (!StartClient()) {
            return nullptr;
        }
        env->SetDesktop(&desktop);
        kvtest::SettleEvents();
        const QList<QMdiSubWindow*> sessions = app->GetMainFrame()->GetMdiArea()->subWindowList();
        if (sessions.size() != 1 || sessions[0]->focusWidget() == nullptr) {
            return nullptr;
        }
        QTest::keyClick(sessions[0]->focusWidget(), Qt::Key_Return);
        kvtest::SettleEvents();
        xfSubfileControl* grid = kvtest::ShownSessionGrid(app.get());
        return grid != nullptr && grid->GetSubfile()->GetName() == L"KVLIST" ? grid : nullptr;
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

} // namespace
