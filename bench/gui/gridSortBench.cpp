// Alt + click on a heading of the form's grid over the shared 100,000 rows: the records sorted by that
// column and the grid shown again. The floor, in the same run, is std::sort of the same column's texts,
// extracted from the rows in the order the click finds them. Each click takes another column than the last,
// so that no sort starts from its own order. The counter ratio_to_floor is the clicks' time over the
// floor's (at most 3).
#include "kvBenchGridScreen.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileRow.h"
#include "xfSubfileRows.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// The shared rows' text columns clicked in turn: AGENT and NOTE.
constexpr int kSortColumns[] = {1, 5};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A row's text in a column, without making field models of rows that hold values only.
std::wstring TextOf(const xfSubfileRow& row, int column) {
    const std::wstring* value = row.FindShownValue(column);
    return value != nullptr ? *value : row.GetField(column)->GetShownText();
}

void AltClick(QHeaderView& heading, int section) {
    const QPoint point(heading.sectionViewportPosition(section) + heading.sectionSize(section) / 2,
                       heading.height() / 2);
    QTest::mouseClick(heading.viewport(), Qt::LeftButton, Qt::AltModifier, point);
}

void BM_GridAltClickSort(benchmark::State& state) {
    kvbench::SubfileScreen screen(L"KVSORT", true);
    auto grid = std::make_unique<xfSubfileControlEx>();
    grid->CreateGridWindow(screen.subfile, &screen.view);
    kvbench::ShowAtGridSize(*grid);
    // The heading takes clicks only in a shown form.
    screen.window.show();
    QCoreApplication::processEvents();
    QHeaderView& heading = *grid->horizontalHeader();
    double clicks = 0;
    double floor = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int column = kSortColumns[turn++ % std::size(kSortColumns)];
        // The floor: the column's texts in the rows' present order, sorted.
        std::vector<std::wstring> texts;
        texts.reserve(static_cast<std::size_t>(screen.subfile->GetRowCount()));
        for (int i = 0; i < screen.subfile->GetRowCount(); ++i) {
            texts.push_back(TextOf(*screen.subfile->GetRow(i), column));
        }
        const auto floorStart = std::chrono::steady_clock::now();
        std::sort(texts.begin(), texts.end());
        floor += MillisecondsSince(floorStart);
        benchmark::DoNotOptimize(texts.data());
        state.ResumeTiming();
        const auto clickStart = std::chrono::steady_clock::now();
        AltClick(heading, grid->GetFieldColumn(column) - 1);
        clicks += MillisecondsSince(clickStart);
    }
    // The records follow the model's own order of the column clicked last.
    const int last = kSortColumns[(turn + std::size(kSortColumns) - 1) % std::size(kSortColumns)];
    xfSubfileRows& rows = screen.subfile->GetRows();
    const std::vector<std::wstring>& keys = screen.subfile->GetSortFieldNames();
    bool sorted = !keys.empty() && keys.front() == kvbench::kRowColumns[last].name;
    for (int i = 1; sorted && i < screen.subfile->GetRowCount(); ++i) {
        sorted = rows.CompareRows(screen.subfile->GetRow(i - 1), screen.subfile->GetRow(i)) <= 0;
    }
    if (!sorted) {
        state.SkipWithError("the click did not sort the records");
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["click_ms"] = clicks / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? clicks / floor : 0;
    grid.reset();
}
BENCHMARK(BM_GridAltClickSort)->Unit(benchmark::kMillisecond);

} // namespace
