// The chart field in a session against the simulated gateway ("viewers" scenario): the entry screen's
// chart "charts/column.swf;vendite.xml" fetches its movie into the resource folder once, fetches its chart
// document, removes it from the host and draws the document's series over the field's place; other values
// of the same field show what comes from a host path, what a missing ";", a failed fetch or a document
// without a chart leave (nothing shown, tried again at the next refresh), and that a chart loads again
// only after the form's values were stored for a request.
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfChartDocument.h"
#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfShockwaveFlash.h"
#include "xfStaticSWFGraphControl.h"
#include "xfTempNames.h"
#include "za400EnvironmentControl.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ChartFieldSession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("viewers");
    }
    // The IFSOBJNAME of every request of the action so far, in order.
    std::vector<std::string> Objects(const std::string& action) const {
        std::vector<std::string> names;
        for (const kvtest::Json& entry : Requests(action)) {
            names.push_back(entry["query"]["IFSOBJNAME"].text);
        }
        return names;
    }
    std::size_t Count(const std::string& action, const std::string& name) const {
        std::size_t count = 0;
        for (const std::string& object : Objects(action)) {
            count += object == name ? 1 : 0;
        }
        return count;
    }
    // The "@GP" files left in the process temporary folder.
    static int TemporaryChartDocuments() {
        const fs::path folder = xfGetProcessTempFolder();
        std::error_code error;
        int count = 0;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            count += it->path().filename().string().rfind("@GP", 0) == 0 ? 1 : 0;
        }
        return count;
    }
    xfStaticSWFGraphControl* OpenChart() {
        view = OpenEntryScreen();
        if (view == nullptr) {
            return nullptr;
        }
        return dynamic_cast<xfStaticSWFGraphControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CHART"));
    }
    // The field takes a new value and the form goes through a request's round: values stored, then shown.
    static void NextAnswer(xfStaticSWFGraphControl& chart, const std::wstring& value) {
        (void)chart.DoDataExchange(1);
        chart.GetField()->SetValue(value, false);
        (void)chart.UpdateState();
    }
    static QBarSeries* Bars(const xfShockwaveFlash& flash) {
        auto* chartView = qobject_cast<QChartView*>(flash.GetChartView());
        if (chartView == nullptr || chartView->chart()->series().isEmpty()) {
            return nullptr;
        }
        return qobject_cast<QBarSeries*>(chartView->chart()->series().front());
    }

    xfFormView* view = nullptr;
};

TEST_F(ChartFieldSession, TheEntryScreensChartFetchesItsMovieOnceAndItsDataWhichItRemovesFromTheHost) {
    xfStaticSWFGraphControl* chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    for (int paint = 0; paint < 3; ++paint) {
        (void)view->grab();
        (void)chart->UpdateState();
    }
    EXPECT_EQ(Objects("GETIFSOBJ"),
              (std::vector<std::string>{"/KESTRAV400/Res/charts/column.swf", "/KESTRAV400/Res/vendite.xml"}));
    EXPECT_EQ(Objects("RMIFSOBJ"), std::vector<std::string>{"/KESTRAV400/Res/vendite.xml"});
    // The movie is kept in the resource folder under its file name; the data's temporary copy is gone.
    EXPECT_TRUE(fs::is_regular_file(xfToPath(env->GetResDirectory()) / "column.swf"));
    EXPECT_EQ(TemporaryChartDocuments(), 0);

    EXPECT_FALSE(chart->isVisible());
    xfShockwaveFlash* flash = chart->GetChartWindow();
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->geometry(), chart->geometry());
    EXPECT_EQ(flash->GetMovie(), L"file://" + xfFromPath(xfToPath(env->GetResDirectory()) / "column.swf"));
    // The chart holds the document's two series over its four regions.
    QBarSeries* bars = Bars(*flash);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets()[0]->label(), QStringLiteral("2023"));
    EXPECT_EQ(bars->barSets()[1]->label(), QStringLiteral("2024"));
    EXPECT_DOUBLE_EQ(bars->barSets()[0]->at(0), 1250.5);
    EXPECT_DOUBLE_EQ(bars->barSets()[1]->at(3), 405.0);
    const std::wstring& vars = flash->GetFlashVars();
    EXPECT_EQ(vars.rfind(L"&dataXML=<graph bgColor=\"", 0), 0u) << xfToUtf8(vars);
    EXPECT_TRUE(vars.ends_with(L"&chartWidth=" + std::to_wstring(chart->width()) + L"&chartHeight=" +
                               std::to_wstring(chart->height())))
        << xfToUtf8(vars);

    QApplication::processEvents();
    (void)view->grab();
    QApplication::processEvents();
    const QImage image = view->grab().toImage();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "chartField.png").string())));

    // After the form's values were stored for a request the chart loads again: the data, not the movie.
    NextAnswer(*chart, L"charts/column.swf;vendite.xml");
    EXPECT_EQ(Count("GETIFSOBJ", "/KESTRAV400/Res/charts/column.swf"), 1u);
    EXPECT_EQ(Count("GETIFSOBJ", "/KESTRAV400/Res/vendite.xml"), 2u);
    EXPECT_EQ(Count("RMIFSOBJ", "/KESTRAV400/Res/vendite.xml"), 2u);
    EXPECT_EQ(chart->GetChartWindow(), flash);
    EXPECT_TRUE(flash->isVisible());
}

TEST_F(ChartFieldSession, EachValueFetchesWhatItNamesAndShowsOrHidesTheChart) {
    xfStaticSWFGraphControl* chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    struct Case {
        const wchar_t* value;
        std::vector<std::string> fetched; // GETIFSOBJ of this round, in order
        std::vector<std::string> removed;
        bool shown;
        const wchar_t* background; // the chart element's bgColor; nullptr: the field's face colour
    };
    const Case cases[] = {
        {L"charts/line.swf;sales.xml  ",
         {"/KESTRAV400/Res/charts/line.swf", "/KESTRAV400/Res/sales.xml"},
         {"/KESTRAV400/Res/sales.xml"},
         true,
         nullptr},
        // The movie is there now: only the data comes, and a document named by path stays on the host.
        {L"line.swf;/home/data/sales.xml", {"/KESTRAV400/home/data/sales.xml"}, {}, true, L"336699"},
        {L"charts/line.swf;sales.xml",
         {"/KESTRAV400/Res/sales.xml"},
         {"/KESTRAV400/Res/sales.xml"},
         true,
         nullptr},
        {L"line.swf sales.xml", {}, {}, false, nullptr},
        {L"line.swf;guasto.xml", {"/KESTRAV400/Res/guasto.xml"}, {}, false, nullptr},
        {L"line.swf;nochart.xml",
         {"/KESTRAV400/Res/nochart.xml"},
         {"/KESTRAV400/Res/nochart.xml"},
         false,
         nullptr},
        // A movie name that would leave the resource folder is not used: nothing is fetched.
        {L"charts/..;sales.xml", {}, {}, false, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = Objects("GETIFSOBJ");
        const std::vector<std::string> removedBefore = Objects("RMIFSOBJ");
        NextAnswer(*chart, c.value);
        const std::vector<std::string> after = Objects("GETIFSOBJ");
        const std::vector<std::string> removedAfter = Objects("RMIFSOBJ");
        const std::string name = xfToUtf8(c.value);
        EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before.size()), after.end()),
                  c.fetched)
            << name;
        EXPECT_EQ(std::vector<std::string>(removedAfter.begin() + static_cast<long>(removedBefore.size()),
                                           removedAfter.end()),
                  c.removed)
            << name;
        xfShockwaveFlash* flash = chart->GetChartWindow();
        ASSERT_NE(flash, nullptr) << name;
        EXPECT_EQ(flash->isVisible(), c.shown) << name;
        EXPECT_FALSE(chart->isVisible()) << name;
        EXPECT_EQ(chart->IsReloadDue(), !c.shown) << name;
        if (c.shown) {
            const std::wstring data = xfChartStartVariable(flash->GetFlashVars(), L"dataXML");
            xfChartData read;
            ASSERT_TRUE(xfReadChartData(xfToUtf8(data), read)) << name;
            if (c.background != nullptr) {
                EXPECT_EQ(read.background, c.background) << name;
            } else {
                // The field's face colour, although a set of the document has a colour of its own.
                EXPECT_EQ(read.background.size(), 6u) << name;
                EXPECT_NE(read.background, L"ff0000") << name;
                // "R&amp;D" reached the chart whole.
                EXPECT_EQ(read.categories, (std::vector<std::wstring>{L"Gen", L"R&D", L"Mar"})) << name;
                // A "line" movie: the sets as a line.
                auto* chartView = qobject_cast<QChartView*>(flash->GetChartView());
                ASSERT_NE(chartView, nullptr) << name;
                ASSERT_EQ(chartView->chart()->series().size(), 1) << name;
                auto* line = qobject_cast<QLineSeries*>(chartView->chart()->series().front());
                ASSERT_NE(line, nullptr) << name;
                ASSERT_EQ(line->count(), 3) << name;
                EXPECT_DOUBLE_EQ(line->at(1).y(), 80.5) << name;
            }
        }
        // A later refresh without a request in between fetches nothing when the chart is shown, and tries
        // again when it is not.
        const std::size_t fetchedSoFar = Objects("GETIFSOBJ").size();
        (void)chart->UpdateState();
        (void)chart->grab();
        EXPECT_EQ(Objects("GETIFSOBJ").size(), fetchedSoFar + (c.shown ? 0 : c.fetched.size())) << name;
    }
}

} // namespace
