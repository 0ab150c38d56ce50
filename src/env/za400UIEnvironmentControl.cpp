/*
 * Starts companion programs, opens files on the desktop and sends host commands for the running
 * client. LoadUserInterfaceSettings comes first: it makes the object current and loads the stored
 * options. A typical start then finds the program with EnsureComponent, builds an argument vector
 * and passes it to Start, which adds the password apart from the arguments. File openings meet in
 * ShellOpen, which checks the file, hands it to the desktop or xdg-open and leaves the user's
 * message to ReportShellResult. Menu commands go to the active job when there is one, else to a
 * new session window. The desktop and job pointers may be null, so their uses are guarded.
 */
#include "za400UIEnvironmentControl.h"

#include "xfAgentChannel.h"
#include "xfClQuote.h"
#include "xfClock.h"
#include "xfComponents.h"
#include "xfDesktopOpen.h"
#include "xfEnvironmentServices.h"
#include "xfFileHelpers.h"
#include "xfIniFile.h"
#include "xfInstallation.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfObjectURL.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfSignOnSwitches.h"
#include "xfTempNames.h"
#include "xfTrace.h"
#include "xfXmlCmdLine.h"

#include <chrono>
#include <cwctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMsgAttachmentsMissing = 57368;
constexpr unsigned kMsgCommandFailed = 57465;
// Callers compare against kShellFailureLimit and not against this value, so a desktop may return
// any number above 32 for success; 42 is simply what the xdg-open path returns.
constexpr int kShellSuccess = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellDenied = 5;
constexpr int kShellNoAssociation = 31;
// The shell's results up to this one are failures.
constexpr int kShellFailureLimit = 32;

// One row pairs a shell result with its message number and its fallback text. ReportShellResult
// searches the rows for an exact match, so a result of 32 or less without a row shows no box
// unless the file was one the client had just written.
struct ShellMessage {
    int result;
    unsigned id;
    const wchar_t* text;
};
// In the user's language; a local file's box names the file after the text.
const ShellMessage kShellMessages[] = {
    {2, 57346, L"File non trovato."},
    {3, 57346, L"File non trovato."},
    {5, 57415, L"Il sistema ha negato l'accesso al file."},
    {8, 57421, L"Memoria insufficiente per completare l'operazione."},
    {11, 57414, L"Il programma non \u00e8 valido."},
    {26, 57422, L"Il file \u00e8 in uso da un altro programma."},
    {27, 57416, L"L'associazione del tipo di file \u00e8 incompleta o non valida."},
    {28, 57418, L"Il programma non ha risposto in tempo alla richiesta."},
    {29, 57423, L"La richiesta al programma non \u00e8 riuscita."},
    {30, 57417, L"Il programma \u00e8 occupato con altre richieste."},
    {31, 57420, L"Nessun programma del desktop apre questo documento."},
    {32, 57419, L"Una libreria del programma non \u00e8 stata trovata."},
};

struct UiOption {
    xfUiOption option;
    const wchar_t* section;
    const wchar_t* key;
    bool defaultValue;
};
// Each row is read once by LoadUserInterfaceSettings, with the default used where the profile has
// no value. SaveLastUser differs from the rest: it lies in the applications section and defaults
// to on. The constructor has its own list of the same options, so a new option has to be added in
// both places.
const UiOption kUiOptions[] = {
    {xfUiOption::RZAttribute, kUserSection, L"RZAttribute", false},
    {xfUiOption::Point2Comma, kUserSection, L"Point2Comma", false},
    {xfUiOption::DisableCmdSrvTimer, kUserSection, L"DisableCmdSrvTimer", false},
    {xfUiOption::OptimizeGridWidth, kUserSection, L"OptimizeGridWidth", false},
    {xfUiOption::SaveLastUser, kApplicationsSection, L"SaveLastUser", true},
    {xfUiOption::PlaySound, kUserSection, L"PlaySound", false},
    {xfUiOption::DisableSelMulti, kUserSection, L"DisableSelMulti", false},
};

// A command line as an argument vector: words split at blanks, a double-quoted part kept whole.
std::vector<std::wstring> splitWords(std::wstring_view line) {
    // The scan keeps two states: quoted says that blanks belong to the word, any says that a word
    // has begun. Quotes may open in the middle of a word, so /F"a b" c gives "/Fa b" and "c". A
    // quote that is never closed runs to the end of the line, and a tab does not split.
    std::vector<std::wstring> words;
    std::wstring word;
    bool quoted = false;
    bool any = false;
    for (wchar_t c : line) {
        if (c == L'"') {
            quoted = !quoted;
            // A quote alone begins a word, so that "" yields an empty argument and is not lost
            // like a run of blanks.
            any = true;
        } else if (c == L' ' && !quoted) {
            if (any) {
                words.push_back(word);
            }
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // The last word has no blank after it to push it, so it is added here.
    if (any) {
        words.push_back(word);
    }
    return words;
}

} // namespace

int xfOpenerResult(int exitCode) {
    switch (exitCode) {
    case 0:
        return kShellSuccess;
    case 2:
        return kShellFileNotFound;
    default:
        return kShellNoAssociation;
    }
}

// A refusal or a failed start is known at once and comes back only as the return value; the
// callback is then never registered. A return of 42 says only that xdg-open is running, and its
// exit status later decides the result passed to the callback.
int xfOpenWithDesktop(const std::wstring& file, std::function<void(int result)> ended) {
    if (xfCheckDesktopOpen(file) != xfDesktopOpenVerdict::Open) {
        xfTraceFormat(L"xfOpenWithDesktop: %s is not handed to the opener", file);
        return kShellDenied;
    }
    xfProcessRequest request;
    request.argv = {L"xdg-open", xfDesktopOpenTarget(file)};
    xfProcessLauncher& launcher = xfGetProcessLauncher();
    const pid_t pid = launcher.Start(request);
    if (pid <= 0) {
        return kShellFileNotFound;
    }
    // Calling an empty std::function throws, so nothing is registered for a caller that gave no
    // callback.
    if (ended) {
        launcher.WhenEnded(pid, [ended = std::move(ended)](int exitCode) { ended(xfOpenerResult(exitCode)); });
    }
    return kShellSuccess;
}

za400UIEnvironmentControl::za400UIEnvironmentControl() {
    for (auto option : {xfUiOption::RZAttribute, xfUiOption::Point2Comma, xfUiOption::DisableCmdSrvTimer,
                        xfUiOption::OptimizeGridWidth, xfUiOption::SaveLastUser, xfUiOption::PlaySound,
                        xfUiOption::DisableSelMulti}) {
        // Until LoadUserInterfaceSettings has read the profile every option is off, even
        // SaveLastUser, whose stored default is on.
        SetOption(option, 0);
    }
    SetLookupRunning(1);
}

za400UIEnvironmentControl::~za400UIEnvironmentControl() {
    if (IsShutDown() || xfGetEnvironment() == this) {
        // Only an environment that ran its start owns a settings section worth clearing.
        if (!GetApplicationName().empty()) {
            SaveCurrentShortcut(L"");
        }
    }
}

int za400UIEnvironmentControl::LoadUserInterfaceSettings(std::wstring_view applicationKey) {
    // The environment is made current before the start runs, so that code which asks
    // xfGetEnvironment during the start finds this object. The settings below are read only after
    // that start.
    xfSetEnvironment(this);
    xfInitEnvironment(applicationKey);
    SetCompanyId(GetStoredCompanyId());
    SetWorkBookModeFlag(xfGetProfileBool(kUserSection, L"WorkBookMode", false) ? 1 : 0);
    SetMaximizeSessionFlag(xfGetProfileBool(kUserSection, L"MaximizeSession", false) ? 1 : 0);
    for (const auto& o : kUiOptions) {
        SetOption(o.option, xfGetProfileBool(o.section, o.key, o.defaultValue) ? 1 : 0);
    }
    SetCommandsBarFlag(xfGetProfileBool(kUserSection, L"CommandsBar", true) ? 1 : 0);

    // The plug-in runs inside the client with every key the user submits: its path comes only from the
    // machine's configuration (the installation record, the machine's old profile file), never from
    // settings a user can write.
    std::wstring folder = xfIniReadValue(xfOldProfileFile(), L"KVDATAINTERCEPTOR", L"DirectoryInstallazione")
                              .value_or(L"")
                              .substr(0, 511);
    std::wstring path;
    // The installation record wins. Only when it has no path and the old profile names a folder is
    // the program registered and its path built from that folder. With neither source the path
    // handed on is normally empty, meaning that there is no plug-in to load.
    if (!xfGetInstalledProgramPath(L"KVDATAINTERCEPTOR", path) && !folder.empty()) {
        xfRegisterProgram(L"KVDATAINTERCEPTOR", folder, L"KVDI.DLL");
        path = xfFromPath(xfToPath(folder) / "KVDI.DLL");
    }
    SetDataInterceptorLibrary(path);
    // The query program of this build lies beside the client: the statements of the forms run with it.
    xfRegisterQueryProgram(xfGetFileFolder(xfGetModuleFileName()));
    return 0;
}

// The profile and the flag are changed together: the flag serves the running client, the profile
// the next start, where LoadUserInterfaceSettings reads it back. Any value but 0 is stored as
// true, while the flag gets the number as given.
void za400UIEnvironmentControl::SetMaximizeSession(int on) {
    xfWriteProfileBool(kUserSection, L"MaximizeSession", on != 0);
    SetMaximizeSessionFlag(on);
}

void za400UIEnvironmentControl::SetCommandsBar(int on) {
    xfWriteProfileBool(kUserSection, L"CommandsBar", on != 0);
    SetCommandsBarFlag(on);
}

void za400UIEnvironmentControl::SetWorkBookMode(int on) {
    xfWriteProfileBool(kUserSection, L"WorkBookMode", on != 0);
}

void za400UIEnvironmentControl::RunCommand(const std::wstring& command) {
    if (m_desktop) {
        m_desktop->OpenCommandWindow(command, false);
    }
}

void za400UIEnvironmentControl::RunQueryCommand(const std::wstring& command) {
    if (!m_desktop) {
        return;
    }
    // A bare statement runs for the active session's host job, so that the query window can send updates
    // to that job's programs: "@job@K18@KPGM18@statement".
    std::wstring name;
    std::wstring jobKey;
    std::wstring programKey;
    // A command that already begins with '@' carries its own job prefix and is passed on
    // unchanged. The '@' is also the separator, so a job whose name or keys contain one cannot be
    // written in this form, and the statement then goes without a job. For name JOB1 and keys 7
    // and 9, the statement S becomes "@JOB1@7@9@S".
    if (!command.starts_with(L'@') && m_activeJob != nullptr &&
        m_activeJob->GetJobKeys(name, jobKey, programKey) &&
        (name + jobKey + programKey).find(L'@') == std::wstring::npos) {
        m_desktop->OpenCommandWindow(L"@" + name + L"@" + jobKey + L"@" + programKey + L"@" + command, true);
        return;
    }
    m_desktop->OpenCommandWindow(command, true);
}

// The request is taken by value, so the password is added to this copy and the caller's request
// stays without it. The pid is written even when the start fails, and is then 0 or below; a caller
// has to test it before waiting on it.
bool za400UIEnvironmentControl::Start(xfProcessRequest request, const std::wstring& password, pid_t* pid) {
    xfPassPassword(request, password);
    const pid_t started = xfStartProcess(request);
    if (pid) {
        *pid = started;
    }
    return started > 0;
}

std::wstring za400UIEnvironmentControl::GetServiceFilesDirectory() {
    const std::wstring work = GetWorkingDirectory();
    if (work.empty()) {
        return {};
    }
    const std::filesystem::path folder = xfToPath(work) / "ServiceFiles";
    std::error_code ec;
    // The error code form keeps a failure from throwing. The result is not examined, so the
    // returned path does not prove that the folder exists; an existing folder is no error.
    std::filesystem::create_directories(folder, ec);
    return xfFromPath(folder);
}

std::vector<std::wstring> xfSplitProgramLine(std::wstring_view line) {
    return splitWords(line);
}

namespace {
// A local static gives one fetcher for the whole process, shared by all environments and
// constructed at first use, whatever the order in which other static objects are initialised. It
// starts empty, which QueueObjectRequest takes as the sign to use the broker.
za400UIEnvironmentControl::ObjectFetcher& TheObjectFetcher() {
    static za400UIEnvironmentControl::ObjectFetcher fetcher;
    return fetcher;
}
} // namespace

void za400UIEnvironmentControl::SetObjectFetcher(ObjectFetcher fetcher) {
    TheObjectFetcher() = std::move(fetcher);
}

int za400UIEnvironmentControl::QueueObjectRequest(xfObjectURL& request) {
    if (TheObjectFetcher()) {
        return TheObjectFetcher()(request);
    }
    return StartObjectBroker(request.GetLaunch());
}

int za400UIEnvironmentControl::StartObjectBroker(const xfObjectLaunch& r) {
    std::wstring program;
    if (EnsureComponent(kComponentObjectBroker, program) != 0) {
        return 0;
    }
    // This has to be asked before Start: afterwards a broker that was already there could not be
    // told from the one just started. One that was already running needs no waiting.
    const bool wasRunning = xfAgentIsRunning(kObjectBrokerTitle);
    xfProcessRequest request;
    request.argv = {program,
                    L"/O" + r.object,
                    L"/H" + r.host,
                    L"/U" + r.user,
                    L"/L" + r.library,
                    L"/G" + r.cgiProgram,
                    L"/C" + r.cacheFolder,
                    L"/A" + GetInstallDirectory(),
                    L"/W" + GetApplicationName(),
                    L"/S" + SecureFlag()};
    Start(request, r.password);
    // The loop ends as soon as the broker answers to its title, and after ten pauses of 250 ms,
    // 2.5 seconds, at the latest. Running out of time is not reported: the method returns 1 once
    // the program was found.
    for (int i = 0; !wasRunning && i < 10 && !xfAgentIsRunning(kObjectBrokerTitle); ++i) {
        xfPause(std::chrono::milliseconds(250));
    }
    return 1;
}

int za400UIEnvironmentControl::ShellExecuteWithMessage(const std::wstring& verb, const std::wstring& file,
                                                       const std::wstring& parameters,
                                                       const std::wstring& folder, int showMode) {
    return ShellOpen(verb, file, parameters, folder, showMode, false);
}

int za400UIEnvironmentControl::OpenWrittenFile(const std::wstring& file) {
    return ShellOpen(L"", file, L"", L"", 1, true);
}

int za400UIEnvironmentControl::ShellOpen(const std::wstring& verb, const std::wstring& file,
                                         const std::wstring& parameters, const std::wstring& folder,
                                         int showMode, bool written) {
    // Whatever desktop is installed, a file it would run never reaches it.
    if (xfCheckDesktopOpen(file) != xfDesktopOpenVerdict::Open || (m_desktop && m_desktop->WouldRun(file))) {
        xfTraceFormat(L"ShellExecuteWithMessage: %s refused", file);
        xfMessageBoxRequest box;
        box.messageId = kMsgOpenRefused;
        box.text = L"Il file non viene aperto: il sistema lo eseguirebbe come programma.\n\n" + file;
        box.icon = xfMsgIcon::Error;
        xfMessageBox(box);
        return kShellDenied;
    }
    const std::wstring target = xfDesktopOpenTarget(file);
    // An opener that started may still find nothing to open the file with: its end says so, later, and
    // the user is told then; the user interface does not wait for it.
    const auto report = [written, file](int result) { ReportShellResult(result, written, file); };
    // The callback holds copies of the file name and the flag and calls a static method, because
    // it may run long after this call has returned. With an opener that starts but finds no
    // program, the result here is 42 and no box appears; the callback later brings 31, and that
    // shows the box. Messages name the file as the caller gave it, not the target derived from it.
    const int result = m_desktop ? m_desktop->ShellExecute(verb, target, parameters, folder, showMode, report)
                                 : xfOpenWithDesktop(target);
    ReportShellResult(result, written, file);
    return result;
}

void za400UIEnvironmentControl::ReportShellResult(int result, bool written, const std::wstring& file) {
    // Success is silent, so the method can be called for both the immediate and the later result
    // of one opening without showing a box for a mere start.
    if (result > kShellFailureLimit) {
        return;
    }
    // For a file the client has just written the cause does not matter to the user, so every
    // failure gives the same information box and the table is not searched.
    if (written) {
        xfMessageBoxRequest box;
        box.messageId = kMsgWrittenNotOpened;
        box.text = xfLoadString(kMsgWrittenNotOpened, L"Il file è stato scritto, ma nessun programma del desktop lo "
                                                      L"apre:") +
                   L"\n\n" + file;
        box.icon = xfMsgIcon::Information;
        xfMessageBox(box);
        return;
    }
    // A file of this machine (one the client saved, as a document fetched from the host) is named with
    // its place, so that the user can find it; an address is named as it is.
    const bool local = file.starts_with(L'/');
    for (const auto& m : kShellMessages) {
        if (m.result == result) {
            xfMessageBoxRequest box;
            box.messageId = m.id;
            // The extra line appears only for result 31 on a path that begins with '/': the
            // document is there and only a program for it is lacking. "/tmp/a.pdf" gives the
            // message, a blank line, "Il file è salvato in:" and then the path; a web address
            // follows the message directly.
            box.text = xfLoadString(m.id, m.text) + L"\n\n" +
                       (local && result == kShellNoAssociation ? L"Il file \u00e8 salvato in:\n" : L"") + file;
            box.icon = xfMsgIcon::Error;
            xfMessageBox(box);
            break;
        }
    }
}

void za400UIEnvironmentControl::OpenMailReference(const std::wstring& reference) {
    ShellExecuteWithMessage(L"", reference, L"", L"", 1);
}

void za400UIEnvironmentControl::StartMailAgent(const std::wstring& file) {
    std::wstring program;
    if (EnsureComponent(kComponentMailAgent, program) != 0) {
        return;
    }
    xfProcessRequest request;
    request.argv = {program,
                    L"/U" + GetUser(),
                    L"/H" + GetHostAndPort(),
                    L"/A" + GetApplicationName(),
                    L"/C" + GetCgiProgram(),
                    L"/F" + file,
                    L"/KTRUE",
                    L"/S" + SecureFlag()};
    Start(request, GetPassword());
}

int za400UIEnvironmentControl::StartSiblingProgram(const std::wstring& file,
                                                   const std::wstring& description) {
    std::wstring program;
    if (EnsureComponent(kComponentMailAgent, program) != 0) {
        return 0;
    }
    xfProcessRequest request;
    // This is the same component as in StartMailAgent, told apart by /KFALSE against /KTRUE, and
    // it is started without host, application or password. An empty description is sent as one
    // blank, so that the switch reads "/D " and still has a value.
    request.argv = {program,      L"/U" + GetUser(),
                    L"/F" + file, L"/D" + (description.empty() ? L" " : description),
                    L"/KFALSE",   L"/S" + SecureFlag()};
    Start(request, L"");
    return 1;
}

bool za400UIEnvironmentControl::StartUpdater() {
    xfTrace(L"Velumo");
    const fs::path program = xfToPath(GetComponentDirectory()) / "VELUMO.EXE";
    xfTrace(xfFromPath(program));
    // The updater replaces the client's own files: it runs only when the machine's key vouches for it.
    fs::path signature = program;
    // The += of a path appends to the file name without a separator, so the signature is looked
    // for beside the program, under its full name plus the suffix. A slash here would look for it
    // inside a folder named after the program.
    signature += kSignatureSuffix;
    if (!xfVerifyDetachedSignature(program, signature, xfGetComponentPublicKey())) {
        xfTrace(L"Velumo: the signature does not verify");
        xfMessageBoxRequest box;
        box.messageId = kMsgUpdaterRefused;
        box.text = kTextUpdaterRefused;
        box.icon = xfMsgIcon::Error;
        xfMessageBox(box);
        return false;
    }
    xfProcessRequest request;
    request.argv = {xfFromPath(program),
                    L"/H" + GetHostAndPort(),
                    L"/U" + GetUser(),
                    L"/S" + SecureFlag(),
                    L"/A" + GetApplicationName(),
                    L"/L" + GetServerReleaseName(),
                    L"/C[" + GetSignOnText() + L"]"};
    if (!Start(request, GetPassword())) {
        xfMessageBoxRequest box;
        // The updater's failed start borrows the "file not found" row, which is the first of the
        // table. Moving another row to the front would change this message.
        box.messageId = kShellMessages[0].id;
        box.text = kShellMessages[0].text;
        box.icon = xfMsgIcon::Error;
        xfMessageBox(box);
        return false;
    }
    return true;
}

bool za400UIEnvironmentControl::StartHelpAgent(const std::wstring& parameterFile) {
    // The agent is started only when nothing answers to its title, and then gets a fixed two
    // seconds to begin listening. If its component is missing, the method goes on to the second
    // check below, which disposes of the file.
    if (!xfAgentIsRunning(kHelpAgentTitle)) {
        std::wstring program;
        if (EnsureComponent(kComponentHelpAgent, program) == 0) {
            xfProcessRequest request;
            request.argv = {program};
            Start(request, L"");
            xfPause(std::chrono::milliseconds(2000));
        }
    }
    // An empty name is allowed: the call then only makes sure that the agent has been started.
    // This also covers a failed WriteHelpAgentFile, whose empty result can be passed straight in.
    if (parameterFile.empty()) {
        return false;
    }
    // The agent is asked again because it may have failed to start or may still not listen after
    // the pause. The name is accepted with or without its switch: "/tmp/x" is sent as "/F/tmp/x",
    // and "/F/tmp/x" is not given a second prefix.
    if (!xfAgentIsRunning(kHelpAgentTitle) ||
        !xfAgentPost(kHelpAgentTitle,
                     parameterFile.starts_with(L"/F") ? parameterFile : L"/F" + parameterFile)) {
        std::error_code ec;
        // A file the agent did not take has no reader left, and it can hold the user's password,
        // so it is deleted here. The switch is cut off first, since "/F/tmp/x" is not the path of
        // the file. A failed deletion is ignored.
        fs::remove(xfToPath(parameterFile.starts_with(L"/F") ? parameterFile.substr(2) : parameterFile), ec);
        return false;
    }
    return true;
}

std::wstring za400UIEnvironmentControl::WriteHelpAgentFile(const wchar_t* prefix,
                                                           const xfHelpAgentArgs& args) {
    const xfSessionConfig& config = GetSessionConfig();
    xfXmlCmdLine document;
    // An argument without a value is left out of the document, while one with an empty value is
    // still written; the two are different statements to the agent.
    const auto add = [&document](const wchar_t* name, const std::optional<std::wstring>& value) {
        if (value) {
            document.AddArg(name, *value);
        }
    };
    document.AddArg(L"HOST", GetHostAndPort());
    document.AddArg(L"USR", GetUser());
    document.AddArg(L"PWD", GetPassword());
    add(L"DSPFN", args.displayFileName);
    document.AddArg(L"DSPFL", args.library);
    add(L"FMTN", args.formatName);
    add(L"FLDN", args.fieldName);
    document.AddArg(L"APP", config.KVAPPN);
    document.AddArg(L"SES", config.KVSESI);
    if (args.path && !config.KVHPTH.empty()) {
        document.AddArg(L"HPTH", config.KVHPTH);
    }
    add(L"PATH", args.path);
    add(L"KEYUN", args.key);
    if (IsSecure()) {
        document.AddArg(L"SSL", L"Y");
    }
    add(L"DSPFT", args.screenText);
    if (args.ccsid) {
        document.AddArg(L"CCSID", std::to_wstring(*args.ccsid));
    }
    std::wstring file = xfFromPath(xfGetTempFileName(prefix));
    // The name is tested first, because without a temporary file there is nothing to save to. Both
    // failures give an empty name.
    if (file.empty() || !document.Save(xfToPath(file))) {
        return {};
    }
    return file;
}

int za400UIEnvironmentControl::RequestFieldHelp(const xfFieldHelpInfo* field) {
    // Help on a field never starts the agent by itself: 0 tells the caller that none is listening.
    // After this test the result is 1 even when no job is active or the agent does not take the
    // file.
    if (!xfAgentIsRunning(kHelpAgentTitle)) {
        return 0;
    }
    if (!m_activeJob) {
        return 1;
    }
    std::wstring file;
    std::wstring program;
    if (field && EnsureComponent(kComponentHelpAgent, program) == 0) {
        xfHelpAgentArgs args;
        args.displayFileName = m_activeJob->GetDisplayFileName();
        args.library = m_activeJob->GetDisplayFileLibrary();
        args.formatName = field->formatName;
        // The field is named by its format and its own name run together without a separator:
        // format "F1" and field "CUST" give "F1CUST".
        args.fieldName = field->formatName + field->fieldName;
        if (!field->keyUnit.empty()) {
            args.key = field->keyUnit;
        }
        const std::wstring keys = m_activeJob->GetFunctionKeyText();
        if (!keys.empty()) {
            args.screenText = keys;
        }
        file = WriteHelpAgentFile(L"@HP", args);
    }
    StartHelpAgent(file);
    return 1;
}

int za400UIEnvironmentControl::StartObjectViewer(const xfObjectLaunch& o) {
    std::wstring program;
    if (EnsureComponent(kComponentViewer, program) != 0) {
        return 0;
    }
    xfProcessRequest request;
    request.argv = {program, L"/O" + o.currentUrl, L"/H" + o.host, L"/U" + o.user};
    Start(request, o.password);
    return 1;
}

int za400UIEnvironmentControl::StartEmbeddedObjectProgram(const xfObjectLaunch& o, bool readOnly,
                                                          pid_t& pid) {
    std::wstring program;
    if (EnsureComponent(kComponentEmbedded, program) != 0) {
        xfMessageBoxRequest box;
        box.messageId = kMsgAttachmentsMissing;
        box.text = L"Gestore allegati non installato.";
        xfMessageBox(box);
        return 0;
    }
    xfProcessRequest request;
    request.argv = {program,           L"/O" + o.object,     L"/H" + o.host,       L"/U" + o.user,
                    L"/L" + o.library, L"/G" + o.cgiProgram, L"/C" + o.cacheFolder};
    if (readOnly) {
        request.argv.emplace_back(L"/R");
    }
    // The result 1 means that the program was found, not that it runs: after a failed start pid is
    // 0 or below. When the component is missing, pid is left as the caller had it.
    Start(request, o.password, &pid);
    return 1;
}

int za400UIEnvironmentControl::StartReportEditor(const std::wstring& hostAnswer,
                                                 const std::wstring& displayFile,
                                                 const std::wstring& displayFileName,
                                                 const std::wstring& printFileLibrary,
                                                 const std::wstring& windowHandle) {
    std::wstring folder;
    std::wstring program;
    // Both the folder and the program path have to be found in the installation record. If either
    // is absent the install page opens in place of the editor.
    if (xfGetInstallDirectory(L"QDRRPTEDITOR", folder) &&
        xfGetInstalledProgramPath(L"QDRRPTEDITOR", program)) {
        const std::wstring file = xfFromPath(xfGetTempFileName(L"@KV"));
        const xfSessionConfig& config = GetSessionConfig();
        xfXmlCmdLine document;
        document.AddArg(L"DSPFNAME", displayFileName);
        document.AddArg(L"USER", GetUser());
        // The editor finds the password in its environment; the file names the place only.
        document.AddArg(L"PWD", L"");
        document.AddArg(L"APPNAME", GetApplicationName());
        document.AddArg(L"KVGRPID", config.KVGRPID);
        document.AddArg(L"LANGID", config.KVLANGID);
        document.AddArg(L"HOST", GetHostAndPort());
        document.AddArg(L"PRTFILIB", printFileLibrary);
        document.AddArg(L"HOSTRSP", hostAnswer);
        document.AddArg(L"DSPF", displayFile);
        document.AddArg(L"WNDH", windowHandle);
        // Without a written parameter file the editor is not started, since that file is its only
        // argument. The method returns 1 in this case too.
        if (!file.empty() && document.Save(xfToPath(file))) {
            xfProcessRequest request;
            request.argv = {program, L"/F" + file};
            Start(request, GetPassword());
        }
    } else {
        // The install page is asked for the way the host is reached: over HTTPS when secure.
        ShellExecuteWithMessage(L"",
                                (IsSecure() ? L"https://" : L"http://") + GetHostAndPort() +
                                    L"/Kestrav400/qdrreporteditor/install.htm",
                                L"", L"", 1);
    }
    return 1;
}

std::vector<std::wstring> xfClientInstanceSwitches(const std::wstring& arguments, std::wstring* password) {
    std::vector<std::wstring> switches;
    const xfCommandLine line((L" " + arguments).c_str());
    for (int i = 1; i <= line.GetCount(); ++i) {
        const std::wstring argument = line.GetArgument(i);
        // A password switch is kept out of the list even when the caller gave no place for its
        // value. The first two characters are the switch itself, so "/WABC" yields "ABC"; of
        // several password switches the last one counts.
        if (!xfIsPasswordSwitch(argument)) {
            switches.push_back(argument);
        } else if (password != nullptr) {
            *password = argument.substr(2);
        }
    }
    return switches;
}

void za400UIEnvironmentControl::StartClientInstance(const std::wstring& arguments) {
    xfProcessRequest request;
    request.argv = {
        xfFromPath(xfToPath(GetInstallDirectory()) / xfToPath(xfClientProgramFile(GetApplicationName())))};
    std::wstring password;
    // The call runs completely before the first pass of the loop, so password is already filled
    // when Start is reached. The returned vector lives until the loop ends, which lets its strings
    // be moved out.
    for (std::wstring& argument : xfClientInstanceSwitches(arguments, &password)) {
        request.argv.push_back(std::move(argument));
    }
    Start(request, password);
}

void za400UIEnvironmentControl::RunProgram(const std::wstring& commandLine) {
    if (commandLine.starts_with(L"KESTRAV400.EXE")) {
        // The program name has 14 characters and position 14 is the separator, so the arguments
        // begin at 15: "KESTRAV400.EXE /UANNA" leaves "/UANNA". The size test keeps substr from
        // throwing on a line that is the bare name. The comparison is case-sensitive.
        StartClientInstance(commandLine.size() > 15 ? commandLine.substr(15) : std::wstring());
        return;
    }
    // A bare program name is found through PATH, where the Windows client asked its App Paths.
    xfProcessRequest request;
    request.argv = splitWords(commandLine);
    // A line of blanks gives no words, and there would be no program to start, so it is reported
    // like a failed start.
    if (request.argv.empty() || !Start(request, L"")) {
        xfMessageBoxRequest box;
        box.messageId = kMsgCommandFailed;
        box.text = L"Errore in esecuzione comando:\n" + commandLine;
        box.icon = xfMsgIcon::Error;
        xfMessageBox(box);
    }
}

// An active job gets the command in its own session. Without one it goes to RunCommand, which does
// nothing when no desktop is installed.
void za400UIEnvironmentControl::DispatchCommand(const std::wstring& command) {
    if (m_activeJob) {
        m_activeJob->SubmitStartCommand(command);
    } else {
        RunCommand(command);
    }
}

void za400UIEnvironmentControl::RunPrintCommand() {
    if (m_desktop) {
        m_desktop->SetWaitCursor(true);
    }
    const wchar_t change = GetSessionConfig().KVENCHGU;
    std::wstring command = L"CALL KVPRTR PARM('*LOCAL' " + xfClString(GetUser());
    // A setting of '*' leaves the second parameter out of the call altogether; 'Y' is passed as
    // 'Y' and any other value as 'N'.
    if (change != L'*') {
        command += change == L'Y' ? L" 'Y'" : L" 'N'";
    }
    command += L")";
    DispatchCommand(command);
    if (m_desktop) {
        m_desktop->SetWaitCursor(false);
    }
}

// A menu item builds a command only when its setting permits it. For a disabled item or an unknown
// number the command stays empty and nothing is sent.
void za400UIEnvironmentControl::RunJobsCommand(int menuId) {
    const xfSessionConfig& config = GetSessionConfig();
    std::wstring command;
    if (menuId == 5000 && config.KVENDUJ) {
        command = L"CALL KVLISTJOBC";
    } else if (menuId == 5001 && config.KVENWAJ) {
        command = L"CALL KVWAJR";
    } else if (menuId == 5002 && config.KVENMSG) {
        command = L"CALL KVMSGR";
    } else if (menuId == 5003 && config.KVENMSOS != L'*' && config.KVENMSOS != L'N') {
        // The settings '*' and 'N' have already been ruled out, so 'Y' passes 'Y' and every other
        // value passes 'N'. With 'Y' the command is CALL KVMSGN PARM('Y' '' '').
        command = std::wstring(L"CALL KVMSGN PARM('") + (config.KVENMSOS == L'Y' ? L"Y" : L"N") + L"' '' '')";
    }
    if (!command.empty()) {
        DispatchCommand(command);
    }
}

void za400UIEnvironmentControl::SendSubfileMessage(int code) {
    if (!m_activeJob) {
        return;
    }
    if (xfBaseModel* target = m_activeJob->FindSubfileMessageTarget()) {
        target->UpdateAllObservers(nullptr, xfSubfileMessage(code, 0, 0, 0));
    }
}

za400UIEnvironmentControl* xfGetUIEnvironment() {
    // Once an environment of the user interface has made itself current (its start settings), it is the
    // one: the running client's, with its sign-on, its desktop and its windows.
    if (auto* current = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
        return current;
    }
    // The fallback is created once and never deleted, so its destructor does not run at program
    // end, when other static objects may already be gone.
    static za400UIEnvironmentControl* const environment = new za400UIEnvironmentControl();
    return environment;
}

const fs::path& za400UIEnvironmentControl::LoadIconLibrary() {
    const auto take = [this](const std::wstring& path) {
        std::error_code ec;
        if (!path.empty() && fs::is_directory(xfToPath(path), ec)) {
            m_iconLibrary = xfToPath(path);
        } else {
            m_iconLibraryMissing = true;
        }
    };
    // Either of these two marks is final: a folder that was found, or a failure that is not tried
    // again in this object. Each path through take sets one of them.
    if (!m_iconLibrary.empty() || m_iconLibraryMissing) {
        return m_iconLibrary;
    }
    if (m_iconLibraryFetch.valid()) {
        // A wait of zero seconds only asks for the state, so drawing is not held up. The get
        // empties the future, and take then has to record the outcome, or the next call would
        // begin a second fetch.
        if (m_iconLibraryFetch.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            take(m_iconLibraryFetch.get());
        }
        return m_iconLibrary;
    }
    std::wstring path;
    if (LocateComponent(kComponentIconLibrary, path) == 0 || path.empty()) {
        take(path);
        return m_iconLibrary;
    }
    // The fetch carries all it needs, the host link too: the environment may shut down and let its link go
    // while the download still runs.
    m_iconLibraryFetch =
        std::async(std::launch::async, [fetch = PrepareComponentFetch(kComponentIconLibrary, path)] {
            // Failure travels as an empty string, which take records as missing. The explicit
            // async launch matters: a deferred task would never report itself ready to the zero
            // wait above. Destroying a future from std::async waits for its task, so deleting the
            // environment during a fetch blocks until the fetch ends.
            return RunComponentFetch(fetch) == 0 ? fetch.path : std::wstring();
        });
    return m_iconLibrary;
}
