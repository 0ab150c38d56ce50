#include "CSharedMemory.h"

#include "xfFolders.h"
#include "xfText.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The lock file tells the backing file's path; a path longer than this is no path of ours.
constexpr std::size_t kMaxPathBytes = PATH_MAX;

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A path from the lock file, as the creator wrote it; empty when it cannot be read.
fs::path readBackingPath(int lock) {
    std::string bytes(kMaxPathBytes + 1, '\0');
    const ssize_t got = ::pread(lock, bytes.data(), bytes.size(), 0);
    if (got <= 0 || static_cast<std::size_t>(got) > kMaxPathBytes) {
        return {};
    }
    bytes.resize(static_cast<std::size_t>(got));
    if (bytes.find('\0') != std::string::npos) {
        return {};
    }
    return fs::path(bytes);
}

// A file of the process's user that nobody else can read or write: a name's lock file or the backing file
// it tells. Anything else was not made by a program of this user, whatever it says.
bool isOwnPrivateFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 077) == 0;
}

// The backing path a lock file tells, taken only as the creator writes it: absolute, with no "." or ".."
// steps that could lead it elsewhere.
bool isPlainAbsolutePath(const fs::path& path) {
    if (!path.is_absolute() || path.filename().empty()) {
        return false;
    }
    for (const fs::path& part : path.relative_path()) {
        if (part == "." || part == ".." || part.empty()) {
            return false;
        }
    }
    return true;
}

} // namespace

CSharedMemory::CSharedMemory() : m_folder(xfSystemTempFolder()) {}

CSharedMemory::~CSharedMemory() {
    // Only this class's own handles: a derived object is gone by now.
    if (m_view != nullptr) {
        ::munmap(m_view, m_viewSize);
    }
    closeFd(m_mapping);
    closeFd(m_file);
}

fs::path CSharedMemory::NameLockPath(std::wstring_view mappingName) {
    std::string name = "kestrav400-" + xfToUtf8(mappingName) + ".lock";
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '\0') {
            c = '_';
        }
    }
    const fs::path folder = xfUserRuntimeFolder();
    if (mappingName.empty() || name.size() > NAME_MAX || folder.empty()) {
        return {};
    }
    return folder / name;
}

void* CSharedMemory::Create(std::wstring_view fileName, std::wstring_view mappingName, std::size_t size) {
    if (m_file >= 0) {
        m_lastStep = kStepAlreadyOpen;
        return nullptr;
    }
    m_backingFile = m_folder / fs::path(xfToUtf8(fileName));
    m_mappingName = mappingName;

    m_lastStep = kStepFile;
    m_file = ::open(m_backingFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_file < 0) {
        return nullptr;
    }

    m_lastStep = kStepMapping;
    const fs::path lockPath = NameLockPath(mappingName);
    if (size == 0 || lockPath.empty()) {
        closeFd(m_file);
        return nullptr;
    }
    m_mapping = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_mapping < 0 || ::flock(m_mapping, LOCK_EX | LOCK_NB) != 0) {
        closeFd(m_mapping);
        closeFd(m_file);
        return nullptr;
    }
    // The name is ours: the backing file is made anew (all zeros) and the name tells where it is.
    const std::string backing = m_backingFile.string();
    if (::ftruncate(m_file, 0) != 0 || ::ftruncate(m_file, static_cast<off_t>(size)) != 0 ||
        ::fchmod(m_file, 0600) != 0 || ::ftruncate(m_mapping, 0) != 0 ||
        ::pwrite(m_mapping, backing.data(), backing.size(), 0) != static_cast<ssize_t>(backing.size())) {
        CSharedMemory::Close();
        m_lastStep = kStepMapping;
        return nullptr;
    }
    OnMappingCreated();

    m_lastStep = kStepView;
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_file, 0);
    if (view == MAP_FAILED) {
        CSharedMemory::Close();
        m_lastStep = kStepView;
        return nullptr;
    }
    m_view = view;
    m_viewSize = size;
    m_lastStep = kStepDone;
    return m_view;
}

void* CSharedMemory::Open(std::wstring_view mappingName, std::size_t size) {
    if (m_mapping >= 0) {
        m_lastStep = kStepAlreadyOpen;
        return nullptr;
    }
    m_lastStep = kStepMapping;
    const fs::path lockPath = NameLockPath(mappingName);
    if (size == 0 || lockPath.empty()) {
        return nullptr;
    }
    m_mapping = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_mapping < 0) {
        return nullptr;
    }
    // A name that can be locked here is held by nobody: there is no such section.
    if (::flock(m_mapping, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        closeFd(m_mapping);
        return nullptr;
    }
    m_mappingName = mappingName;

    m_lastStep = kStepView;
    // Only a lock file of this user tells where the section is, and only a private file of this user is
    // mapped: a lock planted by someone else, or one that names a file not made for a section, leads
    // nowhere. O_NONBLOCK keeps a named pipe or device from holding the open up.
    const fs::path backing = isOwnPrivateFile(m_mapping) ? readBackingPath(m_mapping) : fs::path();
    const int file = isPlainAbsolutePath(backing)
                         ? ::open(backing.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                         : -1;
    struct stat status {};
    void* view = MAP_FAILED;
    if (file >= 0 && isOwnPrivateFile(file) && ::fstat(file, &status) == 0 &&
        static_cast<unsigned long long>(status.st_size) >= size) {
        view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    }
    if (file >= 0) {
        ::close(file); // the mapping keeps what it needs
    }
    if (view == MAP_FAILED) {
        closeFd(m_mapping);
        return nullptr;
    }
    m_view = view;
    m_viewSize = size;
    m_lastStep = kStepDone;
    return m_view;
}

void CSharedMemory::Unmap() {
    if (m_view != nullptr) {
        ::munmap(m_view, m_viewSize);
        m_view = nullptr;
        m_viewSize = 0;
    }
    closeFd(m_mapping);
}

void CSharedMemory::Close() {
    Unmap();
    closeFd(m_file);
}

int CSecuredSharedMemory::BuildSecurityDescriptor(int mode) {
    // Owner-only access is all the file modes can say; any other mode is refused.
    m_lastError = mode == 0 ? 0 : EINVAL;
    return m_lastError;
}

void* CSecuredSharedMemory::Create(std::wstring_view fileName, std::wstring_view mappingName,
                                   std::size_t size) {
    BuildSecurityDescriptor(0);
    const fs::path folder = GetFolder();
    if (!folder.empty() && xfMakeFolders(folder)) {
        ::chmod(folder.c_str(), 0700);
    }
    return CSharedMemory::Create(fileName, mappingName, size);
}

void CSecuredSharedMemory::OnMappingCreated() {
    // Auditing needs a privilege that does not exist here; the owner-only modes are applied without it.
    xfEnableSecurityPrivilege(true);
    const fs::path lockPath = NameLockPath(GetMappingName());
    if (::chmod(GetBackingFile().c_str(), 0600) != 0 || ::chmod(lockPath.c_str(), 0600) != 0) {
        m_lastError = errno;
    }
    xfEnableSecurityPrivilege(false);
}

int xfEnablePrivilege(std::wstring_view privilegeName, bool on) {
    (void)privilegeName, (void)on;
    return 0;
}

int xfEnableSecurityPrivilege(bool on) {
    return xfEnablePrivilege(L"SeSecurityPrivilege", on);
}
