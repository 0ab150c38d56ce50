#pragma once
// Saves a picture of a widget into the build folder's "screenshots", for a person to look at.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <filesystem>

namespace kvtest {

inline bool SaveScreenshot(QWidget& widget, const char* name) {
    const std::filesystem::path folder = std::filesystem::path(KV_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    return widget.grab().toImage().save(QString::fromStdString((folder / name).string()));
}

} // namespace kvtest
