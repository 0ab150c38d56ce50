// Painting a bar of 24 owner-drawn buttons (captions cut to fit, one checked, one hot) against its floor,
// the same bar of 24 plain push buttons drawn by the style, on the offscreen platform. The owner-drawn bar
// should stay within three times its floor.
#include "xfButton.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kButtons = 24;

template <class Button> struct Bar {
    Bar() {
        auto* layout = new QHBoxLayout(&window);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < kButtons; ++i) {
            auto* button = new Button;
            button->setText(QStringLiteral("Comando %1 della barra").arg(i));
            button->setFixedSize(60, 24);
            layout->addWidget(button);
            if constexpr (std::is_same_v<Button, xfButton>) {
                button->SetCheckedFace(i == 3);
                button->SetHot(i == 5);
            }
        }
        window.resize(kButtons * 60, 24);
        window.show();
        image = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Paint() {
        QPainter painter(&image);
        window.render(&painter);
    }
    QWidget window;
    QImage image;
};

void BM_OwnerDrawnButtons(benchmark::State& state) {
    Bar<xfButton> bar;
    for (auto _ : state) {
        bar.Paint();
        benchmark::DoNotOptimize(bar.image.constBits());
    }
}
BENCHMARK(BM_OwnerDrawnButtons)->Unit(benchmark::kMicrosecond);

// The floor: the style's own push buttons.
void BM_OwnerDrawnButtonsFloor(benchmark::State& state) {
    Bar<QPushButton> bar;
    for (auto _ : state) {
        bar.Paint();
        benchmark::DoNotOptimize(bar.image.constBits());
    }
}
BENCHMARK(BM_OwnerDrawnButtonsFloor)->Unit(benchmark::kMicrosecond);

} // namespace
