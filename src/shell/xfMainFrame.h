#pragma once
// The client's one main window: a QMainWindow whose central widget is the area the session windows open
// in, surrounded by the shell's bars (tool bar, services commands bar, function-keys bar, options bar,
// workspace window, output bar, menu bar and status bar). The bars' contents come with their own
// classes; here they are placed, shown or hidden, and their positions kept in the settings.
//
// The frame observes the environment, runs the periodic work of the user-interface thread on a 400 ms
// timer (what is due follows the program's clock: the host message poll every 60 seconds, the keep-alive
// of persistent-job mode every 600 seconds), and on close asks first while sessions are open, saves the
// bar layout, closes every session window and shuts the environment down.
//
// The start-up makes the frame from the environment, gives it the session template, shows it (or keeps it
// hidden) and opens the first session through it.
#include "xfBarPosition.h"
#include "xfBaseModel.h"
#include "xfMainFrameServices.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>
#include <string>
#include <string_view>

class QComboBox;
class QDockWidget;
class QMdiArea;
class QMenuBar;
class QStatusBar;
class QToolBar;
class xfCmdSrvBar;
class xfFKeysBar;
class xfOptionsBar;
class xfJobModel;
class xfKestrav400Session;
class xfMenuNode;
class xfMultiDocTemplate;
class xfStatusBar;
class xfSflSetting;
class xfSflSettingsBar;
class xfSubfileControl;
class xfTimerEvent;
class za400UIEnvironmentControl;

// The shell's options that the environment does not carry; the start-up fills them from the settings.
struct xfMainFrameOptions {
    bool fullToolBar = false;               // the tool bar carries the application box too
    bool menuTree = false;                  // the workspace window with the user-menu tree is in use
    bool companyBoxFollowsSessions = false; // the company box is disabled while sessions are open
    bool closeWithoutAsking = false;        // the frame closes without the warning while sessions are open
    bool hiddenFrame = false;               // the session configuration asks for a hidden frame
    bool singleMenuEntry = false;           // the user menu has one direct entry (the hidden start runs it)
};

class xfMainFrame : public QMainWindow, public xfMainFrameServices, private xfModelObserver {
    Q_OBJECT
public:
    // Control ids of the bars (kept as the "controlId" property of their widgets).
    static constexpr int kMenuBarId = 59647;
    static constexpr int kStatusBarId = 59393;
    static constexpr int kToolBarId = 2225;
    static constexpr int kFullToolBarId = 2223;
    static constexpr int kServicesCommandsBarId = 59392;
    static constexpr int kFKeysBarId = 59139;
    static constexpr int kOptionsBarId = 59140;
    static constexpr int kWorkspaceId = 2081;
    static constexpr int kOutputBarId = 9027;
    static constexpr int kCompanyBoxId = 10002;
    static constexpr int kStatusPanes = 9;
    static constexpr int kTimerInterval = 400;
    static constexpr int kMessagePollSeconds = 60;
    static constexpr int kKeepAliveSeconds = 600;
    static constexpr int kWorkspaceWidth = 350;
    static constexpr int kOutputHeight = 100;

    // The panes of the status bar.
    enum StatusPane {
        PaneMessage,     // the host message on show
        PaneOlder,       // the arrow back to the earlier messages
        PaneNewer,       // the arrow on to the later messages
        PaneAttention,   // the fields of the first work list that need attention
        PaneJob,         // the job, or the session, or the configured job name
        PaneDisplayFile, // the display file of the current format
        PaneFormat,      // the current format
        PaneField,       // the shown text of the focus field
        PaneSystem,      // the host-system picture, or the second work list's first field needing attention
    };

    // The bars whose positions are kept, in the order the close asks them.
    enum Bar { ToolBar, FKeysBar, OptionsBar, ServicesCommandsBar, KeptBars };

    explicit xfMainFrame(za400UIEnvironmentControl* environment, xfMainFrameOptions options = {});
    ~xfMainFrame() override;
    xfMainFrame(const xfMainFrame&) = delete;
    xfMainFrame& operator=(const xfMainFrame&) = delete;

    // What the start-up calls. Create makes the bars, docks them where the settings say, registers the
    // message poll, applies the hidden start and starts the timer; false when the frame has no environment.
    bool Create();
    // Shows the frame maximised when the environment maximises, else normally; a hidden start shows
    // nothing.
    void ActivateFrame();
    // The template the sessions are opened with (not owned).
    void SetSessionTemplate(xfMultiDocTemplate* sessions) { m_sessions = sessions; }
    // Opens a new session window whose first request runs the command; nothing without an environment or a
    // template.
    void OpenSessionWithCommand(const std::wstring& command);
    // Starts a host command: through the active session's job (in a new window bound to it) when there is
    // one, else in a new session window.
    void StartHostCommand(const std::wstring& command);

    // One tick of the 400 ms timer (guarded against re-entry).
    void OnTimer();
    // The keep-alive events of persistent-job mode on the environment's list.
    void AddAliveTimerEvent();
    void RemoveAliveTimerEvents();

    // The position a bar reports: the dock bar of its side, its row (on the top dock bar counted from the
    // first row below the menu bar, so that what the close saves reads back to the same place) and column
    // in its side, its width fraction and size as it was docked with.
    [[nodiscard]] xfBarPosition GetBarPosition(Bar bar) const;
    // Docks the bar at the position.
    void DockBar(Bar bar, const xfBarPosition& position);
    // Reads a saved position of the application's own section over the key's defaults.
    [[nodiscard]] xfBarPosition LoadBarPosition(const wchar_t* key) const;

    [[nodiscard]] QToolBar* GetBar(Bar bar) const { return m_bars[bar]; }
    [[nodiscard]] QDockWidget* GetWorkspaceWindow() const { return m_workspace; }
    [[nodiscard]] QDockWidget* GetOutputBar() const { return m_output; }
    [[nodiscard]] xfKestrav400Session* GetPollSession() const { return m_pollSession.get(); }
    [[nodiscard]] const xfMainFrameOptions& GetOptions() const { return m_options; }
    [[nodiscard]] bool IsCompanyBoxEnabled() const { return m_companyBoxEnabled; }
    [[nodiscard]] const QTimer& GetTimer() const { return m_timer; }
    [[nodiscard]] xfStatusBar* GetStatusBar() const { return m_statusBar; }
    // The host-message history of the status bar: how many messages it holds and which is shown.
    [[nodiscard]] int GetMessageCount() const { return m_messageCount; }
    [[nodiscard]] int GetMessageIndex() const { return m_messageIndex; }

    // xfMainFrameServices
    QWidget* GetFrameWindow() override { return this; }
    QMdiArea* GetMdiArea() override { return m_area; }
    [[nodiscard]] QRect GetClientArea() const override;
    [[nodiscard]] int GetOpenSessionCount() const override { return m_openSessions; }
    void AddOpenSession() override { ++m_openSessions; }
    void RemoveOpenSession() override { --m_openSessions; }
    [[nodiscard]] bool IsHiddenStart() const override { return m_options.hiddenFrame && m_hiddenStart; }
    void EndHiddenStart() override;
    [[nodiscard]] bool IsHiddenFrame() const override { return m_options.hiddenFrame; }
    void ShowCentred(QSize size) override;
    void RemoveKeepAliveEvents() override { RemoveAliveTimerEvents(); }
    void AddKeepAliveEvent() override { AddAliveTimerEvent(); }
    // Subfile settings bar (xfMainFrameSflBar.cpp)
    void HideSubfileSettingsBar() override;
    [[nodiscard]] bool IsSubfileSettingsBarFloating() const override;
    [[nodiscard]] bool IsSflSettingsBarVisible() const override;
    void ShowSubfileSettingsBar() override;
    // Floats the bar beside the grid of that screen rectangle, bound to it with the setting current (or
    // none); with `show` false it hides the bar.
    void ShowSflSettingsBar(xfSubfileControl* grid, const QRect& screenRect, bool show, const xfSflSetting* current);
    // The bar, made hidden and floating on first use.
    [[nodiscard]] xfSflSettingsBar* GetSflSettingsBar();
    void CloseWithLastSession() override;
    [[nodiscard]] bool IsWorkspaceEnabled() const override { return m_options.menuTree; }
    void ToggleWorkspace() override;
    void RefreshStatus() override;
    // The services commands bar.
    xfServicesCommandsBar* GetServicesCommandsBar() override;
    [[nodiscard]] xfCmdSrvBar* GetCmdSrvBar() const { return m_cmdSrvBar; }
    // The function-keys bar and the options bar.
    [[nodiscard]] xfFKeysBar* GetFKeysBar() const { return m_fKeysBar; }
    [[nodiscard]] xfOptionsBar* GetOptionsBar() const { return m_optionsBar; }

    // Company and application boxes of the tool bar, and the menu-entry command (xfMainFrameBoxes.cpp).
    static constexpr int kApplicationBoxId = 10003;
    static constexpr int kCompanies = 9;
    static constexpr int kCompanyBoxWidth = 150;
    static constexpr int kApplicationBoxWidth = 200;
    static constexpr int kBoxMade = 257;  // a box's notification: its window was made
    static constexpr int kBoxEnter = 513; // a box's notification: Enter was pressed in it
    // A tool-bar box's notification: made (257) or Enter (513) of the company box (10002) or the
    // application box (10003).
    void OnToolBarBoxNotify(int controlId, int code);
    // The company box's selection changed (the user chose a company).
    void OnCompanyChosen();
    // The application box took the focus: its list becomes the typed code and the recent codes.
    void OnApplicationBoxFocus();
    // Opens the command of a user-menu entry (the workspace window's menu-entry callback).
    void OnMenuOption(xfMenuNode& node);
    // True when the code is the shortcut or the parenthesised code of an entry of the user menu.
    [[nodiscard]] bool IsInUserMenu(std::wstring_view code) const;
    [[nodiscard]] QComboBox* GetCompanyBox() const { return m_companyBox; }
    [[nodiscard]] QComboBox* GetApplicationBox() const { return m_applicationBox; }
    [[nodiscard]] const std::array<std::wstring, kCompanies>& GetCompanyNames() const { return m_companyNames; }
    [[nodiscard]] const std::array<std::wstring, kCompanies>& GetCompanyNumbers() const {
        return m_companyNumbers;
    }
    // cache management: downloads the user menu again and shows it (xfCacheManagementDlg.cpp)
    void RefreshUserMenu();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    QToolBar* MakeBar(const wchar_t* title, int controlId);
    void LayOutBars();
    // Handles one due event of the environment's list; true when it goes.
    bool OnTimerEvent(xfTimerEvent& event);
    [[nodiscard]] bool SessionWindowsOpen() const;
    void PollMessages();
    void SendKeepAlive();
    bool MakePollSession();
    void SaveBarLayout();
    // Shows the services commands bar's list again when the active job's commands owner changed.
    void RefreshServicesCommands();

    // The status bar (xfMainFrameStatus.cpp).
    bool CreateStatusBar();
    [[nodiscard]] xfJobModel* GetStatusJob() const;
    void ShowJobMessages();
    void AddHostMessage(const std::wstring& text);
    void ClearMessageHistory();
    void ShowMessageAt(xfJobModel& job, int index);
    void OnStatusBarPress(const QPoint& point);
    void RefreshJobPane();
    void RefreshJobPanes(xfJobModel* job);
    void RefreshAttentionPanes(xfJobModel* job);
    void FillSystemPane();
    void SetPane(StatusPane pane, const std::wstring& text);
    void SetArrow(StatusPane pane, bool active);
    // Company and application boxes (xfMainFrameBoxes.cpp).
    void ReadCompanyList();
    void CreateToolBarBoxes();
    void OnApplicationCodeEntered();
    void ReloadMenuForCompany();
    // The user's menu read again (downloaded first when `download`) and the tree rebuilt; a menu of one
    // direct entry opens its session in place of the tree, unless `keepSessions` and a session window is
    // open already: that one stays in front, with what was typed into it.
    void ReloadWorkspaceMenu(bool download, bool keepSessions = false);
    std::wstring TakeStoredCompanyId();
    std::array<std::wstring, kCompanies> m_companyNames;
    std::array<std::wstring, kCompanies> m_companyNumbers;
    QComboBox* m_companyBox = nullptr;
    QComboBox* m_applicationBox = nullptr;
    za400UIEnvironmentControl* m_environment;
    xfMainFrameOptions m_options;
    xfMultiDocTemplate* m_sessions = nullptr;
    QMdiArea* m_area = nullptr;
    QMenuBar* m_menuBar = nullptr;
    xfStatusBar* m_statusBar = nullptr;
    std::array<QToolBar*, KeptBars> m_bars{};
    std::array<xfBarPosition, KeptBars> m_docked{};
    QDockWidget* m_workspace = nullptr;
    QDockWidget* m_output = nullptr;
    QTimer m_timer;
    std::unique_ptr<xfKestrav400Session> m_pollSession;
    std::wstring m_pendingCommand;
    xfCmdSrvBar* m_cmdSrvBar = nullptr;
    xfFKeysBar* m_fKeysBar = nullptr;
    xfOptionsBar* m_optionsBar = nullptr;
    std::wstring m_lastCommandsOwner;
    int m_openSessions = 0;
    int m_messageCount = 0;
    int m_messageIndex = 0;
    int m_timerBusy = 0;
    bool m_companyBoxEnabled = true;
    bool m_hiddenStart = true;
    bool m_observing = false;
    bool m_created = false;
    // Subfile settings bar
    xfSflSettingsBar* m_sflSettingsBar = nullptr;
};

// The services commands bar of the main frame once the frame has made it, else nullptr (the field controls
// and grids refresh the focused field's commands on it).
[[nodiscard]] xfCmdSrvBar* xfGetCmdSrvBar();
