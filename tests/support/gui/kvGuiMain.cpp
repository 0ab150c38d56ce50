// The main of the user-interface tests: the widgets need a QApplication before the first test runs. The
// offscreen platform is the default, so the program also runs by hand and during test discovery.
#include "xfChartFieldCreator.h"
#include "xfDrawingAndFormatting.h"
#include "xfDynamicSQLFieldHook.h"
#include "xfFormatViewport.h"
#include "xfFormatViewportServices.h"
#include "xfSflSettingsBar.h"
#include "xfSflSettingsSaveDlg.h"
#include "xfSubfileControl.h"
#include "xfNavigationBarHook.h"
#include "xfTabControlHook.h"
#include "xfWorkspaceWindow.h"
// main-frame commands: the hooks of later windows
#include "xfMainMenu.h"
// help entries
#include "xfHelpPropertiesHook.h"
// help document editor
#include "xfHelpEditDialog.h"
// cache tools
#include "xfEnvironmentServices.h"
#include "xfPtfInstallerDialog.h"
// saved defaults dialogs
#include "xfFormatServiceDialogs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

// The leak checker reads its options before main: the suppressions of the system's one-time state come from
// here, since the test properties that would set LSAN_OPTIONS lose every environment entry after the first.
// LSAN_OPTIONS set by hand still takes precedence.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" KV_TEST_DATA_DIR "/lsan-system.supp:print_suppressions=0";
}

namespace {

// The libraries above the views hand their creators in once per run of the client; a test registers them
// for itself. Each test ends with the views' own plain creators again, so no test sees what an earlier one
// registered.
class ForgetCreators final : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& /*test*/) override {
        for (int kind = 0; kind < static_cast<int>(xfControlKind::Count); ++kind) {
            xfSetControlCreator(static_cast<xfControlKind>(kind), nullptr);
        }
        xfSetGroupboxCreators(nullptr, nullptr);
        xfSetSubfileCreator(nullptr);
        xfSetChartFieldCreator(nullptr);
        xfSetDynamicSQLCreator(nullptr);
        xfSetTabControlCreator(nullptr);
        xfSetTabRequery(nullptr);
        xfSetSflSettingsBarSource(nullptr);
        // Subfile settings bar
        xfSflSettingsSaveDlg::SetRunner(nullptr);
        xfSubfileControl::SetHelpPropertiesHook(nullptr);
        xfSetNavigationBarCreator(nullptr);
        // Workspace menu tree: the right click's properties.
        xfSetMenuPropertiesHook(nullptr);
        // main-frame commands
        xfResetMainFrameCommandHooks();
        // help entries
        xfSetHelpPropertiesOpener(nullptr);
        // help document editor
        xfHelpEditDialog::SetRunner(nullptr);
        xfHelpEditDialog::SetFileChooser(nullptr);
        xfHelpEditDialog::SetSaveChooser(nullptr);
        // cache tools
        xfPtfInstallerDialog::SetFileChooser(nullptr);
        xfSetMessagePump(nullptr);
        // saved defaults dialogs
        xfSetFormatServiceDialogs(nullptr);
    }
};

// QTest keeps the mouse buttons it pressed for the whole process: a press without its release, and
// QTest::mouseDClick on a widget, which sends the double click alone, leave the button held, and every later
// QTest::mouseMove then goes straight to its widget with the button down, without the enter and leave a
// pointer gives. Each test ends with the buttons released (on a widget of its own, which takes the release).
class Releaser final : public QWidget {
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

class ReleaseHeldButtons final : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& /*test*/) override {
        const Qt::MouseButtons held = QTestPrivate::qtestMouseButtons;
        if (held == Qt::NoButton) {
            return;
        }
        Releaser releaser;
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (held.testFlag(button)) {
                QTest::mouseRelease(&releaser, button);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ForgetCreators);
    testing::UnitTest::GetInstance()->listeners().Append(new ReleaseHeldButtons);
    const int result = RUN_ALL_TESTS();
    // The shared fonts and brushes go before the application does.
    xfReleaseDrawingAndFormatting();
    return result;
}
