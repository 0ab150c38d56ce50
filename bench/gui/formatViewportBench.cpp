// Building and laying out the controls of a full 24 × 80 screen of 200 input fields, on the offscreen
// platform: what a new screen costs before it is shown, and what a font change costs afterwards.
#include "kvBenchScreen.h"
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

using kvbench::kInputFields;

// Times creating and laying out a viewport's controls separately, over a format read into memory.
// The fixture connects the view to its window and model and measures the cell size before
// components are made; its destructor removes them while window and format still exist. One
// benchmark creates them anew in each iteration, the other creates them once and repeats only the
// layout.
struct Screen {
    Screen() {
        entry = kvbench::ReadScreen(master);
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
        // Removal is untimed, and it lets the next iteration start again from a view without
        // components.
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
    // Must precede QApplication, which chooses its platform plugin when constructed. The final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    xfRegisterFieldControls();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so whatever remains is a mistyped option and
    // ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
