// A picture field in a session against the simulated gateway: the entry screen of the "fields" scenario
// shows the logo the gateway serves. The form asks for it once, does not wait for it, fetches it in the
// background into the objects cache and draws it at the poll after it arrived.
#include "../services/kvAttachmentsEnvironment.h"
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfFormView.h"
#include "xfObjectFetch.h"
#include "xfStaticImageControl.h"
#include "xfStaticScroll.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

class PictureFieldSession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        // The client's own environment: it is the one that hands queued objects to the fetcher.
        env = kvtest::MakeAttachmentsEnvironment(scratch.path() / "install");
        xfInstallObjectFetcher();
        StartGateway("fields");
    }
    void TearDown() override {
        xfJoinObjectFetches();
        xfInstallObjectFetcher(false);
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
};

TEST_F(PictureFieldSession, TheLogoIsFetchedOnceInTheBackgroundAndDrawnAtTheNextPoll) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    auto* logo = dynamic_cast<xfStaticImageControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"LOGO"));
    ASSERT_NE(logo, nullptr);
    for (int paint = 0; paint < 3; ++paint) {
        (void)logo->grab();
    }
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

} // namespace
