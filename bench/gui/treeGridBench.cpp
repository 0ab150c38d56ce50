// The grouping tree grid over the shared 100,000 rows, against std::sort of the region keys extracted from
// the same rows (the floor, in the same run):
// - grouped by the 20 regions with a SUM of the amounts: the grouping passes alone, then the grid's reload
//   (the passes, the rows into the view, every folder closed and opened to the starting level) with the
//   first screen painted; the reload's share without the passes is its counter reload_ms - passes_ms;
// - expand all and collapse all, each with the screen painted after it, and the row store's own walk of
//   the same commands (the model's share of them);
// - a level tree of the same rows, every folder open: a page painted at row 0 and at row 99,000.
#include "kvBenchGridScreen.h"
#include "xfAttribute.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFarRow = 99000;

// A level for each of the shared rows: a department (0) every 100 rows, an office (1) every 10, people (2)
// and, under every fifth person, an assistant (3).
int LevelOf(int i) {
    if (i % 100 == 0) {
        return 0;
    }
    if (i % 10 == 0) {
        return 1;
    }
    return i % 5 == 4 ? 3 : 2;
}

struct TreeScreen : kvbench::SubfileScreen {
    // levels: a level tree by a seventh column; otherwise grouped by region with the amounts summed.
    explicit TreeScreen(bool levels)
        : SubfileScreen(levels ? L"KVLEVELS" : L"KVGROUPS", true, [levels](xfSubfileModelEx& made) {
              if (levels) {
                  auto level = std::make_unique<xfFieldModel>(L"LEVEL", L'N');
                  level->SetLength(1);
                  level->SetSizeX(1);
                  level->SetPosX(70);
                  level->SetPosY(1);
                  made.AddFieldModel(std::move(level));
                  made.RebuildColumnMap();
                  made.AddAttribute(std::make_unique<xfAttribute>(kKeywordTreeFields, L"LEVEL;"));
              } else {
                  made.AddAttribute(std::make_unique<xfAttribute>(602, L"REGION;"));
                  made.AddAttribute(std::make_unique<xfAttribute>(kKeywordGroupFields, L"REGION;"));
                  made.AddAttribute(std::make_unique<xfAttribute>(607, L"AMOUNT<SUM>;"));
              }
          }) {
        if (levels) {
            for (int i = 0; i < subfile->GetRowCount(); ++i) {
                subfile->GetRow(i)->SetValue(kvbench::kColumns, std::to_wstring(LevelOf(i)), false);
            }
        }
        grid = std::make_unique<xfSubfileControlEx>();
        grid->CreateGridWindow(subfile, &view);
        kvbench::ShowAtGridSize(*grid);
    }
    ~TreeScreen() { grid.reset(); }

    std::unique_ptr<xfSubfileControlEx> grid;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The floor: the region keys of the 100,000 rows, extracted once, sorted with std::sort.
void BM_TreeFloorStdSortKeys(benchmark::State& state) {
    std::vector<std::wstring> keys;
    keys.reserve(kvbench::kRows);
    for (const kvbench::RowValues& row : kvbench::BenchRows()) {
        keys.push_back(row.region);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::wstring> sorted = keys;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_TreeFloorStdSortKeys)->Unit(benchmark::kMillisecond);

// The grouping passes alone (sort by region, folders, totals), as the reload runs them.
void BM_TreeGroupingPasses(benchmark::State& state) {
    TreeScreen screen(false);
    for (auto _ : state) {
        screen.subfile->RunGridPasses();
        benchmark::DoNotOptimize(screen.subfile->GetRowCount());
    }
}
BENCHMARK(BM_TreeGroupingPasses)->Unit(benchmark::kMillisecond);

// The grid's reload with the first screen painted; the passes of each reload are timed apart in the same
// iteration (reload_ms - passes_ms is what the grid adds to them).
void BM_TreeGridReloadFirstScreen(benchmark::State& state) {
    TreeScreen screen(false);
    QImage image = kvbench::GridScreenImage();
    double passes = 0;
    double reloads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto passesStart = std::chrono::steady_clock::now();
        screen.subfile->RunGridPasses();
        passes += MillisecondsSince(passesStart);
        state.ResumeTiming();
        const auto reloadStart = std::chrono::steady_clock::now();
        screen.grid->DoDataExchange(0);
        kvbench::PaintFirstScreen(*screen.grid, image);
        reloads += MillisecondsSince(reloadStart);
    }
    if (screen.subfile->GetRowCount() <= kvbench::kRows) {
        state.SkipWithError("the rows were not grouped");
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["passes_ms"] = passes / n;
    state.counters["reload_ms"] = reloads / n;
    state.counters["grid_only_ms"] = (reloads - passes) / n;
}
BENCHMARK(BM_TreeGridReloadFirstScreen)->Unit(benchmark::kMillisecond);

void ExpandOrCollapseAll(benchmark::State& state, bool expand) {
    TreeScreen screen(false);
    QImage image = kvbench::GridScreenImage();
    kvbench::PaintFirstScreen(*screen.grid, image);
    for (auto _ : state) {
        state.PauseTiming();
        if (expand) {
            screen.grid->OnCollapseAll();
        } else {
            screen.grid->OnExpandAll();
        }
        kvbench::PaintScreen(*screen.grid, image);
        state.ResumeTiming();
        if (expand) {
            screen.grid->OnExpandAll();
        } else {
            screen.grid->OnCollapseAll();
        }
        kvbench::PaintScreen(*screen.grid, image);
    }
    const int shown = static_cast<int>(std::count_if(screen.subfile->GetRows().begin(), screen.subfile->GetRows().end(),
                                                     [](const xfSubfileRow* row) { return row->IsVisible() != 0; }));
    if (expand ? shown < kvbench::kRows : shown > 100) {
        state.SkipWithError("the tree did not open or close");
    }
}

void BM_TreeGridExpandAll(benchmark::State& state) {
    ExpandOrCollapseAll(state, true);
}
BENCHMARK(BM_TreeGridExpandAll)->Unit(benchmark::kMillisecond);

void BM_TreeGridCollapseAll(benchmark::State& state) {
    ExpandOrCollapseAll(state, false);
}
BENCHMARK(BM_TreeGridCollapseAll)->Unit(benchmark::kMillisecond);

// The row store's own walk of the same commands, without the grid: what the grid's figures above take from
// the model.
void RowsExpandOrCollapseAll(benchmark::State& state, bool expand) {
    TreeScreen screen(false);
    xfSubfileRows& rows = screen.subfile->GetRows();
    for (auto _ : state) {
        state.PauseTiming();
        if (expand) {
            rows.CollapseGroups(kExpandAllGroups, false);
        } else {
            rows.ExpandGroups(kExpandAllGroups, kNoLevelLimit, false);
        }
        state.ResumeTiming();
        if (expand) {
            rows.ExpandGroups(kExpandAllGroups, kNoLevelLimit, false);
        } else {
            rows.CollapseGroups(kExpandAllGroups, false);
        }
    }
}

void BM_TreeRowsExpandAll(benchmark::State& state) {
    RowsExpandOrCollapseAll(state, true);
}
BENCHMARK(BM_TreeRowsExpandAll)->Unit(benchmark::kMillisecond);

void BM_TreeRowsCollapseAll(benchmark::State& state) {
    RowsExpandOrCollapseAll(state, false);
}
BENCHMARK(BM_TreeRowsCollapseAll)->Unit(benchmark::kMillisecond);

// A page of the open level tree painted with the given row at the top.
void LevelTreePage(benchmark::State& state, int top) {
    TreeScreen screen(true);
    screen.grid->OnExpandAll();
    QImage image = kvbench::GridScreenImage();
    kvbench::PaintFirstScreen(*screen.grid, image);
    kvbench::MakeCurrentAtTop(*screen.grid, top, screen.grid->GetGridColumnCount() - 1);
    for (auto _ : state) {
        kvbench::PaintScreen(*screen.grid, image);
    }
    if (screen.grid->rowAt(0) != top || screen.grid->GetTreeColumnCountKept() == 0) {
        state.SkipWithError("the page is not the level tree at its row");
    }
}

void BM_LevelTreePageAtRow0(benchmark::State& state) {
    LevelTreePage(state, 0);
}
BENCHMARK(BM_LevelTreePageAtRow0)->Unit(benchmark::kMicrosecond);

void BM_LevelTreePageAtRow99000(benchmark::State& state) {
    LevelTreePage(state, kFarRow);
}
BENCHMARK(BM_LevelTreePageAtRow99000)->Unit(benchmark::kMicrosecond);

} // namespace
