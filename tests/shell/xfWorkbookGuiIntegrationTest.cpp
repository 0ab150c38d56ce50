// Whole runs of the client in workbook mode against the simulated gateway's frame tools: the session
// window's tab carries the application's logo, and the background picture is fetched with one GET of its
// path, once, and drawn; a second run finds both files in the "Logos" folder and asks the host for neither.
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "kvScreenshot.h"
#include "xfDrawingAndFormatting.h"
#include "xfMainFrame.h"
#include "xfProfile.h"
#include "xfWorkbook.h"

#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class WorkbookRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        xfWriteProfileBool(L"SezioneUtente", L"WorkBookMode", true);
        StartScenarioGateway("shelltools");
    }
    // The GETs of that path so far.
    int Gets(const std::string& path) const {
        int count = 0;
        for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
            count += entry["method"].text == "GET" && entry["path"].text == path ? 1 : 0;
        }
        return count;
    }
    xfWorkbookClientWnd* Client() const {
        return qobject_cast<xfWorkbookClientWnd*>(app->GetMainFrame()->GetMdiArea());
    }
    // The frame's first paints, and the load they queue.
    void ShowAndSettle() const {
        (void)app->GetMainFrame()->grab();
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(WorkbookRun, TheTabsCarryTheLogoOverTheBackgroundFetchedOnce) {
    ASSERT_TRUE(StartClient());
    xfWorkbookClientWnd* client = Client();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->IsWorkbookMode());
    ShowAndSettle();
    ShowAndSettle();
    EXPECT_TRUE(client->IsBackgroundLoaded());
    EXPECT_EQ(Gets("/kvdemo/sfondo.png"), 1);
    const fs::path logos = xfToPath(env->GetXmlDirectory()) / "Logos";
    EXPECT_TRUE(fs::exists(logos / "sfondo.png"));
    const QImage logo = xfDrawingAndFormatting::CreateIconFromData(logos / "logo.ico", 16, 16)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(logo.isNull());
    const QList<QMdiSubWindow*> windows = client->subWindowList();
    ASSERT_FALSE(windows.isEmpty());
    for (const QMdiSubWindow* window : windows) {
        EXPECT_EQ(window->windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32), logo);
    }

    // Again, with both pictures in the folder: the host is asked for neither.
    const int logoGets = Gets("/kvdemo/logo.ico");
    EXPECT_GE(logoGets, 1);
    ASSERT_TRUE(StartClient());
    ShowAndSettle();
    EXPECT_TRUE(Client()->IsBackgroundLoaded());
    EXPECT_EQ(Gets("/kvdemo/sfondo.png"), 1);
    EXPECT_EQ(Gets("/kvdemo/logo.ico"), logoGets);
}

} // namespace
