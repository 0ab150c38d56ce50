// A picture field in a session against the simulated gateway: the entry screen of the "fields" scenario
// shows the logo the gateway serves. The form asks for it once, does not wait for it, fetches it in the
// background into the objects cache and draws it at the poll after it arrived; an icon of the host's
// resource folder is fetched once too, and neither comes again with a later answer. The same screen's call
// field hands the host's call command to the desktop and goes back empty.
#include "../env/kvUIEnvironmentFixture.h"
#include "../services/kvAttachmentsEnvironment.h"
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfClock.h"
#include "xfFormView.h"
#include "xfObjectFetch.h"
#include "xfStaticCallControl.h"
#include "xfStaticHyperlink.h"
#include "xfStaticImageControl.h"
#include "xfStaticScroll.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <string>

namespace {

class PictureFieldSession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        // The client's own environment: it is the one that hands queued objects to the fetcher.
        auto ui = kvtest::MakeAttachmentsEnvironment(scratch.path() / "install");
        // The screen's call field reaches the desktop: it is this recording one.
        ui->SetDesktop(&desktop);
        uiEnv = ui.get();
        env = std::move(ui);
        xfInstallObjectFetcher();
        StartGateway("fields");
    }
    void TearDown() override {
        xfJoinObjectFetches();
        xfInstallObjectFetcher(false);
        uiEnv->SetDesktop(nullptr);
        GatewaySessionTest::TearDown();
    }
    // The gateway's GET requests of the path.
    std::size_t Fetches(const std::string& path) {
        std::size_t count = 0;
        for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
            count += entry["path"].text == path ? 1 : 0;
        }
        return count;
    }

    kvtest::RecordingDesktop desktop;
    za400UIEnvironmentControl* uiEnv = nullptr;
};

TEST_F(PictureFieldSession, TheLogoIsFetchedOnceInTheBackgroundAndDrawnAtTheNextPoll) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    auto* logo = dynamic_cast<xfStaticImageControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"LOGO"));
    ASSERT_NE(logo, nullptr);
    auto* icons = dynamic_cast<xfStaticImageControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"ICONS"));
    ASSERT_NE(icons, nullptr);
    EXPECT_NE(dynamic_cast<xfStaticHyperlink*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"SITO")), nullptr);
    for (int paint = 0; paint < 3; ++paint) {
        (void)logo->grab();
        (void)icons->grab();
    }
    // The icon container comes from the host's resource folder once; its tip is the value's text part.
    EXPECT_EQ(Fetches("/KESTRAV400/RES/LOGO.WDF"), 1u);
    EXPECT_EQ(icons->ToolTipText(), QStringLiteral("Kestrav400"));
    const QImage icon = icons->grab().toImage();
    EXPECT_NE(icon.pixel(icon.width() / 2, 8), icon.pixel(icon.width() - 1, icon.height() - 1)) << "no icon drawn";
    xfJoinObjectFetches();
    for (int paint = 0; paint < 3; ++paint) {
        (void)logo->grab();
    }
    EXPECT_EQ(Fetches("/kvdemo/logo.jpg"), 1u);
    // The poll finds the copy and its ready marker (the first paint may already have).
    if (logo->IsDownloadTimerRunning()) {
        EXPECT_EQ(logo->OnTimerEvent(), 1);
    }
    EXPECT_FALSE(logo->IsDownloadTimerRunning());
    EXPECT_FALSE(logo->GetResolvedPath().empty());
    const QImage image = logo->grab().toImage();
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_GT(qRed(centre), 150);
    EXPECT_LT(qGreen(centre), 80);
    EXPECT_EQ(Fetches("/kvdemo/logo.jpg"), 1u);

    // A later answer of the same screen draws the copy the cache has: nothing is fetched again.
    QTest::keyClick(host->window.windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClick(host->window.windowHandle(), Qt::Key_F12);
    QApplication::processEvents();
    const std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), "3C");
    auto* again = dynamic_cast<xfStaticImageControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"LOGO"));
    ASSERT_NE(again, nullptr);
    auto* iconsAgain = dynamic_cast<xfStaticImageControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"ICONS"));
    ASSERT_NE(iconsAgain, nullptr);
    for (int paint = 0; paint < 3; ++paint) {
        (void)again->grab();
        (void)iconsAgain->grab();
    }
    xfJoinObjectFetches();
    EXPECT_FALSE(again->IsDownloadTimerRunning());
    EXPECT_FALSE(again->GetResolvedPath().empty());
    EXPECT_EQ(Fetches("/kvdemo/logo.jpg"), 1u);
    EXPECT_EQ(Fetches("/KESTRAV400/RES/LOGO.WDF"), 1u);
}

TEST_F(PictureFieldSession, TheEntryScreensNewsRunAsTwoAnchors) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    auto* news = dynamic_cast<xfStaticScroll*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"NEWS"));
    ASSERT_NE(news, nullptr);
    ASSERT_EQ(news->GetPieces().size(), 2u);
    EXPECT_EQ(news->GetPieces()[0].text, L"Nuovo listino prezzi dal 1 gennaio");
    EXPECT_EQ(news->GetPieces()[0].textColour, L"RED");
    EXPECT_EQ(news->GetPieces()[1].action, L"/kvdemo/clienti.txt");
    EXPECT_TRUE(news->IsRunning());
    const int x = news->GetSchedule().front().x;
    news->Tick();
    EXPECT_EQ(news->GetSchedule().front().x, x - 1);
}

TEST_F(PictureFieldSession, TheHostsCallCommandReachesTheDesktopAndEnterSendsTheFieldBackEmpty) {
    xfManualClock clock;
    xfScopedClock scopedClock(clock);
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    auto* call = dynamic_cast<xfStaticCallControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CALL"));
    ASSERT_NE(call, nullptr);
    EXPECT_FALSE(call->isVisible());
    // Repaints take nothing more: the command left the field when the screen was drawn.
    for (int paint = 0; paint < 3; ++paint) {
        (void)view->grab();
    }
    EXPECT_EQ(call->GetPendingCommand(), L"CALLTO;TEL;0612345678;A;");
    EXPECT_TRUE(desktop.files.empty());
    // Four seconds on, the control's next tick acts on the command once the user agrees to the call.
    clock.AdvanceSeconds(4);
    boxes.Script({IDYES});
    QTimerEvent tick(call->GetTimerId());
    QApplication::sendEvent(call, &tick);
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"tel:0612345678"});

    QTest::keyClick(host->window.windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    const std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "MSTFMTN"), "KVENTRY");
    EXPECT_EQ(Posted("CALL"), "");
    EXPECT_EQ(sent.back()["body"].text.find("CALLTO"), std::string::npos);
    EXPECT_EQ(desktop.files.size(), 1u);
}

} // namespace
