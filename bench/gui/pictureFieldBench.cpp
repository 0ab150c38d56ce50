// A picture field repainted: a 1600 x 1200 JPEG fitted into a 400 x 300 field, as every paint of the field
// draws it, against the floor of drawing the already scaled picture. The decoded and the scaled picture are
// kept, so a repaint should cost little more than the floor (at most 1.5 times).
#include "xfPicture.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

struct PictureBench {
    PictureBench() : canvas(400, 300, QImage::Format_ARGB32_Premultiplied) {
        QImage big(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&big);
        painter.fillRect(big.rect(), QColor(30, 120, 200));
        painter.fillRect(QRect(200, 200, 800, 600), QColor(220, 40, 40));
        painter.end();
        file = std::filesystem::path(folder.path().toStdString()) / "photo.jpg";
        big.save(QString::fromStdString(file.string()), "JPEG");
        scaled = big.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QTemporaryDir folder;
    std::filesystem::path file;
    QImage canvas;
    QImage scaled;
    xfPicture picture;
};

PictureBench& Bench() {
    static PictureBench bench;
    return bench;
}

void BM_PictureFieldRepaint(benchmark::State& state) {
    PictureBench& bench = Bench();
    for (auto _ : state) {
        QPainter painter(&bench.canvas);
        benchmark::DoNotOptimize(bench.picture.DrawFile(painter, bench.canvas.rect(), bench.file));
    }
}
BENCHMARK(BM_PictureFieldRepaint)->Unit(benchmark::kMicrosecond);

// The floor: the scaled picture drawn as it is.
void BM_PictureFieldFloor(benchmark::State& state) {
    PictureBench& bench = Bench();
    for (auto _ : state) {
        QPainter painter(&bench.canvas);
        painter.drawImage(0, 0, bench.scaled);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PictureFieldFloor)->Unit(benchmark::kMicrosecond);

} // namespace
