/*
 * Builds the path of a local catalogue copy under the XML directory and tells by its last write
 * time whether that copy still counts as today's. Both file tests compare the time from stat with
 * xfNowTime() through one local-date check, so a copy expires at local midnight, not after 24
 * hours. The path builder reports failure as an empty path, which both tests answer with false.
 */
#include "xfCatalogueFiles.h"

#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfFolders.h"
#include "xfPathConfinement.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

bool xfIsSameLocalDate(std::time_t first, std::time_t second) {
    std::tm a{};
    std::tm b{};
    if (!localtime_r(&first, &a) || !localtime_r(&second, &b)) {
        return false;
    }
    // The day of the year covers month and day: 1 March is 59 in a common year, 60 in a leap year.
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

bool xfIsFileModifiedToday(const std::filesystem::path& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return false;
    }
    return xfIsSameLocalDate(info.st_mtime, xfNowTime());
}

bool xfIsCatalogueFileCurrent(const std::filesystem::path& path) {
    struct stat info {};
    // The stat call must come before the tests on info, which stays zeroed until it succeeds.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
           ::access(path.c_str(), R_OK) == 0 && xfIsSameLocalDate(info.st_mtime, xfNowTime());
}

std::filesystem::path xfCatalogueFile(std::wstring_view folder, std::string_view file) {
    return xfCatalogueFile(folder, std::wstring_view(), file);
}

std::filesystem::path xfCatalogueFile(std::wstring_view folder, std::wstring_view subfolder,
                                      std::string_view file) {
    const std::wstring xml = xfGetEnvironment()->GetXmlDirectory();
    if (xml.empty()) {
        return {};
    }
    std::filesystem::path dir = xfToPath(xml);
    for (const std::wstring_view part : {folder, subfolder}) {
        if (part.empty()) {
            continue;
        }
        // Checked before joining, because appending an absolute path with /= would replace dir
        // instead of extending it.
        if (!xfIsPlainFolderName(part)) {
            xfTraceFormat(L"xfCatalogueFile: %s names no folder", std::wstring(part));
            return {};
        }
        dir /= xfToPath(part);
    }
    if (!xfMakeFolders(dir)) {
        return {};
    }
    return dir / file;
}
