#pragma once
// The process-wide environment: who is signed on to which host, where the host gateway's CGI program
// lives, where the local folders are, which options are on, and what the run keeps of the host (through
// the host link). Every part of the client reaches the current one through xfGetEnvironment.
//
// Two instances live in a run: a plain default environment, current from the start, whose settings are
// never read (its trace flag stays 0, so nothing is traced before the start settings), and the
// user-interface environment, which its start settings make current. The program calls Shutdown on the
// current environment before it ends: that is where the final QUIT goes to the host and the temporary
// folder goes away; destructors do no such work.
//
// Threads: the user-interface thread does almost everything. The sign-on values, the folders and the
// separators are guarded, because traces, request logs and edited numbers are also asked for from worker
// threads; command-lookup workers change the pending-lookup counter and the lookup-running flag (atomic)
// inside the commands lock.
#include "xfBaseModel.h"
#include "xfDrawingStyle.h"
#include "xfEnvironmentHostLink.h"
#include "xfFieldColourSource.h"
#include "xfImgText.h"
#include "xfNotificationChannel.h"
#include "xfSQLThreadManager.h"
#include "xfSessionConfig.h"
#include "xfUserSeparators.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class xfObjectURL;

// The user-interface options, read at start by the user-interface environment.
enum class xfUiOption : int {
    RZAttribute,
    Point2Comma,
    DisableCmdSrvTimer,
    OptimizeGridWidth,
    SaveLastUser,
    PlaySound,
    DisableSelMulti,
};
inline constexpr int kUiOptionCount = 7;

// A loaded library (the data-interceptor plug-in); the deleter frees it.
using xfModuleHandle = std::unique_ptr<void, void (*)(void*)>;

class za400EnvironmentControl : public xfBaseModel, public xfFieldColourSource {
public:
    static constexpr int kDefaultPort = 4400;
    static constexpr int kStartModeFlags = 3;
    // The start-mode flag of the "/P" start: the generic command and query prompts are offered.
    static constexpr int kStartModePrompt = 2;
    // The start-mode flag of a start without a menu: the first session opens with the initial command (the
    // first command) or the menu's single start entry.
    static constexpr int kStartModeWithoutMenu = 0;
    static constexpr int kInteractionValues = 5;

    // Defaults of the table of members; the separators come from the user's locale. Nothing is read from
    // the settings and nothing is written.
    za400EnvironmentControl();
    // Frees what is held; no host request and no file work (see Shutdown). An environment that is current
    // when it goes stops being current.
    ~za400EnvironmentControl() override;

    // Opens a session window or a query window for a command; the plain environment has no windows.
    virtual void RunCommand(const std::wstring& command);
    virtual void RunQueryCommand(const std::wstring& command);
    // Hands an object request to the object broker; 0: the plain environment has none.
    virtual int QueueObjectRequest(xfObjectURL& request);

    // The end of the run, called once before the program ends (later calls do nothing):
    // 1. with the session configuration's single-job flag on and a shared job key held, the host link sends
    //    the final QUIT (agent name = application name, the CGI URL, user, password, the shared job's K18,
    //    KPGM18 and JOBNAME);
    // 2. the data-interceptor library is freed;
    // 3. the temporary folder is removed with all it holds;
    // 4. with the reset-bar-positions flag set, "ToolBar", "MenuBar", "FKeysBarPosition",
    //    "OptionsBarPosition" and "ServicesCommandsBarPosition" of the application's own section are
    //    written empty;
    // 5. the external query jobs are ended and the host link (with the host catalogues) is freed; the
    //    trace stops feeding the platform layer.
    virtual void Shutdown();
    [[nodiscard]] bool IsShutDown() const { return m_shutDown; }

    // Sign-on values and host address.
    [[nodiscard]] std::wstring GetUser() const;
    [[nodiscard]] std::wstring GetPassword() const;
    [[nodiscard]] std::wstring GetCompanyId() const;
    [[nodiscard]] std::wstring GetCgiLibrary() const;
    [[nodiscard]] std::wstring GetCgiProgram() const;
    [[nodiscard]] std::wstring GetClientId() const;
    [[nodiscard]] std::wstring GetJobName() const;
    [[nodiscard]] std::wstring GetApplicationName() const;
    // The host text as given: a host name or address, optionally ":" and a port.
    [[nodiscard]] std::wstring GetHost() const;
    [[nodiscard]] int GetPort() const;
    [[nodiscard]] int GetDefaultPort() const;
    // Stores the text; the digits after its first ":" (when there are any) become the port. The per-user
    // host folders are computed again at their next use.
    void SetHost(std::wstring_view host);
    // Stores the text without its trailing blanks; the per-user host folders are computed again.
    void SetUser(std::wstring_view user);
    void SetPassword(std::wstring_view password);
    // Stores the id and remembers it for this host as "LastInformationSystem-<host:port>" of
    // "SezioneApplicazioni"; with no host yet it is only stored.
    void SetCompanyId(std::wstring_view companyId);
    // The company remembered for this host ("001" when none was); before the host is known, "001" with
    // nothing read or written.
    [[nodiscard]] std::wstring GetStoredCompanyId();
    // The company chosen for this host at an earlier run; empty when none was kept or the host is not
    // known yet. Nothing is read without a host, nothing is ever written.
    [[nodiscard]] std::wstring GetKeptCompanyId();
    void SetJobName(std::wstring_view jobName);
    void SetClientId(std::wstring_view clientId);
    void SetPort(int port);
    void SetDefaultPort(int port);
    // The application key of this run, which also selects the settings of the profile functions.
    void SetApplicationName(std::wstring_view name);
    // The host text with its port: an empty text or one with ":" as it is; otherwise "<host>:<port>", which
    // from then on is the stored host text.
    std::wstring GetHostAndPort();
    // "https://<host:port>/<CGI library>/<CGI program>" when secure, else "http://..."; stored and returned.
    std::wstring GetCgiUrl();
    [[nodiscard]] int IsSecure() const;
    void SetSecure(int secure);
    // A certificate-authority file (PEM) that host sessions trust beside the system's own authorities (the
    // user's confirmed trust for this host); empty for none.
    [[nodiscard]] std::wstring GetTrustedCaFile() const;
    void SetTrustedCaFile(std::wstring_view path);
    [[nodiscard]] const std::wstring& GetSignOnText() const { return m_signOnText; }
    void SetSignOnText(std::wstring_view text) { m_signOnText = text; }

    // Per-user histories in the settings.
    // Appends "Host1" to "Host10" of "SezioneUtente", empty ones included.
    void LoadHostHistory(std::vector<std::wstring>& list) const;
    // Adds the host (its text up to ":") to the history unless an equal one (any case) is there: in the
    // first empty slot, or in "Host1" when all ten are used. Writes the whole host text as "Hostname" of
    // "SezioneClientServer" in every case.
    void SaveHostHistory();
    // Appends the non-empty "CodiceElaborato1" to "CodiceElaborato13" of "SezioneUtente".
    void LoadProcessedCodes(std::vector<std::wstring>& list) const;
    // Puts the code in front of the list (taking out its earlier place) and writes at most 13 back.
    void AddProcessedCode(std::wstring_view code);
    // "CurrentShortcut" of "SezioneUtente".
    void LoadCurrentShortcut(std::wstring& text) const;
    void SaveCurrentShortcut(std::wstring_view text);
    // The user as "Username" of "SezioneClientServer".
    void SaveUserName();

    // Folders (each made when missing, unless said otherwise, and kept once computed).
    // Installation folder: "DirectoryInstallazione" of the application's own section, read at every call
    // (trailing separators are removed and written back; "InstallDirectory" is kept in step); without one,
    // the program's own folder when the program is the client. Not made.
    std::wstring GetInstallDirectory();
    // 1 when the server environment names a release other than "KESTRAV400".
    int IsReleaseVersionRequired();
    // The server environment's release name; empty without a host link.
    [[nodiscard]] std::wstring GetServerReleaseName() const { return ReleaseName(); }
    // The installation folder, plus the release name as a folder when a release version is required.
    std::wstring GetComponentDirectory();
    // "<user data>/ZOL Srl/Kestrav400"; the installation folder when that cannot be made.
    std::wstring GetWorkingDirectory();
    // "<machine data>/ZOL Srl/Kestrav400/Res"; empty (and tried again later) when it cannot be made.
    std::wstring GetResDirectory();
    // "<work>/Xml/<user>/<host up to ':'>": user and host each reduced to one folder name. Empty when either
    // is unusable as a folder name (a name like ".."). The first time, the installation's "Xml" tree is
    // copied into "<work>/Xml" without overwriting.
    std::wstring GetXmlDirectory();
    // "<Xml>/Log".
    std::wstring GetLogDirectory();
    // "<Xml>/usrprf.xml" (a file; nothing is made).
    std::wstring GetUserProfileFile();
    // Another place for the profile file (the fix-pack installer keeps it in the temporary folder); a new
    // user or host names the default place again.
    void SetUserProfileFile(std::wstring_view path);
    // "<Xml>/Notification".
    std::wstring GetNotificationDirectory();
    // "<work>/ObjectsCache"; the first time, the installation's "ObjectsCache" is copied in.
    std::wstring GetObjectsCacheDirectory();
    // The process's temporary folder (mode 0700, made with mkdtemp on first use); empty when it cannot be
    // made.
    std::wstring GetTempDirectory();
    void CreateTempDirectory();
    // Removes the temporary folder with everything in it.
    void RemoveTempDirectory();
    // Deletes every file and folder inside the folder; the folder itself stays. Symbolic links are removed,
    // never followed.
    static void DeleteDirectoryTree(std::wstring_view folder);

    // Request log: while the request-log flag is on and the Log folder is known, writes
    // "<Log>/<%Y%m%d-%H%M%S><suffix>" (replacing a file of that name), passwords masked (xfRequestLog.h).
    // With `keepAs`, the same masked copy is also kept as KeepLastDocument(keepAs, bytes) keeps it: the
    // document is masked once for both files.
    void LogDocument(std::wstring_view suffix, std::string_view bytes, std::wstring_view keepAs = {});
    // A wide text is logged as UTF-8.
    void LogDocument(std::wstring_view suffix, std::wstring_view text);
    // While the request log is on: "<Log>/<name>", replaced whole, passwords masked as above.
    void KeepLastDocument(std::wstring_view name, std::string_view bytes);

    // Settings read at start.
    [[nodiscard]] int GetPrintLog() const { return m_printLog; }
    void SetPrintLog(int on) { m_printLog = on; }
    [[nodiscard]] int GetPrintLogOnCGI() const { return m_printLogOnCgi; }
    void SetPrintLogOnCGI(int on) { m_printLogOnCgi = on; }
    [[nodiscard]] int IsTraceEnabled() const { return m_traceEnabled.load(); }
    void SetTraceEnabled(int on) { m_traceEnabled.store(on); }
    [[nodiscard]] int IsRequestLogEnabled() const { return m_requestLog.load(); }
    void SetRequestLog(int on) { m_requestLog.store(on); }

    // The first command of the "/C" switch, its flag and the "/N" value (application shell).
    [[nodiscard]] const std::wstring& GetFirstCommand() const { return m_firstCommand; }
    void SetFirstCommand(std::wstring_view command) { m_firstCommand = command; }
    [[nodiscard]] int GetFirstCommandFlag() const { return m_firstCommandFlag; }
    void SetFirstCommandFlag(int flag) { m_firstCommandFlag = flag; }
    [[nodiscard]] const std::wstring& GetNValue() const { return m_nValue; }
    // The cached file of the user's menu, as the menu load last named it.
    [[nodiscard]] const std::wstring& GetMenuFile() const { return m_menuFile; }
    void SetMenuFile(std::wstring_view path) { m_menuFile = path; }
    void SetNValue(std::wstring_view value) { m_nValue = value; }

    // The shared host job of single-job mode.
    [[nodiscard]] int IsSharedJobStarted() const { return m_sharedJobStarted; }
    void SetSharedJobStarted(int started) { m_sharedJobStarted = started; }
    [[nodiscard]] const std::wstring& GetSharedJobName() const { return m_sharedJobName; }
    void SetSharedJobName(std::wstring_view name) { m_sharedJobName = name; }
    [[nodiscard]] const std::wstring& GetSharedProgramKey() const { return m_sharedProgramKey; }
    void SetSharedProgramKey(std::wstring_view key) { m_sharedProgramKey = key; }
    [[nodiscard]] const std::wstring& GetSharedJobKey() const { return m_sharedJobKey; }
    void SetSharedJobKey(std::wstring_view key) { m_sharedJobKey = key; }
    [[nodiscard]] const std::wstring& GetSharedJobProgramKeyWhole() const {
        return m_sharedJobProgramKeyWhole;
    }
    void SetSharedJobProgramKeyWhole(std::wstring_view key) { m_sharedJobProgramKeyWhole = key; }

    [[nodiscard]] std::wstring GetInstallationCode() const;
    void SetInstallationCode(std::wstring_view code);
    // The machine's installation record, run at start: "CurrentVersion" "4.00.001" (written when it
    // differs), then the installation code read from "PrimaryInstallationCode" or, when there is none, made
    // from a new UUID (a nil UUID makes none) and written with "DateTime" (local time,
    // "%Y.%m.%d %H:%M:%S"), all under the machine hive. A machine hive that cannot be written leaves a code
    // for this run only. `makeUuid` stands in for the system's generator (tests).
    using xfUuidSource = std::array<unsigned char, 16> (*)();
    void RegisterInstallation(xfUuidSource makeUuid = nullptr);

    // Companion components (xfComponents.h). Id 18 is present without a look; for a component of the
    // catalogue the path becomes the installed product's program or, when not installed, its file in the
    // component folder; another id keeps the path given. A missing file is downloaded; the object broker
    // in the component folder brings its helper program (10) and library (11) with it. 0 when the file
    // exists afterwards.
    int EnsureComponent(int id, std::wstring& path);
    // The path EnsureComponent would make present, without fetching anything: 0 when the file is there.
    int LocateComponent(int id, std::wstring& path);
    // Fetches the component and its signature from the gateway's applet folder (the release's folder when
    // the host names a release; HTTPS when secure) through the host link, and keeps it only when the
    // signature verifies: the file never carries the component's name before that. 0 when the path exists
    // afterwards.
    int DownloadComponent(int id, const std::wstring& path);
    // DownloadComponent in two halves, so that the download may run on another thread: the fetch takes
    // the environment's values now, and the host link along, which it keeps until it ends, whether or not
    // the environment has shut down meanwhile. No link (none installed, an unknown component, no path):
    // nothing is fetched.
    struct ComponentFetch {
        std::shared_ptr<xfEnvironmentHostLink> link;
        std::wstring url;
        std::wstring user;
        std::wstring password;
        bool secure = false;
        std::wstring path;
    };
    ComponentFetch PrepareComponentFetch(int id, const std::wstring& path);
    // Touches nothing of an environment. 0 when the path exists afterwards.
    static int RunComponentFetch(const ComponentFetch& fetch);
    // The data-interceptor plug-in sees every submitted key: the key's name ("ENTER" for 13, "F1" to "F12"
    // for 5112 to 5123, "F13" to "F24" with Shift, bit 0 of the modifiers; empty for any other key), the
    // application, the user, host and port, and the format model. The library, whose path only the machine
    // configuration gives, is loaded at the first call (a failed load is tried again at the next); one
    // without the export is skipped. 0.
    int CallDataInterceptor(int keyId, int modifiers, void* formatModel);
    // Starts the data-interceptor loader of the installed product "KVDATAINTERCEPTOR" ("KVdildr.exe" of its
    // folder) for a display file, without waiting; nothing when it is not installed. 0.
    int RunDataInterceptorLoader(std::wstring_view displayFileLibrary, std::wstring_view displayFileName);

    // Options and flags of the user interface and the application shell.
    [[nodiscard]] int GetOption(xfUiOption option) const { return m_options[static_cast<int>(option)]; }
    void SetOption(xfUiOption option, int value) { m_options[static_cast<int>(option)] = value; }
    // Start-mode flags 0 to 2 (initially 0, 1, 0); 0 for another index, which is not stored.
    [[nodiscard]] int GetStartMode(int index) const;
    void SetStartMode(int index, int value);
    // Interaction state values 0 to 4 (initially 0); 0 for another index, which is not stored.
    [[nodiscard]] int GetInteractionValue(int index) const;
    void SetInteractionValue(int index, int value);
    [[nodiscard]] int GetWorkBookMode() const { return m_workBookMode; }
    void SetWorkBookModeFlag(int on) { m_workBookMode = on; }
    [[nodiscard]] int GetMaximizeSession() const { return m_maximizeSession; }
    void SetMaximizeSessionFlag(int on) { m_maximizeSession = on; }
    [[nodiscard]] int GetCommandsBar() const { return m_commandsBar; }
    void SetCommandsBarFlag(int on) { m_commandsBar = on; }
    [[nodiscard]] int GetResetBarPositions() const { return m_resetBarPositions; }
    void SetResetBarPositions(int on) { m_resetBarPositions = on; }
    [[nodiscard]] int GetNotificationCommandFlag() const { return m_notificationCommand; }
    void SetNotificationCommandFlag(int on) { m_notificationCommand = on; }
    [[nodiscard]] int GetNotificationWanted() const { return m_notificationWanted; }
    void SetNotificationWanted(int on) { m_notificationWanted = on; }
    // On: the notification wanted flag is set and, unless another client of the same user and host holds
    // the notification channel, this one holds it (its backing file in the Notification folder). Off: the
    // flag is cleared and the channel let go.
    void EnableNotificationChannel(int on);
    [[nodiscard]] const xfNotificationChannel& GetNotificationChannel() const {
        return m_notificationChannel;
    }
    [[nodiscard]] int GetStartState() const { return m_startState; }
    void SetStartState(int state) { m_startState = state; }
    // Days before the user's password expires, as the user profile's answer told them; -1 when unknown.
    [[nodiscard]] int GetPasswordExpiryDays() const { return m_passwordExpiryDays; }
    void SetPasswordExpiryDays(int days) { m_passwordExpiryDays = days; }
    // The commands switch: while it is off the commands catalogue is not loaded (the user-menu load turns
    // it off for a session configuration that offers no commands).
    [[nodiscard]] int GetCommandsSwitch() const { return m_commandsSwitch; }
    void SetCommandsSwitch(int on) { m_commandsSwitch = on; }

    // The user's separators (from the locale; see xfUserSeparators.h).
    [[nodiscard]] xfUserSeparators GetUserSeparators() const;
    void SetUserSeparators(const xfUserSeparators& separators);
    [[nodiscard]] wchar_t GetDecimalSeparator() const { return GetUserSeparators().decimal; }
    [[nodiscard]] wchar_t GetThousandsSeparator() const { return GetUserSeparators().thousands; }
    [[nodiscard]] wchar_t GetDateSeparator() const { return GetUserSeparators().date; }

    // Command lookups: started by the user-interface thread, finished by their workers.
    int IncrementPendingLookups() { return ++m_pendingLookups; }
    int DecrementPendingLookups() { return --m_pendingLookups; }
    [[nodiscard]] int GetPendingLookups() const { return m_pendingLookups.load(); }
    [[nodiscard]] int IsLookupRunning() const { return m_lookupRunning.load(); }
    void SetLookupRunning(int running) { m_lookupRunning.store(running); }

    // Which static fields get a sunken edge: a display-attribute keyword ("HI", "RI", ...), the operator
    // that joins it to a second one ("OR" or empty for either, anything else for both) and that second
    // keyword. Without a first keyword every static field gets the edge.
    struct StaticEdgeRule {
        std::wstring keyword;
        std::wstring op;
        std::wstring second;
    };
    [[nodiscard]] const StaticEdgeRule& GetStaticEdgeRule() const { return m_staticEdgeRule; }
    void SetStaticEdgeRule(StaticEdgeRule rule) { m_staticEdgeRule = std::move(rule); }
    // The mouse point the field controls recorded last (the end of a drag or a command drop), so that the
    // button release that ends it is not taken for a click; and whether the last click stayed on the field
    // whose commands the bars show.
    void SetLastMousePoint(int x, int y) { m_lastMousePoint = {x, y}; }
    [[nodiscard]] bool IsLastMousePoint(int x, int y) const { return m_lastMousePoint == std::pair{x, y}; }
    void SetSameField(int same) { m_sameField = same; }
    [[nodiscard]] int GetSameField() const { return m_sameField; }

    // The process-wide locks: the commands lock (refresh and lookup of the services commands bar) and the
    // two of a job's interactive-SQL request, always taken request lock first, transfer lock second.
    static std::mutex& GetCommandsLock();
    static std::mutex& GetSqlRequestLock();
    static std::mutex& GetSqlTransferLock();

    // What the environment holds of other subsystems.
    void SetHostLink(std::unique_ptr<xfEnvironmentHostLink> link) { m_hostLink = std::move(link); }
    [[nodiscard]] xfEnvironmentHostLink* GetHostLink() const { return m_hostLink.get(); }

    // The drawing styles: emptied down to "DEFAULT"; a style by name (loaded from its files on first use,
    // "DEFAULT" for none), the last "DEFAULT" when nothing else serves.
    void ResetDrawingStyles();
    xfDrawingStyle* FindDrawingStyle(std::optional<std::wstring_view> name);
    // Fields and formats take their colours from the style named after their display file's library.
    [[nodiscard]] int GetFieldColour(std::wstring_view library, xfFieldStyleColour member) const override;

    // The image texts of the application, filled at the dictionary load after sign-on.
    [[nodiscard]] xfImgTextMap& GetImageTexts() { return m_imageTexts; }
    [[nodiscard]] const xfImgTextMap& GetImageTexts() const { return m_imageTexts; }

    // The session configurations the host sent and the current one, which every request reads.
    [[nodiscard]] xfKVXParmsConfiguration& GetKVXParmsConfiguration() { return m_kvxParms; }
    [[nodiscard]] xfSessionConfig& GetSessionConfig() { return m_kvxParms.GetCurrent(); }
    [[nodiscard]] const xfSessionConfig& GetSessionConfig() const { return m_kvxParms.GetCurrent(); }
    [[nodiscard]] xfSQLThreadManager& GetSQLThreadManager() { return m_sqlJobs; }
    [[nodiscard]] const std::wstring& GetDataInterceptorLibrary() const { return m_dataInterceptorLibrary; }
    void SetDataInterceptorLibrary(std::wstring_view path) { m_dataInterceptorLibrary = path; }
    [[nodiscard]] void* GetDataInterceptorModule() const { return m_dataInterceptorModule.get(); }
    // A handle without a deleter is kept but never freed.
    void SetDataInterceptorModule(xfModuleHandle module);

private:
    void ForgetUserFolders();
    // The release name of the server environment, empty without a host link.
    [[nodiscard]] std::wstring ReleaseName() const;

    // Guards the sign-on values, the folders and the separators (recursive: folder getters build on one
    // another, and the settings they read may trace, which asks for the work folder).
    mutable std::recursive_mutex m_mutex;
    bool m_shutDown = false;

    std::wstring m_tempFolder;
    std::wstring m_firstCommand;
    int m_firstCommandFlag = 0;
    int m_printLog = 0;
    int m_printLogOnCgi = 0;
    std::atomic<int> m_traceEnabled{0};
    std::atomic<int> m_requestLog{0};
    int m_sharedJobStarted = 0;
    std::wstring m_sharedJobName;
    std::wstring m_sharedProgramKey;
    std::wstring m_sharedJobKey;
    std::wstring m_sharedJobProgramKeyWhole;
    std::wstring m_jobName;
    std::wstring m_applicationName;
    std::wstring m_installFolder;
    std::wstring m_componentFolder;
    std::wstring m_workFolder;
    std::wstring m_objectsCacheFolder;
    std::wstring m_xmlFolder;
    std::wstring m_logFolder;
    std::wstring m_userProfileFile;
    std::wstring m_installationCode;
    std::wstring m_resFolder;
    std::wstring m_notificationFolder;
    std::wstring m_user;
    std::wstring m_password;
    std::wstring m_host;
    int m_defaultPort = kDefaultPort;
    int m_port = kDefaultPort;
    std::wstring m_cgiProgram = L"jxxhtml09.pgm";
    std::wstring m_cgiUrl;
    std::wstring m_cgiLibrary = L"kestrav400p";
    std::wstring m_clientId = L"KESTRAV400 2.0";
    int m_secure = 0;
    std::wstring m_trustedCaFile;
    std::wstring m_signOnText;
    std::array<int, kUiOptionCount> m_options{};
    std::wstring m_companyId;
    std::array<int, kStartModeFlags> m_startMode{0, 1, 0};
    int m_workBookMode = 0;
    int m_maximizeSession = 0;
    int m_resetBarPositions = 0;
    int m_notificationCommand = 0;
    int m_notificationWanted = 0;
    std::wstring m_nValue;
    std::wstring m_menuFile;
    xfUserSeparators m_separators;
    std::wstring m_dataInterceptorLibrary;
    int m_commandsBar = 0;
    std::array<int, kInteractionValues> m_interaction{};
    std::atomic<int> m_pendingLookups{0};
    std::atomic<int> m_lookupRunning{1};
    int m_startState = -1;
    int m_passwordExpiryDays = -1;
    int m_commandsSwitch = 1;
    StaticEdgeRule m_staticEdgeRule;
    std::pair<int, int> m_lastMousePoint{-1, -1};
    int m_sameField = 0;

    std::shared_ptr<xfEnvironmentHostLink> m_hostLink;
    xfKVXParmsConfiguration m_kvxParms;
    mutable std::mutex m_stylesMutex;
    mutable xfDrawingStyles m_drawingStyles;
    xfImgTextMap m_imageTexts;
    xfModuleHandle m_dataInterceptorModule{nullptr, nullptr};
    xfSQLThreadManager m_sqlJobs;
    xfNotificationChannel m_notificationChannel;
};

// The current environment; the default environment until another is made current. Never null.
[[nodiscard]] za400EnvironmentControl* xfGetEnvironment();
// Makes the environment current; nullptr makes the default environment current again.
void xfSetEnvironment(za400EnvironmentControl* environment);
// The plain default environment (made on first use and kept for the whole process).
[[nodiscard]] za400EnvironmentControl* xfGetDefaultEnvironment();

// The start of the current environment (run once by the user-interface environment's start settings):
// the XML library, the application name, the one-time import of the old profile file, the installation
// record (RegisterInstallation), the work folder,
// the settings Hostname, Username, Jobname, PrintLog, PrintLogOnCGI and TraceEnabled, port 4400, and the
// trace as the platform layer's trace sink. Returns 0.
int xfInitEnvironment(std::wstring_view applicationKey);
