#include "xfFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An absolute path from the environment; relative values are ignored as
// the XDG rules say.
fs::path fromEnv(const char* name) {
    const char* v = std::getenv(name);
    if (v && *v == '/') {
        return fs::path(v);
    }
    return {};
}

fs::path homeFolder() {
    if (fs::path h = fromEnv("HOME"); !h.empty()) {
        return h;
    }
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return fs::path(pw->pw_dir);
    }
    return fs::path("/");
}

} // namespace

fs::path xfUserDataFolder() {
    fs::path p = fromEnv("XDG_DATA_HOME");
    return p.empty() ? homeFolder() / ".local" / "share" : p;
}

fs::path xfUserConfigFolder() {
    fs::path p = fromEnv("XDG_CONFIG_HOME");
    return p.empty() ? homeFolder() / ".config" : p;
}

fs::path xfSystemTempFolder() {
    fs::path p = fromEnv("TMPDIR");
    return p.empty() ? fs::path("/tmp") : p;
}

bool xfIsPrivateFolder(const fs::path& folder) {
    // lstat: a link is refused, even one to a private folder, since whoever made the link can move it.
    struct stat st{};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

fs::path xfUserRuntimeFolder() {
    if (fs::path p = fromEnv("XDG_RUNTIME_DIR"); !p.empty()) {
        return p;
    }
    // The temporary folder is everyone's: another user may have made the folder of our name first, to
    // read or plant the lock files and sockets of our programs. A folder that is not ours alone is left
    // where it is and the next name is taken; the names follow one order, so the programs of one user
    // still meet in the same folder.
    const std::string base = "kestrav400-" + std::to_string(::geteuid());
    constexpr int kCandidates = 16;
    for (int i = 0; i < kCandidates; ++i) {
        const fs::path p = xfSystemTempFolder() / (i == 0 ? base : base + "." + std::to_string(i));
        // mkdir applies the umask, so the mode is set again; the folder is ours since we just made it.
        if (::mkdir(p.c_str(), 0700) == 0) {
            ::chmod(p.c_str(), 0700);
        }
        if (xfIsPrivateFolder(p)) {
            return p;
        }
    }
    // Every name taken: a folder of our own that nobody can have made before.
    std::string unique = (xfSystemTempFolder() / (base + ".XXXXXX")).string();
    if (::mkdtemp(unique.data()) != nullptr) {
        return fs::path(unique);
    }
    return {};
}

fs::path xfMachineDataFolder() {
    fs::path p = fromEnv("KV_MACHINE_DIR");
    return p.empty() ? fs::path("/var/lib/kestrav400") : p;
}

bool xfMakeFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}
