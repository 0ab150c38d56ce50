// The session area repainted whole at 1920 x 1080 over a 6000 x 4000 JPEG background, against its floor
// in the same iterations: a pixmap of that size blitted into the same canvas. The picture is decoded and
// scaled once when it loads, so a repaint should cost at most 1.5 times the floor (ratio_to_floor).
#include "xfWorkbook.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

constexpr QSize kArea(1920, 1080);

struct BackgroundBench {
    BackgroundBench() : canvas(kArea, QImage::Format_ARGB32_Premultiplied) {
        QImage photo(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&photo);
        painter.fillRect(photo.rect(), QColor(30, 78, 121));
        for (int i = 0; i < 40; ++i) {
            painter.fillRect(QRect(i * 150, i * 100, 600, 400), QColor(40 + i * 5, 120, 200 - i * 3));
        }
        painter.end();
        const std::filesystem::path folder(directory.path().toStdString());
        file = folder / "sfondo.jpg";
        photo.save(QString::fromStdString(file.string()), "JPEG", 85);
        floor = QPixmap::fromImage(photo.scaled(kArea, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        client = std::make_unique<xfWorkbookClientWnd>();
        client->resize(kArea);
        client->SetPictureSize(kArea);
    }
    QTemporaryDir directory;
    std::filesystem::path file;
    QImage canvas;
    QPixmap floor;
    std::unique_ptr<xfWorkbookClientWnd> client;
};

void ClientBackgroundPaint(benchmark::State& state) {
    BackgroundBench bench;
    if (!bench.client->LoadBackgroundFile(bench.file)) {
        state.SkipWithError("the background did not load");
        return;
    }
    double painted = 0;
    double floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // As inside the frame: the area is no window, so no window background is filled under it.
        bench.client->render(&bench.canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        painted += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        {
            QPainter painter(&bench.canvas);
            painter.drawPixmap(0, 0, bench.floor);
        }
        floor += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(bench.canvas.constBits());
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["paint_ms"] = painted / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? painted / floor : 0;
}
BENCHMARK(ClientBackgroundPaint)->Unit(benchmark::kMillisecond);

} // namespace
