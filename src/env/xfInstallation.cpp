/*
 * Keeps the installation record in the machine registry, finds programs and folders, and supplies
 * path helpers and desktop shortcuts. Writers and readers of the record meet only in the key from
 * xfInstallationKey and in the value names, so a name changed on one side must change on the
 * other. Apart from the record, the process remembers the path of one query program behind a
 * mutex. When one of the program lookups returns 0, its output string is left as it was.
 */
#include "xfInstallation.h"

#include "CAHCatalog.h"
#include "xfFileHelpers.h"
#include "xfFileVersionInfo.h"
#include "xfFolders.h"
#include "xfLockedFile.h"
#include "xfPathConfinement.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr xfRegistryRoot kMachine = xfRegistryRoot::LocalMachine;

std::wstring makerFolder(int folderId) {
    const std::wstring base = xfGetSpecialFolderPath(folderId);
    // Without a base the joined path would be relative, and the folder would be made in the
    // current directory.
    if (base.empty()) {
        return {};
    }
    const fs::path folder = xfToPath(base) / "ZOL Srl";
    xfMakeFolders(folder);
    return xfFromPath(folder);
}

// The query program xfRegisterQueryProgram last found beside the client, and its guard.
std::wstring& queryProgramBesideClient() {
    // Created on the first call and handed out by reference; the text may be read or changed only
    // while queryProgramLock is held.
    static std::wstring path;
    return path;
}
std::mutex& queryProgramLock() {
    static std::mutex lock;
    return lock;
}

std::wstring joinPath(std::wstring_view folder, std::wstring_view name) {
    return xfFromPath(xfToPath(folder) / xfToPath(name));
}

// A desktop entry string value: backslashes and line ends are escaped.
std::string desktopString(std::wstring_view text) {
    std::string out;
    // This walks UTF-8 bytes, where a backslash byte is never part of a longer character.
    // xfCreateShortcut refuses line breaks before it comes here, so the backslash is the one
    // character handled.
    for (char c : xfToUtf8(text)) {
        if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

// One argument of an Exec key, quoted as the desktop entry rules want it.
std::wstring execArgument(std::wstring_view path) {
    std::wstring out = L"\"";
    for (wchar_t c : path) {
        // Inside the quotes these four need a backslash, while a percent sign is doubled because a
        // single one starts a field code: /opt/a$b 5% becomes "/opt/a\$b 5%%".
        if (c == L'"' || c == L'`' || c == L'$' || c == L'\\') {
            out += L'\\';
        } else if (c == L'%') {
            out += L'%';
        }
        out += c;
    }
    return out + L"\"";
}

std::string fileUrl(const fs::path& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path.native()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

std::wstring xfInstallationKey(std::wstring_view product) {
    return L"Software\\ZOL Srl\\" + std::wstring(product);
}

void xfRegisterInstallation() {
    xfFileVersionInfo version;
    version.LoadModule();
    const std::wstring program = xfGetModuleFileName();
    const std::wstring key = xfInstallationKey(version.GetInternalName());
    const std::wstring folder = xfGetFileFolder(program);
    // Both value names carry the same folder, with its final "/"; the lookups below read only
    // "InstallDirectory".
    xfRegistrySetString(kMachine, key, L"DirectoryInstallazione", folder);
    xfRegistrySetString(kMachine, key, L"InstallDirectory", folder);
    xfRegistrySetString(kMachine, key, L"CurrentVersion", version.GetProductVersion());
    xfRegistrySetString(kMachine, key, L"BuidVersion", version.GetFileVersion());
    xfRegistrySetString(kMachine, key, L"Filename", xfGetFileName(program));
}

void xfRegisterProgram(std::wstring_view product, std::wstring_view folder, std::wstring_view fileName) {
    const std::wstring key = xfInstallationKey(product);
    xfRegistrySetString(kMachine, key, L"DirectoryInstallazione", folder);
    xfRegistrySetString(kMachine, key, L"InstallDirectory", folder);
    xfRegistrySetString(kMachine, key, L"Filename", fileName);
}

void xfRegisterQueryProgram(std::wstring_view folder) {
    std::wstring& beside = queryProgramBesideClient();
    // The lock is held to the end, so nothing called from here may call
    // xfGetQueryProgramBesideClient: it takes the same mutex, which is not recursive.
    const std::lock_guard lock(queryProgramLock());
    // Cleared first, so that a folder without the program leaves nothing found instead of the path
    // of an earlier call.
    beside.clear();
    if (folder.empty()) {
        return;
    }
    const fs::path program = xfToPath(folder) / kQueryProgramFile;
    std::error_code ec;
    // Both tests are needed, since a folder can carry the execute right too.
    if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) {
        return;
    }
    // Kept for this process too: a machine whose record this user may not write still runs the
    // statements with it.
    beside = xfFromPath(program);
    constexpr std::wstring_view product = L"ROVIRIVUZID";
    std::wstring installed;
    // The two are compared as paths, so a final "/" on either folder makes no difference. A record
    // that already names this program is not written again.
    if (xfGetInstalledProgramPath(product, installed) && xfToPath(installed) == program) {
        return;
    }
    xfRegisterProgram(product, folder, kQueryProgramFile);
}

int xfGetQueryProgramBesideClient(std::wstring& path) {
    const std::lock_guard lock(queryProgramLock());
    const std::wstring& beside = queryProgramBesideClient();
    if (beside.empty()) {
        return 0;
    }
    // The text is copied while the lock is held, so a later registration cannot change it under
    // the caller.
    path = beside;
    return 1;
}

int xfGetInstallDirectory(std::wstring_view product, std::wstring& folder) {
    const std::optional<std::wstring> value =
        xfRegistryGetString(kMachine, xfInstallationKey(product), L"InstallDirectory");
    // Only a missing value is a failure here; an empty one is returned with 1, unlike in
    // xfGetInstalledProgramPath.
    if (!value) {
        return 0;
    }
    folder = *value;
    return 1;
}

int xfGetInstalledProgramPath(std::wstring_view product, std::wstring& path) {
    const std::wstring key = xfInstallationKey(product);
    const std::optional<std::wstring> folder = xfRegistryGetString(kMachine, key, L"InstallDirectory");
    const std::optional<std::wstring> file = xfRegistryGetString(kMachine, key, L"Filename");
    if (!folder || !file || folder->empty() || file->empty()) {
        return 0;
    }
    path = joinPath(*folder, *file);
    return 1;
}

int xfGetCatalogComponentPath(std::wstring_view component, std::wstring& path) {
    // The catalogue is loaded anew on each call, so a caller that asks repeatedly pays for each
    // load.
    CAHCatalog catalog;
    catalog.Load();
    CAHComponentInfo info;
    if (catalog.FindComponent(component, info) == 0) {
        return 0;
    }
    path = joinPath(info.filePath, info.fileName);
    return 1;
}

void xfGetCommonAppDataFolder(std::wstring& folder) {
    folder = makerFolder(kFolderCommonAppData);
}

void xfGetProgramFilesFolder(std::wstring& folder) {
    folder = makerFolder(kFolderProgramFiles);
}

void xfGetSharedFolder(std::wstring& folder) {
    std::wstring program;
    xfGetProgramFilesFolder(program);
    // An empty program folder must stop here, or "Shared" would be made in the current directory.
    if (program.empty()) {
        folder.clear();
        return;
    }
    const fs::path shared = xfToPath(program) / "Shared";
    xfMakeFolders(shared);
    folder = xfFromPath(shared);
}

std::wstring xfGetSpecialFolderPath(int folderId) {
    switch (folderId) {
    case kFolderUserAppData:
        return xfFromPath(xfUserDataFolder());
    case kFolderCommonAppData:
    case kFolderProgramFiles:
        return xfFromPath(xfMachineDataFolder());
    default:
        return {};
    }
}

std::wstring xfGetModuleFileName() {
    std::error_code ec;
    // This link of the running process names its executable. If it cannot be read the result is
    // empty, and so are the folder and file name split from it.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::wstring() : xfFromPath(self);
}

std::wstring xfGetShortPathName(std::wstring_view path) {
    return std::wstring(path);
}

std::wstring xfGetFileFolder(std::wstring_view path) {
    const std::size_t slash = path.rfind(L'/');
    // "/opt/app/run" gives "/opt/app/"; a path without "/" gives an empty text, not ".".
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash + 1));
}

std::wstring xfGetFileName(std::wstring_view path) {
    const std::size_t slash = path.rfind(L'/');
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring xfGetFileExtension(std::wstring_view path) {
    // The folder is cut off first, so a dot in it does not count: "/opt/v1.2/run" has no
    // extension, and "a.tar.gz" has ".gz".
    const std::wstring name = xfGetFileName(path);
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

int xfCreateShortcut(std::wstring_view target, std::wstring_view name, std::wstring_view folder) {
    if (target.empty() && name.empty() && folder.empty()) {
        return 0;
    }
    const std::wstring bareName = xfConfineName(name);
    // The entry file holds one key to a line, so a line break in the target or name would begin a
    // key of its own.
    if (bareName.empty() || target.find_first_of(L"\r\n") != std::wstring_view::npos ||
        name.find_first_of(L"\r\n") != std::wstring_view::npos) {
        return 0;
    }
    const fs::path targetPath = xfToPath(target);
    // The target's present state picks the kind of entry: a folder, a missing file or a file
    // without the execute right becomes a link.
    const bool program = ::access(targetPath.c_str(), X_OK) == 0 && fs::is_regular_file(targetPath);
    std::string entry = "[Desktop Entry]\nVersion=1.0\nName=" + desktopString(bareName) + "\n";
    if (program) {
        // The order matters. execArgument puts a backslash before "$", then desktopString doubles
        // it for the string value, giving two; the other way round only one would be left.
        entry += "Type=Application\nExec=" + desktopString(execArgument(target)) + "\n";
    } else {
        entry += "Type=Link\nURL=" + fileUrl(targetPath) + "\n";
    }
    const fs::path file = xfToPath(folder) / xfToPath(bareName + L".desktop");
    const std::error_code ec =
        xfReplaceFile(file, program ? 0755 : 0644, [&entry](int fd) -> std::error_code {
            // errno is taken straight after the failed write, before another call can change it.
            if (!xfWriteAll(fd, entry)) {
                return {errno, std::generic_category()};
            }
            return {};
        });
    return ec ? 0 : 1;
}

int xfFileExists(std::wstring_view path) {
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as missing instead of
    // throwing.
    return !path.empty() && fs::exists(xfToPath(path), ec) ? 1 : 0;
}

int xfGetLastErrorText(std::wstring& text) {
    // Saved first, because the calls that build the text may change errno themselves.
    const int code = errno;
    text = xfFromUtf8(std::generic_category().message(code));
    if (text.size() > 511) {
        text.resize(511);
    }
    return code;
}
