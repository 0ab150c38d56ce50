#pragma once
// The host's chart documents. A chart field fetches an XML document from the host and hands it, with the
// chart's size, to the chart movie as its start variables ("&dataXML=...&chartWidth=W&chartHeight=H");
// the movie window reads the same variables back to draw the chart. The document's dialect belongs to the
// chart movies; what is read here is the chart element ("graph", else "chart": the first one in the
// document) with its caption and background colour, and its data: "set" elements of a single series
// (named by "name" or "label"), or "categories"/"category" labels and "dataset" series (named by
// "seriesName") whose "set" elements carry the values. No Qt here.
//
// Host documents are read with entities refused (xfXmlParseMemory) and within fixed limits: a document
// larger than kChartDocumentMaxBytes is not read, and series and points beyond their limits are left out.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kChartDocumentMaxBytes = 1024 * 1024;
inline constexpr std::size_t kChartMaxSeries = 32;
inline constexpr std::size_t kChartMaxPoints = 500;

struct xfChartSeries {
    std::wstring name;
    // The colour the document gives the series ("color"), as written; empty when none.
    std::wstring colour;
    std::vector<double> values;
};

struct xfChartData {
    std::wstring caption;
    // The chart element's "bgColor", as written.
    std::wstring background;
    // One label a point: the category labels, or the labels of a single series' sets.
    std::vector<std::wstring> categories;
    std::vector<xfChartSeries> series;
};

// The data a chart document gives the movie: the chart element written out as text (the XML declaration
// and anything around the element left out), with a bgColor attribute of `faceColour` (six hexadecimal
// digits) put first when the element has none of its own. False, with `data` empty, when the bytes are
// larger than the limit, do not parse, or hold no chart element.
bool xfBuildChartXml(std::string_view bytes, std::wstring_view faceColour, std::wstring& data);
// The same for a file; a file larger than the limit is not read.
bool xfBuildChartXmlFile(const std::filesystem::path& file, std::wstring_view faceColour, std::wstring& data);

// "&dataXML=%s&chartWidth=%d&chartHeight=%d": the data percent-encoded ("%", "&" and "+"), so that a "&"
// of the document ("R&amp;D") does not end the variable.
[[nodiscard]] std::wstring xfChartStartVariables(std::wstring_view data, int width, int height);
[[nodiscard]] std::wstring xfPercentEncodeChartData(std::wstring_view data);
// The value of one start variable, percent-decoded; empty when the variables do not name it.
[[nodiscard]] std::wstring xfChartStartVariable(std::wstring_view variables, std::wstring_view name);

// Reads the chart a document (UTF-8) describes. False, with `chart` empty, when the document is larger
// than the limit, does not parse or has no chart element.
bool xfReadChartData(std::string_view document, xfChartData& chart);
