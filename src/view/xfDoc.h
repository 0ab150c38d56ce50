#pragma once
// The session document: one session window is one host job. The document owns the job (with its session
// and the display file's format models), runs the job's first request for the command it was opened for,
// reports the outcomes that open no window, builds the window title and decides whether the user may close
// the window with its close box.
//
// Documents are made by the session template (xfMultiDocTemplate) and live inside their child frame.
#include "xfJobModel.h"
#include "xfSessionTexts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class xfChildFrame;

// Message ids of the session document.
inline constexpr unsigned kMsgJobNotAvailable = 57397;
inline constexpr unsigned kMsgPersistentJobBusy = 57398;
inline constexpr unsigned kMsgProgramEndedWithError = 57471;
inline constexpr unsigned kMsgForcedClose = 57373;
// The warning before a session window or the main frame is closed over a running program.
inline constexpr const wchar_t* kTextForcedClose =
    L"Attenzione!\nLa chiusura inattesa dell'applicazione potrebbe\nprodurre risultati inattendibili.\n"
    L"Utilizzare, se possibile, il comando d'uscita definito dall'applicazione.\n\n"
    L"Premere OK per forzare la chiusura dell'applicazione.\nPremere Annulla per annullare la richiesta.\n";

// The session window's commands the document serves (menu 128 and the tool bar).
namespace xfDocCommand {
inline constexpr int kToggleViews = 9028;
inline constexpr int kHostResponse = 9056;
inline constexpr int kClientRequest = 9057;
inline constexpr int kXmlDisplayFile = 9058;
inline constexpr int kJobLog = 9065;
inline constexpr int kStartSecondary = 9071;
inline constexpr int kExpandGrid = 9102;
inline constexpr int kCloseGrid = 9103;
inline constexpr int kCloseGridLevel = 9104;
inline constexpr int kExpandGridLevel = 9105;
inline constexpr int kLanguageMaintenance = 9110;
inline constexpr int kObjectAttributes = 9111;
inline constexpr int kTabsMaintenance = 9112;
inline constexpr int kActiveFormats = 9115;
inline constexpr int kInstantReport = 9224;
} // namespace xfDocCommand

// Session-window options that the environment does not carry yet; the start-up settings fill them.
struct xfSessionWindowOptions {
    bool keepHostOutOfTitle = false;   // the title shows no host name
    bool suppressLoadingTexts = false; // no wait box while a display file loads
    std::wstring applicationLogoPath;  // a host path ("/...") of the icon file the session windows show
    bool fullWidthSessions = false;    // a session window may take the whole client width
    bool sizing1024 = false;           // a 133-column screen fills a 1024-pixel display exactly
    bool keypadPlusFieldExit = false;  // keypad plus moves to the next field
    bool closeWithLastSession = false; // the main frame closes with the last session window
    bool restartOnClose = false;       // and another client instance starts first
};
[[nodiscard]] xfSessionWindowOptions& xfGetSessionWindowOptions();

// Software-change notes: a request the host never answered (no answer, or a status of 400 or more), told
// as the session document tells a failed first request (57397, 57398 while the single job is held, or
// 57472 with a status above 400).
void xfReportHttpFailure(const xfKestrav400Session* session);

class xfDoc : public QObject {
    Q_OBJECT
public:
    static constexpr const wchar_t* kDefaultTitle = L"KESTRAV400 Session";

    xfDoc();
    ~xfDoc() override;
    xfDoc(const xfDoc&) = delete;
    xfDoc& operator=(const xfDoc&) = delete;

    // A session document is opened only for a command: an empty one is refused.
    virtual bool OnNewDocument() { return false; }
    // Ends the frame's hidden start and the keep-alive of persistent-job mode, then runs the first request;
    // true when the first screen can be shown.
    virtual bool OnOpenDocument(const std::wstring& command);
    // The job runs the command on the host (its own request loop waits out the RETRY answers). Every
    // outcome that shows no screen ends in one message box (or none, for a finished command sequence) and
    // false.
    bool RunFirstRequest(const std::wstring& command);
    // Builds the window title from the screen title, the user's shortcut prefix and the host; the argument
    // is ignored. A document of another kind keeps a title of its own.
    virtual void SetTitle(const std::wstring& ignored = {});
    [[nodiscard]] const std::wstring& GetTitle() const { return m_title; }
    // Whether the user may close the window with its close box: never without the forced-close option;
    // with it, only after confirming the warning.
    virtual bool CanCloseFrame(xfChildFrame* frame);

    [[nodiscard]] xfJobModel& GetJob() { return *m_job; }
    [[nodiscard]] xfFormatModel* GetRootFormat() const { return m_job->GetMasterFormat(); }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    [[nodiscard]] const std::wstring& GetTitlePrefix() const { return m_titlePrefix; }
    // The host's date and time of the display file the first screen was loaded from (the answer's
    // "DSPFDATE" and "DSPFTIME"; 0 before a load): the session's controller starts from it, so that a
    // later answer with another date loads the display file again.
    [[nodiscard]] long long GetLoadedDisplayFileTime() const { return m_displayFileTime; }

    // Re-entrancy flags of the grid commands (expand, close, close one level, expand one level).
    int m_gridCommandBusy[4] = {0, 0, 0, 0};

    // The window's commands (xfDocCommand): true when the id is the document's (it then did what the
    // command does, when enabled).
    virtual bool OnCommand(int id);
    // False for an id that is not the document's; otherwise true, with whether the command is enabled now.
    virtual bool OnUpdateCommand(int id, bool& enabled);
    // Whether the id is one of the document's commands.
    [[nodiscard]] static bool IsDocumentCommand(int id);
    // The screen these commands work on: the job's master format, or its parent when it has one; without
    // a master format the job's root format.
    [[nodiscard]] xfFormatModel* GetScreenFormat() const;
    // Whether the grid commands have a grid to work on: the job's active format (else the root format's
    // parent, else the root format) contains, in order, an active subfile whose rows are grouped, a tree
    // format, a tab page ("DSF_"), or an active format holding a dynamic SQL grid or a nested tree format.
    [[nodiscard]] bool HasGridForCommands() const;

    // The views of the document, in the order their frames made them.
    void AddView(QWidget* view);
    [[nodiscard]] QWidget* GetFirstView() const;

signals:
    void TitleChanged(const QString& title);

protected:
    // Sets the window title as it stands and tells the frame.
    void SetTitleText(const std::wstring& title);
    // The job's screen title (the texts of the title fields of the active formats); empty while the job
    // keeps none.
    [[nodiscard]] virtual std::wstring GetScreenTitleText() const { return {}; }
    // The client's own dialogs for the notification and attachments display files; they may leave a new
    // answer in the job. Without them nothing is shown. The attachments dialog is the installed one; the
    // session window never opens for it.
    virtual void ShowSoftwareNotification();
    virtual void ShowAttachments();

private:
    bool LoadFirstScreen();
    void ReportProgramError();
    void CheckErrorCode();
    void ReportHttpFailure();
    bool ReportQuit(bool failed, const std::wstring& command);
    // A first request that failed gives the menu tree back: the workspace window, hidden while the
    // program started, shows again.
    void ShowWorkspaceAgain();
    [[nodiscard]] const std::wstring& Answered(std::string_view name) const;

    // The session's last answer (true) or request, passwords masked, in a window of its own.
    void ShowLastExchange(bool answer);
    void ShowDisplayFileDescription();
    void RunInstantReport();
    void ToggleViews();

    std::vector<QPointer<QWidget>> m_views;
    std::unique_ptr<xfJobModel> m_job;
    std::wstring m_titlePrefix;
    std::wstring m_title = kDefaultTitle;
    bool m_modified = false;
    long long m_displayFileTime = 0;
};
