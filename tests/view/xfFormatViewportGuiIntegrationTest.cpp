// The views against the simulated host gateway: the keep-alive a view's timer sends for its format's job,
// and a host icon fetched once however often it is asked for.
#include "../host/kvHostEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "WDFFile.h"
#include "kvGatewayLog.h"
#include "xfClock.h"
#include "xfDrawingAndFormatting.h"
#include "xfFormatViewport.h"
#include "xfKestrav400Session.h"
#include "xfSessionLink.h"
#include "xfText.h"
#include "xfTimerEvent.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The gateway is not started in the fixture's set-up but by Start, so that a test can first write
// the files its scenario serves.
class ViewsWithGateway : public kvtest::HostEnvironmentTest {
protected:
    // Comes before Link and before a host icon is loaded, because it gives the environment the
    // gateway's address, from which GetCgiUrl is then answered.
    void Start(const std::string& scenario = {}) {
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{scenario});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    }
    // A failed step is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The returned link owns the session, and a model given the link holds only a
    // raw pointer to it.
    std::unique_ptr<xfSessionLink> Link() {
        auto session = std::make_unique<xfKestrav400Session>();
        EXPECT_TRUE(session->SetURL(env->GetCgiUrl()));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        EXPECT_TRUE(session->Connect());
        return std::make_unique<xfSessionLink>(std::move(session));
    }
    std::vector<kvtest::Json> Requests(const std::string& action) {
        return kvtest::GatewayRequests(*gateway, action);
    }

    std::unique_ptr<kvtest::TestGateway> gateway;
};

TEST_F(ViewsWithGateway, KeepAliveGoesOutOnATickAfterTenMinutesAndStays) {
    Start();
    xfManualClock clock;
    // From here the program's clock moves only through AdvanceSeconds, so ten minutes pass without
    // waiting.
    xfScopedClock scopedClock(clock);
    kvtest::DisplayFileFixture fixture("view/data/nestedScreen.xml");
    kvtest::FakeFormatJob job;
    job.jobName = L"123456/DEMO/QPADEV0001";
    xfFormatModel master;
    master.SetJobLink(&job);
    kvtest::ReadDisplayFile(fixture.Root(), master);
    job.master = &master;
    master.GetActiveFormats() = {L"HEAD", L"BODY", L"FOOT"};
    // The blank and the ampersand show that the key is encoded for the query: a bare & would end
    // the parameter after "K18 A".
    master.GetHeader().jobKey = L"K18 A&B";
    master.GetHeader().programKey = L"KPGM18X";
    const std::unique_ptr<xfSessionLink> link = Link();
    master.SetSession(link.get());

    QWidget window;
    xfFormatViewport view;
    view.SetWindow(&window);
    view.SetModel(&master);
    view.CreateController();
    view.OnInitialUpdate();
    master.AddTimerEvent(std::make_unique<xfTimerEvent>(xfTimerEvent::kKeepAlive, 0, 0, nullptr, 600, 0, 0));
    ASSERT_EQ(view.SetViewportTimer(1000), 1);
    // Delivers the view's timer event to its window directly, so the test does not wait for the
    // 1000 ms timer.
    auto tick = [&] {
        QTimerEvent event(view.GetTimerId());
        QCoreApplication::sendEvent(&window, &event);
    };

    // One second short of the 600 the event was given; the 2 that follow bring the clock to 601,
    // just past it.
    clock.AdvanceSeconds(599);
    tick();
    EXPECT_TRUE(Requests("ALIVE").empty());
    clock.AdvanceSeconds(2);
    tick();
    const std::vector<kvtest::Json> alive = Requests("ALIVE");
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0]["query"]["JOBNAME"].text, "123456/DEMO/QPADEV0001");
    EXPECT_EQ(alive[0]["query"]["K18"].text, "K18 A&B");
    EXPECT_EQ(alive[0]["query"]["KPGM18"].text, "KPGM18X");
    ASSERT_EQ(master.GetTimerEvents().GetSize(), 1u) << "the keep-alive stays for its next period";
    // The clock now stands at 1202, past a second period whether that is counted from 600 or from
    // 601.
    clock.AdvanceSeconds(601);
    tick();
    EXPECT_EQ(Requests("ALIVE").size(), 2u);
    // The link is declared after the model and so is destroyed before it; the model must not keep
    // the pointer.
    master.SetSession(nullptr);
}

TEST_F(ViewsWithGateway, HostIconIsFetchedAndExtractedOnce) {
    const fs::path packed = scratch.path() / "packed.wdf";
    {
        // The container is closed in a scope of its own before its bytes are read into the
        // scenario.
        WDFFile container;
        ASSERT_TRUE(container.Open(packed, WDFFile::modeCreate | WDFFile::modeWrite));
        ASSERT_EQ(container.CreateFrom(fs::path(KV_TEST_DATA_DIR) / "view" / "data" / "good.ico"), 1);
        ASSERT_TRUE(container.Close());
    }
    Start(kvtest::WriteScenario(scratch.path() / "scenario", R"("rules": [])",
                                {{"ifs/KESTRAV400/RES/STAR.WDF", kvtest::ReadFile(packed)}}));
    xfDrawingAndFormatting drawing(96);
    const fs::path folder = scratch.path() / "res";
    fs::create_directories(folder);
    const QPixmap first = drawing.LoadHostIcon(L"STAR.WDF", folder, 16, 0);
    ASSERT_FALSE(first.isNull());
    // The same file asked for with its folder and another last argument: an equal cache key means
    // that the very same pixmap came back, not an equal copy.
    const QPixmap second = drawing.LoadHostIcon(L"/RES/STAR.WDF", folder, 16, 16);
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    EXPECT_EQ(drawing.GetHostIconExtractions(), 1);
    // Counted from the gateway's own log, so a repeated download shows even if the file was
    // extracted only once.
    std::size_t fetched = 0;
    for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
        if (entry["path"].text == "/KESTRAV400/RES/STAR.WDF") {
            ++fetched;
        }
    }
    EXPECT_EQ(fetched, 1u);
}

} // namespace
