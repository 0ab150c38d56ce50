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

fs::path xfUserRuntimeFolder() {
    if (fs::path p = fromEnv("XDG_RUNTIME_DIR"); !p.empty()) {
        return p;
    }
    fs::path p = xfSystemTempFolder() / ("kestrav400-" + std::to_string(getuid()));
    if (::mkdir(p.c_str(), 0700) != 0) {
        // It may already be there; it must be ours and private.
        struct stat st{};
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
            ::chmod(p.c_str(), 0700);
        }
    }
    return p;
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
