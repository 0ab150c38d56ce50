// The subfile grid against its floor (gridFloorBench.cpp): the same 100,000 rows of six texts, loaded into a
// subfile as an answer loads them, bound to a grid of the floor's size and the first screen painted; PageDown
// from row 90,000; and the same rows bound in the multi-row arrangement, three fields on each of two display
// lines. The grid keeps no copy of the rows: binding costs what the columns and the first screen cost.
#include "kvBenchGridScreen.h"
#include "xfSubfileControl.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPageDownRow = 90000;

struct GridScreen : kvbench::SubfileScreen {
    explicit GridScreen(bool multiRow)
        : SubfileScreen(multiRow ? L"KVTWOLINES" : L"KVROWS", !multiRow, [multiRow](xfSubfileModelEx& made) {
              if (multiRow) {
                  for (int c = kvbench::kColumns / 2; c < kvbench::kColumns; ++c) {
                      made.GetColumnField(c)->SetPosY(2);
                  }
              }
          }) {}

    // The grid made and bound to the loaded subfile, at the floor's size.
    std::unique_ptr<xfSubfileControl> Bind() {
        auto grid = std::make_unique<xfSubfileControl>();
        grid->CreateGridWindow(subfile, &view);
        kvbench::ShowAtGridSize(*grid);
        return grid;
    }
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
