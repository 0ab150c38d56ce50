// A page of the subfile grid (40 records of six input columns under two-level headings) painted with every
// mark the grid draws over its cells: the commands, attachments, help and put marks of each heading, the
// group lines, the corner's export mark, the more mark below the records and the input mark of every cell.
// The floor, in the same run, is the same page without marks. The counter ratio_to_floor is the marked
// page's time over the floor's (at most 1.25).
#include "FieldCommands.h"
#include "kvBenchGrid.h"
#include "kvBenchHandGrid.h"
#include "xfFieldModel.h"
#include "xfFieldServices.h"
#include "xfHostEnvironmentLink.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kRecords = 40;
constexpr int kFields = 6;
constexpr int kFloorPaints = 20;

// Every field offers commands, attachment commands and help topics while `on`.
class Catalogue final : public xfCommandCatalogue {
public:
    bool AnyCommand(std::wstring_view category,
                    const std::function<bool(const xfCommandRule&)>& /*visit*/) const override {
        return on && (category == L"1" || category == L"5" || category == L"3");
    }
    [[nodiscard]] bool HasCommandKey(std::wstring_view /*key*/) const override { return true; }
    bool on = false;
};

// Six input columns in two groups of three, each with a put rule while `marks`; record r's values V(r*6+f).
void DescribeMarkedFields(xfSubfileModelEx& subfile, bool marks) {
    for (int f = 0; f < kFields; ++f) {
        auto field = std::make_unique<xfFieldModel>(L"FLD" + std::to_wstring(f), L'A');
        field->SetComponentKind(1);
        field->SetLength(10);
        field->SetSizeX(10);
        field->SetSizeY(1);
        field->SetPosX(2 + f * 12);
        field->SetPosY(1);
        // Two groups of three columns.
        const std::wstring heading = (f < 3 ? L"Primo//Campo " : L"Secondo//Campo ") + std::to_wstring(f);
        auto text = std::make_unique<xfAttribute>(2176, heading);
        text->value = heading;
        field->AddAttribute(std::move(text));
        if (marks) {
            auto put = std::make_unique<xfAttribute>(kKeywordPutRule, L"*put:X");
            put->value = L"*put:X";
            field->AddAttribute(std::move(put));
        }
        subfile.AddFieldModel(std::move(field));
    }
}

struct MarksScreen {
    explicit MarksScreen(bool marks)
        : screen(
              L"KVMARKS", 120, kRecords, [marks](xfSubfileModelEx& subfile) { DescribeMarkedFields(subfile, marks); },
              [](xfSubfileRow& row, int r) {
                  for (int f = 0; f < row.GetFieldCount(); ++f) {
                      row.SetFieldValue(row.GetField(f), L"V" + std::to_wstring(r * kFields + f), false);
                  }
              },
              [this, marks](za400EnvironmentControl& environment) {
                  environment.GetSessionConfig().KVENINP = marks ? 1 : 0;
                  environment.GetSessionConfig().KVENEXC = 1;
                  catalogue.on = marks;
                  // The host link installs its own catalogue when it is first made: made first, then replaced.
                  (void)xfGetHostLink();
                  xfSetCommandCatalogue(&catalogue);
              }),
          grid(screen.grid) {
        for (int i = 0; i < screen.subfile->GetColumnCount(); ++i) {
            if (xfFieldModel* column = grid->GetColumnFieldAt(i)) {
                column->UpdateCommonActionFlags();
            }
        }
        grid->SetPagingMark(marks);
        grid->LoadRows();
        if (marks) {
            grid->OnStartSelecting();
        }
        grid->resize(kvbench::kGridViewSize);
        grid->doItemsLayout();
    }
    ~MarksScreen() {
        grid.reset();
        xfSetCommandCatalogue(nullptr);
    }
    MarksScreen(const MarksScreen&) = delete;
    MarksScreen& operator=(const MarksScreen&) = delete;

    Catalogue catalogue;
    kvbench::HandGridScreen screen;
    std::unique_ptr<xfSubfileControlEx>& grid;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_GridPageWithAllMarks(benchmark::State& state) {
    QImage image = kvbench::GridScreenImage();
    double floor = 0;
    {
        MarksScreen plain(false);
        plain.grid->render(&image);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFloorPaints; ++i) {
            plain.grid->render(&image);
        }
        floor = MillisecondsSince(start) / kFloorPaints;
    }
    MarksScreen marked(true);
    marked.grid->render(&image);
    double paints = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        marked.grid->render(&image);
        paints += MillisecondsSince(start);
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["marks_ms"] = paints / n;
    state.counters["floor_ms"] = floor;
    state.counters["ratio_to_floor"] = floor > 0 ? paints / n / floor : 0;
}
BENCHMARK(BM_GridPageWithAllMarks)->Unit(benchmark::kMillisecond)->Iterations(kFloorPaints);

} // namespace
