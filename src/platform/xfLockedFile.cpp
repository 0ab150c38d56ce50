/*
 * Rewrites a file so that a reader finds either the old content or the new. An update takes an
 * exclusive flock, reads the current bytes, lets the callback edit them, writes the result to a
 * temporary file and renames it over the target. The lock is advisory and held until the update
 * returns, so it keeps out only code that takes the same lock. Errors are built from errno, which
 * must be read before another call changes it.
 */
#include "xfLockedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Holds the advisory lock for one update; closing the descriptor releases it,
// also when the process dies.
class LockHolder {
public:
    LockHolder(const fs::path& lockPath, bool isFolder) {
        if (isFolder) {
            m_fd = ::open(lockPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else {
            m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        }
        if (m_fd < 0) {
            m_error = lastError();
            return;
        }
        // A signal can interrupt the wait, which then starts again; after another failure the
        // descriptor is open but unlocked, so callers must check error() first.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = lastError();
                return;
            }
        }
    }
    ~LockHolder() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    [[nodiscard]] const std::error_code& error() const { return m_error; }

private:
    int m_fd = -1;
    std::error_code m_error;
};

} // namespace

bool xfWriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            // Nothing taken and no error: trying again would never end.
            errno = EIO;
            return false;
        }
        // A write may take only part: if 4 of 10 bytes went out, the next round offers the other
        // 6.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::error_code xfReplaceFile(const fs::path& file, mode_t mode, const xfFileWriter& write) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // In the target's own folder, since rename cannot cross file systems.
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return lastError();
    }
    std::error_code ec = write(fd);
    // fchmod ignores the umask, so the mode comes out exact; without fsync before the rename, a
    // crash could leave the new name on incomplete data.
    if (!ec && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
        ec = lastError();
    }
    if (::close(fd) != 0 && !ec) {
        ec = lastError();
    }
    if (!ec && ::rename(temp.c_str(), file.c_str()) != 0) {
        ec = lastError();
    }
    if (ec) {
        ::unlink(temp.c_str());
        return ec;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::optional<std::string> xfReadFileBytes(const fs::path& file, std::error_code* error) {
    if (error) {
        error->clear();
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file gives nullopt with no error, which tells it from an unreadable one; an
        // empty file gives an empty string.
        if (error && errno != ENOENT) {
            *error = lastError();
        }
        return std::nullopt;
    }
    std::string data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (error) {
                *error = lastError();
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

std::error_code xfUpdateFileLocked(const fs::path& file, const fs::path& lockFile, mode_t newFileMode,
                                   const xfFileUpdate& update) {
    const bool lockFolder = lockFile.empty();
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // The default is to lock the folder, because the rename swaps in a new inode and a lock on the
    // file itself would stay with the old one.
    LockHolder lock(lockFolder ? folder : lockFile, lockFolder);
    if (lock.error()) {
        return lock.error();
    }
    std::error_code readError;
    std::optional<std::string> current = xfReadFileBytes(file, &readError);
    if (readError) {
        // Never replace a file whose content we could not see.
        return readError;
    }
    mode_t mode = newFileMode;
    if (struct stat st{}; current && ::stat(file.c_str(), &st) == 0) {
        // Keeps the permission bits of an existing file: 0100640 gives 0640.
        mode = st.st_mode & 07777;
    }
    std::string content = current ? std::move(*current) : std::string();
    // A false from the callback leaves the file untouched and still counts as success.
    if (!update(content)) {
        return {};
    }
    return xfReplaceFile(file, mode,
                         [&](int fd) { return xfWriteAll(fd, content) ? std::error_code() : lastError(); });
}
