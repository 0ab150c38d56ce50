// The main frame's menu and the commands it adds to the tool bar's: bars and layout, prompts, host
// programs, companion programs, file download, the system utilities and the defaults of the session.
#include "xfMainMenu.h"

#include "xfChgPwdDlg.h"
#include "xfChildFrame.h"
#include "xfClQuote.h"
#include "xfComponents.h"
#include "xfDoc.h"
#include "xfFieldMenu.h"
#include "xfFieldViewport.h"
#include "xfFormView.h"
#include "xfFormatController.h"
#include "xfFormatModel.h"
#include "xfGenericCommandPromptDialog.h"
#include "xfHelpEntriesHooks.h"
#include "xfHostEnvironmentLink.h"
#include "xfInstallation.h"
#include "xfJobModel.h"
#include "xfKvFtr.h"
#include "xfMainFrame.h"
#include "xfMainFrameCommands.h"
#include "xfMessages.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfStartQueryDialog.h"
#include "xfFileHelpers.h"
#include "xfText.h"
#include "xfToolBar.h"
#include "xfBarPosition.h"
#include "xfWaitCursor.h"
#include "xfWinApp.h"
#include "za400UIEnvironmentControl.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <cwchar>
#include <filesystem>
#include <system_error>

namespace cmd = xfMainMenuCommand;

namespace {

// This property ties a menu action to its command. AddItem writes the id and UpdateItems reads it
// back with toInt(), so an action without it, such as a separator, a submenu's title or an entry
// of the window list, reads as 0 and is passed over. No command may therefore have the id 0.
constexpr const char* kControlId = "controlId";
// Marks the window menu's list of the open windows, made afresh each time it opens.
constexpr const char* kWindowListItem = "windowListItem";
// A command's popup opens this far right of the pointer.
constexpr int kPopupOffset = 10;

std::map<int, xfMainFrameCommandHook>& Hooks() {
    // Local to the function, so the map is built on first use and a hook can be set during the
    // start-up of another file's static objects.
    static std::map<int, xfMainFrameCommandHook> hooks;
    return hooks;
}

// The commands whose windows come with later work: their hooks serve them.
bool IsHookCommand(int id) {
    // xfMainMenuOnCommand catches these ids before its switch, which has no cases for them. An id
    // moved out of this list needs a case there, or the command falls through to false.
    switch (id) {
    case cmd::kConfiguration:
    case cmd::kCacheManagement:
    case cmd::kInstallFixPack:
    case cmd::kAbout:
    case cmd::kHelp:
        return true;
    default:
        return false;
    }
}

// The session document's commands: the active session window's document serves them and says whether
// they are enabled; without a session window they are disabled.
bool IsDocumentCommand(int id) {
    return xfDoc::IsDocumentCommand(id);
}

void RunHook(xfMainFrame& frame, int id) {
    // A lookup with find() adds nothing to the map. The second test passes over an id that was
    // given an empty hook, which could not be called.
    const auto found = Hooks().find(id);
    if (found != Hooks().end() && found->second) {
        // A copy: the hook may replace itself.
        const xfMainFrameCommandHook hook = found->second;
        hook(frame, id);
    }
}

za400UIEnvironmentControl* Environment() {
    // The cast gives null both when there is no environment and when it is of another kind. The
    // two public command functions then return false, and everything they call can take the
    // environment by reference.
    return dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
}

// Hidden by the program or the user; a bar not yet shown with its window is not.
bool IsShownBar(const QWidget* bar) {
    // isHidden() alone is also true for a child widget that is still waiting for its window's
    // first show. The attribute tells the cases apart: it is set once show() or hide() has been
    // called on the widget itself. So hidden and explicit counts as not shown, hidden but not
    // explicit counts as shown, and a null bar counts as not shown.
    return bar != nullptr && !(bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

bool IsPersistentJobMode(const za400UIEnvironmentControl& environment) {
    return environment.GetSessionConfig().KVMSM != 0;
}

bool HasSessionWindows(xfMainFrame& frame) {
    // Either sign is enough: with a session count of 0, a subwindow still in the area makes this
    // true.
    return frame.GetOpenSessionCount() > 0 || !frame.GetMdiArea()->subWindowList().isEmpty();
}

xfFormView* ActiveFormView(xfMainFrame& frame) {
    QMdiArea* area = frame.GetMdiArea();
    // activeSubWindow() can be null while the application is not the active one;
    // currentSubWindow() still names the window the user was in. Both casts turn a subwindow or
    // view of another kind into null, so callers test one pointer only.
    auto* child = qobject_cast<xfChildFrame*>(area->activeSubWindow());
    if (child == nullptr) {
        child = qobject_cast<xfChildFrame*>(area->currentSubWindow());
    }
    return child != nullptr ? qobject_cast<xfFormView*>(child->GetView()) : nullptr;
}

// document commands: the document of the active session window
xfDoc* ActiveDocument(xfMainFrame& frame) {
    xfFormView* view = ActiveFormView(frame);
    return view != nullptr ? &view->GetDocument() : nullptr;
}

bool PromptAllowed(const za400UIEnvironmentControl& environment) {
    // Either source opens the prompt: the configuration's switch or the start mode. The item's
    // enabled state and RunCommandPrompt both ask here, so the menu and the command cannot
    // disagree.
    return environment.GetSessionConfig().KVCPRMPT != 0 ||
           environment.GetStartMode(za400EnvironmentControl::kStartModePrompt) != 0;
}

bool QueryPromptAllowed(const za400UIEnvironmentControl& environment) {
    return environment.GetSessionConfig().KVDYNSQLP != 0 ||
           environment.GetStartMode(za400EnvironmentControl::kStartModePrompt) != 0;
}

// The fast-query value: a blank one is "N".
wchar_t FastQueryValue(const za400UIEnvironmentControl& environment) {
    const wchar_t value = environment.GetSessionConfig().KVDYNQRY;
    // Turning a blank or a null character into "N" lets the enabled state be a single comparison
    // with "N", without treating a value never filled in as a choice.
    return value == L' ' || value == L'\0' ? L'N' : value;
}

bool FileExists(const std::wstring& path) {
    // The overload with an error code makes a path that cannot be examined count as missing
    // instead of throwing. A directory counts as existing, so a caller that needs a program has to
    // test for that itself.
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(xfToPath(path), ec);
}

std::wstring AppSection(const za400UIEnvironmentControl& environment) {
    // The application's name is the profile section, so the last command, the file transfer and
    // server software switches and the online address are kept apart for each application.
    return environment.GetApplicationName();
}

// The popup at the pointer, moved right; the chosen id, 0 for none.
int TrackAtPointer(QMenu& menu) {
    // With the pointer at (200, 300) the popup opens at (210, 300).
    return xfTrackPopupMenu(menu, QCursor::pos() + QPoint(kPopupOffset, 0));
}

// 9026: both shown hide; otherwise what is hidden shows.
void ToggleFormatToolbars(xfMainFrame& frame) {
    QToolBar* keys = frame.GetBar(xfMainFrame::FKeysBar);
    QToolBar* options = frame.GetBar(xfMainFrame::OptionsBar);
    if (keys == nullptr || options == nullptr) {
        return;
    }
    // With one bar shown and the other hidden, this test fails and the hidden one is shown; the
    // next call finds both shown and hides both. The menu's check mark uses the same pair of
    // tests, so it is set exactly when the next click would hide them.
    if (IsShownBar(keys) && IsShownBar(options)) {
        keys->hide();
        options->hide();
        return;
    }
    if (!IsShownBar(keys)) {
        keys->show();
    }
    if (!IsShownBar(options)) {
        options->show();
    }
}

void ToggleCommandsBar(xfMainFrame& frame, za400UIEnvironmentControl& environment) {
    QToolBar* bar = frame.GetBar(xfMainFrame::ServicesCommandsBar);
    // The tool bar and the control inside it are both needed; without either, the bar and the
    // environment's setting stay as they are.
    if (bar == nullptr || frame.GetCmdSrvBar() == nullptr) {
        return;
    }
    if (IsShownBar(bar)) {
        bar->hide();
        environment.SetCommandsBar(0);
        return;
    }
    bar->show();
    // The stored position is read each time the bar is shown, and docking follows show(). The
    // environment's setting is written on both paths, so that it keeps step with what is on the
    // screen.
    frame.DockBar(xfMainFrame::ServicesCommandsBar, frame.LoadBarPosition(kServicesCommandsBarKey));
    environment.SetCommandsBar(1);
}

void ToggleWidget(QWidget* widget) {
    if (widget != nullptr) {
        // IsShownBar is used rather than isVisible(), which is also false when only the window
        // around the widget is hidden. The toggle thus follows the widget's own state.
        widget->setVisible(!IsShownBar(widget));
    }
}

void RunCommandPrompt(xfMainFrame& frame, za400UIEnvironmentControl& environment) {
    if (!PromptAllowed(environment)) {
        return;
    }
    const std::wstring section = AppSection(environment);
    xfGenericCommandPromptDialog prompt(&frame);
    // The prompt starts with the last command stored for this application, or empty when there is
    // none.
    prompt.SetCommand(xfGetProfileString(section, kSettingLastCall, L""));
    if (prompt.exec() != QDialog::Accepted) {
        return;
    }
    // The whole text is put in capitals, quoted parts included, before it is stored and run: "call
    // pgm(abc)" becomes "CALL PGM(ABC)".
    const std::wstring command = QString::fromStdWString(prompt.GetCommand()).toUpper().toStdWString();
    if (command.empty()) {
        return;
    }
    // Stored before the session opens, so the next prompt offers the command again whatever comes
    // of running it.
    xfWriteProfileString(section, kSettingLastCall, command);
    // Made only after the dialog has closed, so the user never works in the prompt under the wait
    // cursor. It lasts until the function returns.
    xfWaitCursor wait;
    frame.OpenSessionWithCommand(command);
}

void RunQueryPrompt(xfMainFrame& frame, za400UIEnvironmentControl& environment) {
    if (!QueryPromptAllowed(environment)) {
        return;
    }
    // The prompt itself asks the start's flag: the configuration's switch stands for it here.
    const int startMode = environment.GetStartMode(za400EnvironmentControl::kStartModePrompt);
    environment.SetStartMode(za400EnvironmentControl::kStartModePrompt, 1);
    (void)xfRunGenericQueryPrompt(&frame, environment);
    // The former value goes back as soon as the prompt ends. Left at 1, the start mode would make
    // both PromptAllowed and QueryPromptAllowed true from then on, whatever the configuration
    // says.
    environment.SetStartMode(za400EnvironmentControl::kStartModePrompt, startMode);
}

// 9073: the display-file loader, started with the sign-on's values; its password goes in the launcher's
// variable, never on the command line.
void StartDisplayFileLoader(za400UIEnvironmentControl& environment) {
    std::wstring program;
    // Here 0 is success, and the call fills in the program's path. The path is tested as well,
    // since a process is started from it.
    if (environment.EnsureComponent(4, program) != 0 || !FileExists(program)) {
        return;
    }
    const xfSessionConfig& config = environment.GetSessionConfig();
    xfProcessRequest request;
    // Each argument is an element of its own, a switch with its value joined on, so a value with
    // blanks needs no quoting here. The case of the letter matters: /A carries the application's
    // name and /a KVAPPN, /S the secure flag and /s KVSESI. A secure connection gives "/SY", any
    // other "/SN".
    request.argv = {program,
                    L"/H" + environment.GetHostAndPort(),
                    L"/U" + environment.GetUser(),
                    L"/A" + environment.GetApplicationName(),
                    L"/C" + xfGetShortPathName(environment.GetXmlDirectory()),
                    std::wstring(L"/S") + (environment.IsSecure() != 0 ? L"Y" : L"N"),
                    L"/a" + config.KVAPPN,
                    L"/s" + config.KVSESI};
    // This works on the request, so it has to come before the process is started from it.
    xfPassPassword(request, environment.GetPassword());
    (void)xfStartProcess(request);
}

void ChangePassword(xfMainFrame& frame) {
    const std::wstring& version = xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION;
    // The versions are compared as text, character by character, so both must be written in one
    // form of equal width to sort by age. An empty version sorts before any other text and takes
    // the host command below.
    if (std::wstring_view(version) >= std::wstring_view(kPasswordDialogVersion)) {
        // The dialog changes the password on the host and, after OK, in the environment.
        xfChgPwdDlg dialog(&frame);
        (void)dialog.exec();
        return;
    }
    xfWaitCursor wait;
    frame.StartHostCommand(L"CALL PGM(KVCHGPWDR)");
}

// 9114: the catalogue's transfers as a popup; the chosen one opened.
void FileDownload(xfMainFrame& frame, za400UIEnvironmentControl& environment) {
    const std::wstring library = environment.GetSessionConfig().KVADLIB;
    xfKvFtrMap catalogue(library);
    {
        // The inner block ends the wait cursor before the popup opens; otherwise the user would
        // choose a transfer under it.
        xfWaitCursor wait;
        (void)catalogue.Load();
    }
    const xfKvFtrList& list = catalogue.GetList();
    QMenu menu(&frame);
    // The result of Load() is not asked. A catalogue that could not be read and one without
    // entries both come here as an empty list and show the one line saying so.
    if (list.GetSize() == 0) {
        QAction* none = menu.addAction(
            QString::fromStdWString(xfLoadString(kMsgNoFileTransfer, kTextNoFileTransfer)));
        // With 0 as its data, choosing this line is the same as choosing nothing: the range test
        // after the popup returns.
        none->setData(0);
    }
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        QAction* item = menu.addAction(QString::fromStdWString(list[i]->m_description));
        // Numbered from 1 because 0 stands for no choice. The third transfer has i = 2 and carries
        // 3; after the popup, 3 - 1 finds list[2] again.
        item->setData(static_cast<int>(i) + 1);
    }
    const int chosen = TrackAtPointer(menu);
    // Covers a popup closed without a choice as well as the line shown for an empty list, whose
    // size of 0 lets no number through. Past this test the index below is within the list.
    if (chosen < 1 || static_cast<std::size_t>(chosen) > list.GetSize()) {
        return;
    }
    const std::wstring command = xfBuildFileTransferCommand(*list[static_cast<std::size_t>(chosen) - 1], library);
    xfWaitCursor wait;
    frame.OpenSessionWithCommand(command);
}

// 9094: the jobs and messages utilities the configuration offers.
void SystemUtilities(xfMainFrame& frame, za400UIEnvironmentControl& environment) {
    const xfSessionConfig& config = environment.GetSessionConfig();
    QMenu menu(&frame);
    // The item's data is the command id itself, so the popup's result can be handed on without a
    // table.
    const auto add = [&menu](int id, unsigned textId, const wchar_t* text) {
        QAction* item = menu.addAction(QString::fromStdWString(xfLoadString(textId, text)));
        item->setData(id);
    };
    if (config.KVENWAJ != 0) {
        add(cmd::kActiveJobs, 57452, L"Work With The Active Jobs");
    }
    if (config.KVENDUJ != 0) {
        add(cmd::kUserJobs, 57453, L"Display User Jobs");
    }
    if (config.KVENMSG != 0) {
        add(cmd::kMessages, 57454, L"Messages Utilities");
    }
    // This setting is a character, not a number like the three before it: "*" and "N" leave the
    // item out, and any other value, a blank too, puts it in.
    if (config.KVENMSOS != L'*' && config.KVENMSOS != L'N') {
        add(cmd::kOperatorMessages, 57455, L"Qsysopr Messages");
    }
    const int chosen = TrackAtPointer(menu);
    // The test is by range and so depends on the numeric order of the command ids: a further
    // utility's id must lie between these two to be run. The 0 of a popup left without a choice
    // does nothing.
    if (chosen >= cmd::kUserJobs && chosen <= cmd::kOperatorMessages) {
        environment.RunJobsCommand(chosen);
    }
}

// 9124: "D" for "Y", "S" for "S", otherwise "X"; the values between apostrophes quoted.
std::wstring FastQueryCommand(const za400UIEnvironmentControl& environment) {
    const xfSessionConfig& config = environment.GetSessionConfig();
    const wchar_t value = FastQueryValue(environment);
    // The value "N" would also end as "X" here, but the command is disabled for "N" and does not
    // get this far. With "S" the command begins CALL RFQX05C PARM('S' and the user, KVGRPID,
    // KVUSRI and the company follow in that order, with a blank between them. The program takes
    // them by position, so the order must stay.
    const wchar_t* mode = value == L'Y' ? L"D" : value == L'S' ? L"S" : L"X";
    return std::wstring(L"CALL RFQX05C PARM('") + mode + L"' " + xfClString(environment.GetUser()) + L" " +
           xfClString(config.KVGRPID) + L" " + xfClString(config.KVUSRI) + L" " +
           xfClString(environment.GetCompanyId()) + L")";
}

// 9123: the application data library and the active session's display file.
std::wstring HelpNavigatorCommand(const za400UIEnvironmentControl& environment) {
    const xfActiveJob* job = environment.GetActiveJob();
    // Without an active session the name is empty but is still passed, so the host program gets
    // its two parameters either way.
    const std::wstring displayFile = job != nullptr ? job->GetDisplayFileName() : L"";
    return L"CALL RHLPNVC PARM(" + xfClString(environment.GetSessionConfig().KVADLIB) + L" " +
           xfClString(displayFile) + L")";
}

// 9220: the installed report editor's program, else its install page on the gateway. Only a program that
// the machine's installation record names and that exists is run.
void ReportEditor(za400UIEnvironmentControl& environment) {
    std::wstring program;
    // Non-zero means found here, the opposite of EnsureComponent, where 0 is success. The tests
    // run from left to right, so the path is examined only once the record has given one. A
    // directory is refused because FileExists accepts it.
    if (xfGetInstalledProgramPath(kReportEditorProduct, program) != 0 && FileExists(program) &&
        !std::filesystem::is_directory(xfToPath(program))) {
        // A program: started by its argument vector (the desktop's opening never runs programs).
        xfProcessRequest request;
        request.argv = {program};
        (void)xfStartProcess(request);
        return;
    }
    std::wstring page = kReportEditorPage;
    // The page's text must contain "%s": without it find() gives npos and replace() throws. The 2
    // is the length of that mark, which the host and port take the place of.
    page.replace(page.find(L"%s"), 2, environment.GetHostAndPort());
    (void)environment.ShellExecuteWithMessage(L"open", page, L"", L"", 1);
}

// 9135, 9121: the format of the focused field of the active session, else its window format, else its
// current format, gets the command as a window message.
void SendDefaultsCommand(za400UIEnvironmentControl& environment, int command) {
    auto* job = dynamic_cast<xfJobModel*>(environment.GetActiveJob());
    if (job == nullptr) {
        return;
    }
    xfFormatModel* target = nullptr;
    // The focus is often in an editor inside the viewport, so the search climbs from the focused
    // widget through its parents. It stops at the first viewport that gives a format; one that
    // gives null does not end it, and the climb goes on to the top before the two fallbacks are
    // tried.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr && target == nullptr;
         widget = widget->parentWidget()) {
        if (auto* viewport = dynamic_cast<xfFieldViewport*>(widget)) {
            target = viewport->GetFieldFormat();
        }
    }
    if (target == nullptr) {
        target = job->GetWindowFormat();
    }
    if (target == nullptr) {
        target = job->GetCurrentFormat();
    }
    // With no format at all the command is dropped silently. Otherwise it goes to the format's
    // observers, so what happens next depends on who is registered with it.
    if (target != nullptr) {
        target->UpdateAllObservers(nullptr, xfWindowMessage(kMsgCommand, command, 0));
    }
}

void OpenLog(za400UIEnvironmentControl& environment) {
    // The names are written in capitals, which matters on a file system that tells case apart.
    const std::filesystem::path log = xfToPath(environment.GetInstallDirectory()) / "LOG" / "KV400.LOG";
    std::error_code ec;
    // A log that is missing or cannot be examined makes the command do nothing, with no message.
    if (std::filesystem::is_regular_file(log, ec)) {
        // The desktop's text editor stands for the notepad.
        (void)environment.ShellExecuteWithMessage(L"open", xfFromPath(log), L"", L"", 1);
    }
}

} // namespace

void xfSetMainFrameCommandHook(int id, xfMainFrameCommandHook hook) {
    // One hook per id: setting another replaces the first. xfMainMenuOnCommand runs hooks for the
    // ids of IsHookCommand, in place of code of its own, and for kWorkbookMode, after its own
    // work.
    Hooks()[id] = std::move(hook);
}

void xfResetMainFrameCommandHooks() {
    // Afterwards the hook commands do nothing, yet xfMainMenuOnCommand still reports them as
    // handled.
    Hooks().clear();
}

// The result says whether the id has a state here, not whether it is enabled. On false the menu
// and the tool bar leave their item as it is, and xfMainMenuOnCommand goes on to run the command.
// Without an environment the caller's state is not touched.
bool xfGetMainFrameCommandState(xfMainFrame& frame, int id, xfCommandState& state) {
    za400UIEnvironmentControl* environment = Environment();
    if (environment == nullptr) {
        return false;
    }
    const xfSessionConfig& config = environment->GetSessionConfig();
    // Back to the defaults first, so nothing is left from an earlier call. Cases that set only the
    // check mark keep the default for enabled, and cases that set only enabled are not checkable.
    state = {};
    const auto checkedWhen = [&state](bool on) {
        // Set for off as well as on, so that an item without its mark is still known as one that
        // can be checked.
        state.checkable = true;
        state.checked = on;
    };
    switch (id) {
    case cmd::kWorkspace:
        // With KVMSM set, the item stays disabled as long as one session is open; after the last
        // one closes, only the frame's own answer counts.
        state.enabled = frame.IsWorkspaceEnabled() &&
                        !(IsPersistentJobMode(*environment) && HasSessionWindows(frame));
        checkedWhen(IsShownBar(frame.GetWorkspaceWindow()));
        return true;
    case cmd::kFormatToolbars:
        checkedWhen(IsShownBar(frame.GetBar(xfMainFrame::FKeysBar)) &&
                    IsShownBar(frame.GetBar(xfMainFrame::OptionsBar)));
        return true;
    case cmd::kCommandsBar:
        // The same two conditions as in ToggleCommandsBar, so a bar without its control is never
        // shown as checked.
        checkedWhen(frame.GetCmdSrvBar() != nullptr && IsShownBar(frame.GetBar(xfMainFrame::ServicesCommandsBar)));
        return true;
    case cmd::kOutputView:
        checkedWhen(IsShownBar(frame.GetOutputBar()));
        return true;
    case cmd::kToolBar:
        checkedWhen(IsShownBar(frame.GetBar(xfMainFrame::ToolBar)));
        return true;
    case cmd::kStatusBar:
        checkedWhen(IsShownBar(frame.statusBar()));
        return true;
    case cmd::kWorkbookMode:
        checkedWhen(environment->GetWorkBookMode() != 0);
        return true;
    case cmd::kMaximizeSession:
        checkedWhen(environment->GetMaximizeSession() != 0);
        return true;
    case cmd::kResetLayout:
        checkedWhen(environment->GetResetBarPositions() != 0);
        return true;
    case cmd::kCommandPrompt:
        state.enabled = PromptAllowed(*environment);
        return true;
    case cmd::kQueryPrompt:
        state.enabled = QueryPromptAllowed(*environment);
        return true;
    case cmd::kChangePassword:
        state.enabled = config.KVENCPW != 0;
        return true;
    case cmd::kFileDownload:
        // A missing setting leaves file download on, while the server software command further
        // down is off until its setting turns it on.
        state.enabled = xfGetProfileBool(AppSection(*environment), kSettingFileTransfers, true);
        return true;
    case cmd::kDataInterceptor:
        state.enabled = FileExists(environment->GetDataInterceptorLibrary());
        return true;
    case cmd::kFastQuery:
        state.enabled = FastQueryValue(*environment) != L'N';
        return true;
    case cmd::kReportEditor:
        state.enabled = config.KVRPTD == L'Y' || config.KVRPTD == L'S';
        return true;
    case cmd::kPendingNotifications:
        // Since the state is always disabled, xfMainMenuOnCommand returns at its first test and
        // does not reach this id's case.
        state.enabled = false;
        return true;
    case cmd::kSoftwareInformation:
        // The switch alone is not enough: KVCALLIN is the very command sent to the host, so an
        // empty one leaves nothing to run.
        state.enabled = config.KVENISS != 0 && !config.KVCALLIN.empty();
        return true;
    case cmd::kServerSoftware:
        state.enabled = xfGetProfileBool(AppSection(*environment), kSettingServerSoftware, false);
        return true;
    case cmd::kInstallFixPack:
        state.enabled = config.KVPTFD == L'B';
        return true;
    case cmd::kHelp:
        // help entries: a screen of a display file with help of its own or of the format shown
        state.enabled = xfHelpCommandEnabled(*environment);
        return true;
    case cmd::kPrintScreen:
    case cmd::kNavigateBar:
        state.enabled = ActiveFormView(frame) != nullptr;
        return true;
    case cmd::kNewApplication:
    case cmd::kNewApplicationToo:
        // Without a start command of its own (a session of menus) there is no program to open again.
        state.enabled = !environment->GetFirstCommand().empty();
        return true;
    default:
        break;
    }
    if (IsDocumentCommand(id)) {
        bool enabled = false;
        xfDoc* document = ActiveDocument(frame);
        // All three must hold: there is a document, it knows the command, and it has set the flag.
        // The order counts, because the call fills in the flag that the last test reads.
        state.enabled = document != nullptr && document->OnUpdateCommand(id, enabled) && enabled;
        return true;
    }
    return false;
}

// True means the command is dealt with, even if nothing happened; false leaves it to the caller.
// The steps are ordered: the state may stop the command, then come the hooks, then the session's
// document, and only then the switch.
bool xfMainMenuOnCommand(xfMainFrame& frame, int id) {
    za400UIEnvironmentControl* environment = Environment();
    if (environment == nullptr) {
        return false;
    }
    xfCommandState state;
    // An id without a state passes this test and is treated as enabled.
    if (xfGetMainFrameCommandState(frame, id, state) && !state.enabled) {
        // A disabled item or button does nothing, also when its accelerator or a caller sends it.
        return true;
    }
    if (IsHookCommand(id)) {
        RunHook(frame, id);
        return true;
    }
    if (IsDocumentCommand(id)) {
        // The document is looked up again rather than kept from the state test, and without a
        // session window the command still counts as handled.
        if (xfDoc* document = ActiveDocument(frame)) {
            (void)document->OnCommand(id);
        }
        return true;
    }
    const xfSessionConfig& config = environment->GetSessionConfig();
    switch (id) {
    case cmd::kFormatToolbars:
        ToggleFormatToolbars(frame);
        return true;
    case cmd::kCommandsBar:
        ToggleCommandsBar(frame, *environment);
        return true;
    case cmd::kOutputView:
        ToggleWidget(frame.GetOutputBar());
        return true;
    case cmd::kToolBar:
        ToggleWidget(frame.GetBar(xfMainFrame::ToolBar));
        return true;
    case cmd::kStatusBar:
        ToggleWidget(frame.statusBar());
        return true;
    case cmd::kWorkbookMode: {
        // The new mode is the opposite of the one stored in the profile, not of the environment's
        // current value: a stored false gives 1 for both settings. The frame around the windows
        // flips by its own state, and the hook runs last, when all of this is already in place.
        const bool on = !xfGetProfileBool(L"SezioneUtente", L"WorkBookMode", false);
        environment->SetWorkBookMode(on ? 1 : 0);
        environment->SetWorkBookModeFlag(on ? 1 : 0);
        if (xfMainMenu* menu = xfGetMainMenu(frame)) {
            menu->SetWorkbookFrame(!menu->IsWorkbookFrame());
        }
        RunHook(frame, id);
        return true;
    }
    case cmd::kMaximizeSession:
        environment->SetMaximizeSession(xfGetProfileBool(L"SezioneUtente", L"MaximizeSession", false) ? 0 : 1);
        return true;
    case cmd::kResetLayout:
        environment->SetResetBarPositions(environment->GetResetBarPositions() != 0 ? 0 : 1);
        // Read again after the change, so the message appears only when the reset has been turned
        // on, not when it is turned off.
        if (environment->GetResetBarPositions() != 0) {
            (void)xfStringMessageBox(kMsgResetLayout, kTextResetLayout, xfMsgIcon::None, xfMsgButtons::Ok);
        }
        return true;
    case cmd::kCommandPrompt:
        RunCommandPrompt(frame, *environment);
        return true;
    case cmd::kQueryPrompt:
        RunQueryPrompt(frame, *environment);
        return true;
    case cmd::kHelpAgent:
        (void)environment->StartHelpAgent(L"");
        return true;
    case cmd::kHelpNavigator: {
        const std::wstring command = HelpNavigatorCommand(*environment);
        xfWaitCursor wait;
        frame.StartHostCommand(command);
        return true;
    }
    case cmd::kDisplayFileLoader:
        StartDisplayFileLoader(*environment);
        return true;
    case cmd::kUpdateComponents:
        (void)environment->StartUpdater();
        // The close is queued because this code usually runs inside a menu action of the same
        // frame; it happens once control is back in the event loop. The guarded pointer covers a
        // frame that is destroyed before then.
        QMetaObject::invokeMethod(
            &frame, [target = QPointer<xfMainFrame>(&frame)] {
                if (target != nullptr) {
                    target->close();
                }
            },
            Qt::QueuedConnection);
        return true;
    case cmd::kChangePassword:
        ChangePassword(frame);
        return true;
    case cmd::kShowCache:
        (void)environment->ShellExecuteWithMessage(L"open", environment->GetWorkingDirectory(), L"", L"", 1);
        return true;
    case cmd::kFileDownload:
        FileDownload(frame, *environment);
        return true;
    case cmd::kDataInterceptor: {
        const xfActiveJob* job = environment->GetActiveJob();
        // The loader is given the display file of the active session, so without a session or a
        // file name the command has nothing to work on.
        if (job != nullptr && !job->GetDisplayFileName().empty()) {
            (void)environment->RunDataInterceptorLoader(job->GetDisplayFileLibrary(), job->GetDisplayFileName());
        }
        return true;
    }
    case cmd::kFastQuery: {
        const std::wstring command = FastQueryCommand(*environment);
        xfWaitCursor wait;
        frame.StartHostCommand(command);
        return true;
    }
    case cmd::kReportEditor:
        ReportEditor(*environment);
        return true;
    case cmd::kSaveDefaults:
        SendDefaultsCommand(*environment, kCommandCustomizeKeys);
        return true;
    case cmd::kManageDefaults:
        SendDefaultsCommand(*environment, kCommandManageDefaults);
        return true;
    case cmd::kPendingNotifications:
    case cmd::kAssistant:
    case cmd::kNoAction:
        // Reported as handled, so that the caller does not look further for these ids.
        return true;
    case cmd::kLog:
        OpenLog(*environment);
        return true;
    case cmd::kSoftwareInformation:
        if (!config.KVCALLIN.empty()) {
            frame.StartHostCommand(config.KVCALLIN);
        }
        return true;
    case cmd::kServerSoftware: {
        xfWaitCursor wait;
        frame.StartHostCommand(L"CALL RGRM02C PARM('')");
        return true;
    }
    case cmd::kOnline: {
        const std::wstring address = xfGetProfileString(AppSection(*environment), kSettingOnlineAddress, L"");
        if (!address.empty()) {
            (void)environment->ShellExecuteWithMessage(L"open", address, L"", L"", 1);
        }
        return true;
    }
    case cmd::kSystemUtilities:
        SystemUtilities(frame, *environment);
        return true;
    case cmd::kNewApplication:
    case cmd::kNewApplicationToo:
        if (!environment->GetFirstCommand().empty()) {
            frame.OpenSessionWithCommand(environment->GetFirstCommand());
        }
        return true;
    case cmd::kUndo: {
        QWidget* focus = QApplication::focusWidget();
        // Called by name through Qt's meta-object system, so it works for any focused widget with
        // an invokable "undo", such as a line edit or a text edit, without knowing its class. With
        // no focus or no such method the result is false, unlike most cases here.
        return focus != nullptr && QMetaObject::invokeMethod(focus, "undo");
    }
    case cmd::kExit:
        // close() asks the window first, and its close event can refuse. The command counts as
        // handled either way.
        frame.close();
        return true;
    case cmd::kCascade:
        frame.GetMdiArea()->cascadeSubWindows();
        return true;
    case cmd::kTile:
    case cmd::kArrange:
        frame.GetMdiArea()->tileSubWindows();
        return true;
    default:
        // An id may have a state and still end here: kWorkspace is answered in
        // xfGetMainFrameCommandState but has no case in this switch, so running it is left to the
        // caller.
        return false;
    }
}

// ---------------------------------------------------------------------------
// The menu

xfMainMenu::xfMainMenu(xfMainFrame& frame, QMenuBar* bar) : QObject(&frame), m_frame(frame) {
    // xfGetMainMenu finds the menu by this name among the frame's direct children. The name must
    // therefore stay the same in both places, and the frame must stay the parent, which also makes
    // it the owner.
    setObjectName(QStringLiteral("xfMainMenu"));
    QMenu* file = AddPopup(bar, QStringLiteral("&File"));
    AddItem(file, cmd::kExit, QStringLiteral("Es&ci"));
    AddItem(file, cmd::kPrintScreen, QStringLiteral("Print Screen"));

    QMenu* commands = AddPopup(bar, QStringLiteral("&Comandi"));
    AddItem(commands, cmd::kCommandPrompt, QStringLiteral("&Generic Command Prompt"));
    AddItem(commands, cmd::kQueryPrompt, QStringLiteral("&Generic Query Prompt"));
    commands->addSeparator();
    AddItem(commands, cmd::kStartSecondary, QStringLiteral("Start Secondary"));

    QMenu* edit = AddPopup(bar, QStringLiteral("&Modifica"));
    AddItem(edit, cmd::kUndo, QStringLiteral("&Annulla\tCtrl+Z"));
    edit->addSeparator();
    AddItem(edit, cmd::kCut, QStringLiteral("Tag&lia\tCtrl+X"));
    AddItem(edit, cmd::kCopy, QStringLiteral("&Copia\tCtrl+C"));
    AddItem(edit, cmd::kPaste, QStringLiteral("&Incolla\tCtrl+V"));

    QMenu* view = AddPopup(bar, QStringLiteral("&Visualizza"));
    AddItem(view, cmd::kToolBar, QStringLiteral("Barra degli st&rumenti"));
    AddItem(view, cmd::kStatusBar, QStringLiteral("Barra di st&ato"));
    view->addSeparator();
    AddItem(view, cmd::kWorkspace, QStringLiteral("Workspace Window"));
    AddItem(view, cmd::kFormatToolbars, QStringLiteral("Format Toolbars"));
    AddItem(view, cmd::kCommandsBar, QStringLiteral("Commands Bar"));
    AddItem(view, cmd::kOutputView, QStringLiteral("Output View"));
    view->addSeparator();
    AddItem(view, cmd::kWorkbookMode, QStringLiteral("&Workbook Mode"));
    AddItem(view, cmd::kMaximizeSession, QStringLiteral("Maximize Session"));
    AddItem(view, cmd::kResetLayout, QStringLiteral("Ripristina Layout"));
    AddItem(view, cmd::kNavigateBar, QStringLiteral("N&avigate Bar"));
    view->addSeparator();
    AddItem(view, cmd::kHostResponse, QStringLiteral("Host Response (Debug)"));
    AddItem(view, cmd::kClientRequest, QStringLiteral("Client Request (Debug)"));
    AddItem(view, cmd::kXmlDisplayFile, QStringLiteral("XML Display File (Debug)"));
    AddItem(view, cmd::kActiveFormats, QStringLiteral("Formati Attivi (Debug)"));
    AddItem(view, cmd::kJobLog, QStringLiteral("Display Job Log"));
    view->addSeparator();
    AddItem(view, cmd::kLog, QStringLiteral("Log"));

    QMenu* tools = AddPopup(bar, QStringLiteral("&Strumenti"));
    AddItem(tools, cmd::kDisplayFileLoader, QStringLiteral("&Aggiornamento Display Files"));
    AddItem(tools, cmd::kUpdateComponents, QStringLiteral("Aggiornamento Componenti"));
    tools->addSeparator();
    AddItem(tools, cmd::kChangePassword, QStringLiteral("Modifica Password"));
    tools->addSeparator();
    QMenu* cache = AddSubPopup(tools, QStringLiteral("Cache"));
    AddItem(cache, cmd::kCacheManagement, QStringLiteral("Gestione cache"));
    AddItem(cache, cmd::kShowCache, QStringLiteral("Visualizza cache"));
    AddItem(tools, cmd::kConfiguration, QStringLiteral("&Configurazione"));
    tools->addSeparator();
    AddItem(tools, cmd::kFileDownload, QStringLiteral("File Download"));
    AddItem(tools, cmd::kDataInterceptor, QStringLiteral("DataInterceptor"));
    AddItem(tools, cmd::kFastQuery, QStringLiteral("Fast Query"));
    AddItem(tools, cmd::kReportEditor, QStringLiteral("QDR Report Editor"));
    AddItem(tools, cmd::kInstantReport, QStringLiteral("Instant Report"));
    tools->addSeparator();
    QMenu* custom = AddSubPopup(tools, QStringLiteral("&Personalizzazioni"));
    AddItem(custom, cmd::kLanguageMaintenance, QStringLiteral("Manutenzione Lingua"));
    AddItem(custom, cmd::kObjectAttributes, QStringLiteral("Manutenzione Attributi Oggetti"));
    AddItem(custom, cmd::kTabsMaintenance, QStringLiteral("Manutenzione Tabs"));
    QMenu* defaults = AddSubPopup(tools, QStringLiteral("&Default"));
    AddItem(defaults, cmd::kSaveDefaults, QStringLiteral("Salvataggio &Default"));
    AddItem(defaults, cmd::kManageDefaults, QStringLiteral("Gestione Default"));
    // Only a place for the languages: UpdateItems has the application's language support build the
    // submenu on this action when the popup opens.
    AddItem(tools, cmd::kLanguage, QStringLiteral("Lingua"));
    AddItem(tools, cmd::kPendingNotifications, QStringLiteral("Notifiche Pendenti"));

    QMenu* window = AddPopup(bar, QStringLiteral("Fi&nestra"));
    AddItem(window, cmd::kNewApplication, QStringLiteral("&Nuova Applicazione"));
    window->addSeparator();
    AddItem(window, cmd::kCascade, QStringLiteral("&Sovrapponi"));
    AddItem(window, cmd::kTile, QStringLiteral("&Affianca"));
    AddItem(window, cmd::kArrange, QStringLiteral("&Disponi icone"));
    // The open windows follow, listed afresh each time the menu opens.
    connect(window, &QMenu::aboutToShow, this, [this, window] { ListWindows(window); });

    // The next window and the one before, as on every desktop with windows in a frame: the keys never
    // reach the session's host program.
    const auto windowKey = [this](std::initializer_list<QKeySequence> sequences, bool next) {
        // These actions belong to the frame and are in no menu, so they have no item to see and no
        // state to update; only their keys set them off.
        auto* action = new QAction(&m_frame);
        action->setShortcuts(QList<QKeySequence>(sequences));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, next] {
            if (QMdiArea* area = m_frame.GetMdiArea()) {
                next ? area->activateNextSubWindow() : area->activatePreviousSubWindow();
            }
        });
        m_frame.addAction(action);
    };
    windowKey({QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)}, true);
    // Qt reports Shift+Tab as Backtab, with or without the Shift flag depending on the platform.
    // The backward list names these forms so that Ctrl+Shift+Tab is caught whichever one arrives.
    windowKey({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
              false);

    QMenu* help = AddPopup(bar, QStringLiteral("&?"));
    AddItem(help, cmd::kConnectionInfo, QStringLiteral("Info &Connessione"));
    help->addSeparator();
    AddItem(help, cmd::kHelpAgent, QStringLiteral("&Attiva Help Agent"));
    AddItem(help, cmd::kHelpNavigator, QStringLiteral("Help Navigator"));
    AddItem(help, cmd::kAssistant, QStringLiteral("Attiva Assistente"));
    help->addSeparator();
    AddItem(help, cmd::kSoftwareInformation, QStringLiteral("Informazioni Software"));
    help->addSeparator();
    AddItem(help, cmd::kOnline, QStringLiteral("Kestrav Online"));
    help->addSeparator();
    AddItem(help, cmd::kInstallFixPack, QStringLiteral("Installazione PTF"));
    AddItem(help, cmd::kServerSoftware, QStringLiteral("Informazioni Software Server"));
    AddItem(help, cmd::kAbout, QStringLiteral("Infor&mazioni su Kestrav400 Client..."));

    // The accelerator table.
    const auto keys = [this](int id, std::initializer_list<QKeySequence> sequences) {
        // An id that was not added to a menu is passed over. setShortcuts() replaces the whole
        // list, so all keys of a command have to be given in one call.
        if (QAction* action = GetAction(id)) {
            action->setShortcuts(QList<QKeySequence>(sequences));
        }
    };
    keys(cmd::kCopy, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    keys(cmd::kPaste, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    keys(cmd::kUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    keys(cmd::kCut, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    keys(cmd::kNavigateBar, {QKeySequence(Qt::ALT | Qt::Key_A)});
    // The clipboard keys stay with the focused widget, which does the same as the command for an edit and
    // has its own meaning in a grid (its copy of the selected rows): the menu shows them only.
    for (const int id : {cmd::kCopy, cmd::kPaste, cmd::kUndo, cmd::kCut}) {
        // There is no test for null here: the Edit menu above adds all four ids. Taking one of
        // them out of that menu means taking it out of this list too.
        GetAction(id)->setShortcutContext(Qt::WidgetShortcut);
    }

    // A first update, so that items and their accelerators have the right state before any popup
    // has opened. It asks the frame at once: with an environment present, the frame must already
    // have its MDI area, which the state of Print Screen uses.
    for (QMenu* popup : m_popups) {
        UpdatePopup(popup);
    }
}

QMenu* xfMainMenu::AddPopup(QMenuBar* bar, const QString& title) {
    QMenu* popup = bar->addMenu(title);
    // The bar owns the popup; this list only refers to it, for the updates and for GetPopup.
    m_popups.push_back(popup);
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdatePopup(popup); });
    return popup;
}

QMenu* xfMainMenu::AddSubPopup(QMenu* parent, const QString& title) {
    QMenu* popup = parent->addMenu(title);
    m_popups.push_back(popup);
    // A submenu is updated when it opens itself. Updating its parent does not reach inside,
    // because the parent's action for it carries no command id.
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdatePopup(popup); });
    return popup;
}

QAction* xfMainMenu::AddItem(QMenu* menu, int id, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setProperty(kControlId, id);
    // The shortcut text after the tab is shown by the menu; the shortcuts come with the accelerators.
    action->setShortcutContext(Qt::WindowShortcut);
    // One action per id: a second item with the same id would take the first one's place here, and
    // GetAction and the accelerators would reach only the later one. Updates still reach both,
    // since they go through the popups.
    m_actions[id] = action;
    // The command goes through the frame's common entry, not straight to xfMainMenuOnCommand. Only
    // triggered is connected, so a check mark set by an update does not run the command.
    connect(action, &QAction::triggered, this, [this, id] { (void)xfMainFrameOnCommand(m_frame, id); });
    return action;
}

void xfMainMenu::ListWindows(QMenu* menu) {
    // actions() returns a list of its own, so items can be taken out of the menu during the loop.
    // The mark keeps the fixed items at the top from being removed.
    for (QAction* action : menu->actions()) {
        if (action->property(kWindowListItem).toBool()) {
            menu->removeAction(action);
            // removeAction() only takes the action out of the menu; without this the old entries
            // would pile up each time the menu opens.
            action->deleteLater();
        }
    }
    QMdiArea* area = m_frame.GetMdiArea();
    // In the order of creation a window keeps its place when another is activated, so its number
    // changes only when an earlier window closes.
    const QList<QMdiSubWindow*> windows =
        area != nullptr ? area->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
    // Returning here also leaves out the separator, which would otherwise end the menu with
    // nothing below it.
    if (windows.isEmpty()) {
        return;
    }
    QAction* separator = menu->addSeparator();
    // The separator carries the mark too, or one more would be left behind at each opening.
    separator->setProperty(kWindowListItem, true);
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        // A title is the host's text: an ampersand in it is shown, never taken for a mnemonic.
        QString title = window->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine get their digit as a mnemonic: the third becomes "&3 Title", the tenth
        // "10 Title" without one. The title is put in last, so a "%1" or "%2" within it is shown
        // as it stands and not filled in.
        const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                         : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* item = menu->addAction(text);
        item->setProperty(kWindowListItem, true);
        item->setCheckable(true);
        item->setChecked(window == area->activeSubWindow());
        // The window may be gone by the time its entry is chosen; the guarded pointer is then null
        // and nothing happens.
        connect(item, &QAction::triggered, this, [area, target = QPointer<QMdiSubWindow>(window)] {
            if (!target.isNull()) {
                // A minimized window is restored before it is activated, so that the choice brings
                // up its contents and not just its title.
                if (target->isMinimized()) {
                    target->showNormal();
                }
                area->setActiveSubWindow(target);
            }
        });
    }
}

QAction* xfMainMenu::GetAction(int id) const {
    // find() adds nothing for an unknown id; the caller gets null.
    const auto found = m_actions.find(id);
    return found != m_actions.end() ? found->second : nullptr;
}

QMenu* xfMainMenu::GetPopup(const QString& title) const {
    for (QMenu* popup : m_popups) {
        // The title is compared with its ampersand: "&File" finds the menu and "File" does not.
        // Submenus are searched as well, and the first match in the order of creation wins.
        if (popup->title() == title) {
            return popup;
        }
    }
    return nullptr;
}

void xfMainMenu::UpdatePopup(QMenu* popup) {
    // Called when a popup opens, the moment at which the list of languages is built afresh.
    UpdateItems(popup, true);
}

void xfMainMenu::UpdateItems(QMenu* popup, bool languages) {
    for (QAction* action : popup->actions()) {
        const int id = action->property(kControlId).toInt();
        if (id == 0) {
            continue;
        }
        if (id == cmd::kLanguage) {
            // The general update passes false here, so the languages are not rebuilt each time the
            // states are refreshed.
            if (!languages) {
                continue;
            }
            // The installed languages, one item each.
            if (xfWinApp* app = xfGetApp()) {
                app->GetLanguageSupport().BuildLanguageMenu(action);
            }
            continue;
        }
        xfCommandState state;
        // A command without a state keeps its item as it was made.
        if (!xfGetMainFrameCommandState(m_frame, id, state)) {
            continue;
        }
        action->setEnabled(state.enabled);
        action->setCheckable(state.checkable);
        if (state.checkable) {
            // Qt flips a checkable item on a click before the command runs. This puts the mark
            // back to the real state at the next update, in case the command changed nothing.
            action->setChecked(state.checked);
        }
    }
}

void xfMainMenu::UpdateCommands() {
    // The items too: their accelerators act by the state the items show.
    for (QMenu* popup : m_popups) {
        // Goes through every popup, open or not, because a disabled action also ignores its
        // accelerator.
        UpdateItems(popup, false);
    }
    UpdateToolBar();
}

void xfMainMenu::UpdateToolBar() {
    xfToolBar* tools = xfGetFrameToolBar(m_frame);
    if (tools == nullptr) {
        return;
    }
    for (const int id : tools->GetLayout()) {
        // The layout also holds zeros, which stand for no command, and an id may have no action on
        // the bar; both end as null and are passed over.
        QAction* action = id != 0 ? tools->GetCommandAction(id) : nullptr;
        xfCommandState state;
        // The null test comes first, so no state is worked out for an entry without an action.
        if (action == nullptr || !xfGetMainFrameCommandState(m_frame, id, state)) {
            continue;
        }
        action->setEnabled(state.enabled);
        action->setCheckable(state.checkable);
        if (state.checkable) {
            action->setChecked(state.checked);
        }
    }
}

xfMainMenu* xfGetMainMenu(const xfMainFrame& frame) {
    // The result is null as long as the frame has no menu, so callers have to test it, as the
    // workbook command does.
    return frame.findChild<xfMainMenu*>(QStringLiteral("xfMainMenu"), Qt::FindDirectChildrenOnly);
}
