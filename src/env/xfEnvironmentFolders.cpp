// The folder operations of za400EnvironmentControl (layout in xfEnvironmentFolders.h).
#include "xfEnvironmentFolders.h"

#include "xfFileHelpers.h"
#include "xfFolders.h"
#include "xfInstallation.h"
#include "xfPathConfinement.h"
#include "xfProfile.h"
#include "xfRegistryString.h"
#include "xfTempNames.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Works out the folders the environment uses, creates most of them and keeps the results in
// members. The getters build on one another: log, notification and user profile paths come from
// the Xml folder, which like the objects cache lies in the work folder, which may fall back to the
// installation folder. Many hold m_mutex while calling another getter that locks it again, so it
// has to be a recursive mutex. An empty string means that no folder could be named; it also marks
// a member as not yet filled, so a failed lookup is tried again at the next call.
const wchar_t kReleaseOfThisClient[] = L"KESTRAV400";

// Removes trailing separators (a lone "/" stays); true when any was removed.
bool stripTrailingSeparators(std::wstring& folder) {
    // The old length tells whether anything was cut, and GetInstallDirectory writes the setting
    // back only then. "/opt/k//" becomes "/opt/k" and gives true.
    const std::size_t size = folder.size();
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) {
        folder.pop_back();
    }
    return folder.size() != size;
}

std::wstring join(const std::wstring& folder, const char* name) {
    return xfFromPath(xfToPath(folder) / name);
}

bool markerSet(const std::wstring& application, const wchar_t* marker) {
    // A marker that was never written reads as empty and so counts as not set.
    return xfRegistryString(L"Software\\ZOL Srl\\" + application + L"\\" + marker, L"").Get() == L"TRUE";
}

void setMarker(const std::wstring& application, const wchar_t* marker) {
    xfRegistryString(L"Software\\ZOL Srl\\" + application + L"\\" + marker, L"").Set(L"TRUE");
}

// A part of the per-user host folder: kept empty when empty (the level is left out, as the Windows client's
// doubled separator did), the text itself when it is a plain folder name; none otherwise. A text is never
// reduced to a part of it, so two users or two hosts never meet in one folder.
std::optional<std::wstring> folderLevel(std::wstring_view text) {
    if (text.empty() || xfIsPlainFolderName(text)) {
        return std::wstring(text);
    }
    return std::nullopt;
}

// The host of a host text without its port: the text before the first ":", or a bracketed address
// ("[::1]:4400" gives "[::1]", whose own colons are no port). None when the brackets do not close before
// the port.
std::optional<std::wstring_view> hostWithoutPort(std::wstring_view host) {
    if (!host.starts_with(L'[')) {
        // "h:4400" gives "h". Without a colon, find returns npos and substr takes the whole text.
        return host.substr(0, host.find(L':'));
    }
    const std::size_t close = host.find(L']');
    // After the closing bracket only the end of the text or a colon may follow: "[::1]" and
    // "[::1]:4400" pass, "[::1]x" does not. The length is checked before the character is read.
    if (close == std::wstring_view::npos || (close + 1 < host.size() && host[close + 1] != L':')) {
        return std::nullopt;
    }
    return host.substr(0, close + 1);
}

} // namespace

// Makes the last level only, so the parent must exist already. A plain file of that name also
// counts as existing.
int xfEnsureDirectory(std::wstring_view path) {
    std::error_code ec;
    const fs::path folder = xfToPath(path);
    if (fs::exists(folder, ec)) {
        return 0;
    }
    fs::create_directory(folder, ec);
    return 1;
}

// Reads the settings again at each call instead of answering from m_installFolder. The setting
// comes first; the program's own folder is the fallback, taken only for two known program names
// and then stored, so that later calls find it in the settings.
std::wstring za400EnvironmentControl::GetInstallDirectory() {
    std::lock_guard lock(m_mutex);
    xfTrace(L"GetInstallDirectory()");
    const std::wstring application = m_applicationName;
    // Without an application name there is no section to read.
    std::wstring folder = application.empty()
                              ? std::wstring()
                              : xfGetProfileString(application, L"DirectoryInstallazione", L"");
    xfTraceFormat(L"GetInstallDirectory %s %s", application, folder);
    if (!application.empty() && !folder.empty()) {
        // Trailing separators are removed in the stored setting too, so the cleaning is needed
        // once.
        if (stripTrailingSeparators(folder)) {
            xfWriteProfileString(application, L"DirectoryInstallazione", folder);
        }
        // "InstallDirectory" is filled from "DirectoryInstallazione" when missing. An existing
        // value may differ and is kept apart from its trailing separators; the folder returned is
        // still the one from "DirectoryInstallazione".
        std::wstring install = xfGetProfileString(application, L"InstallDirectory", L"");
        if (install.empty()) {
            xfWriteProfileString(application, L"InstallDirectory", folder);
        } else if (stripTrailingSeparators(install)) {
            xfWriteProfileString(application, L"InstallDirectory", install);
        }
    }
    if (folder.empty()) {
        const std::wstring program = xfGetModuleFileName();
        const std::size_t slash = program.rfind(L'/');
        if (slash != std::wstring::npos) {
            // The program "/opt/k/kestrav400.bin" gives the name "KESTRAV400" and the folder
            // "/opt/k". Just the last extension is cut off.
            std::wstring name = xfUpperName(program.substr(slash + 1));
            if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) {
                name.resize(dot);
            }
            // The application takes the program's name even when that name is not one of the two
            // below; the folder then stays empty.
            SetApplicationName(name);
            if (name == L"PELLUXOR" || name == L"KESTRAV400") {
                folder = program.substr(0, slash);
                xfWriteProfileString(name, L"DirectoryInstallazione", folder);
                xfWriteProfileString(name, L"InstallDirectory", folder);
            }
        }
    }
    m_installFolder = folder;
    return folder;
}

// Gives 1 when the host names a release other than this client's own. Both the download address
// and the component folder depend on this answer, so a change here moves the two together.
int za400EnvironmentControl::IsReleaseVersionRequired() {
    xfTrace(L"IsReleaseVersionRequired");
    const std::wstring release = ReleaseName();
    if (!release.empty() && release != kReleaseOfThisClient) {
        xfTraceFormat(L"IsReleaseVersionRequired:%s", release);
        return 1;
    }
    return 0;
}

std::wstring za400EnvironmentControl::GetComponentDirectory() {
    std::lock_guard lock(m_mutex);
    const std::wstring release = ReleaseName();
    // While the host names a release the folder follows it.
    if (!release.empty()) {
        // Clearing the member forces a new lookup at each call, since the host may name another
        // release later. Without a release name the folder found before is kept.
        m_componentFolder.clear();
    }
    if (m_componentFolder.empty()) {
        std::wstring folder = GetInstallDirectory();
        if (!folder.empty() && IsReleaseVersionRequired()) {
            // The release name comes from the host: one folder level of its own, never a way out of the
            // installation nor the folder of another release.
            if (!xfIsPlainFolderName(release)) {
                xfTraceFormat(L"GetComponentDirectory: release %s names no folder", release);
                // With an empty folder LocateComponent has no path to offer, and EnsureComponent
                // gives up without downloading anything.
                folder.clear();
            } else {
                // Installation folder "/opt/k" and release "R5" give "/opt/k/R5". Only this last
                // level is created.
                folder = xfFromPath(xfToPath(folder) / xfToPath(release));
                std::error_code ec;
                fs::create_directory(xfToPath(folder), ec);
            }
        }
        m_componentFolder = folder;
    }
    return m_componentFolder;
}

std::wstring za400EnvironmentControl::GetWorkingDirectory() {
    std::lock_guard lock(m_mutex);
    if (!m_workFolder.empty()) {
        return m_workFolder;
    }
    const fs::path work = xfUserDataFolder() / "ZOL Srl" / "Kestrav400";
    if (xfMakeFolders(work)) {
        m_workFolder = xfFromPath(work);
    } else {
        // When the user's data folder cannot be made, the installation folder serves as work
        // folder. If that is empty as well, m_workFolder stays empty and the next call starts
        // over.
        const std::wstring install = GetInstallDirectory();
        if (!install.empty()) {
            xfMakeFolders(xfToPath(install));
        }
        m_workFolder = install;
    }
    return m_workFolder;
}

std::wstring za400EnvironmentControl::GetResDirectory() {
    std::lock_guard lock(m_mutex);
    if (!m_resFolder.empty()) {
        return m_resFolder;
    }
    const fs::path common = xfToPath(xfGetSpecialFolderPath(kFolderCommonAppData));
    // This early return leaves m_resFolder empty, so the machine's data folder is tried again next
    // time.
    if (common.empty() || !xfMakeFolders(common)) {
        return {};
    }
    const fs::path res = common / "ZOL Srl" / "Kestrav400" / "Res";
    xfMakeFolders(res);
    m_resFolder = xfFromPath(res);
    return m_resFolder;
}

// User and host are read only while m_xmlFolder is empty; once it is filled, this method keeps
// returning the same folder. User "U1" and host "h:4400" give "Xml/U1/h" in the work folder.
std::wstring za400EnvironmentControl::GetXmlDirectory() {
    std::lock_guard lock(m_mutex);
    if (!m_xmlFolder.empty()) {
        return m_xmlFolder;
    }
    const std::wstring work = GetWorkingDirectory();
    // User and host come from the sign-on or the command line: each may add one level below "Xml", no more.
    const std::optional<std::wstring> user = folderLevel(m_user);
    // This is a view into m_host, valid while the lock keeps m_host unchanged; folderLevel then
    // makes a copy of its own.
    const std::optional<std::wstring_view> hostName = hostWithoutPort(m_host);
    const std::optional<std::wstring> host = hostName ? folderLevel(*hostName) : std::nullopt;
    if (!user || !host) {
        xfTraceFormat(L"GetXmlDirectory: user %s host %s name no folder", m_user, m_host);
    }
    // Leaving here, before the Xml folder is made or the marker is set, lets a later call with a
    // usable user and host do the whole work.
    if (work.empty() || !user || !host) {
        return {};
    }
    const fs::path xmlRoot = xfToPath(work) / "Xml";
    fs::path xml = xmlRoot;
    // The order sets the layout: user first, host below it. With an empty user and host "h" the
    // folder is "Xml/h".
    for (const std::wstring* level : {&*user, &*host}) {
        if (!level->empty()) {
            xml /= xfToPath(*level);
        }
    }
    xfMakeFolders(xml);

    if (!markerSet(m_applicationName, L"WorkingDirCopied")) {
        const std::wstring install = GetInstallDirectory();
        if (!install.empty()) {
            // The copy goes to the "Xml" root and not to the user's level, as it brings over the
            // installation's whole tree.
            xfCopyFolder(xfToPath(install) / "Xml", xmlRoot, false, false);
        }
        setMarker(m_applicationName, L"WorkingDirCopied");
    }
    m_xmlFolder = xfFromPath(xml);
    // The log folder is set here as a side effect, and GetLogDirectory relies on that.
    m_logFolder = join(m_xmlFolder, "Log");
    xfMakeFolders(xfToPath(m_logFolder));
    return m_xmlFolder;
}

std::wstring za400EnvironmentControl::GetLogDirectory() {
    std::lock_guard lock(m_mutex);
    if (m_logFolder.empty()) {
        // The result is not needed, because the call fills m_logFolder. That stays empty when
        // there is no Xml folder.
        GetXmlDirectory();
    }
    return m_logFolder;
}

std::wstring za400EnvironmentControl::GetUserProfileFile() {
    std::lock_guard lock(m_mutex);
    if (m_userProfileFile.empty()) {
        const std::wstring xml = GetXmlDirectory();
        if (!xml.empty()) {
            m_userProfileFile = join(xml, "usrprf.xml");
        }
    }
    return m_userProfileFile;
}

void za400EnvironmentControl::SetUserProfileFile(std::wstring_view path) {
    std::lock_guard lock(m_mutex);
    // A path set here takes the place of the default. Setting an empty one brings the default back
    // at the next GetUserProfileFile.
    m_userProfileFile = path;
}

std::wstring za400EnvironmentControl::GetNotificationDirectory() {
    std::lock_guard lock(m_mutex);
    if (m_notificationFolder.empty()) {
        const std::wstring xml = GetXmlDirectory();
        if (!xml.empty()) {
            m_notificationFolder = join(xml, "Notification");
            xfMakeFolders(xfToPath(m_notificationFolder));
        }
    }
    return m_notificationFolder;
}

std::wstring za400EnvironmentControl::GetObjectsCacheDirectory() {
    std::lock_guard lock(m_mutex);
    if (!m_objectsCacheFolder.empty()) {
        return m_objectsCacheFolder;
    }
    const std::wstring work = GetWorkingDirectory();
    if (work.empty()) {
        return {};
    }
    // Unlike the Xml folder, the cache has no user or host level, so all sessions using this work
    // folder share it.
    const fs::path cache = xfToPath(work) / "ObjectsCache";
    xfMakeFolders(cache);
    // The marker and not the folder's content decides, so a cache emptied later is not filled
    // again from the installation.
    if (!markerSet(m_applicationName, L"ObjectsCacheCopied")) {
        const std::wstring install = GetInstallDirectory();
        if (!install.empty()) {
            xfCopyFolder(xfToPath(install) / "ObjectsCache", cache, false, false);
        }
        setMarker(m_applicationName, L"ObjectsCacheCopied");
    }
    m_objectsCacheFolder = xfFromPath(cache);
    return m_objectsCacheFolder;
}

void za400EnvironmentControl::CreateTempDirectory() {
    std::lock_guard lock(m_mutex);
    // Asks for the folder only when none is known, whereas GetTempDirectory asks each time.
    if (m_tempFolder.empty()) {
        m_tempFolder = xfFromPath(xfGetProcessTempFolder());
    }
}

std::wstring za400EnvironmentControl::GetTempDirectory() {
    std::lock_guard lock(m_mutex);
    // The folder temporary names are made in: the same one, made again should someone have removed it.
    m_tempFolder = xfFromPath(xfGetProcessTempFolder());
    return m_tempFolder;
}

void za400EnvironmentControl::RemoveTempDirectory() {
    std::lock_guard lock(m_mutex);
    xfRemoveProcessTempFolder();
    // The member must not go on naming a removed folder, or CreateTempDirectory would take it for
    // an existing one.
    m_tempFolder.clear();
}

// Empties the folder but leaves the folder itself in place. An entry that is a symbolic link is
// removed as a link, without touching what it points to.
void za400EnvironmentControl::DeleteDirectoryTree(std::wstring_view folder) {
    if (folder.empty()) {
        return;
    }
    std::error_code ec;
    std::vector<fs::path> entries;
    // The entries are listed before anything is deleted, because it is unspecified whether a
    // running iterator notices removals. An error ends the listing, and what was found up to then
    // is still deleted.
    for (fs::directory_iterator it(xfToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) {
        // Errors go into ec and not into an exception, so one entry that cannot be removed does
        // not stop the rest.
        fs::remove_all(entry, ec);
    }
}
