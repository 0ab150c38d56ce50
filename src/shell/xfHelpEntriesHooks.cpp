/*
 * Routes requests for help to one dialog. The menu tree's hook and the frame's command each find a
 * model, put it in an xfHelpPropertiesRequest and pass it to xfOpenHelpProperties, for which
 * OpenHelpEntries is the registered opener. xfInstallHelpEntries has to run before them, as it
 * registers the callbacks. The enabled test and the command both start from xfHelpCommandFormat,
 * so they agree on which format is meant.
 */
#include "xfHelpEntriesHooks.h"

#include "xfHelpPropertiesDialog.h"
#include "xfHelpPropertiesHook.h"
#include "xfJobModel.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfMenuModel.h"
#include "xfWorkspaceWindow.h"
#include "za400UIEnvironmentControl.h"

#include <QTreeWidgetItemIterator>

namespace {

void OpenHelpEntries(const xfHelpPropertiesRequest& request) {
    xfHelpPropertiesDialog dialog(request.parent);
    dialog.SetModel(request.model);
    dialog.SetFormatUnderMouse(request.formatUnderMouse);
    // A request from the main frame's command leaves menuFunction empty, so the dialog gets menu
    // data only for a menu entry.
    if (!request.menuFunction.empty()) {
        dialog.SetMenuFunction(request.menuFunction, request.menuName);
    }
    (void)dialog.DoModal();
}

// The menu entry with that library and short-cut: the one the right click was on.
xfMenuNode* FindShortcutNode(QWidget* parent, const std::wstring& library, const std::wstring& shortcut) {
    auto* view = dynamic_cast<xfMenuView*>(parent);
    if (view == nullptr) {
        return nullptr;
    }
    for (QTreeWidgetItemIterator it(view); *it != nullptr; ++it) {
        xfMenuNode* node = xfMenuView::NodeOf(*it);
        // Entries without attributes are passed over, so the caller can use node->attributes
        // unchecked. If two entries share both values, the first in tree order wins.
        if (node != nullptr && node->attributes != nullptr && node->SRTCT == shortcut &&
            node->LIB == library) {
            return node;
        }
    }
    return nullptr;
}

void OpenMenuEntryHelp(QWidget* parent, const std::wstring& library, const std::wstring& shortcut) {
    xfMenuNode* node = FindShortcutNode(parent, library, shortcut);
    if (node == nullptr) {
        return;
    }
    xfHelpPropertiesRequest request;
    request.parent = parent;
    // The request gets a plain pointer; ownership stays with the node's attributes.
    request.model = node->attributes.get();
    request.menuFunction = shortcut;
    request.menuName = library;
    (void)xfOpenHelpProperties(request);
}

xfJobModel* ActiveJob(za400UIEnvironmentControl& environment) {
    // Gives nullptr both for no active job and for a job of another type.
    return dynamic_cast<xfJobModel*>(environment.GetActiveJob());
}

bool HasHelp(xfFormatModel* format) {
    return format != nullptr && format->GetHelpDocuments().GetSize() > 0;
}

} // namespace

xfFormatModel* xfHelpCommandFormat(za400UIEnvironmentControl& environment) {
    xfJobModel* job = ActiveJob(environment);
    if (job == nullptr || job->GetCurrentFormat() == nullptr || job->GetDisplayFileName().empty()) {
        return nullptr;
    }
    return job->GetWindowFormat() != nullptr ? job->GetWindowFormat() : job->GetCurrentFormat();
}

bool xfHelpCommandEnabled(za400UIEnvironmentControl& environment) {
    xfFormatModel* format = xfHelpCommandFormat(environment);
    if (format == nullptr) {
        return false;
    }
    // The display file's own help lies with the outermost format of the screen.
    xfFormatModel* current = ActiveJob(environment)->GetCurrentFormat();
    // The job and its current format need no test here: xfHelpCommandFormat gives a format only
    // when both exist. A window format without help still leaves the command enabled if the root
    // has some.
    xfFormatModel* root = current->GetParentModel() != nullptr ? current->GetParentModel() : current;
    return HasHelp(root) || HasHelp(format);
}

void xfRunHelpCommand(xfMainFrame& frame) {
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    xfFormatModel* format = environment != nullptr ? xfHelpCommandFormat(*environment) : nullptr;
    if (format == nullptr) {
        return;
    }
    xfHelpPropertiesRequest request;
    request.parent = &frame;
    request.model = format;
    (void)xfOpenHelpProperties(request);
}

void xfInstallHelpEntries() {
    xfSetHelpPropertiesOpener(&OpenHelpEntries);
    xfSetMenuPropertiesHook(&OpenMenuEntryHelp);
    xfSetMainFrameCommandHook(xfMainMenuCommand::kHelp,
                              [](xfMainFrame& frame, int /*id*/) { xfRunHelpCommand(frame); });
}
