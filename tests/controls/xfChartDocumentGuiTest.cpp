// The host's chart documents: what the chart movie receives (the chart element with its bgColor, behind
// "&dataXML=" and percent-encoded), what is read back to draw it, and the movie window that draws the
// chart of its start variables with the kind its movie's name tells.
#include "xfChartDocument.h"
#include "xfShockwaveFlash.h"
#include "xfText.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QPieSeries>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// Follows a chart document from raw text to drawn chart. xfBuildChartXml cuts out the chart
// element and settles its background, xfChartStartVariables packs that element with a size into
// one string, and xfChartStartVariable with xfReadChartData turn the string back into caption,
// categories and series. The window tests feed the same kind of string to an xfShockwaveFlash and
// check which Qt series appear, so they depend on the text functions working. The tests share no
// state; within the drawing test the variables are set before the movie, as the movie's name only
// picks how they are drawn.
TEST(xfChartDocument, TheChartElementIsTheFirstGraphElseChartAndKeepsItsOwnBackground) {
    struct Case {
        const char* name;
        std::string document;
        bool built;
        std::wstring data;
    };
    const Case cases[] = {
        {"plain graph", "<?xml version=\"1.0\"?>\n<graph caption=\"A\"><set value=\"1\"/></graph>", true,
         L"<graph bgColor=\"d4d0c8\" caption=\"A\"><set value=\"1\"/></graph>"},
        {"own colour kept", "<?xml version=\"1.0\"?><chart bgColor=\"336699\" caption=\"B\"/>", true,
         L"<chart bgColor=\"336699\" caption=\"B\"/>"},
        // A set's colour is not the chart's.
        {"set colour", "<graph><set bgColor=\"ff0000\" value=\"2\"/></graph>", true,
         L"<graph bgColor=\"d4d0c8\"><set bgColor=\"ff0000\" value=\"2\"/></graph>"},
        // "<graphs" is no graph element; the chart inside is found.
        {"graphs wrapper", "<graphs><!-- <graph --><chart caption=\"C\"/></graphs>", true,
         L"<chart bgColor=\"d4d0c8\" caption=\"C\"/>"},
        {"graph before chart", "<root><chart caption=\"X\"/><x><graph caption=\"Y\"/></x></root>", true,
         L"<graph bgColor=\"d4d0c8\" caption=\"Y\"/>"},
        {"no chart", "<?xml version=\"1.0\"?><report/>", false, L""},
        {"not xml", "graph caption", false, L""},
        {"empty", "", false, L""},
        {"entity", "<!DOCTYPE graph [<!ENTITY a \"aaaa\">]><graph caption=\"&a;\"/>", false, L""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a refused document must clear the output: the refused cases
        // expect an empty string here, not the earlier text.
        std::wstring data = L"left over";
        EXPECT_EQ(xfBuildChartXml(c.document, L"d4d0c8", data), c.built) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
}

TEST(xfChartDocument, ADocumentOverTheLimitIsNotRead) {
    std::string document = "<graph caption=\"big\">";
    // Stops with the first element that passes the limit, so the document is only slightly too
    // big.
    while (document.size() <= kChartDocumentMaxBytes) {
        document += "<set value=\"1\"/>";
    }
    // Closing the element leaves the text well formed with a graph in it, so size is the one
    // reason left to refuse it.
    document += "</graph>";
    std::wstring data;
    // Building and reading are both tried with the raw document, because each has to apply the
    // limit by itself.
    EXPECT_FALSE(xfBuildChartXml(document, L"ffffff", data));
    xfChartData chart;
    EXPECT_FALSE(xfReadChartData(document, chart));
}

TEST(xfChartDocument, AnAmpersandOfTheDataDoesNotEndTheStartVariable) {
    std::wstring data;
    ASSERT_TRUE(xfBuildChartXml(
        "<graph caption=\"R&amp;D 100%+\"><set name=\"R&amp;D\" value=\"5\"/></graph>", L"ffffff", data));
    // Only the characters that would upset the variable string are encoded: & becomes %26, %
    // becomes %25 and + becomes %2B, while quotes, spaces and angle brackets stay. The next bare &
    // is then the start of chartWidth.
    const std::wstring variables = xfChartStartVariables(data, 320, 200);
    EXPECT_EQ(variables,
              L"&dataXML=<graph bgColor=\"ffffff\" caption=\"R%26amp;D 100%25%2B\"><set name=\"R%26amp;D\" "
              L"value=\"5\"/></graph>&chartWidth=320&chartHeight=200");
    // Decoding has to give back exactly what was built, with the XML escape still in place:
    // R%26amp;D becomes R&amp;D.
    EXPECT_EQ(xfChartStartVariable(variables, L"dataXML"), data);
    EXPECT_EQ(xfChartStartVariable(variables, L"chartWidth"), L"320");
    EXPECT_EQ(xfChartStartVariable(variables, L"chartHeight"), L"200");
    // An unknown name gives an empty string, the same as a variable with no text would.
    EXPECT_EQ(xfChartStartVariable(variables, L"missing"), L"");
    xfChartData chart;
    // The second layer of escaping goes here: the XML reader turns R&amp;D into R&D, so the
    // caption and category come out as plain text.
    ASSERT_TRUE(xfReadChartData(xfToUtf8(xfChartStartVariable(variables, L"dataXML")), chart));
    EXPECT_EQ(chart.caption, L"R&D 100%+");
    EXPECT_EQ(chart.categories, std::vector<std::wstring>{L"R&D"});
}

TEST(xfChartDocument, SetsMakeOneSeriesAndDatasetsOneEachWithinTheLimits) {
    xfChartData single;
    ASSERT_TRUE(
        xfReadChartData("<graph caption=\"Vendite\" bgColor=\"eeeeee\"><set name=\"Gen\" value=\"120.5\"/>"
                        "<set label=\"Feb\" value=\"x\"/><set name=\"Mar\" value=\"-3e2\"/></graph>",
                        single));
    EXPECT_EQ(single.caption, L"Vendite");
    EXPECT_EQ(single.background, L"eeeeee");
    // A set may carry its text as name or as label; Feb uses label and still takes its place in
    // order.
    EXPECT_EQ(single.categories, (std::vector<std::wstring>{L"Gen", L"Feb", L"Mar"}));
    ASSERT_EQ(single.series.size(), 1u);
    // Loose sets have no dataset to name them, so their series takes the chart's caption.
    EXPECT_EQ(single.series[0].name, L"Vendite");
    // The unreadable value x counts as 0 and is not dropped, which keeps the three values in step
    // with the three categories; -3e2 shows that exponents are read.
    EXPECT_EQ(single.series[0].values, (std::vector<double>{120.5, 0.0, -300.0}));

    xfChartData multi;
    ASSERT_TRUE(
        xfReadChartData("<chart><categories><category name=\"Q1\"/><category label=\"Q2\"/></categories>"
                        "<dataset seriesName=\"Nord\" color=\"1D8BD1\"><set value=\"10\"/><set value=\"12\"/>"
                        "</dataset><dataset seriesName=\"Sud\"><set value=\"7\"/></dataset></chart>",
                        multi));
    EXPECT_EQ(multi.categories, (std::vector<std::wstring>{L"Q1", L"Q2"}));
    ASSERT_EQ(multi.series.size(), 2u);
    EXPECT_EQ(multi.series[0].name, L"Nord");
    EXPECT_EQ(multi.series[0].colour, L"1D8BD1");
    // Sud has one value for two categories and the list is not padded, so code that walks the
    // categories must check the length of each series.
    EXPECT_EQ(multi.series[1].values, std::vector<double>{7.0});

    std::string many = "<chart>";
    // Five datasets too many, each with five points too many, so both bounds are passed in one
    // document. Its text must still fit the byte limit, or the read below would fail.
    for (std::size_t i = 0; i < kChartMaxSeries + 5; ++i) {
        many += "<dataset seriesName=\"s\">";
        for (std::size_t j = 0; j < kChartMaxPoints + 5; ++j) {
            many += "<set value=\"1\"/>";
        }
        many += "</dataset>";
    }
    many += "</chart>";
    xfChartData bounded;
    // Unlike too many bytes, too many series or points do not refuse the document: the read
    // succeeds and the surplus is cut off.
    ASSERT_TRUE(xfReadChartData(many, bounded));
    EXPECT_EQ(bounded.series.size(), kChartMaxSeries);
    EXPECT_EQ(bounded.series.back().values.size(), kChartMaxPoints);
}

TEST(xfShockwaveFlash, TheMoviesNameSaysTheKindOfChart) {
    using Kind = xfShockwaveFlash::ChartKind;
    // The kind may stand anywhere in the file name, as in MSLine or StackedBar2D. The folder does
    // not count: pie/other.swf gives Columns, which is also the answer for an empty name.
    const std::pair<const wchar_t*, Kind> cases[] = {
        {L"file:///res/Pie3D.swf", Kind::Pie},
        {L"file:///res/MSLine.swf", Kind::Lines},
        {L"file:///res/Area2D.swf", Kind::Areas},
        {L"file:///res/StackedBar2D.swf", Kind::Bars},
        {L"file:///res/column.swf", Kind::Columns},
        {L"file:///pie/other.swf", Kind::Columns},
        {L"", Kind::Columns},
    };
    for (const auto& [movie, kind] : cases) {
        EXPECT_EQ(xfShockwaveFlash::KindOfMovie(movie), kind) << xfToUtf8(movie);
    }
}

TEST(xfShockwaveFlash, DrawsTheChartOfItsStartVariablesAndOnlyTheColourWithout) {
    QWidget parent;
    parent.resize(400, 300);
    xfShockwaveFlash flash(&parent, 7);
    flash.setGeometry(0, 0, 400, 300);
    std::wstring data;
    ASSERT_TRUE(
        xfBuildChartXml("<chart caption=\"T\"><categories><category name=\"A\"/><category name=\"B\"/>"
                        "</categories><dataset seriesName=\"X\"><set value=\"1\"/><set value=\"2\"/>"
                        "</dataset><dataset seriesName=\"Y\"><set value=\"3\"/><set value=\"4\"/>"
                        "</dataset></chart>",
                        L"ffffff", data));
    // Set once for the whole loop below; each SetMovie has to draw again from these stored
    // variables.
    flash.SetFlashVars(xfChartStartVariables(data, 400, 300));
    struct Case {
        const wchar_t* movie;
        // Lambdas without captures convert to this plain function pointer. The casts tell column
        // from bar, as QHorizontalBarSeries does not derive from QBarSeries.
        bool (*is)(QAbstractSeries*);
        // The two datasets are two sets inside a single bar series, but two separate series for
        // lines and areas; a pie has one.
        int series;
    };
    const Case cases[] = {
        {L"file:///r/column.swf", [](QAbstractSeries* s) { return qobject_cast<QBarSeries*>(s) != nullptr; },
         1},
        {L"file:///r/bar.swf",
         [](QAbstractSeries* s) { return qobject_cast<QHorizontalBarSeries*>(s) != nullptr; }, 1},
        {L"file:///r/line.swf", [](QAbstractSeries* s) { return qobject_cast<QLineSeries*>(s) != nullptr; },
         2},
        {L"file:///r/area.swf", [](QAbstractSeries* s) { return qobject_cast<QAreaSeries*>(s) != nullptr; },
         2},
        {L"file:///r/pie.swf", [](QAbstractSeries* s) { return qobject_cast<QPieSeries*>(s) != nullptr; }, 1},
    };
    for (const Case& c : cases) {
        flash.SetMovie(c.movie);
        // Asked for again after each SetMovie, so that nothing depends on the previous view still
        // being there.
        auto* view = qobject_cast<QChartView*>(flash.GetChartView());
        ASSERT_NE(view, nullptr) << xfToUtf8(c.movie);
        ASSERT_EQ(view->chart()->series().size(), c.series) << xfToUtf8(c.movie);
        EXPECT_TRUE(c.is(view->chart()->series().front())) << xfToUtf8(c.movie);
        EXPECT_EQ(view->chart()->title(), QStringLiteral("T"));
        EXPECT_EQ(view->geometry(), flash.rect());
    }
    // The comma operator finishes SetMovie before GetChartView is called, so the bars come from
    // the column movie and not from the pie that ended the loop.
    auto* bars = qobject_cast<QBarSeries*>(
        (flash.SetMovie(L"file:///r/column.swf"), qobject_cast<QChartView*>(flash.GetChartView()))
            ->chart()
            ->series()
            .front());
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets()[1]->label(), QStringLiteral("Y"));
    // Set 1 is Y with the values 3 and 4, so its entry at index 1 is 4.
    EXPECT_DOUBLE_EQ(bars->barSets()[1]->at(1), 4.0);

    // Variables without a chart document: the background colour alone.
    flash.SetFlashVars(L"&chartWidth=400");
    flash.SetBGColor(L"0a0b0c");
    // The checks come after Rewind, so they do not tell whether SetFlashVars alone already removes
    // the old chart.
    flash.Rewind();
    EXPECT_EQ(flash.GetChartView(), nullptr);
    // The three colour bytes differ, so swapped channels would show up here.
    EXPECT_EQ(flash.grab().toImage().pixel(5, 5), QColor(0x0A, 0x0B, 0x0C).rgb());
}

} // namespace
