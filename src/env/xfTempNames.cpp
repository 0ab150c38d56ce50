/*
 * Hands out temporary files and folders inside one private folder of the process, which is made on
 * first need and removed with its contents on request. g_mutex guards that folder's path;
 * xfGetTempFileName and xfCreateUniqueTempFolder reach it only through xfGetProcessTempFolder and
 * must not hold the mutex when they call it, as it is not recursive.
 */
#include "xfTempNames.h"

#include "xfFolders.h"
#include "xfText.h"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
fs::path g_folder;

// "@KV" and six random characters; mkdtemp makes it with mode 0700.
fs::path makeFolderIn(const fs::path& parent) {
    std::string templ = (parent / "@KVXXXXXX").string();
    if (!::mkdtemp(templ.data())) {
        return {};
    }
    return fs::path(templ);
}

} // namespace

fs::path xfGetProcessTempFolder() {
    std::lock_guard lock(g_mutex);
    const fs::path system = xfSystemTempFolder();
    std::error_code ec;
    // Made again when someone removed it or the system temporary folder moved.
    if (g_folder.empty() || g_folder.parent_path() != system || !fs::is_directory(g_folder, ec)) {
        // Stays empty on failure, so the next call tries again.
        g_folder = makeFolderIn(system);
    }
    return g_folder;
}

void xfRemoveProcessTempFolder() {
    std::lock_guard lock(g_mutex);
    if (!g_folder.empty()) {
        std::error_code ec;
        fs::remove_all(g_folder, ec);
        g_folder.clear();
    }
}

fs::path xfGetTempFileName(std::wstring_view prefix) {
    fs::path folder = xfGetProcessTempFolder();
    if (folder.empty()) {
        folder = xfSystemTempFolder();
    }
    // Cut before the conversion, so no multi-byte character is split.
    std::string head = xfToUtf8(prefix.substr(0, 3));
    for (char& c : head) {
        if (c == '/') {
            c = '_'; // a prefix names a file, never a folder
        }
    }
    std::string templ = (folder / (head + "XXXXXX.tmp")).string();
    // 4 is the length of ".tmp", which follows the X's. The file is created and stays, which
    // reserves the name.
    const int fd = ::mkostemps(templ.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    return fs::path(templ);
}

fs::path xfCreateUniqueTempFolder() {
    const fs::path folder = xfGetProcessTempFolder();
    if (folder.empty()) {
        return xfSystemTempFolder() / "";
    }
    const fs::path made = makeFolderIn(folder);
    return made.empty() ? fs::path() : made / "";
}
