// A page of 40 value-graph cells painted through the subfile grid's delegate, against its floor: the same 40
// value graphs drawn straight by the drawing resources into an image of the same cells. Both draw the icons
// of the test icon library.
#include "kvBenchGrid.h"
#include "kvBenchHandGrid.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldModel.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

#include <QPainter>
#include <QStyleOptionViewItem>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int kCells = 40;
// Every record stores this same text, so one row's codes are enough for the floor.
const wchar_t* const kGraph = L"#STAR1;#STAR2;#STAR1";

// Three parent_path steps climb from bench/gui/cellControlsBench.cpp through gui and bench to the
// top folder, where tests/view/data/icons is looked up. Without drawing resources nothing is set.
void UseTestIcons() {
    const std::filesystem::path source =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    if (xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
        drawing->SetIconLibrary(source / "tests/view/data/icons");
    }
}

// A form holding a subfile of 40 records with one value-graph column, and its grid.
struct GraphScreen : kvbench::HandGridScreen {
    GraphScreen()
        : HandGridScreen(
              L"KVGRAPHS", 80, kCells,
              [](xfSubfileModelEx& subfile) {
                  // The subfile takes ownership of the field, which is reached afterwards by its
                  // index: GetField(0) in the row filler, GetFieldColumn(0) in the benchmark.
                  auto field = std::make_unique<xfFieldModel>(L"TREND", L'A');
                  field->SetComponentKind(35);
                  field->SetSizeX(20);
                  field->SetSizeY(1);
                  field->SetPosX(2);
                  field->SetPosY(1);
                  subfile.AddFieldModel(std::move(field));
              },
              [](xfSubfileRow& row, int /*record*/) { row.SetFieldValue(row.GetField(0), kGraph, false); }) {
        UseTestIcons();
    }
};

constexpr int kCellWidth = 160;
constexpr int kCellHeight = 20;

void BM_ValueGraphCellsThroughDelegate(benchmark::State& state) {
    GraphScreen screen;
    QImage image(kCellWidth, kCellHeight * kCells, QImage::Format_ARGB32_Premultiplied);
    const int column = screen.grid->GetFieldColumn(0);
    QStyleOptionViewItem option;
    option.initFrom(screen.grid->viewport());
    option.font = screen.grid->font();
    // The metrics are derived from a font, so they have to be rebuilt once the grid's font
    // replaces the one initFrom took from the viewport.
    option.fontMetrics = QFontMetrics(option.font);
    for (auto _ : state) {
        // Both benchmarks open their painter inside the timed loop, so its cost is in both times.
        QPainter painter(&image);
        for (int r = 0; r < kCells; ++r) {
            option.rect = QRect(0, r * kCellHeight, kCellWidth, kCellHeight);
            // Rows are asked for from 2 on: r = 0 is row 2 and r = 39 is row 41.
            screen.grid->itemDelegate()->paint(&painter, option, screen.grid->IndexOfCell(r + 2, column));
        }
    }
}
BENCHMARK(BM_ValueGraphCellsThroughDelegate)->Unit(benchmark::kMicrosecond);

void BM_ValueGraphCellsFloor(benchmark::State& state) {
    GraphScreen screen;
    QImage image(kCellWidth, kCellHeight * kCells, QImage::Format_ARGB32_Premultiplied);
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    std::wstring codes;
    // The codes are collected once, before timing, so the floor holds drawing alone.
    screen.subfile->GetRow(0)->GetField(0)->CollectCodes(codes);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int r = 0; r < kCells; ++r) {
            // Right and bottom are the cell's last pixels, not one past them: cell 1 runs from 0,
            // 20 to 159, 39.
            drawing->DrawValueGraph(codes, 0, r * kCellHeight, kCellWidth - 1,
                                    r * kCellHeight + kCellHeight - 1, painter);
        }
    }
}
BENCHMARK(BM_ValueGraphCellsFloor)->Unit(benchmark::kMicrosecond);

} // namespace
