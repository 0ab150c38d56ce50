#pragma once
// The main frame's menu (resource 128) and the rules that enable and check its commands.
//
// Every item is a QAction carrying its command id as the "controlId" property; choosing it runs the
// frame's command (xfMainFrameOnCommand). Before a popup shows, its items are brought up to date by the
// same rules that the frame's timer applies to the tool bar's buttons. The accelerators are the actions'
// shortcuts. A few ids belong to other windows (the session view, the session document, the about box):
// they reach them through the frame's command, or through a hook until their window has its own handler.
#include <QObject>
#include <QPoint>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class xfMainFrame;
class za400UIEnvironmentControl;

// The commands of menu 128 and of the tool-bar buttons that share their ids.
namespace xfMainMenuCommand {
inline constexpr int kWorkspace = 9025;
inline constexpr int kFormatToolbars = 9026;
inline constexpr int kOutputView = 9036;
inline constexpr int kNoAction = 9040;
inline constexpr int kNewApplication = 9044;
inline constexpr int kNewApplicationToo = 9045;
inline constexpr int kCommandPrompt = 9047;
inline constexpr int kWorkbookMode = 9050;
inline constexpr int kPrintBox = 9053;
inline constexpr int kConnectionInfo = 9054;
inline constexpr int kHelpAgent = 9055;
inline constexpr int kHostResponse = 9056;
inline constexpr int kClientRequest = 9057;
inline constexpr int kXmlDisplayFile = 9058;
inline constexpr int kJobLog = 9065;
inline constexpr int kConfiguration = 9070;
inline constexpr int kStartSecondary = 9071;
inline constexpr int kDisplayFileLoader = 9073;
inline constexpr int kUpdateComponents = 9074;
inline constexpr int kMaximizeSession = 9085;
inline constexpr int kQueryPrompt = 9091;
inline constexpr int kSystemUtilities = 9094;
inline constexpr int kCommandsBar = 9096;
inline constexpr int kDataInterceptor = 9097;
inline constexpr int kLog = 9099;
inline constexpr int kAssistant = 9100;
inline constexpr int kCacheManagement = 9101;
inline constexpr int kResetLayout = 9107;
inline constexpr int kLanguageMaintenance = 9110;
inline constexpr int kObjectAttributes = 9111;
inline constexpr int kTabsMaintenance = 9112;
inline constexpr int kFileDownload = 9114;
inline constexpr int kActiveFormats = 9115;
inline constexpr int kOnline = 9116;
inline constexpr int kChangePassword = 9117;
inline constexpr int kHelp = 9118;
inline constexpr int kManageDefaults = 9121;
inline constexpr int kSoftwareInformation = 9122;
inline constexpr int kHelpNavigator = 9123;
inline constexpr int kFastQuery = 9124;
inline constexpr int kServerSoftware = 9125;
inline constexpr int kNavigateBar = 9130;
inline constexpr int kLanguage = 9134;
inline constexpr int kSaveDefaults = 9135;
inline constexpr int kInstallFixPack = 9136;
inline constexpr int kPendingNotifications = 9219;
inline constexpr int kReportEditor = 9220;
inline constexpr int kShowCache = 9222;
inline constexpr int kInstantReport = 9224;
inline constexpr int kPrintScreen = 57607;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kUndo = 57643;
inline constexpr int kArrange = 57649;
inline constexpr int kCascade = 57650;
inline constexpr int kTile = 57651;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kToolBar = 59392;
inline constexpr int kStatusBar = 59393;
// The system popup's items (9094), sent to the environment's jobs command.
inline constexpr int kUserJobs = 5000;
inline constexpr int kActiveJobs = 5001;
inline constexpr int kMessages = 5002;
inline constexpr int kOperatorMessages = 5003;
} // namespace xfMainMenuCommand

// Texts of the messages the commands show.
inline constexpr unsigned kMsgResetLayout = 57375;
inline constexpr const wchar_t* kTextResetLayout = L"Eliminare definitivamente le impostazioni correnti?";
inline constexpr unsigned kMsgNoFileTransfer = 57353;
inline constexpr const wchar_t* kTextNoFileTransfer = L"Nessun file transfer disponibile.";

// The settings of the application's own section behind a few commands.
inline constexpr const wchar_t* kSettingFileTransfers = L"FileTransfers";     // 9114 offered; on
inline constexpr const wchar_t* kSettingServerSoftware = L"ServerSoftware";   // 9125 offered; off
inline constexpr const wchar_t* kSettingOnlineAddress = L"KestravOnlineURL";  // 9116's web address
inline constexpr const wchar_t* kSettingLastCall = L"LastExecutedCall";       // 9047's last command
// The password change runs in the dialog from this server version on (compared as text).
inline constexpr const wchar_t* kPasswordDialogVersion = L"5.0.0.2";
// The report editor's product in the installation record, and its page on the gateway.
inline constexpr const wchar_t* kReportEditorProduct = L"QDRRPTEDITOR";
inline constexpr const wchar_t* kReportEditorPage = L"http://%s/Kestrav400/qdrreporteditor/install.htm";

// What the update of a command gives its menu item or button.
struct xfCommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool operator==(const xfCommandState&) const = default;
};

// The state of a command of the frame by its update rule; false when the frame has no rule for the id
// (its item is then left as it is).
bool xfGetMainFrameCommandState(xfMainFrame& frame, int id, xfCommandState& state);

// The commands of menu 128 that the frame serves besides those of its tool bar; true when served.
bool xfMainMenuOnCommand(xfMainFrame& frame, int id);

// The commands whose windows come later (configuration 9070, cache 9101, fix pack 9136, about box 57664,
// help 9118) and the workbook switch of 9050: each calls its hook, when one is set, and otherwise does
// nothing. The session document's commands (9028, 9056 to 9058, 9065, 9071, 9102 to 9105, 9110 to 9112,
// 9115, 9224) go to the active session window's document, which also decides whether they are enabled.
using xfMainFrameCommandHook = std::function<void(xfMainFrame& frame, int id)>;
void xfSetMainFrameCommandHook(int id, xfMainFrameCommandHook hook);
void xfResetMainFrameCommandHooks();

// The popup menus of the frame's commands (File Download, system utilities) are shown by
// xfTrackPopupMenu (xfFieldMenu.h): each item carries its id as its data; tests choose through
// xfSetMenuChooser.

// Menu 128 on the frame's menu bar.
class xfMainMenu final : public QObject {
    Q_OBJECT
public:
    static constexpr int kResourceId = 128;

    xfMainMenu(xfMainFrame& frame, QMenuBar* bar);

    // The item of the command; nullptr when the menu has none.
    [[nodiscard]] QAction* GetAction(int id) const;
    [[nodiscard]] QMenu* GetPopup(const QString& title) const;
    // The popups in menu order.
    [[nodiscard]] const std::vector<QMenu*>& GetPopups() const { return m_popups; }
    // Brings every item of the popup up to date.
    void UpdatePopup(QMenu* popup);
    // Brings the frame's tool-bar buttons up to date.
    void UpdateToolBar();
    // The frame's timer tick: every item (the language list apart) and the tool-bar buttons, so that an
    // accelerator finds its command's state current.
    void UpdateCommands();

    // The frame's workbook state, switched by 9050 apart from the stored setting.
    [[nodiscard]] bool IsWorkbookFrame() const { return m_workbookFrame; }
    void SetWorkbookFrame(bool on) { m_workbookFrame = on; }

private:
    QMenu* AddPopup(QMenuBar* bar, const QString& title);
    QMenu* AddSubPopup(QMenu* parent, const QString& title);
    QAction* AddItem(QMenu* menu, int id, const QString& text);
    void UpdateItems(QMenu* popup, bool languages);
    // The window menu's list of the open windows, numbered, the active one checked; choosing one brings it
    // to the front.
    void ListWindows(QMenu* menu);

    xfMainFrame& m_frame;
    std::vector<QMenu*> m_popups;
    std::map<int, QAction*> m_actions;
    bool m_workbookFrame = false;
};

// The menu of the frame; nullptr before the frame made it.
[[nodiscard]] xfMainMenu* xfGetMainMenu(const xfMainFrame& frame);
