// The main frame's commands: what its tool bar and menus send, served by the frame itself, the active
// session view, the focused edit or the environment.
#include "xfChildFrame.h"
#include "xfConnectionInfoDialog.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfMainFrame.h"
#include "xfMainFrameCommands.h"
#include "xfMainMenu.h"
#include "xfOutputControlBar.h"
#include "xfToolBar.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr int kCommandWorkspace = 9025;
constexpr int kCommandChart = 9052;
constexpr int kCommandPrintBox = 9053;
constexpr int kCommandConnectionInfo = 9054;
constexpr int kCommandCut = 57635;
constexpr int kCommandCopy = 57634;
constexpr int kCommandPaste = 57637;

xfFormView* ActiveFormView(QMdiArea& area) {
    auto* frame = qobject_cast<xfChildFrame*>(area.activeSubWindow());
    if (frame == nullptr) {
        // An area whose window is not active (the desktop gave the activation elsewhere): its current one.
        frame = qobject_cast<xfChildFrame*>(area.currentSubWindow());
    }
    return frame != nullptr ? qobject_cast<xfFormView*>(frame->GetView()) : nullptr;
}

// The edit that has the focus does the clipboard command itself (line, plain-text and rich-text edits
// all answer cut, copy and paste); any other widget does nothing.
bool SendToFocusedEdit(const char* command) {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && QMetaObject::invokeMethod(focus, command);
}

} // namespace

xfToolBar* xfGetFrameToolBar(const xfMainFrame& frame) {
    return qobject_cast<xfToolBar*>(frame.GetBar(xfMainFrame::ToolBar));
}

xfOutputControlBar* xfGetFrameOutputBar(const xfMainFrame& frame) {
    return frame.GetOutputBar() != nullptr ? qobject_cast<xfOutputControlBar*>(frame.GetOutputBar()->widget())
                                           : nullptr;
}

bool xfMainFrameOnCommand(xfMainFrame& frame, int id) {
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (environment == nullptr) {
        return false;
    }
    switch (id) {
    case kCommandWorkspace:
        frame.ToggleWorkspace();
        return true;
    case kCommandPrintScreen:
    case kCommandChart:
    case kCommandNavigationBar: {
        xfFormView* view = ActiveFormView(*frame.GetMdiArea());
        return view != nullptr && view->OnCommand(id) != 0;
    }
    case kCommandCut:
        return SendToFocusedEdit("cut");
    case kCommandCopy:
        return SendToFocusedEdit("copy");
    case kCommandPaste:
        return SendToFocusedEdit("paste");
    case kCommandPrintBox:
        environment->RunPrintCommand();
        return true;
    case kCommandConnectionInfo: {
        xfConnectionJobValues values;
        auto* job = dynamic_cast<xfJobModel*>(environment->GetActiveJob());
        if (job != nullptr) {
            const xfFormatHeader& header = xfScreenHeader(*job->GetMasterFormat());
            values = {header.serverSystemName, header.jobKey, header.programKey, job->GetJobName()};
        }
        xfConnectionInfoDialog dialog(&frame);
        dialog.GetValues() = xfGetConnectionInfo(job != nullptr ? &values : nullptr);
        (void)dialog.exec();
        return true;
    }
    default:
        break;
    }
    // The menu's commands (main menu 128).
    return xfMainMenuOnCommand(frame, id);
}
