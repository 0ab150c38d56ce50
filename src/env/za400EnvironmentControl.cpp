/*
 * Keeps the state of one client session and ties it to the profile, where hosts, codes and the
 * last choices are remembered between runs. xfInitEnvironment picks the current environment
 * through xfGetEnvironment and fills it from the profile; later setters change host, user and
 * company, and GetCgiUrl derives the request address from them. Shutdown ends the session once,
 * while the host link still exists. Session texts are guarded by m_mutex and drawing styles by
 * m_stylesMutex, since other threads may ask at the same time.
 */
#include "za400EnvironmentControl.h"

#include "ZXMLParser.h"
#include "xfEnvironmentServices.h"
#include "xfFileHelpers.h"
#include "xfPlatformTrace.h"
#include "xfProfile.h"
#include "xfRegistry.h"
#include "xfTrace.h"
#include "xfXml.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Profile slots are numbered from 1, so the history occupies the keys Host1 to Host10.
constexpr int kHostHistorySize = 10;
constexpr int kProcessedCodes = 13;

// Null while no environment has been set; xfGetEnvironment then answers with the default one. The
// pointer does not own its object.
std::atomic<za400EnvironmentControl*> g_current{nullptr};

// The host text up to its first ":".
std::wstring_view hostName(std::wstring_view host) {
    // Without a colon, find gives npos and the whole text is kept; "srv:8080" gives "srv". The
    // result is a view into the argument, so the caller's text must outlive it.
    return host.substr(0, host.find(L':'));
}

std::wstring numbered(const wchar_t* key, int n) {
    return key + std::to_wstring(n);
}

} // namespace

za400EnvironmentControl::za400EnvironmentControl() : xfBaseModel(xfModelKind::Plain) {
    // The locale's separators hold until SetUserSeparators replaces them.
    m_separators = xfSeparatorsFromLocale(xfQueryLocaleSeparators());
}

za400EnvironmentControl::~za400EnvironmentControl() {
    // The exchange needs a variable for the expected value, which it overwrites on failure. The
    // global is cleared only if it still points to this object, so destroying an old environment
    // does not unset a newer one.
    za400EnvironmentControl* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

void za400EnvironmentControl::RunCommand(const std::wstring& /*command*/) {}

void za400EnvironmentControl::RunQueryCommand(const std::wstring& /*command*/) {}

int za400EnvironmentControl::QueueObjectRequest(xfObjectURL& /*request*/) {
    // Nothing is queued here and the request is left as it came.
    return 0;
}

void za400EnvironmentControl::Shutdown() {
    if (m_shutDown) {
        return;
    }
    // Set before the work starts, so a second call, even one made from within a step below,
    // returns at once.
    m_shutDown = true;
    // The shared job of single-job mode ends with the run; without a key no job was started.
    if (m_hostLink && GetSessionConfig().KVMSM != 0 && !m_sharedJobKey.empty()) {
        // The request is filled through the locking getters, so each value is a copy and m_mutex
        // is not held while the request is sent.
        xfFinalQuitRequest quit;
        quit.agentName = GetApplicationName();
        quit.url = GetCgiUrl();
        quit.user = GetUser();
        quit.password = GetPassword();
        quit.jobKey = m_sharedJobKey;
        quit.programKey = m_sharedProgramKey;
        quit.jobName = m_sharedJobName;
        m_hostLink->SendFinalQuit(quit);
    }
    m_dataInterceptorModule.reset();
    RemoveTempDirectory();
    if (m_resetBarPositions) {
        const std::wstring section = GetApplicationName();
        for (const wchar_t* key : {L"ToolBar", L"MenuBar", L"FKeysBarPosition", L"OptionsBarPosition",
                                   L"ServicesCommandsBarPosition"}) {
            // Stores an empty text for each bar under the application's own section, which
            // replaces the position saved there.
            xfWriteProfileString(section, key, L"");
        }
    }
    m_sqlJobs.RemoveAll();
    // Released only after SendFinalQuit, which goes through this link. From here on ReleaseName
    // answers an empty text.
    m_hostLink.reset();
    // The sink installed by xfInitEnvironment serves the whole process, so an environment that is
    // no longer the current one leaves it in place.
    if (xfGetEnvironment() == this) {
        xfSetPlatformTraceSink(nullptr);
    }
}

std::wstring za400EnvironmentControl::GetUser() const {
    // Like the getters below, this returns a copy made under the lock, so the caller's text stays
    // valid while another thread sets a new one.
    std::lock_guard lock(m_mutex);
    return m_user;
}

std::wstring za400EnvironmentControl::GetPassword() const {
    std::lock_guard lock(m_mutex);
    return m_password;
}

std::wstring za400EnvironmentControl::GetCompanyId() const {
    std::lock_guard lock(m_mutex);
    return m_companyId;
}

std::wstring za400EnvironmentControl::GetCgiLibrary() const {
    std::lock_guard lock(m_mutex);
    return m_cgiLibrary;
}

std::wstring za400EnvironmentControl::GetCgiProgram() const {
    std::lock_guard lock(m_mutex);
    return m_cgiProgram;
}

std::wstring za400EnvironmentControl::GetClientId() const {
    std::lock_guard lock(m_mutex);
    return m_clientId;
}

std::wstring za400EnvironmentControl::GetJobName() const {
    std::lock_guard lock(m_mutex);
    return m_jobName;
}

std::wstring za400EnvironmentControl::GetApplicationName() const {
    std::lock_guard lock(m_mutex);
    return m_applicationName;
}

std::wstring za400EnvironmentControl::GetHost() const {
    std::lock_guard lock(m_mutex);
    return m_host;
}

int za400EnvironmentControl::GetPort() const {
    std::lock_guard lock(m_mutex);
    return m_port;
}

int za400EnvironmentControl::GetDefaultPort() const {
    std::lock_guard lock(m_mutex);
    return m_defaultPort;
}

// Takes no lock itself: SetHost and SetUser call it with m_mutex held. Both must call it, because
// the folder names depend on host and user and would otherwise still point to the previous ones.
void za400EnvironmentControl::ForgetUserFolders() {
    // The Notification folder lies inside the per-user host folder too, so it goes with it.
    m_xmlFolder.clear();
    m_logFolder.clear();
    m_userProfileFile.clear();
    m_notificationFolder.clear();
}

void za400EnvironmentControl::SetHost(std::wstring_view host) {
    std::lock_guard lock(m_mutex);
    m_host = host;
    const std::size_t colon = host.find(L':');
    if (colon == std::wstring_view::npos) {
        // A host named without a port is reached on the gateway's own port, never on the one an
        // earlier host text named.
        m_port = kDefaultPort;
    } else {
        // Collects the digits after the first colon and stops at the first other character:
        // "srv:8080x" gives 8080. Capping at INT_MAX on every step keeps the product within long
        // long, however many digits follow, and makes the cast below fit.
        long long port = 0;
        std::size_t i = colon + 1;
        for (; i < host.size() && host[i] >= L'0' && host[i] <= L'9'; ++i) {
            port = std::min<long long>(port * 10 + (host[i] - L'0'), INT_MAX);
        }
        // At least one digit was read. A host text such as "srv:" leaves the port as it was.
        if (i > colon + 1) {
            m_port = static_cast<int>(port);
        }
    }
    ForgetUserFolders();
}

void za400EnvironmentControl::SetUser(std::wstring_view user) {
    // Only trailing blanks go, so a padded "ANNA  " becomes "ANNA"; a user made of blanks alone
    // becomes empty.
    while (!user.empty() && user.back() == L' ') {
        user.remove_suffix(1);
    }
    std::lock_guard lock(m_mutex);
    m_user = user;
    ForgetUserFolders();
}

void za400EnvironmentControl::SetPassword(std::wstring_view password) {
    std::lock_guard lock(m_mutex);
    m_password = password;
}

void za400EnvironmentControl::SetCompanyId(std::wstring_view companyId) {
    {
        // The lock covers just the assignment; the profile write below runs without it.
        std::lock_guard lock(m_mutex);
        m_companyId = companyId;
    }
    // Before sign-on names the gateway there is no host to remember the choice for.
    const std::wstring host = GetHostAndPort();
    if (!host.empty()) {
        // The key carries the port as well, so "srv:80" and "srv:8080" remember separate
        // companies.
        xfWriteProfileString(kApplicationsSection, L"LastInformationSystem-" + host, companyId);
    }
}

std::wstring za400EnvironmentControl::GetStoredCompanyId() {
    const std::wstring host = GetHostAndPort();
    // A read stores the default it answers: an unknown host would leave a choice under an empty name.
    return host.empty() ? std::wstring(L"001")
                        : xfGetProfileString(kApplicationsSection, L"LastInformationSystem-" + host, L"001");
}

// Passes an empty default where GetStoredCompanyId passes "001", so a caller can tell that no
// choice was kept for this host.
std::wstring za400EnvironmentControl::GetKeptCompanyId() {
    const std::wstring host = GetHostAndPort();
    if (host.empty()) {
        return {};
    }
    // Company ids are short codes: a longer kept text is cut, never a reason to read on.
    std::array<wchar_t, 64> buffer{};
    const std::size_t length = xfGetPrivateProfileString(kApplicationsSection, L"LastInformationSystem-" + host, L"",
                                                         buffer.data(), buffer.size(), xfGetIniFileName());
    return std::wstring(buffer.data(), length);
}

void za400EnvironmentControl::SetJobName(std::wstring_view jobName) {
    std::lock_guard lock(m_mutex);
    m_jobName = jobName;
}

void za400EnvironmentControl::SetClientId(std::wstring_view clientId) {
    std::lock_guard lock(m_mutex);
    m_clientId = clientId;
}

void za400EnvironmentControl::SetPort(int port) {
    std::lock_guard lock(m_mutex);
    m_port = port;
}

void za400EnvironmentControl::SetDefaultPort(int port) {
    std::lock_guard lock(m_mutex);
    m_defaultPort = port;
}

void za400EnvironmentControl::SetApplicationName(std::wstring_view name) {
    {
        std::lock_guard lock(m_mutex);
        m_applicationName = name;
    }
    // The profile functions get the name too, which is why xfInitEnvironment calls this before its
    // first profile read.
    xfSetProfileApplicationName(name);
}

// Completes m_host in place: "srv" with port 8080 becomes "srv:8080" and stays so until the next
// SetHost, and GetHost returns the longer text too. SetPort must therefore come before the first
// call, because a text that already has a colon is returned unchanged. An empty host stays empty
// and gets no port.
std::wstring za400EnvironmentControl::GetHostAndPort() {
    std::lock_guard lock(m_mutex);
    if (m_host.empty() || m_host.find(L':') != std::wstring::npos) {
        return m_host;
    }
    m_host += L":" + std::to_wstring(m_port);
    return m_host;
}

std::wstring za400EnvironmentControl::GetCgiUrl() {
    std::lock_guard lock(m_mutex);
    // Built anew on each call, so a change of scheme, library or program shows at once.
    // GetHostAndPort locks m_mutex again on the same thread, so the mutex has to be a recursive
    // one.
    m_cgiUrl =
        (m_secure ? L"https://" : L"http://") + GetHostAndPort() + L"/" + m_cgiLibrary + L"/" + m_cgiProgram;
    return m_cgiUrl;
}

int za400EnvironmentControl::IsSecure() const {
    std::lock_guard lock(m_mutex);
    return m_secure;
}

void za400EnvironmentControl::SetSecure(int secure) {
    std::lock_guard lock(m_mutex);
    m_secure = secure;
}

std::wstring za400EnvironmentControl::GetTrustedCaFile() const {
    std::lock_guard lock(m_mutex);
    return m_trustedCaFile;
}

void za400EnvironmentControl::SetTrustedCaFile(std::wstring_view path) {
    std::lock_guard lock(m_mutex);
    m_trustedCaFile = path;
}

// Appends one entry for each slot, empty ones included. SaveHostHistory relies on this: entry i of
// its list is slot i + 1.
void za400EnvironmentControl::LoadHostHistory(std::vector<std::wstring>& list) const {
    for (int i = 1; i <= kHostHistorySize; ++i) {
        list.push_back(xfGetProfileString(kUserSection, numbered(L"Host", i), L""));
    }
}

void za400EnvironmentControl::SaveHostHistory() {
    const std::wstring host = GetHost();
    // The history holds names without their port, so "srv:80" and "srv:8080" share one entry.
    const std::wstring name(hostName(host));
    const std::wstring upper = xfUpperName(name);
    std::vector<std::wstring> stored;
    LoadHostHistory(stored);
    bool known = false;
    int freeSlot = 0;
    // Slots fill from the front, so the first empty one ends the search. With "A" and "B" stored
    // and "C" coming in, the loop stops at index 2 and "C" goes to Host3. Names are compared in
    // upper case, so "Srv" and "SRV" count as the same host.
    for (int i = 0; i < kHostHistorySize; ++i) {
        if (stored[static_cast<std::size_t>(i)].empty()) {
            freeSlot = i + 1;
            break;
        }
        if (xfUpperName(stored[static_cast<std::size_t>(i)]) == upper) {
            known = true;
            break;
        }
    }
    if (!known) {
        // With all ten slots used the first one is overwritten: the history does not rotate.
        xfWriteProfileString(kUserSection, numbered(L"Host", freeSlot == 0 ? 1 : freeSlot), name);
    }
    // Unlike the history, this keeps the text with its port; xfInitEnvironment reads it back at
    // the next start.
    xfWriteProfileString(kClientServerSection, L"Hostname", host);
}

// Empty slots are skipped, so unlike in LoadHostHistory a position in the list does not tell the
// slot number.
void za400EnvironmentControl::LoadProcessedCodes(std::vector<std::wstring>& list) const {
    for (int i = 1; i <= kProcessedCodes; ++i) {
        std::wstring code = xfGetProfileString(kUserSection, numbered(L"CodiceElaborato", i), L"");
        if (!code.empty()) {
            list.push_back(std::move(code));
        }
    }
}

void za400EnvironmentControl::AddProcessedCode(std::wstring_view code) {
    std::vector<std::wstring> codes;
    LoadProcessedCodes(codes);
    // A code already listed moves to the front instead of appearing twice: adding C to A, B, C
    // gives C, A, B.
    if (auto it = std::find(codes.begin(), codes.end(), code); it != codes.end()) {
        codes.erase(it);
    }
    codes.insert(codes.begin(), std::wstring(code));
    // Rewrites the slots from 1 in the new order. With 13 codes stored and a new one added the
    // list has 14, and the last, the least recently added, is not written.
    for (std::size_t i = 0; i < codes.size() && i < static_cast<std::size_t>(kProcessedCodes); ++i) {
        xfWriteProfileString(kUserSection, numbered(L"CodiceElaborato", static_cast<int>(i) + 1), codes[i]);
    }
}

void za400EnvironmentControl::LoadCurrentShortcut(std::wstring& text) const {
    text = xfGetProfileString(kUserSection, L"CurrentShortcut", L"");
}

void za400EnvironmentControl::SaveCurrentShortcut(std::wstring_view text) {
    xfWriteProfileString(kUserSection, L"CurrentShortcut", text);
}

void za400EnvironmentControl::SaveUserName() {
    xfWriteProfileString(kClientServerSection, L"Username", GetUser());
}

std::wstring za400EnvironmentControl::GetInstallationCode() const {
    std::lock_guard lock(m_mutex);
    return m_installationCode;
}

void za400EnvironmentControl::SetInstallationCode(std::wstring_view code) {
    std::lock_guard lock(m_mutex);
    m_installationCode = code;
}

int za400EnvironmentControl::GetStartMode(int index) const {
    // An index out of range reads as 0, and SetStartMode ignores one, so callers need not check it
    // first.
    return index >= 0 && index < kStartModeFlags ? m_startMode[static_cast<std::size_t>(index)] : 0;
}

void za400EnvironmentControl::SetStartMode(int index, int value) {
    if (index >= 0 && index < kStartModeFlags) {
        m_startMode[static_cast<std::size_t>(index)] = value;
    }
}

void za400EnvironmentControl::EnableNotificationChannel(int on) {
    if (on == 0) {
        SetNotificationWanted(0);
        m_notificationChannel.Close();
        return;
    }
    // Set before the folder test, so the wish for notifications stands even when there is no
    // folder and the channel is not opened.
    SetNotificationWanted(1);
    const std::wstring folder = GetNotificationDirectory();
    if (folder.empty()) {
        return;
    }
    // The names must be in place before Open, which tells whether another client already holds the
    // channel for them.
    m_notificationChannel.SetNames(GetUser(), GetHost(), xfToPath(folder));
    // Another client of the same user and host holds the channel: it stays the one that announces.
    if (m_notificationChannel.Open() != 0) {
        m_notificationChannel.Close();
        return;
    }
    m_notificationChannel.Create();
}

int za400EnvironmentControl::GetInteractionValue(int index) const {
    // Follows the same rule as GetStartMode: out of range reads as 0 and writes nothing.
    return index >= 0 && index < kInteractionValues ? m_interaction[static_cast<std::size_t>(index)] : 0;
}

void za400EnvironmentControl::SetInteractionValue(int index, int value) {
    if (index >= 0 && index < kInteractionValues) {
        m_interaction[static_cast<std::size_t>(index)] = value;
    }
}

xfUserSeparators za400EnvironmentControl::GetUserSeparators() const {
    std::lock_guard lock(m_mutex);
    return m_separators;
}

void za400EnvironmentControl::SetUserSeparators(const xfUserSeparators& separators) {
    std::lock_guard lock(m_mutex);
    m_separators = separators;
}

std::mutex& za400EnvironmentControl::GetCommandsLock() {
    // A function-local static, so there is one lock for the whole process and not one per
    // environment. The same holds for the two SQL locks below, and none of the three is m_mutex.
    static std::mutex lock;
    return lock;
}

std::mutex& za400EnvironmentControl::GetSqlRequestLock() {
    static std::mutex lock;
    return lock;
}

std::mutex& za400EnvironmentControl::GetSqlTransferLock() {
    static std::mutex lock;
    return lock;
}

void za400EnvironmentControl::SetDataInterceptorModule(xfModuleHandle module) {
    // A handle without a deleter would fail when it is destroyed or reset, as Shutdown does. It
    // gets one that does nothing, so the module is carried but not released here.
    if (module && !module.get_deleter()) {
        static void (*const keep)(void*) = [](void*) {};
        module = xfModuleHandle(module.release(), keep);
    }
    m_dataInterceptorModule = std::move(module);
}

std::wstring za400EnvironmentControl::ReleaseName() const {
    return m_hostLink ? m_hostLink->GetReleaseName() : std::wstring();
}

za400EnvironmentControl* xfGetDefaultEnvironment() {
    // Never destroyed: code that runs during static destruction may still ask for the environment.
    static za400EnvironmentControl* const environment = new za400EnvironmentControl();
    return environment;
}

za400EnvironmentControl* xfGetEnvironment() {
    // Loaded once into a local, so the test and the returned value agree even if another thread
    // changes the global in between.
    za400EnvironmentControl* current = g_current.load();
    return current ? current : xfGetDefaultEnvironment();
}

void xfSetEnvironment(za400EnvironmentControl* environment) {
    // Ownership stays with the caller. Passing null brings back the default environment.
    g_current.store(environment);
}

int xfInitEnvironment(std::wstring_view applicationKey) {
    // The XML library's start: its parser, and request documents in UTF-8 until the sign-on learns what the
    // server takes.
    xfInitXmlParser();
    za400EnvironmentControl* env = xfGetEnvironment();
    env->SetApplicationName(applicationKey);
    xfImportOldProfileIfNeeded();
    env->RegisterInstallation();
    env->GetWorkingDirectory();

    const std::wstring host = xfGetProfileString(kClientServerSection, L"Hostname", L"");
    env->SetPrintLog(xfGetProfileBool(kApplicationsSection, L"PrintLog", false) ? 1 : 0);
    env->SetPrintLogOnCGI(xfGetProfileBool(kApplicationsSection, L"PrintLogOnCGI", false) ? 1 : 0);
    env->SetTraceEnabled(xfGetProfileBool(kApplicationsSection, L"TraceEnabled", false) ? 1 : 0);
    // Must come before SetPort below, because SetHost sets the port itself, either from the text
    // or to the default.
    env->SetHost(host);
    env->SetUser(xfGetProfileString(kClientServerSection, L"Username", L""));
    env->SetJobName(xfGetProfileString(kClientServerSection, L"Jobname", L"KV"));
    // The port of a stored "host:port" stays in the host text only.
    env->SetPort(za400EnvironmentControl::kDefaultPort);
    env->SetDefaultPort(za400EnvironmentControl::kDefaultPort);
    // The default "KV" covers a missing entry; this covers one that is stored empty. The user name
    // serves as job name then, and "KV" again when there is no user either.
    if (env->GetJobName().empty()) {
        const std::wstring user = env->GetUser();
        env->SetJobName(user.empty() ? L"KV" : user);
    }
    // Routes platform messages to the trace from here on, until Shutdown of the current
    // environment takes the sink away.
    xfSetPlatformTraceSink([](std::wstring_view line) { xfTrace(line); });
    return 0;
}

void za400EnvironmentControl::ResetDrawingStyles() {
    // Emptying and refilling happen under one lock, so no lookup sees the list without its default
    // style.
    std::lock_guard lock(m_stylesMutex);
    m_drawingStyles.RemoveAndDeleteAll();
    m_drawingStyles.AddDefault();
}

xfDrawingStyle* za400EnvironmentControl::FindDrawingStyle(std::optional<std::wstring_view> name) {
    // The lock covers the lookup only. The pointer is used after it is released, so it must not be
    // kept across ResetDrawingStyles, which empties the list.
    std::lock_guard lock(m_stylesMutex);
    return m_drawingStyles.GetStyle(name);
}

int za400EnvironmentControl::GetFieldColour(std::wstring_view library, xfFieldStyleColour member) const {
    std::lock_guard lock(m_stylesMutex);
    // An empty library name is passed as no name at all, not as a style called "". The lock is
    // held until the colour has been read, so a reset cannot remove the style in between.
    const xfDrawingStyle* style =
        m_drawingStyles.GetStyle(library.empty() ? std::nullopt : std::optional<std::wstring_view>(library));
    if (style == nullptr) {
        // Not even "DEFAULT" (the styles were never reset): the defaults of any style.
        static const xfDrawingStyle defaults;
        style = &defaults;
    }
    return style->GetFieldColour(static_cast<int>(member));
}
