/*
 * Ties two main-menu commands to modal dialogs and gives the message pump its body.
 * xfInstallCacheTools only stores the hooks; a chosen command later runs its dialog on the frame
 * it is handed, and the installer may go on to open a session there.
 */
#include "xfCacheToolsHooks.h"

#include "xfCacheManagementDlg.h"
#include "xfEnvironmentServices.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfPtfInstallerDialog.h"
#include "xfWaitCursor.h"

#include <QCoreApplication>
#include <QEventLoop>

void xfRunCacheManagement(xfMainFrame& frame) {
    xfCacheManagementDlg dialog(&frame, &frame);
    (void)dialog.exec();
}

void xfRunPtfInstaller(xfMainFrame& frame) {
    std::wstring command;
    {
        // The inner block destroys the dialog before the session opens, so the load command is
        // copied out first; it stays empty when no path was set.
        xfPtfInstallerDialog dialog(&frame);
        (void)dialog.exec();
        if (!dialog.GetPath().empty()) {
            command = dialog.GetLoadCommand();
        }
    }
    if (!command.empty()) {
        xfWaitCursor wait;
        frame.OpenSessionWithCommand(command);
    }
}

void xfInstallCacheTools() {
    xfSetMainFrameCommandHook(xfMainMenuCommand::kCacheManagement,
                              [](xfMainFrame& frame, int /*id*/) { xfRunCacheManagement(frame); });
    xfSetMainFrameCommandHook(xfMainMenuCommand::kInstallFixPack,
                              [](xfMainFrame& frame, int /*id*/) { xfRunPtfInstaller(frame); });
    // Pending events without the user's input: timers and repaints run, nothing typed or clicked.
    xfSetMessagePump([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}
