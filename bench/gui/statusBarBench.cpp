// The status bar's refresh after a job message (every pane's colours and text set, as the main frame sets
// them) and the paint that follows, against its floor, one paint of the same bar. A refresh only marks
// the bar for painting, so the two should stay within twice the floor.
#include "xfStatusBar.h"

#include <QImage>
#include <QMainWindow>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Frame {
    Frame() {
        window.resize(1200, 400);
        bar = new xfStatusBar;
        bar->Create(&window, {0, 7015, 7018, 7075, 7077, 7033, 7040, 7043, 7023}, kPaneStyleStretch);
        for (const int pane : {1, 2}) {
            bar->SetStyleWord(pane, kPaneBitmap | kPaneStretch);
        }
        bar->SetStyleWord(8, kPaneBitmap | kPaneCentre | kPaneVCentre);
        bar->SetTexts(8, L"IBM_ISERIES");
        window.show();
        image = QImage(bar->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Paint() {
        QPainter painter(&image);
        bar->Render(painter);
    }
    // What a job message sets: the job pane, the screen panes, the attention pane, the message and arrows.
    void Refresh(int round) {
        const xfColorRef face = xfRGB(240, 240, 240);
        bar->SetBackgrounds(4, xfRGB(255, 221, 255));
        bar->SetTexts(4, L"123456/DEMO/QPADEV0001 ");
        bar->SetTexts(5, L"CUSTDSPF");
        bar->SetTexts(6, L"KVLISTCTL");
        bar->SetTexts(7, L"Rossi Forniture S.r.l.");
        bar->SetTextColours(3, xfRGB(255, 0, 0));
        bar->SetBackgrounds(3, xfRGB(255, 207, 159));
        bar->SetTexts(3, L"Fido Insoluti ");
        bar->SetTextColours(0, xfRGB(255, 0, 0));
        bar->SetBackgrounds(0, xfRGB(255, 255, 128));
        bar->SetTexts(0,
                      round % 2 == 0 ? L"Cliente 101 con fido superato" : L"Ordine 35 in attesa di conferma");
        bar->SetBackgrounds(1, face, face);
        bar->SetTexts(1, L"ARROW_DOWN_INACTIVE");
        bar->SetTexts(2, L"ARROW_UP");
    }
    QMainWindow window;
    xfStatusBar* bar = nullptr;
    QImage image;
};

void BM_StatusBarJobMessageRefresh(benchmark::State& state) {
    Frame frame;
    int round = 0;
    for (auto _ : state) {
        frame.Refresh(++round);
        frame.Paint();
        benchmark::DoNotOptimize(frame.image.constBits());
    }
}
BENCHMARK(BM_StatusBarJobMessageRefresh)->Unit(benchmark::kMicrosecond);

// The floor: one paint of the bar.
void BM_StatusBarJobMessageRefreshFloor(benchmark::State& state) {
    Frame frame;
    frame.Refresh(0);
    for (auto _ : state) {
        frame.Paint();
        benchmark::DoNotOptimize(frame.image.constBits());
    }
}
BENCHMARK(BM_StatusBarJobMessageRefreshFloor)->Unit(benchmark::kMicrosecond);

} // namespace
