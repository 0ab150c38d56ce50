// The floor the subfile grid is measured against: the benchmarks' 100,000 rows of six texts in a
// QStandardItemModel shown by a plain QTableView of the same fixed size, on the offscreen platform. The first
// screen: the model filled, bound to the view and painted. PageDown: from row 90,000 made current at the top,
// the key pressed and the next screen painted.
#include "kvBenchGrid.h"
#include "kvBenchRows.h"

#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPageDownRow = 90000;

std::unique_ptr<QStandardItemModel> FilledModel() {
    auto model = std::make_unique<QStandardItemModel>(kvbench::kRows, kvbench::kColumns);
    int r = 0;
    for (const kvbench::RowValues& row : kvbench::BenchRows()) {
        for (int c = 0; c < kvbench::kColumns; ++c) {
            model->setItem(r, c, new QStandardItem(QString::fromStdWString(row[c])));
        }
        ++r;
    }
    return model;
}

void BM_GridFloorFirstScreen(benchmark::State& state) {
    QTableView view;
    kvbench::ShowAtGridSize(view);
    QImage image = kvbench::GridScreenImage();
    for (auto _ : state) {
        auto model = FilledModel();
        view.setModel(model.get());
        kvbench::PaintFirstScreen(view, image);
        state.PauseTiming();
        view.setModel(nullptr);
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridFloorFirstScreen)->Unit(benchmark::kMillisecond);

void BM_GridFloorPageDown90000(benchmark::State& state) {
    auto model = FilledModel();
    QTableView view;
    view.setModel(model.get());
    kvbench::ShowAtGridSize(view);
    QImage image = kvbench::GridScreenImage();
    kvbench::PaintFirstScreen(view, image);
    for (auto _ : state) {
        state.PauseTiming();
        kvbench::MakeCurrentAtTop(view, kPageDownRow, 0);
        kvbench::PaintScreen(view, image);
        state.ResumeTiming();
        kvbench::PressPageDown(view);
        kvbench::PaintScreen(view, image);
    }
    if (view.currentIndex().row() <= kPageDownRow) {
        state.SkipWithError("PageDown did not move past row 90,000");
    }
    view.setModel(nullptr);
}
BENCHMARK(BM_GridFloorPageDown90000)->Unit(benchmark::kMicrosecond);

} // namespace
