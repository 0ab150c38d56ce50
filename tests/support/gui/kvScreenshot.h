#pragma once
// Pictures of widgets for a person to look at go into the build folder's "screenshots", never into the
// folder a test happens to run in (that may be the source tree).
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <filesystem>

namespace kvtest {

// The file of that name in the screenshots folder, which is made when missing.
inline std::filesystem::path ScreenshotFile(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(KV_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    return folder / name;
}

inline QString ScreenshotPath(const char* name) {
    return QString::fromStdString(ScreenshotFile(name).string());
}

inline bool SaveScreenshot(QWidget& widget, const char* name) {
    return widget.grab().toImage().save(ScreenshotPath(name));
}

} // namespace kvtest
