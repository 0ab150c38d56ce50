// Building and laying out the controls of a full 24 × 80 screen of 200 input fields, on the offscreen
// platform: what a new screen costs before it is shown, and what a font change costs afterwards.
#include "xfFieldControls.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfXml.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kInputFields = 200;
constexpr int kFieldsPerRow = 9;

// One entry format filling the screen: nine 8-column input fields on each of the first 23 rows.
std::string ScreenDescription() {
    std::string s =
        "<DSPFILE XFFMTN=\"BENCHDSPF\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" XFPOSY=\"1\"><CHILDREN>"
        "<COMP XFSTYP=\"0\" XFFMTN=\"ENTRY\" XFTYPE=\"1\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" "
        "XFPOSY=\"1\"><CHILDREN>";
    for (int f = 0; f < kInputFields; ++f) {
        const std::string column = std::to_string(1 + (f % kFieldsPerRow) * 9);
        const std::string row = std::to_string(1 + f / kFieldsPerRow);
        s += "<COMP XFSTYP=\"1\" XFCTYP=\"1\" XFFLDN=\"F" + std::to_string(f) +
             "\" XFLEN=\"8\" XFSIZX=\"8\" XFSIZY=\"1\" XFPOSX=\"" + column + "\" XFPOSY=\"" + row + "\"/>";
    }
    s += "</CHILDREN></COMP></CHILDREN></DSPFILE>";
    return s;
}

struct Screen {
    Screen() {
        const std::string text = ScreenDescription();
        xmlDocPtr doc =
            xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlNodePtr root = xmlDocGetRootElement(doc);
        master.ReadDescription(root);
        xmlNodePtr comp = xmlFirstElementChild(xmlFirstElementChild(root));
        auto format = std::make_unique<xfFormatModel>();
        format->ReadDescription(comp);
        entry = format.get();
        master.AddFormatModel(std::move(format));
        for (xmlNodePtr f = xmlFirstElementChild(xmlFirstElementChild(comp)); f != nullptr;
             f = xmlNextElementSibling(f)) {
            entry->AddFieldModel(xfFieldModel::CreateFromElement(f, entry));
        }
        xmlFreeDoc(doc);
        entry->SetDisplayed(1);
        window.resize(800, 600);
        view.SetWindow(&window);
        view.SetModel(entry);
        view.MeasureCellSize();
    }
    ~Screen() { view.DestroyComponents(); }

    xfFormatModel master;
    xfFormatModel* entry = nullptr;
    QWidget window;
    xfFormatViewport view;
};

void CreateComponents(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        const int made = screen.view.CreateComponents();
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        screen.view.DestroyComponents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInputFields);
}
BENCHMARK(CreateComponents)->Unit(benchmark::kMillisecond);

void LayoutComponents(benchmark::State& state) {
    Screen screen;
    screen.view.CreateComponents();
    if (screen.view.GetComponents().size() != static_cast<std::size_t>(kInputFields)) {
        state.SkipWithError("the screen did not get its controls");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.view.LayoutComponents());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInputFields);
}
BENCHMARK(LayoutComponents)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    xfRegisterFieldControls();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
