#pragma once
// The program's application base: the start of the client in its fixed order (framework and kit start,
// settings and installation record, language, the session template, the command line and its start modes,
// the sign-on, the main frame and the first session window) and the clean-up at its end.
//
// `main` makes the QApplication first; the application object then runs the start (InitInstance), the
// event loop runs while the main frame lives, and ExitInstance ends the run on every way out: the frame
// closed, the sign-on cancelled, or a termination signal (see xfInstallSignalHandlers).
#include "xfLanguageSupport.h"
#include "xfMainFrame.h"
#include "xfServiceDialogs.h"
#include "xfMultiDocTemplate.h"
#include "za400UIEnvironmentControl.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class za400UIEnvironmentControl;
class xfMessageBoxHandler;

// The desktop the application installs in its environment: a command opens a session window through the
// session template, a query command a query window through the query template, a file or
// address opens with the desktop's opener (xfOpenWithDesktop) unless the desktop's file types say it would
// run, and the wait cursor is Qt's.
class xfQtDesktop final : public xfUiDesktop {
public:
    explicit xfQtDesktop(class xfWinApp& app);
    ~xfQtDesktop() override;
    xfQtDesktop(const xfQtDesktop&) = delete;
    xfQtDesktop& operator=(const xfQtDesktop&) = delete;
    void OpenCommandWindow(const std::wstring& command, bool query) override;
    // The opener's end is handed to the user-interface thread, as long as the desktop lives.
    int ShellExecute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                     const std::wstring& folder, int showMode, std::function<void(int result)> ended) override;
    void SetWaitCursor(bool on) override;
    // By the desktop's file types (Qt's MIME database, by name and content): executables, shared
    // libraries, scripts, desktop entries and installers.
    [[nodiscard]] bool WouldRun(const std::wstring& file) override;

private:
    xfWinApp& m_app;
    // The way from another thread into the user-interface thread's event loop; closed with the desktop.
    std::shared_ptr<struct xfUiThreadPost> m_post;
};

// The start-mode flags the command line and the sign-on set, read when the main frame is made.
struct xfStartFlags {
    bool menuTree = true;        // the workspace window with the user-menu tree is in use
    bool fullToolBar = false;    // the tool bar carries the application box too
    bool prompt = false;         // the generic command and query prompts are offered
    bool firstSession = false;   // the start opened its first session window already
    bool directStart = false;    // the client was started for one command
    bool endWithSession = false; // closing that command's session window closes the client
    bool passwordChanged = false;
};

// The command line with every doubled apostrophe collapsed to one ("''" gives "'", "''''" gives "''").
[[nodiscard]] std::wstring xfCollapseApostrophes(std::wstring_view text);
// Applies the start modes of the command line: "/E" (menu tree, no prompts; "/M" is then not looked at),
// "/M" (menu tree, no full tool bar, no prompts), "/P" (prompts) and a "/C" switch (no menu tree, no
// prompts). Only a whole switch counts, so a password or a command that holds "/P" or "/C" changes nothing.
void xfApplyStartModes(std::wstring_view text, xfStartFlags& flags);
// The command of a "/C:" switch (the text after "/C:", trailing blanks dropped); nothing without one.
[[nodiscard]] std::optional<std::wstring> xfFindStartCommand(std::wstring_view text);
// True when the gateway build is older than the one that warns of an expiring password itself ("5.0.0.2"),
// compared as text: a build "10.1" counts as older.
[[nodiscard]] bool xfIsBuildBeforeExpiryWarning(std::wstring_view build);
// The processor clock in MHz: the highest frequency the kernel reports for the first processor, else the
// first "cpu MHz" line of the processor table; 0 when neither reads. The paths are parameters for tests.
[[nodiscard]] int
xfReadProcessorSpeed(const char* maxFrequencyFile = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq",
                     const char* cpuInfoFile = "/proc/cpuinfo");

class xfWinApp {
public:
    static constexpr int kMainFrameResource = 128;
    static constexpr int kMsgPasswordExpiring = 57351;
    static constexpr const wchar_t* kTextPasswordExpiring =
        L"La password utente scade tra %1 giorno/i.\nSi desidera modificarla adesso?";
    static constexpr const wchar_t* kChangePasswordCommand = L"CALL PGM(KVCHGPWDR)";

    // The sign-on: gets the environment's command line, true when the client may go on.
    using xfSignOnHook = std::function<bool(std::wstring_view commandLine)>;

    // Without an environment the application makes its own user-interface environment.
    explicit xfWinApp(za400UIEnvironmentControl* environment = nullptr);
    virtual ~xfWinApp();
    xfWinApp(const xfWinApp&) = delete;
    xfWinApp& operator=(const xfWinApp&) = delete;

    virtual bool InitInstance();
    virtual int ExitInstance();
    virtual bool RunClient(int frameResourceId);
    virtual void CopyCommandLine(std::wstring& text);
    virtual bool StartApplication(std::wstring_view applicationKey);
    virtual int StoreCommandLine();
    virtual bool CreateMainFrame(int frameResourceId);
    virtual void ExitApplication();
    virtual int ParseSignOnSwitches() { return 0; }

    // The operating system is no Windows: "unknown Windows version", code 0; true.
    static bool GetWindowsVersion(std::wstring& name, int& code);
    [[nodiscard]] int GetProcessorSpeed() const { return m_processorSpeed; }

    // The process's command line (its arguments after the program, joined with blanks).
    void SetProcessCommandLine(std::wstring commandLine) { m_processCommandLine = std::move(commandLine); }
    void SetSignOn(xfSignOnHook signOn) { m_signOn = std::move(signOn); }
    // The view the session template gives its windows (the form view; tests give their own).
    void SetViewFactory(xfViewFactory makeView) { m_viewFactory = std::move(makeView); }
    // Off: the start keeps the message boxes the caller installed (tests script them).
    void SetInstallDesktopHooks(bool install) { m_installDesktopHooks = install; }

    [[nodiscard]] za400UIEnvironmentControl& GetEnvironment() const { return *m_environment; }
    [[nodiscard]] xfMultiDocTemplate* GetSessionTemplate() const { return m_sessionTemplate.get(); }
    [[nodiscard]] xfMultiDocTemplate* GetQueryTemplate() const { return m_queryTemplate.get(); }
    [[nodiscard]] xfMainFrame* GetMainFrame() const { return m_mainFrame.data(); }
    [[nodiscard]] xfLanguageSupport& GetLanguageSupport() { return m_languageSupport; }
    [[nodiscard]] xfStartFlags& GetStartFlags() { return m_flags; }
    [[nodiscard]] const std::wstring& GetCommandLine() const { return m_commandLine; }

    // Ends the run now: the main frame goes without asking, the environment shuts down (final QUIT,
    // temporary folder removed) and the event loop is told to end. Where a termination signal leads.
    void Shutdown();
    // A termination signal, wherever the main thread is: from then on every question is answered OK
    // without a box, open dialogs and menus are closed and their event loops ended, and host requests fail
    // at once; once control is back in the main loop (or in Run) the run ends through Shutdown, whose
    // requests (the host jobs' QUIT) get a short time of their own. Called again by a timer until then,
    // for loops opened on the way back.
    void EndOnSignal();
    // The program's whole run: the start, the event loop while the frame lives, the end. Its exit status.
    int Run();

    // Opens a session window whose first request runs the command, through the main frame when there is one.
    virtual void OpenSession(const std::wstring& command);
    // Opens a query window for the command ("@job@K18@KPGM18@statement" or a statement).
    virtual void OpenQueryWindow(const std::wstring& command);

private:
    void AskPasswordChange(int days);
    void OpenFirstMenuSession();

    std::unique_ptr<za400UIEnvironmentControl> m_ownEnvironment;
    za400UIEnvironmentControl* m_environment;
    xfLanguageSupport m_languageSupport;
    xfQtDesktop m_desktop{*this};
    // The dialogs that stand in for host screens, installed for the run.
    xfServiceDialogs m_serviceDialogs;
    std::unique_ptr<xfMultiDocTemplate> m_sessionTemplate;
    std::unique_ptr<xfMultiDocTemplate> m_queryTemplate;
    QPointer<xfMainFrame> m_mainFrame;
    xfSignOnHook m_signOn;
    xfViewFactory m_viewFactory;
    xfStartFlags m_flags;
    std::wstring m_processCommandLine;
    std::wstring m_commandLine;
    int m_processorSpeed = 0;
    bool m_installDesktopHooks = true;
    bool m_exited = false;
    bool m_starting = false;
    bool m_endingOnSignal = false;
    xfMessageBoxHandler* m_boxesBeforeEnd = nullptr;
    std::unique_ptr<QTimer> m_endTimer;
};

// The application object of the run, while one exists.
[[nodiscard]] xfWinApp* xfGetApp();

// SIGTERM and SIGINT end the run as a closed frame does: the handler only stops the host requests in
// flight and writes to a pipe; any event loop, woken by it, calls the application's EndOnSignal. A watch of
// its own ends the process at once when no loop takes the signal up within 2 s, or the run has not ended
// within 3.5 s (the user-interface thread held by a page or an answer). Call once
// the QApplication exists.
void xfInstallSignalHandlers();
