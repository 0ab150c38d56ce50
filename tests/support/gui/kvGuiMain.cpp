// The main of the user-interface tests: the widgets need a QApplication before the first test runs. The
// offscreen platform is the default, so the program also runs by hand and during test discovery.
#include "xfDrawingAndFormatting.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // The shared fonts and brushes go before the application does.
    xfReleaseDrawingAndFormatting();
    return result;
}
