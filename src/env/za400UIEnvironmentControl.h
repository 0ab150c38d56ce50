#pragma once
// The environment of the running client: the user-interface options read at start, the companion programs
// it starts (object broker, help agent, mail agent, updater, object viewer, embedded-object program, report
// editor, other client instances, any program) and the host commands behind a few menu items.
//
// Everything desktop-specific is reached through interfaces the user interface installs: opening a
// session or query window for a command and the desktop's opening of a file (xfUiDesktop), and the job of
// the active session window (xfActiveJob). Without them the environment opens nothing and opens files with
// xdg-open.
//
// Every program is started with an argument vector. A password never travels as an argument: a companion
// program finds it in its environment (kChildPasswordVariable, xfProcess.h).
#include "xfBaseModel.h"
#include "xfProcess.h"
#include "za400EnvironmentControl.h"

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class xfFormatModel;
class xfKestrav400MessageList;
class xfKestrav400Response;

class xfUiDesktop {
public:
    virtual ~xfUiDesktop() = default;
    // Opens a session window (query = false) or a query window for the command.
    virtual void OpenCommandWindow(const std::wstring& command, bool query) = 0;
    // The desktop's opening of a file or address; the shell's result (above 32 for success). A start is
    // not yet an opening: when an opener program was started, `ended` is later given its final result
    // (42 when it opened, a failure such as 31 when nothing opens the file) on the user-interface thread;
    // a desktop whose result is final at once never calls it.
    virtual int ShellExecute(const std::wstring& verb, const std::wstring& file,
                             const std::wstring& parameters, const std::wstring& folder, int showMode,
                             std::function<void(int result)> ended) = 0;
    virtual void SetWaitCursor(bool /*on*/) {}
    // True when the desktop, by what it knows of the file's type, would run the file instead of showing
    // it. Asked before ShellExecute, besides the environment's own check (xfCheckDesktopOpen).
    [[nodiscard]] virtual bool WouldRun(const std::wstring& /*file*/) { return false; }
};

// The job of the active session window.
class xfActiveJob {
public:
    virtual ~xfActiveJob() = default;
    virtual void SubmitStartCommand(const std::wstring& command) = 0;
    [[nodiscard]] virtual std::wstring GetDisplayFileName() const = 0;
    [[nodiscard]] virtual std::wstring GetDisplayFileLibrary() const = 0;
    // The job's function-key texts of its current format; empty without one.
    [[nodiscard]] virtual std::wstring GetFunctionKeyText() const = 0;
    // The format that the bars' window commands go to (window format, else current format); nullptr for none.
    [[nodiscard]] virtual xfBaseModel* GetSubfileMessageTarget() = 0;
    // The subfile whose grids take a subfile message (the tree commands): the window or current format
    // when it is a subfile, else the first subfile shown in the master format; nullptr for none.
    [[nodiscard]] virtual xfBaseModel* FindSubfileMessageTarget() { return nullptr; }
    // The host job's name and keys (K18, KPGM18) that a query opened from this job runs for; false when
    // the job has none.
    [[nodiscard]] virtual bool GetJobKeys(std::wstring& /*name*/, std::wstring& /*jobKey*/,
                                          std::wstring& /*programKey*/) const {
        return false;
    }
};

// What a field help request tells the help agent about the field.
// What a parameter file of the help agent says about the subject and its document, besides the user's
// sign-on and the application; an argument without a value is not written. "HPTH" goes with a path.
struct xfHelpAgentArgs {
    std::optional<std::wstring> displayFileName; // DSPFN
    std::wstring library;                        // DSPFL, always
    std::optional<std::wstring> formatName;      // FMTN
    std::optional<std::wstring> fieldName;       // FLDN
    std::optional<std::wstring> path;            // PATH
    std::optional<std::wstring> key;             // KEYUN
    std::optional<std::wstring> screenText;      // DSPFT
    std::optional<int> ccsid;                    // CCSID
};

struct xfFieldHelpInfo {
    std::wstring formatName;
    std::wstring fieldName;
    std::wstring keyUnit; // the "XFO" text of the field's keyword-6001 entry; empty for none
};

// The values of an object request or object reference that a companion program is started with.
struct xfObjectLaunch {
    std::wstring object;     // the object reference
    std::wstring currentUrl; // the object's current URL (the local file once fetched)
    std::wstring host;
    std::wstring user;
    std::wstring password;
    std::wstring library; // display-file library
    std::wstring cgiProgram;
    std::wstring cacheFolder; // objects cache folder
};

// The updater is not started: its signature does not verify.
inline constexpr unsigned kMsgUpdaterRefused = 57476;
inline constexpr const wchar_t* kTextUpdaterRefused =
    L"Il programma di aggiornamento non ha una firma valida e non è stato avviato.\n"
    L"L'aggiornamento del client sarà riproposto al prossimo accesso.";

// A file or address from the host is not opened: the desktop would run it, or it is no document.
inline constexpr unsigned kMsgOpenRefused = 57561;
// A file the client wrote that no program of the desktop opened.
inline constexpr unsigned kMsgWrittenNotOpened = 57572;

class za400UIEnvironmentControl : public za400EnvironmentControl {
public:
    static constexpr const wchar_t* kHelpAgentTitle = L"Kestrav400 Help Agent";
    static constexpr const wchar_t* kObjectBrokerTitle = L"Web Object Broker";

    za400UIEnvironmentControl();
    ~za400UIEnvironmentControl() override;

    // Makes this environment current, runs the environment's start and reads the options of the user
    // interface and the data-interceptor path (installation record, else the machine's "za400.ini"). 0.
    int LoadUserInterfaceSettings(std::wstring_view applicationKey);
    void SetMaximizeSession(int on);
    void SetCommandsBar(int on);
    // Writes the key only; the caller sets the flag.
    void SetWorkBookMode(int on);

    void SetDesktop(xfUiDesktop* desktop) { m_desktop = desktop; }
    void SetActiveJob(xfActiveJob* job) { m_activeJob = job; }
    [[nodiscard]] xfActiveJob* GetActiveJob() const { return m_activeJob; }
    // Whether a screen's defaults may be saved under none of the customisation keys (language, company,
    // group, user): then they hold for everyone. Off unless set.
    [[nodiscard]] int GetDefaultsWithoutKeys() const { return m_defaultsWithoutKeys; }
    void SetDefaultsWithoutKeys(int on) { m_defaultsWithoutKeys = on; }
    // Session document commands: the lock that disables the debugging views of the last request, answer
    // and display file, and the permission for the maintenance of languages, object profiles and tab
    // pages. Both off unless set.
    [[nodiscard]] int GetDebugCommandsLock() const { return m_debugCommandsLock; }
    void SetDebugCommandsLock(int on) { m_debugCommandsLock = on; }
    [[nodiscard]] int GetMaintenancePermission() const { return m_maintenancePermission; }
    void SetMaintenancePermission(int on) { m_maintenancePermission = on; }

    void RunCommand(const std::wstring& command) override;
    void RunQueryCommand(const std::wstring& command) override;
    // Hands the object reference (its name, the session values and the cache folder of its source) to the
    // installed fetcher, else starts the object broker for it. 1 when the request went out, 0 when neither
    // could take it.
    int QueueObjectRequest(xfObjectURL& request) override;
    // What fetches a queued object into its cache path and then writes its ready marker, on a thread of
    // its own (the broker's work done inside the client); empty leaves the requests to the broker.
    using ObjectFetcher = std::function<int(const xfObjectURL& request)>;
    static void SetObjectFetcher(ObjectFetcher fetcher);
    // Starts the object broker (component 1) for the request and waits up to 10 x 250 ms for it to listen;
    // 1, or 0 when the broker is missing.
    int StartObjectBroker(const xfObjectLaunch& request);

    // The desktop's opening of a file; its failures are shown as their messages. The shell's result. What
    // the desktop would run (xfCheckDesktopOpen) is refused with kMsgOpenRefused (result 5) and never
    // reaches the desktop.
    int ShellExecuteWithMessage(const std::wstring& verb, const std::wstring& file,
                                const std::wstring& parameters, const std::wstring& folder, int showMode);
    // The desktop's opening of a file the client has just written (an export): when it fails, the user is
    // told that the file was written and where (kMsgWrittenNotOpened), not the desktop's own failure.
    int OpenWrittenFile(const std::wstring& file);
    void OpenMailReference(const std::wstring& reference);

    void StartMailAgent(const std::wstring& file);
    int StartSiblingProgram(const std::wstring& file, const std::wstring& description);
    // Runs the updater "VELUMO.EXE" of the component folder, only when its signature verifies (else the
    // user is told, kMsgUpdaterRefused). True when it was started.
    bool StartUpdater();
    // Starts the help agent when it does not listen (waiting 2 s on the program clock) and hands it
    // "/F<file>". True when the agent took the file; otherwise the file is deleted.
    bool StartHelpAgent(const std::wstring& parameterFile);
    // Writes the help agent's parameter file: HOST, USR, PWD, DSPFN, DSPFL, FMTN, FLDN, APP, SES, HPTH,
    // PATH, KEYUN, SSL, DSPFT, CCSID. It carries the password, so it is made readable by this user only,
    // in the per-process temporary folder, under a new name with the prefix. Its name; empty on failure.
    std::wstring WriteHelpAgentFile(const wchar_t* prefix, const xfHelpAgentArgs& args);
    // 0 when the help agent is not running, else 1.
    int RequestFieldHelp(const xfFieldHelpInfo* field);
    int StartObjectViewer(const xfObjectLaunch& object);
    // 1 with the started process in `pid` (for the caller to wait on); 0 when the program is missing.
    int StartEmbeddedObjectProgram(const xfObjectLaunch& object, bool readOnly, pid_t& pid);
    // Starts the installed report editor with "/F" and a parameter file (DSPFNAME, USER, an empty PWD,
    // APPNAME, KVGRPID, LANGID, HOST, PRTFILIB, HOSTRSP, DSPF, WNDH); the password goes in the editor's
    // environment only. Without the editor its install page opens. 1.
    int StartReportEditor(const std::wstring& hostAnswer, const std::wstring& displayFile,
                          const std::wstring& displayFileName, const std::wstring& printFileLibrary,
                          const std::wstring& windowHandle);
    // Another client: the program of the application name in the installation folder, with the switches
    // of the arguments; a password switch, in every spelling the switch parser reads ("/W", "-W", "/w",
    // "-w"), goes to the child's environment instead.
    void StartClientInstance(const std::wstring& arguments);
    void RunProgram(const std::wstring& commandLine);

    // Object execution and interactive-service answers. These reach the host job, the answer reader and the
    // query result reader, so the host layer builds them (za400UIObjectExecution.cpp).
    //
    // Executes an object reference by its kind: web and file objects open on the desktop (host pictures
    // of the "RLKM"/"RIDM" display files in the object viewer), EXEC starts a host program, EXEI runs an
    // interactive service, SQLI an interactive SQL request, mail opens the mail client. Web, host-image,
    // FTP and file objects open only what they resolved to, never the reference as it came (a web address
    // the cache does not keep opens where it is). 1 when the object was handed on; 0 when the viewer took
    // it, nothing was resolved or done, or without a format.
    int ExecuteObject(const std::wstring& reference, xfFormatModel* format);
    // Acts on the answer's ACTION (upper-cased in place): OPEN, OPENDELETE, SAVEDELETE, CONVERTSAVEDELETE.
    // A SAVEDELETE target stays below GetServiceFilesDirectory. While a client action runs the answer, an
    // OPEN or OPENDELETE first asks the user, naming the object (kMsgOpenHostObject, default No). 1.
    int ProcessInteractiveServiceResponse(xfKestrav400Response& answer, xfFormatModel* format);
    // Fetches the host object into a temporary file and processes it as an interactive-service answer.
    void ExeiOutManager(const std::wstring& objectName, xfFormatModel* format);
    // "exec://<command>": the command as a start command of the format's job. 1.
    int RunInteractiveUrl(const std::wstring& reference, xfFormatModel* format);
    // "exei://<command>": the command run on the host with the action EXECI, its answer processed. 1.
    int RunInteractiveService(const std::wstring& reference, xfFormatModel* format);
    // "sqli://<statement>" as "exec://RFQXXX(" 19 blanks, the text in 50 and the statement in 2048
    // characters, ")". A statement longer than its field is refused (0): cut, it would be another one.
    int ExecuteRfqCommand(const std::wstring& reference, xfFormatModel* format, const std::wstring* text);
    // The job log of the format's job: fetched and processed for servers before 4.0.0.1 (versions compared
    // part by part), else the KVRTVM command in a session window. 1 when something was shown or started.
    int ShowJobLog(xfFormatModel* format);
    // Writes the query result in the downloaded file as a workbook at the answer's target path.
    void ExportServiceResult(xfKestrav400Response& answer, xfFormatModel* format,
                             const std::filesystem::path& downloaded);
    // Runs the client actions (95 another client instance after the user agreed, 96 an IFS object as an
    // interactive-service answer whose opens each wait for the user's agreement, 98 the mail agent, 99 a
    // program after the user agreed) and empties the list. 0.
    int ExecuteClientActions(xfKestrav400MessageList& list, xfFormatModel* format);
    // The folder below which the host may have service files saved: "<work folder>/ServiceFiles".
    std::wstring GetServiceFilesDirectory();

    void RunPrintCommand();
    void RunJobsCommand(int menuId);
    void SendSubfileMessage(int code);

    // The client's icon library: the folder of its "IDI_<code>.ico" icon groups. Empty while it is
    // missing. Drawing asks for it, so it never waits on the network: a library that is not installed is
    // fetched from the host in the background at the first call, once in the session; a later call takes
    // it when it has arrived. A fetch that failed is not tried again.
    const std::filesystem::path& LoadIconLibrary();
    // True while the background fetch of the icon library runs.
    [[nodiscard]] bool IsIconLibraryFetching() const { return m_iconLibraryFetch.valid(); }

private:
    // The one opening behind ShellExecuteWithMessage and OpenWrittenFile.
    int ShellOpen(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                  const std::wstring& folder, int showMode, bool written);
    // The box a failed opening shows (none for a success): for a written file that it was written and
    // where, else the shell's own message. Needs no environment: it may come once the opener has ended.
    static void ReportShellResult(int result, bool written, const std::wstring& file);
    // Starts the request; true when it started.
    bool Start(xfProcessRequest request, const std::wstring& password, pid_t* pid = nullptr);
    [[nodiscard]] std::wstring SecureFlag() const { return IsSecure() ? L"Y" : L"N"; }
    void DispatchCommand(const std::wstring& command);

    // Above 0 while a host answer that arrived unasked (a client action) is processed: its opens ask first.
    int m_confirmOpens = 0;
    xfUiDesktop* m_desktop = nullptr;
    xfActiveJob* m_activeJob = nullptr;
    int m_defaultsWithoutKeys = 0;
    int m_debugCommandsLock = 0;
    int m_maintenancePermission = 0;
    std::filesystem::path m_iconLibrary;
    std::future<std::wstring> m_iconLibraryFetch;
    bool m_iconLibraryMissing = false;
};

// The desktop's opening of a file or address: "xdg-open" (found on PATH) with the file as its one
// argument, never a shell, and only what xfCheckDesktopOpen lets through. The shell's result: 42 when it
// started, 2 when it did not, 5 when it was refused. Once a started opener has ended, `ended` (when given)
// gets the shell's result its exit status means (xfOpenerResult), on the thread that saw the end; the
// opener is reaped in any case.
int xfOpenWithDesktop(const std::wstring& file, std::function<void(int result)> ended = {});
// The shell's result an ended opener's exit status means: 42 for 0 (opened), 2 for 2 (no such file), 31
// for any other (nothing opens it: xdg-open's 3, no method available, among them).
[[nodiscard]] int xfOpenerResult(int exitCode);

// The switches another client instance is started with: the arguments as the switch parser reads them,
// without a password switch, whose value goes to `password` when given.
[[nodiscard]] std::vector<std::wstring> xfClientInstanceSwitches(const std::wstring& arguments,
                                                                 std::wstring* password);

// A program command line as the argument vector RunProgram starts: words split at blanks, double quotes
// group and are dropped.
[[nodiscard]] std::vector<std::wstring> xfSplitProgramLine(std::wstring_view line);

// The user-interface environment: the current environment once one of the user interface has made itself
// current (LoadUserInterfaceSettings), else one made on first use.
[[nodiscard]] za400UIEnvironmentControl* xfGetUIEnvironment();
