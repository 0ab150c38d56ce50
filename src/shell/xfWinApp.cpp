#include "xfWinApp.h"

#include "xfAccessibleShell.h"
#include "xfCacheToolsHooks.h" // cache tools
#include "xfChildFrame.h"
#include "xfDefaultsDialogs.h"
#include "xfDoc.h"
#include "xfDrawingAndFormatting.h"
#include "xfDrillDownBar.h"
#include "xfEnvironmentServices.h"
#include "xfFieldControls.h"
#include "xfGridControls.h"
#include "xfHelpEntriesHooks.h"
#include "xfWorkbook.h"
#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfFocusKeeper.h"
#include "xfInstallation.h"
// configuration dialog and about box
#include "xfAboutDlg.h"
#include "xfConfigurationDlg.h"
#include "xfMachineLoad.h"
#include "xfMainFrame.h"
#include "xfMenuModel.h"
#include "xfMessageBox.h"
#include "xfNavigationBarHook.h"
#include "xfObjectFetch.h"
#include "xfProfile.h"
#include "xfQueryDoc.h"
#include "xfQueryView.h"
#include "xfQtMessageBox.h"
#include "xfRequestStop.h"
#include "xfRequestWait.h"
#include "xfResourceString.h"
#include "xfSubfileControl.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

xfWinApp* g_app = nullptr;

constexpr std::wstring_view kExpiryWarningBuild = L"5.0.0.2";

// The switches of a command line, each without the blanks that end it.
std::vector<std::wstring> Switches(std::wstring_view text) {
    const std::wstring line(text);
    xfCommandLine parsed(line.c_str());
    std::vector<std::wstring> switches;
    for (int n = 1; n <= parsed.GetCount(); ++n) {
        std::wstring argument = parsed.GetArgument(n);
        while (!argument.empty() && argument.back() == L' ') {
            argument.pop_back();
        }
        switches.push_back(std::move(argument));
    }
    return switches;
}

// A switch of the letter C: "/C" alone, "/C:" with its command, or "/C" followed by it.
bool IsCommandSwitch(std::wstring_view argument) {
    return argument.starts_with(L"/C");
}

// A C switch as the switch parser reads it: "/" or "-", then "C" or "c".
bool IsParsedCommandSwitch(std::wstring_view argument) {
    return argument.size() >= 2 && (argument[0] == L'/' || argument[0] == L'-') &&
           (argument[1] == L'C' || argument[1] == L'c');
}

// The session-window options the user's settings keep (section "SezioneUtente", all off unless set).
void ReadSessionWindowSettings(xfSessionWindowOptions& options) {
    options.keepHostOutOfTitle = xfGetProfileBool(kUserSection, L"HostOutOfTitle", false);
    options.suppressLoadingTexts = xfGetProfileBool(kUserSection, L"NoLoadingText", false);
    options.fullWidthSessions = xfGetProfileBool(kUserSection, L"FullWidthSession", false);
    options.sizing1024 = xfGetProfileBool(kUserSection, L"Resize1024", false);
    options.keypadPlusFieldExit = xfGetProfileBool(kUserSection, L"KeypadPlusFieldExit", false);
    options.closeWithLastSession = xfGetProfileBool(kUserSection, L"CloseWithLastSession", false);
    options.restartOnClose = xfGetProfileBool(kUserSection, L"RestartOnClose", false);
}

// What the frame's close asks while a termination signal ends the run: nobody is there to answer.
class xfAnswerOk final : public xfMessageBoxHandler {
public:
    int Show(const xfMessageBoxRequest& request) override {
        xfTraceFormat(L"xfWinApp: message %d answered OK at shutdown", static_cast<int>(request.messageId));
        return IDOK;
    }
};
xfAnswerOk g_answerOk;

// The time the end's own host requests (each session's QUIT, the shared job's) get after a signal: a
// gateway that is gone refuses at once, one that never answers is given up on after it.
constexpr std::chrono::milliseconds kEndingRequestTime{2000};
// How often the end looks again for dialogs and loops opened on the way back to the main loop.
constexpr std::chrono::milliseconds kEndStepInterval{20};

int g_signalPipe[2] = {-1, -1};

// The end a termination signal asks for is kept within its time whatever the user-interface thread is
// doing: a thread of its own, woken by the signal through a pipe of its own, waits for the event loop to
// take the signal up and then for the run to end in order; when either does not come in time (a page or
// an answer holding the thread), the process ends at once. The orderly end keeps what it keeps (settings,
// the final QUIT, the temporary folder removed); the forced one can keep nothing the busy thread holds.
constexpr std::chrono::milliseconds kSignalServedWithin{2000};
constexpr std::chrono::milliseconds kSignalEndWithin{3500};
int g_watchPipe[2] = {-1, -1};
std::mutex g_watchMutex;
std::condition_variable g_watchChanged;
bool g_signalServed = false;
bool g_runEnded = false;

[[noreturn]] void ForceEnd(int signal, std::string_view why) {
    // Only what is safe while another thread may hold any lock (no allocation): a line on the error
    // output, then out.
    constexpr std::string_view head = "kestrav400: termination signal ";
    constexpr std::string_view tail = ": the run ends now\n";
    for (const std::string_view part : {head, why, tail}) {
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, part.data(), part.size());
    }
    _exit(128 + signal);
}

void WatchTheEnd() {
    char byte = 0;
    while (read(g_watchPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const int signal = static_cast<unsigned char>(byte);
    const auto woken = std::chrono::steady_clock::now();
    std::unique_lock lock(g_watchMutex);
    if (!g_watchChanged.wait_until(lock, woken + kSignalServedWithin,
                                   [] { return g_signalServed || g_runEnded; })) {
        ForceEnd(signal, "not served in time");
    }
    if (!g_watchChanged.wait_until(lock, woken + kSignalEndWithin, [] { return g_runEnded; })) {
        ForceEnd(signal, "served, but the run did not end in time");
    }
}

void TellTheWatch(bool& what) {
    {
        const std::lock_guard lock(g_watchMutex);
        what = true;
    }
    g_watchChanged.notify_all();
}

extern "C" void OnTerminationSignal(int signal) {
    // Only what is safe inside a handler: the requests in flight are told to stop (a blocking request in
    // the user-interface thread would keep the loop from ever seeing the pipe), one byte goes to the
    // loop's pipe and one to the watch's; the event loop does the rest, the watch keeps its time.
    const int saved = errno;
    xfAskRequestStop();
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    [[maybe_unused]] const ssize_t watched = write(g_watchPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

std::wstring xfCollapseApostrophes(std::wstring_view text) {
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == L'\'' && i + 1 < text.size() && text[i + 1] == L'\'') {
            ++i;
        }
    }
    return result;
}

void xfApplyStartModes(std::wstring_view text, xfStartFlags& flags) {
    const std::vector<std::wstring> switches = Switches(text);
    auto has = [&](std::wstring_view marker) {
        return std::find(switches.begin(), switches.end(), marker) != switches.end();
    };
    if (has(L"/E")) {
        flags.menuTree = true;
        flags.prompt = false;
    } else if (has(L"/M")) {
        flags.fullToolBar = false;
        flags.menuTree = true;
        flags.prompt = false;
    }
    if (has(L"/P")) {
        flags.prompt = true;
    }
    if (std::any_of(switches.begin(), switches.end(), IsCommandSwitch)) {
        flags.menuTree = false;
        flags.prompt = false;
    }
}

std::optional<std::wstring> xfFindStartCommand(std::wstring_view text) {
    for (const std::wstring& argument : Switches(text)) {
        if (argument.starts_with(L"/C:")) {
            return argument.substr(3);
        }
    }
    return std::nullopt;
}

bool xfIsBuildBeforeExpiryWarning(std::wstring_view build) {
    return build < kExpiryWarningBuild;
}

int xfReadProcessorSpeed(const char* maxFrequencyFile, const char* cpuInfoFile) {
    // Nothing beyond 100 GHz is a processor clock: a damaged file gives 0, never a wrapped number.
    constexpr long long kMaxMHz = 100000;
    {
        std::ifstream file(maxFrequencyFile);
        long long kHz = 0;
        if (file >> kHz && kHz > 0 && kHz / 1000 <= kMaxMHz) {
            return static_cast<int>(kHz / 1000);
        }
    }
    std::ifstream file(cpuInfoFile);
    std::string line;
    for (int lines = 0; lines < 4096 && std::getline(file, line); ++lines) {
        if (!line.starts_with("cpu MHz")) {
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            return 0;
        }
        char* end = nullptr;
        const double mhz = std::strtod(line.c_str() + colon + 1, &end);
        return mhz > 0 && mhz <= static_cast<double>(kMaxMHz) ? static_cast<int>(mhz) : 0;
    }
    return 0;
}

xfWinApp* xfGetApp() {
    return g_app;
}

xfWinApp::xfWinApp(za400UIEnvironmentControl* environment) : m_environment(environment) {
    if (m_environment == nullptr) {
        m_ownEnvironment = std::make_unique<za400UIEnvironmentControl>();
        m_environment = m_ownEnvironment.get();
    }
    g_app = this;
}

xfWinApp::~xfWinApp() {
    ExitInstance();
    m_environment->SetDesktop(nullptr);
    if (g_app == this) {
        g_app = nullptr;
    }
}

void xfQtDesktop::OpenCommandWindow(const std::wstring& command, bool query) {
    if (query) {
        m_app.OpenQueryWindow(command);
        return;
    }
    m_app.OpenSession(command);
}

// Tasks of other threads for the user-interface thread: each goes into the event loop of the context
// object, which lives on that thread until the desktop closes the way (under the lock, so that no task is
// posted to an object being deleted).
struct xfUiThreadPost {
    std::mutex mutex;
    std::unique_ptr<QObject> context;

    void Post(std::function<void()> task) {
        std::lock_guard lock(mutex);
        if (context != nullptr) {
            QMetaObject::invokeMethod(context.get(), std::move(task), Qt::QueuedConnection);
        }
    }
};

xfQtDesktop::xfQtDesktop(xfWinApp& app) : m_app(app), m_post(std::make_shared<xfUiThreadPost>()) {
    m_post->context = std::make_unique<QObject>();
}

xfQtDesktop::~xfQtDesktop() {
    std::unique_ptr<QObject> context;
    {
        std::lock_guard lock(m_post->mutex);
        context.swap(m_post->context);
    }
}

int xfQtDesktop::ShellExecute(const std::wstring& /*verb*/, const std::wstring& file,
                              const std::wstring& /*parameters*/, const std::wstring& /*folder*/,
                              int /*showMode*/, std::function<void(int result)> ended) {
    if (!ended) {
        return xfOpenWithDesktop(file);
    }
    return xfOpenWithDesktop(file, [post = m_post, ended = std::move(ended)](int result) {
        post->Post([ended, result] { ended(result); });
    });
}

bool xfQtDesktop::WouldRun(const std::wstring& file) {
    const QFileInfo info(QString::fromStdWString(file));
    if (file.empty() || !info.exists()) {
        return false; // an address, or nothing there
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char* runs : {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
                             "application/x-desktop", "application/x-ms-dos-executable", "application/x-msi",
                             "application/java-archive", "application/vnd.appimage", "application/ecmascript",
                             "application/x-deb", "application/x-rpm"}) {
        if (type.inherits(QString::fromLatin1(runs))) {
            xfTraceFormat(L"xfQtDesktop: %s is %s", file, type.name().toStdWString());
            return true;
        }
    }
    return false;
}

void xfQtDesktop::SetWaitCursor(bool on) {
    xfQtWaitCursor(on);
}

bool xfWinApp::InitInstance() {
    xfTrace(L"xfWinApp::InitInstance()");
    // Commands, files and addresses that the environment opens go to this application's windows.
    m_environment->SetDesktop(&m_desktop);
    // The host screens the client shows as dialogs of its own (the attachments).
    xfSetHostScreenDialogs(&m_serviceDialogs);
    // No socket library to start here: the transport starts with the first request.
    xfInitXmlParser();
    if (m_installDesktopHooks) {
        xfInstallQtDesktopHooks();
    }
    // The windows keep answering while a request waits for the host.
    xfInstallRequestWait(true);
    // Whatever menu, calendar or dialog closes, the keys go back to the field that had them.
    xfInstallFocusKeeper(true);
    xfRegisterFieldControls();
    xfRegisterGridControls();
    // What the controls, views and bars the client draws itself tell a screen reader.
    xfInstallAccessibility();
    // help entries: the dialog behind the views' and the frame's help commands
    xfInstallHelpEntries();
    // configuration dialog and about box: the frame's commands 9070 and 57664
    xfInstallConfigurationDialog();
    xfInstallAboutBox();
    // Workbook frame: the frame's workbook switch (9050).
    xfInstallWorkbook();
    // cache tools: the cache management and the fix-pack installer
    xfInstallCacheTools();
    // saved defaults: the dialogs that save, date and manage a screen's defaults
    xfSetFormatServiceDialogs(std::make_shared<xfDefaultsDialogs>());
    // Each session window's drill-down bar.
    xfSetNavigationBarCreator(&xfMakeDrillDownBar);
    // Objects the forms wait for are fetched by the client itself; no broker program is started.
    xfInstallObjectFetcher();
    m_processorSpeed = xfReadProcessorSpeed();
    // The field controls weigh it against the work they would hand to a timer.
    xfSetMeasuredProcessorSpeed(m_processorSpeed);
    return true;
}

bool xfWinApp::StartApplication(std::wstring_view applicationKey) {
    m_environment->LoadUserInterfaceSettings(applicationKey);
    xfSetProfileApplicationName(applicationKey);
    std::wstring folder;
    if (xfGetInstallDirectory(applicationKey, folder) == 0) {
        xfRegisterInstallation();
    }
    m_languageSupport.LoadBestLanguage();
    (void)m_environment->GetInstallDirectory();
    m_flags.menuTree = false;
    m_flags.fullToolBar = false;
    m_flags.prompt = true;
    m_sessionTemplate = std::make_unique<xfMultiDocTemplate>(m_viewFactory);
    m_queryTemplate = std::make_unique<xfMultiDocTemplate>(xfQueryView::Factory(), &xfQueryDoc::Create);
    m_environment->ResetDrawingStyles();
    return true;
}

void xfWinApp::CopyCommandLine(std::wstring& text) {
    text = xfCollapseApostrophes(m_processCommandLine);
}

int xfWinApp::StoreCommandLine() {
    m_commandLine = m_processCommandLine;
    if (m_commandLine.find(L"/P") != std::wstring::npos) {
        m_flags.prompt = true;
        m_environment->SetStartMode(za400EnvironmentControl::kStartModePrompt, 1);
    }
    return 1;
}

bool xfWinApp::RunClient(int frameResourceId) {
    m_flags.menuTree = true;
    m_flags.prompt = false;
    m_commandLine.clear();
    if (!m_processCommandLine.empty()) {
        CopyCommandLine(m_commandLine);
    }
    xfApplyStartModes(m_commandLine, m_flags);
    m_environment->SetStartMode(za400EnvironmentControl::kStartModePrompt, m_flags.prompt ? 1 : 0);
    m_environment->SetStartMode(za400EnvironmentControl::kStartModeWithoutMenu, 0);

    if (!m_signOn || !m_signOn(m_commandLine)) {
        return false;
    }
    // The user-menu load of the sign-on may have made this a start without a menu.
    if (m_environment->GetStartMode(za400EnvironmentControl::kStartModeWithoutMenu) != 0) {
        m_flags.fullToolBar = false;
        m_flags.prompt = false;
        m_flags.menuTree = false;
    }
    m_flags.directStart = m_environment->GetFirstCommandFlag() != 0;
    // A client started for one command (the C switch) ends with that command's session window.
    const std::vector<std::wstring> switches = Switches(m_commandLine);
    if (std::any_of(switches.begin(), switches.end(), IsParsedCommandSwitch)) {
        m_flags.prompt = false;
        m_flags.menuTree = false;
        m_flags.directStart = true;
        m_flags.endWithSession = true;
    }
    xfSessionWindowOptions& options = xfGetSessionWindowOptions();
    ReadSessionWindowSettings(options);

    if (!CreateMainFrame(frameResourceId)) {
        return true;
    }
    if (!m_flags.firstSession) {
        if (const std::optional<std::wstring> command = xfFindStartCommand(m_commandLine)) {
            m_flags.prompt = false;
            m_flags.menuTree = false;
            m_flags.directStart = true;
            m_flags.endWithSession = true;
            OpenSession(*command);
        }
        m_environment->EnableNotificationChannel(1);
    }
    // Read once the last session window closes: a client started for one command (or for the password
    // change) ends with it.
    options.closeWithLastSession = options.closeWithLastSession || m_flags.endWithSession;
    return true;
}

void xfWinApp::OpenSession(const std::wstring& command) {
    if (m_mainFrame != nullptr) {
        m_mainFrame->OpenSessionWithCommand(command);
    } else if (m_sessionTemplate) {
        m_sessionTemplate->OpenDocumentFile(command, true);
    }
}

void xfWinApp::OpenQueryWindow(const std::wstring& command) {
    if (m_queryTemplate) {
        m_queryTemplate->OpenDocumentFile(command, true);
    }
}

bool xfWinApp::CreateMainFrame(int /*frameResourceId*/) {
    const xfSessionConfig& config = m_environment->GetSessionConfig();
    xfMenuModel menu;
    const std::wstring& menuFile = m_environment->GetMenuFile();
    if (menuFile.empty() || menu.LoadFile(menuFile) == 0) {
        menu.LoadLocalMenu(false);
    }

    xfMainFrameOptions options;
    options.fullToolBar = m_flags.fullToolBar;
    options.menuTree = m_flags.menuTree;
    options.hiddenFrame = config.KVWRID != 0;
    options.singleMenuEntry = menu.GetSingleDirectNode() != nullptr;
    auto* frame = new xfMainFrame(m_environment, options);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->SetSessionTemplate(m_sessionTemplate.get());
    if (!frame->Create()) {
        delete frame;
        return false;
    }
    m_mainFrame = frame;
    // The frame is the run: once it is gone the event loop ends, also when it never was visible.
    QObject::connect(frame, &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });

    xfGetSessionWindowOptions().applicationLogoPath = config.KVISPATH;
    const std::wstring logo = xfChildFrame::LogoLocalPath(config.KVISPATH);
    if (!logo.empty()) {
        const std::filesystem::path localPath = xfToPath(logo);
        std::error_code error;
        if (std::filesystem::exists(localPath, error) ||
            xfDownloadUrl(xfChildFrame::LogoUrl(config.KVISPATH), localPath, m_environment->GetUser(),
                          m_environment->GetPassword(), m_environment->IsSecure() != 0) > 0) {
            const QPixmap small = xfDrawingAndFormatting::CreateIconFromData(localPath, 16, 16);
            const QPixmap big = xfDrawingAndFormatting::CreateIconFromData(localPath, 32, 32);
            if (!small.isNull() && !big.isNull()) {
                QIcon icon;
                icon.addPixmap(small);
                icon.addPixmap(big);
                frame->setWindowIcon(icon);
            }
        }
    }
    if (!config.KVISDES.empty()) {
        frame->setWindowTitle(QString::fromStdWString(config.KVISDES));
    }
    // A hidden start shows nothing; any other start shows the frame maximised.
    if (!frame->IsHiddenStart()) {
        // The window system maximises the frame later; the first session window is sized now, from the
        // frame's client area, so the frame takes the screen's free area before it is shown.
        if (const QScreen* screen = frame->screen()) {
            frame->resize(screen->availableGeometry().size());
        }
        frame->showMaximized();
    }

    const int days = m_environment->GetPasswordExpiryDays();
    if (days >= 0 && days <= 3 &&
        xfIsBuildBeforeExpiryWarning(xfGetHostLink().GetServerEnvironment().KESTRAV_CGI_BUILD)) {
        AskPasswordChange(days);
    }
    if (m_flags.passwordChanged) {
        return true;
    }
    if (days != 0) {
        const auto startWithoutMenu = [this] {
            m_flags.firstSession = true;
            m_flags.fullToolBar = false;
            m_flags.prompt = false;
            m_flags.menuTree = false;
        };
        if (xfMenuNode* entry = menu.GetSingleDirectNode()) {
            startWithoutMenu();
            std::wstring command = xfAsciiUpper(entry->content);
            // The session's values enter the host command quoted, so an apostrophe in them ends nothing.
            xfSubstituteSessionVariables(command, true);
            if (!entry->KEY.empty()) {
                command += L"@@@" + entry->KEY;
            }
            // The session's start command: "Nuova Applicazione" opens it again.
            if (m_environment->GetFirstCommand().empty()) {
                m_environment->SetFirstCommand(command);
            }
            OpenSession(command);
        } else if (!m_environment->GetFirstCommand().empty()) {
            startWithoutMenu();
            OpenSession(m_environment->GetFirstCommand());
        }
    } else {
        // The password has expired and was not changed: the client ends once the loop runs.
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
    return true;
}

void xfWinApp::AskPasswordChange(int days) {
    if (xfStringHostQuestion(kMsgPasswordExpiring, kTextPasswordExpiring, xfMsgIcon::Error, xfMsgButtons::YesNo,
                             {days}) != IDYES) {
        return;
    }
    OpenSession(kChangePasswordCommand);
    m_flags.endWithSession = true;
    m_flags.firstSession = true;
    m_flags.fullToolBar = false;
    m_flags.prompt = false;
    m_flags.menuTree = false;
    m_flags.passwordChanged = true;
}

void xfWinApp::ExitApplication() {
    xfCleanupXmlParser();
}

int xfWinApp::ExitInstance() {
    if (m_exited) {
        return 0;
    }
    m_exited = true;
    if (xfGetHostScreenDialogs() == &m_serviceDialogs) {
        xfSetHostScreenDialogs(nullptr);
    }
    // saved defaults: the dialogs go with the application
    xfSetFormatServiceDialogs(nullptr);
    delete m_mainFrame.data();
    // A fetch still running reads the session's values: it ends before they go.
    xfJoinObjectFetches();
    // So does a grid's commands lookup, which works inside the environment's commands lock.
    xfSubfileControl::JoinLookupWorkers();
    // Every way out ends the run here too (a cancelled sign-on, a signal): the final QUIT of single-job
    // mode goes and the temporary folder is removed. After a closed frame this does nothing more.
    m_environment->Shutdown();
    // The XML parser goes last: until here a fetch or a lookup on another thread, or the final QUIT, may be
    // reading an answer with it, and its clean-up takes every thread's state of it away.
    ExitApplication();
    if (m_endingOnSignal) {
        m_endTimer.reset();
        xfSetMessageBoxHandler(m_boxesBeforeEnd);
        xfResetRequestStop();
    }
    xfInstallRequestWait(false);
    return 0;
}

int xfWinApp::Run() {
    m_starting = true;
    const bool started = InitInstance();
    m_starting = false;
    int result = started ? 0 : 1;
    // A signal during the start ended its dialogs and loops; the main loop then never runs (a quit asked
    // before it starts would be lost in it).
    if (started && !xfRequestStopAsked()) {
        result = QApplication::exec();
    }
    if (xfRequestStopAsked()) {
        EndOnSignal(); // also when the signal came while no loop ran, so its pipe was never read
    }
    ExitInstance();
    // What is left (the toolkit's and the program's objects going, the leak check of a sanitizer build)
    // runs without the watch.
    TellTheWatch(g_runEnded);
    return result;
}

void xfWinApp::EndOnSignal() {
    if (!m_endingOnSignal) {
        m_endingOnSignal = true;
        TellTheWatch(g_signalServed);
        xfTrace(L"xfWinApp: termination signal, the run ends");
        m_boxesBeforeEnd = &xfGetMessageBoxHandler();
        xfSetMessageBoxHandler(&g_answerOk);
        m_endTimer = std::make_unique<QTimer>();
        m_endTimer->setInterval(kEndStepInterval);
        QObject::connect(m_endTimer.get(), &QTimer::timeout, [this] { EndOnSignal(); });
        m_endTimer->start();
    }
    // Menus and dialogs run loops of their own (a modal box, the sign-on dialog): each is closed. Closing
    // them is what ends their loops during the start: until the main loop runs, Qt ignores quit and exit.
    for (int n = 0; n < 16 && QApplication::activePopupWidget() != nullptr; ++n) {
        QApplication::activePopupWidget()->close();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isModal()) {
            continue;
        }
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        } else {
            window->close();
        }
    }
    // Inside the start or a nested loop, every loop is asked to end so the code that opened it returns;
    // the frame is closed only from the main loop (or by Run), where nothing of it is still in use.
    if (m_starting || QThread::currentThread()->loopLevel() > 1) {
        QCoreApplication::exit(0);
        return;
    }
    m_endTimer.reset();
    // Until here no request ran (the start's or a key's work left undone); the end's own now get their time.
    xfAllowEndingRequests(kEndingRequestTime);
    Shutdown();
}

void xfWinApp::Shutdown() {
    if (m_mainFrame != nullptr) {
        xfMessageBoxHandler& previous = xfGetMessageBoxHandler();
        xfSetMessageBoxHandler(&g_answerOk);
        m_mainFrame->close();
        xfSetMessageBoxHandler(&previous);
    }
    m_environment->Shutdown();
    QCoreApplication::quit();
    // Ended in order on a signal: what is left is the loop's return, as after a closed frame.
    if (m_endingOnSignal) {
        TellTheWatch(g_runEnded);
    }
}

bool xfWinApp::GetWindowsVersion(std::wstring& name, int& code) {
    name = L"unknown Windows version";
    code = 0;
    return true;
}

void xfInstallSignalHandlers() {
    if (g_signalPipe[0] >= 0) {
        return;
    }
    // The watch reads its pipe blocking; the handler never blocks on either.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(g_watchPipe, O_CLOEXEC) != 0 ||
        fcntl(g_watchPipe[1], F_SETFL, O_NONBLOCK) != 0) {
        xfTrace(L"xfInstallSignalHandlers: no pipe, signals keep their default");
        return;
    }
    // Blocked on its pipe until a signal comes; it never holds the process's end.
    std::thread(WatchTheEnd).detach();
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        std::array<char, 16> bytes{};
        while (read(g_signalPipe[0], bytes.data(), bytes.size()) > 0) {
        }
        if (xfWinApp* app = xfGetApp()) {
            app->EndOnSignal();
        } else {
            QCoreApplication::quit();
        }
    });
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
