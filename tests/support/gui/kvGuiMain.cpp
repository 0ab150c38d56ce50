// The main of the user-interface tests: the widgets need a QApplication before the first test runs. The
// offscreen platform is the default, so the program also runs by hand and during test discovery.
#include "xfDrawingAndFormatting.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// The leak checker reads its options before main: the suppressions of the system's one-time state come from
// here, since the test properties that would set LSAN_OPTIONS lose every environment entry after the first.
// LSAN_OPTIONS set by hand still takes precedence.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" KV_TEST_DATA_DIR "/lsan-system.supp:print_suppressions=0";
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // The shared fonts and brushes go before the application does.
    xfReleaseDrawingAndFormatting();
    return result;
}
