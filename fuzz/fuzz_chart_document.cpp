// A chart document comes from the host's file system as it stands: any bytes. Building the movie's data
// from it and reading the chart back must stay within the limits, never expand an entity, and give data
// that is itself a chart document.
#include "kvFuzzCheck.h"
#include "xfChartDocument.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::wstring chartXml;
    const bool built = xfBuildChartXml(bytes, L"d4d0c8", chartXml);
    kvfuzz::Check(built == !chartXml.empty());
    xfChartData chart;
    const bool read = xfReadChartData(bytes, chart);
    kvfuzz::Check(chart.series.size() <= kChartMaxSeries);
    kvfuzz::Check(chart.categories.size() <= kChartMaxPoints);
    for (const xfChartSeries& series : chart.series) {
        kvfuzz::Check(series.values.size() <= kChartMaxPoints);
    }
    if (built) {
        // What the movie receives goes through its start variables unchanged and reads as a chart again.
        const std::wstring variables = xfChartStartVariables(chartXml, 10, 20);
        kvfuzz::Check(xfChartStartVariable(variables, L"dataXML") == chartXml);
        kvfuzz::Check(read);
        // Written out, a document can only grow by its escapes and the colour.
        const std::string written = xfToUtf8(chartXml);
        if (written.size() <= kChartDocumentMaxBytes / 2) {
            xfChartData again;
            kvfuzz::Check(xfReadChartData(written, again));
        }
    }
    return 0;
}
