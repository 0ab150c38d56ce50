/*
 * Wraps POSIX calls and std::filesystem so that callers see failure as a plain false. xfCopyFolder
 * sits on top: it walks a tree, passes regular files to xfCopyFileIfExists and, in a move, unlinks
 * the sources afterwards. The single-file copy streams through copyContent into the descriptor
 * that xfReplaceFile supplies. Inside the copy, errors travel as std::error_code values built from
 * errno, which must be read right after the failing call. No state is kept between calls.
 */
#include "xfFileHelpers.h"

#include "xfFolders.h"
#include "xfLockedFile.h"
#include "xfText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code copyContent(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before it delivered data; the same read is simply
            // tried again.
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        if (n == 0) {
            return {};
        }
        if (!xfWriteAll(to, std::string_view(buffer, static_cast<size_t>(n)))) {
            return lastError();
        }
    }
}

} // namespace

fs::path xfToPath(std::wstring_view text) {
    return fs::path(xfToUtf8(text));
}

std::wstring xfFromPath(const fs::path& path) {
    return xfFromUtf8(path.native());
}

bool xfCopyFileIfExists(const fs::path& source, const fs::path& target) {
    if (target.empty()) {
        return false;
    }
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return false;
    }
    struct stat st {};
    // Checked on the open descriptor, so kind, mode and times belong to the very file being read;
    // folders and devices are refused.
    if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(from);
        return false;
    }
    const std::error_code ec = xfReplaceFile(target, st.st_mode & 07777, [&](int to) {
        if (std::error_code e = copyContent(from, to)) {
            return e;
        }
        // The times are set after the content, because writing would move the modification time
        // again.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        return ::futimens(to, times) == 0 ? std::error_code() : lastError();
    });
    ::close(from);
    return !ec;
}

bool xfHideFile(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool xfRenameFile(const fs::path& oldPath, const fs::path& newPath) {
    // The kernel tests for the new name and renames in one step, so a file created in between is
    // not overwritten.
    if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these two errors mean that the flag or the call is unsupported; any other, such as
    // EEXIST, is a final failure.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rename.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as an existing name.
    if (fs::exists(fs::symlink_status(newPath, ec))) {
        return false;
    }
    return ::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

bool xfDeleteFile(const fs::path& path) {
    return ::unlink(path.c_str()) == 0;
}

bool xfGetFileStatus(const fs::path& path, xfFileStatus& status) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    status.modificationTime = st.st_mtim.tv_sec;
    status.creationTime = status.modificationTime;
    status.accessTime = st.st_atim.tv_sec;
    status.size = static_cast<std::uintmax_t>(st.st_size);
    status.isFolder = S_ISDIR(st.st_mode);
    // True only when owner, group and others all lack the write bit: mode 0444 gives true, 0644
    // false.
    status.readOnly = (st.st_mode & 0222) == 0;
    return true;
}

bool xfSetFileTime(const fs::path& path, std::time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool xfCopyFolder(const fs::path& source, const fs::path& target, bool overwrite, bool move) {
    bool ok = xfMakeFolders(target);
    std::error_code ec;
    // The entries are listed first: a move removes them while the walk goes on.
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
    }
    // A listing that broke off is dropped whole, so nothing is copied or removed on the strength
    // of half a folder.
    if (ec) {
        ok = false;
        entries.clear();
    }
    for (const fs::directory_entry& entry : entries) {
        const fs::path name = entry.path().filename();
        const fs::path to = target / name;
        // Links to folders are not entered, which keeps the walk inside the tree and out of link
        // loops; they are then skipped below as not regular.
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            ok = xfCopyFolder(entry.path(), to, overwrite, move) && ok;
            continue;
        }
        if (!entry.is_regular_file(ec)) {
            continue; // sockets, pipes, dangling links: nothing to copy
        }
        const bool keepTarget = !overwrite && fs::exists(fs::symlink_status(to, ec));
        const bool copied = !keepTarget && xfCopyFileIfExists(entry.path(), to);
        if (!keepTarget && !copied) {
            // Never remove a file that exists nowhere else.
            ok = false;
            continue;
        }
        // Also reached when an existing target was kept, so a move without overwrite still removes
        // the source file.
        if (move) {
            xfDeleteFile(entry.path());
        }
    }
    if (move) {
        // fs::remove refuses a folder with content, so skipped entries and files that failed to
        // copy keep their folder alive.
        fs::remove(source, ec); // only an emptied folder goes
    }
    return ok;
}
