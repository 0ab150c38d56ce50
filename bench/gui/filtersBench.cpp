// The filter pane over the shared 100,000 rows.
// BM_FilterApplyAndReload: a filter of two alternatives on REGION ("R1 OR R2", as typed) applied to the
// subfile and the grid loaded again. The floor, in the same run, is std::copy_if over the REGION texts
// extracted beforehand, with the same two comparisons. ratio_to_floor at most 3. After the first
// iteration the filter reads the values it kept, as a filter typed again over the same rows does.
// BM_FilterListOpen: the drop-down list of a filter cell filled with the column's 100,000 values and
// opened. The floor is a QListView shown over a QStringListModel of the same texts. ratio_to_floor at most
// 1.5.
#include "kvBenchGridScreen.h"
#include "xfFiltersGrid.h"
#include "xfGridControls.h"
#include "xfSflFilterList.h"
#include "xfSplitterControl.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileRow.h"
#include "xfSubfileRows.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times two operations of the filter pane against plain equivalents and reports the quotient. Both
// benchmarks build a SubfileScreen and let ShowSplitter create and show the pane with its grid;
// inside the loop they time the floor while the library's clock is paused, then the measured
// operation while it runs. They keep their own steady_clock sums because the quotient needs both
// sides from the same run. After the loop the result is compared with the floor's, and a
// difference marks the run as failed. A run that gets past its setup checks ends by destroying the
// view's components while the screen still exists.
constexpr int kRegionColumn = 0;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes the text straight from the row when FindShownValue has one, and goes through the row's
// field only when it returns null.
std::wstring TextOf(const xfSubfileRow& row, int column) {
    const std::wstring* value = row.FindShownValue(column);
    return value != nullptr ? *value : row.GetField(column)->GetShownText();
}

// The splitter the form's subfile creator makes: the filter pane over the grid.
xfSplitterControl* ShowSplitter(kvbench::SubfileScreen& screen) {
    xfRegisterGridControls();
    screen.view.CreateController();
    xfBaseViewport* made = screen.view.CreateSubfileView(*screen.subfile);
    // The cast gives null when the view made is not a splitter or when none was made, so callers
    // have to test the result.
    auto* splitter = dynamic_cast<xfSplitterControl*>(made);
    screen.window.show();
    // Delivers the pending show and layout events here, so that they do not fall into a timed
    // section later.
    QCoreApplication::processEvents();
    return splitter;
}

void BM_FilterApplyAndReload(benchmark::State& state) {
    kvbench::SubfileScreen screen(L"KVFILTER", true);
    xfSplitterControl* splitter = ShowSplitter(screen);
    if (splitter == nullptr || splitter->GetSubfileGrid() == nullptr) {
        state.SkipWithError("no subfile view");
        return;
    }
    xfSubfileControlEx& grid = *splitter->GetSubfileGrid();
    const std::wstring name = kvbench::kRowColumns[kRegionColumn].name;
    xfSflFilterList filter;
    {
        auto field = std::make_unique<xfSflFilterField>(name, L"R1 OR R2");
        // The rules are parsed against the column's field before the moves below, after which the
        // local pointers are null.
        field->ParseRules(screen.subfile->FindColumnField(name));
        auto row = std::make_unique<xfSflFilterRow>();
        row->GetFields().Add(std::move(field));
        filter.GetRows().Add(std::move(row));
    }
    std::vector<std::wstring> texts;
    // The texts are collected once, before a filter is applied and outside the loop, so the floor
    // pays only for comparing and copying.
    for (xfSubfileRow* row : screen.subfile->GetAllRows()) {
        texts.push_back(TextOf(*row, kRegionColumn));
    }
    double applied = 0;
    double floor = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed call without a filter, so that the timed call below does not merely repeat the
        // filter of the previous iteration.
        screen.subfile->ApplyFilter(nullptr);
        std::vector<std::wstring> passed;
        const auto floorStart = std::chrono::steady_clock::now();
        std::copy_if(texts.begin(), texts.end(), std::back_inserter(passed),
                     [](const std::wstring& v) { return v == L"R1" || v == L"R2"; });
        floor += MillisecondsSince(floorStart);
        // Keeps the compiler from dropping the copies, whose contents are not read otherwise.
        benchmark::DoNotOptimize(passed.data());
        kept = passed.size();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        screen.subfile->ApplyFilter(&filter);
        grid.DoDataExchange(0);
        applied += MillisecondsSince(start);
    }
    std::size_t shown = 0;
    for (xfSubfileRow* row : screen.subfile->GetRows()) {
        // Generated rows and group rows have no counterpart among the floor's texts, so they are
        // left out: three records under one group row count as 3, not 4.
        shown += row->IsGenerated() == 0 && row->IsGroupRow() == 0 ? 1 : 0;
    }
    if (shown != kept) {
        state.SkipWithError("the filter kept other rows than the floor");
    }
    // At least 1, so that the averages never divide by zero. The ratio uses the plain sums, since
    // the iteration count cancels out: 60 ms against 24 ms over three iterations gives averages of
    // 20 and 8 and a ratio of 2.5.
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["apply_ms"] = applied / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? applied / floor : 0;
    screen.view.DestroyComponents();
}
BENCHMARK(BM_FilterApplyAndReload)->Unit(benchmark::kMillisecond);

void BM_FilterListOpen(benchmark::State& state) {
    kvbench::SubfileScreen screen(L"KVFLIST", true);
    xfSplitterControl* splitter = ShowSplitter(screen);
    xfFiltersGrid* filters = splitter != nullptr ? splitter->GetFiltersGrid() : nullptr;
    if (filters == nullptr || filters->GetGridColumnCount() == 0) {
        state.SkipWithError("no filter pane");
        return;
    }
    const std::wstring name = kvbench::kRowColumns[kRegionColumn].name;
    int column = -1;
    for (int c = 1; c <= filters->GetGridColumnCount(); ++c) {
        if (const xfFieldModel* field = filters->GetColumnField(c); field != nullptr && field->GetName() == name) {
            column = c;
        }
    }
    QStringList texts;
    filters->FillColumnValues(column, texts);
    // The combo's list is expected to begin with a line holding one space, so the floor gets it
    // too: n values make n + 1 lines on both sides, and the comparison below relies on it.
    texts.prepend(QStringLiteral(" "));
    splitter->SetFilterAreaHeight(60);
    double opened = 0;
    double floor = 0;
    int lines = 0;
    bool checked = false;
    bool same = true;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const auto floorStart = std::chrono::steady_clock::now();
            // Declared before the list view, so the model is destroyed after the view that uses
            // it. Filling the model counts towards the floor.
            QStringListModel model;
            model.setStringList(texts);
            QListView list;
            // Spares the view from measuring each item, which keeps the floor a fast one.
            list.setUniformItemSizes(true);
            list.setModel(&model);
            list.resize(200, 300);
            list.show();
            QCoreApplication::processEvents();
            floor += MillisecondsSince(floorStart);
            list.hide();
        }
        // A new combo per iteration, so that no list left from the previous one is reopened.
        // Creating, placing and showing the closed combo stays untimed.
        xfFiltersGridComboControl combo(filters->viewport());
        combo.SetCell(filters, column);
        // Pane columns count from 1 and model columns from 0, so pane column 1 is found at model
        // index 0.
        combo.setGeometry(filters->visualRect(filters->model()->index(0, column - 1)));
        combo.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        combo.showPopup();
        // Handling the events inside the timed part makes the opening include the work that
        // showPopup only queues, as the floor does.
        QCoreApplication::processEvents();
        opened += MillisecondsSince(start);
        state.PauseTiming();
        lines = combo.count();
        // Comparing all the lines is costly, so it is done once and untimed; for later iterations
        // only the line count is noted.
        if (!checked) {
            same = combo.GetListLines() == texts;
            checked = true;
        }
        combo.hidePopup();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (lines != texts.size() || !same) {
        state.SkipWithError("the list holds other lines than the floor's");
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["open_ms"] = opened / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? opened / floor : 0;
    screen.view.DestroyComponents();
}
BENCHMARK(BM_FilterListOpen)->Unit(benchmark::kMillisecond);

} // namespace
