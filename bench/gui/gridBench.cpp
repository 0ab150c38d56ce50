// The subfile grid against its floor (gridFloorBench.cpp): the same 100,000 rows of six texts, loaded into a
// subfile as an answer loads them, bound to a grid of the floor's size and the first screen painted; PageDown
// from row 90,000; and the same rows bound in the multi-row arrangement, three fields on each of two display
// lines. The grid keeps no copy of the rows: binding costs what the columns and the first screen cost.
#include "kvBenchGrid.h"
#include "kvBenchSubfile.h"
#include "xfFormatViewport.h"
#include "xfSubfileControl.h"
#include "za400EnvironmentControl.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr int kPageDownRow = 90000;

// The grid settings live in the Xml folder of an environment of the benchmark's own.
std::filesystem::path BenchHome() {
    static const std::filesystem::path home = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv-grid-bench";
        std::filesystem::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        return folder;
    }();
    return home;
}

struct GridScreen {
    explicit GridScreen(bool multiRow) {
        (void)BenchHome();
        environment.SetHost(L"bench:4400");
        environment.SetUser(L"BENCH");
        xfSetEnvironment(&environment);
        master.SetName(L"BENCHFMT");
        master.GetHeader().displayFileLibrary = L"KVBENCH";
        std::unique_ptr<xfSubfileModelEx> made = kvbench::MakeBenchSubfile();
        subfile = made.get();
        subfile->SetName(multiRow ? L"KVTWOLINES" : L"KVROWS");
        subfile->SetRecordType(2);
        if (multiRow) {
            for (int c = kvbench::kColumns / 2; c < kvbench::kColumns; ++c) {
                subfile->GetColumnField(c)->SetPosY(2);
            }
        }
        master.AddFormatModel(std::move(made));
        subfile->FormatSettingsPath();
        subfile->SetFlatColumnArrangement(multiRow ? 0 : 1);
        subfile->SetZoomFactor(100);
        kvbench::LoadBenchRows(*subfile);
        subfile->SetPixelRect({0, 0, kvbench::kGridViewSize.width(), kvbench::kGridViewSize.height()});
        window.resize(kvbench::kGridViewSize);
        view.SetWindow(&window);
        view.SetModel(&master);
        view.MeasureCellSize();
    }
    ~GridScreen() { xfSetEnvironment(nullptr); }

    // The grid made and bound to the loaded subfile, at the floor's size.
    std::unique_ptr<xfSubfileControl> Bind() {
        auto grid = std::make_unique<xfSubfileControl>();
        grid->CreateGridWindow(subfile, &view);
        kvbench::ShowAtGridSize(*grid);
        return grid;
    }

    za400EnvironmentControl environment;
    xfFormatModel master;
    xfSubfileModelEx* subfile = nullptr;
    QWidget window;
    xfFormatViewport view;
};

void FirstScreen(benchmark::State& state, bool multiRow) {
    GridScreen screen(multiRow);
    QImage image = kvbench::GridScreenImage();
    for (auto _ : state) {
        std::unique_ptr<xfSubfileControl> grid = screen.Bind();
        kvbench::PaintFirstScreen(*grid, image);
        state.PauseTiming();
        if (grid->GetSubfile() == nullptr || grid->model()->rowCount() < kvbench::kRows) {
            state.SkipWithError("the grid did not bind the rows");
        }
        grid.reset();
        state.ResumeTiming();
    }
}

void BM_GridFirstScreen(benchmark::State& state) {
    FirstScreen(state, false);
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond);

void BM_GridMultiRowFirstScreen(benchmark::State& state) {
    FirstScreen(state, true);
}
BENCHMARK(BM_GridMultiRowFirstScreen)->Unit(benchmark::kMillisecond);

void BM_GridPageDown90000(benchmark::State& state) {
    GridScreen screen(false);
    std::unique_ptr<xfSubfileControl> grid = screen.Bind();
    QImage image = kvbench::GridScreenImage();
    kvbench::PaintFirstScreen(*grid, image);
    for (auto _ : state) {
        state.PauseTiming();
        kvbench::MakeCurrentAtTop(*grid, kPageDownRow, 0);
        kvbench::PaintScreen(*grid, image);
        state.ResumeTiming();
        kvbench::PressPageDown(*grid);
        kvbench::PaintScreen(*grid, image);
    }
    if (grid->currentIndex().row() <= kPageDownRow) {
        state.SkipWithError("PageDown did not move past row 90,000");
    }
}
BENCHMARK(BM_GridPageDown90000)->Unit(benchmark::kMicrosecond);

} // namespace
