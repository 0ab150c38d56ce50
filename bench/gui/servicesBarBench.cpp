// The services commands bar showing a list of 24 commands and painting it, against its floor: 24 plain push
// buttons in a QHBoxLayout taking 24 new captions and painting. The bar should stay within twice its floor.
#include "xfCmdSrvBar.h"
#include "za400EnvironmentControl.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kCommands = 24;
constexpr int kWidth = 1200;
constexpr int kHeight = 60;

// The parity of the round goes into each caption, so rounds 0 and 1 differ in every caption,
// "Comando 3 giro 0" against "Comando 3 giro 1", and round 2 repeats round 0. The ids run from
// 15000 to 15023 in both lists.
std::vector<xfButtonInfo> Commands(int round) {
    std::vector<xfButtonInfo> out;
    for (int i = 0; i < kCommands; ++i) {
        xfButtonInfo info;
        info.m_caption = L"Comando " + std::to_wstring(i) + L" giro " + std::to_wstring(round % 2);
        info.m_tooltip = info.m_caption;
        info.m_hostCommandId = 15000 + i;
        out.push_back(info);
    }
    return out;
}

void BM_ServicesBarShowCommands(benchmark::State& state) {
    xfCmdSrvBar bar(nullptr);
    bar.resize(kWidth, kHeight);
    bar.show();
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    // Both lists are built before the loop, so making the strings is not timed; alternating them
    // gives every command a new caption at each iteration.
    const std::vector<xfButtonInfo> lists[2] = {Commands(0), Commands(1)};
    int round = 0;
    for (auto _ : state) {
        {
            // The inner block holds the commands lock just while the list is handed over and
            // releases it before the painting.
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            bar.ShowCommands(lists[round++ % 2]);
        }
        // The painter ends with the iteration, which frees the image for the next one: a QImage
        // takes one active painter at a time.
        QPainter painter(&image);
        bar.render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ServicesBarShowCommands)->Unit(benchmark::kMicrosecond);

// The floor: the style's own push buttons in a box layout.
void BM_ServicesBarShowCommandsFloor(benchmark::State& state) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < kCommands; ++i) {
        // Made without a parent; addWidget gives the button to the window, which deletes it, so
        // the vector only borrows the pointers.
        buttons.push_back(new QPushButton);
        layout->addWidget(buttons.back());
    }
    window.resize(kWidth, kHeight);
    window.show();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    const std::vector<xfButtonInfo> lists[2] = {Commands(0), Commands(1)};
    int round = 0;
    for (auto _ : state) {
        const std::vector<xfButtonInfo>& list = lists[round++ % 2];
        for (int i = 0; i < kCommands; ++i) {
            buttons[static_cast<std::size_t>(i)]->setText(QString::fromStdWString(list[static_cast<std::size_t>(i)].m_caption));
            buttons[static_cast<std::size_t>(i)]->setToolTip(QString::fromStdWString(list[static_cast<std::size_t>(i)].m_tooltip));
        }
        // New captions can change the size hints, and the layout would otherwise wait for a posted
        // event that this loop never processes. Activating it here counts its cost in the
        // iteration.
        layout->activate();
        QPainter painter(&image);
        window.render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ServicesBarShowCommandsFloor)->Unit(benchmark::kMicrosecond);

} // namespace
