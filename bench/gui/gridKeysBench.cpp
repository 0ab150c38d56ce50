// Right from the last input cell of a grid whose 100,000 further records have none: the first column is an
// input field protected by an indicator that every record but the first has on, the other five are output
// fields. The search for the next input cell walks every record; its floor, in the same run, is a plain loop
// that tests the same cells' kind and protect condition.
#include "kvBenchGridScreen.h"
#include "xfFieldModel.h"
#include "xfSubfileControl.h"

#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kProtectIndicator = 40;

struct KeysScreen : kvbench::SubfileScreen {
    KeysScreen()
        : SubfileScreen(L"KVKEYS", true, [](xfSubfileModelEx& made) {
              for (int c = 0; c < kvbench::kColumns; ++c) {
                  made.GetColumnField(c)->SetComponentKind(c == 0 ? 1 : 2);
              }
              xfFieldModel* input = made.GetColumnField(0);
              auto protect = std::make_unique<xfAttribute>(2041, L"PR");
              protect->value = L"PR";
              protect->condition = L"40";
              input->AddAttribute(std::move(protect));
          }) {
        for (int b = 1; b < subfile->GetRowCount(); ++b) {
            subfile->GetRow(b)->GetIndicators().SetIndicator(kProtectIndicator, true);
        }
    }
};

void BM_GridRightPastRecordsWithoutInputCells(benchmark::State& state) {
    KeysScreen screen;
    auto grid = std::make_unique<xfSubfileControl>();
    grid->CreateGridWindow(screen.subfile, &screen.view);
    kvbench::ShowAtGridSize(*grid);
    const QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    for (auto _ : state) {
        state.PauseTiming();
        grid->SetCurrentCell(kFlatFirstDataRow, 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(grid->ProcessKeys(right));
    }
    // No input cell further: the cursor went down one row, to the first column.
    if (grid->GetCurrentCell() != std::make_pair(kFlatFirstDataRow + 1, 1)) {
        state.SkipWithError("Right did not end on the next row's first column");
    }
}
BENCHMARK(BM_GridRightPastRecordsWithoutInputCells)->Unit(benchmark::kMillisecond);

void BM_GridRightFloor(benchmark::State& state) {
    KeysScreen screen;
    xfSubfileModelEx& subfile = *screen.subfile;
    for (auto _ : state) {
        int found = -1;
        for (int b = 1; b < subfile.GetRowCount() && found < 0; ++b) {
            const xfSubfileRow& row = *subfile.GetRow(b);
            for (int c = 0; c < kvbench::kColumns; ++c) {
                const xfFieldModel& field = *subfile.GetColumnField(c);
                const int kind = field.GetComponentKind();
                if ((kind == 1 || kind == 37 || kind == 45) &&
                    !xfConditionInForce(field, xfDisplayAttr::Protect, row)) {
                    found = b;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GridRightFloor)->Unit(benchmark::kMillisecond);

} // namespace
