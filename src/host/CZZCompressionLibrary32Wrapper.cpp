/*
 * Unpacks zip archives through libzip, either the first file to a given path or every file into a
 * folder, and adds single files to an archive, encrypted when a password is given. The extracting
 * methods clear the error text, work out the expansion limit and hand both to free functions. An
 * ExpansionBudget then travels down to extractEntry, which checks it, draws it down and reports
 * failures through it into the wrapper's error text. Adding files uses neither the limit nor that
 * text.
 */
#include "CZZCompressionLibrary32Wrapper.h"

#include "xfLockedFile.h"
#include "xfProfile.h"
#include "xfText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <sys/statvfs.h>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

// Shared by all wrappers in the process, hence atomic; m_loaded makes each wrapper count at most
// once.
std::atomic<int> g_loadCount{0};
constexpr std::size_t kReadChunk = 65536;

// Ends the handle with zip_discard rather than zip_close, as reading leaves nothing to write back.
struct ArchiveCloser {
    void operator()(zip_t* z) const {
        if (z) {
            zip_discard(z);
        }
    }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t* f) const {
        if (f) {
            zip_fclose(f);
        }
    }
};

Archive openForReading(const fs::path& archive, std::wstring_view password, std::wstring& failure) {
    int err = 0;
    Archive z(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (!z) {
        zip_error_t error;
        zip_error_init_with_code(&error, err);
        failure = L"the archive cannot be read: " + xfFromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return z;
    }
    if (!password.empty()) {
        // libzip keeps its own copy, so the temporary UTF-8 string may die at the end of this
        // statement.
        zip_set_default_password(z.get(), xfToUtf8(password).c_str());
    }
    return z;
}

// What one extraction may still write: the expansion limit less what was written so far.
struct ExpansionBudget {
    std::uint64_t remaining = 0;
    std::uint64_t limit = 0;
    bool freeSpaceLimits = false;
    std::wstring* failure = nullptr;

    // True means stop, with the reason already written. It only compares; extractEntry does the
    // subtraction. With a limit of 100 and 60 bytes written, remaining is 40: a size of 40 passes,
    // 41 is refused, and the message names the full 100.
    bool Refuse(std::uint64_t size) {
        if (size <= remaining) {
            return false;
        }
        *failure = L"the archive expands beyond " +
                   std::wstring(freeSpaceLimits ? L"the free space" : L"the limit") + L" of " +
                   std::to_wstring(limit) + L" bytes";
        return true;
    }
};

// Free bytes for an unprivileged writer on the file system that holds the folder; unlimited when it
// cannot be told.
std::uint64_t freeSpace(const fs::path& folder) {
    struct statvfs info {};
    // A destination given as a bare file name has an empty parent path, which stands for the
    // current folder.
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) != 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

ExpansionBudget budgetFor(std::uint64_t limit, const fs::path& folder, std::wstring& failure) {
    ExpansionBudget budget;
    const std::uint64_t space = freeSpace(folder);
    budget.limit = std::min(limit, space);
    budget.freeSpaceLimits = space < limit;
    budget.remaining = budget.limit;
    budget.failure = &failure;
    return budget;
}

// Copies one entry to a file; the bytes written, or -1. The entry goes to a temporary file beside the
// destination that replaces it only when the whole entry was there, so a broken or oversized entry
// leaves neither a partial file nor a damaged old one. The declared size is checked first, and the
// bytes are counted as they come, since the header's size is the host's word and may lie.
long extractEntry(zip_t* z, zip_uint64_t index, const fs::path& destination, ExpansionBudget& budget) {
    zip_stat_t info;
    zip_stat_init(&info);
    // An entry without a declared size is let through here and bounded by the count in the copy
    // loop.
    if (zip_stat_index(z, index, 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) != 0 &&
        budget.Refuse(info.size)) {
        return -1;
    }
    std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(z, index, 0));
    if (!in) {
        *budget.failure = xfFromUtf8(zip_strerror(z));
        return -1;
    }
    std::uint64_t total = 0;
    const std::error_code ec = xfReplaceFile(destination, 0600, [&](int fd) -> std::error_code {
        std::vector<char> buf(kReadChunk);
        zip_int64_t n;
        while ((n = zip_fread(in.get(), buf.data(), buf.size())) > 0) {
            // Checked before the chunk is written, so the temporary file stays within the budget.
            // With 100000 bytes remaining, a first chunk of 65536 passes; a second full one would
            // make 131072 and ends the copy.
            if (budget.Refuse(total + static_cast<std::uint64_t>(n))) {
                return std::make_error_code(std::errc::file_too_large);
            }
            total += static_cast<std::uint64_t>(n);
            if (!xfWriteAll(fd, std::string_view(buf.data(), static_cast<std::size_t>(n)))) {
                return {errno, std::generic_category()};
            }
        }
        if (n < 0) {
            *budget.failure = xfFromUtf8(zip_file_strerror(in.get()));
            return std::make_error_code(std::errc::io_error);
        }
        return {};
    });
    if (ec) {
        // Keeps the more exact reason set by Refuse or by a read error, and falls back to the
        // error code's text otherwise.
        if (budget.failure->empty()) {
            *budget.failure = xfFromUtf8(ec.message());
        }
        return -1;
    }
    // Cannot wrap below zero, as each chunk was admitted only while the total fitted into
    // remaining.
    budget.remaining -= total;
    return static_cast<long>(total);
}

// An entry name that stays inside the target folder: relative, no "..".
bool isConfinedName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos) {
        return false;
    }
    // Compares whole path parts, so "a..b" passes while "a/../b" is refused.
    for (const auto& part : fs::path(name)) {
        if (part == "..") {
            return false;
        }
    }
    // A backslash is no separator for fs::path on POSIX systems, so a name such as a\..\b is a
    // single part above and has to be caught by text search.
    return name.find("\\..") == std::string::npos && name.rfind("..\\", 0) != 0;
}

// The name must not be empty, or the index would wrap below zero. extractFirst tests for that
// itself; extractAll relies on isConfinedName.
bool isFolderEntry(const char* name) {
    return name[std::char_traits<char>::length(name) - 1] == '/';
}

// Skips folder entries and nameless ones, then stops after the first file whether or not it could
// be written. An empty first file also gives 0, but then the failure text stays empty.
long extractFirst(const fs::path& destination, const fs::path& archive, std::wstring_view password,
                  std::uint64_t limit, std::wstring& failure) {
    Archive z = openForReading(archive, password, failure);
    if (!z) {
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
        if (name && *name && !isFolderEntry(name)) {
            ExpansionBudget budget = budgetFor(limit, destination.parent_path(), failure);
            const long n = extractEntry(z.get(), static_cast<zip_uint64_t>(i), destination, budget);
            return n < 0 ? 0 : n;
        }
    }
    failure = L"the archive holds no file";
    return 0;
}

// Works in two passes: the first checks every name and the sum of the declared sizes before
// anything is created, the second writes. A failure in the second pass gives -1, while files
// finished before it stay in the folder.
long extractAll(const fs::path& folder, const fs::path& archive, std::wstring_view password,
                std::uint64_t limit, std::wstring& failure) {
    Archive z = openForReading(archive, password, failure);
    if (!z) {
        return -1;
    }
    ExpansionBudget budget = budgetFor(limit, folder, failure);
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    std::vector<std::string> names;
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name || !isConfinedName(name)) {
            failure = L"an entry of the archive would leave the target folder";
            return -1;
        }
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &info) == 0 &&
            (info.valid & ZIP_STAT_SIZE) != 0) {
            // The sum stops at the largest value instead of wrapping. After 100 declared bytes, an
            // entry claiming 49 less than the maximum would otherwise bring the sum round to 50
            // and pass the check.
            const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - declared;
            declared = info.size > room ? std::numeric_limits<std::uint64_t>::max() : declared + info.size;
        }
        if (budget.Refuse(declared)) {
            return -1;
        }
        // Each entry that passes adds one name, so names[i] belongs to entry i in the second pass.
        names.emplace_back(name);
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    long files = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        const fs::path target = folder / name;
        if (isFolderEntry(name.c_str())) {
            fs::create_directories(target, ec);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        // One budget serves all entries, so what one file took is no longer there for the next.
        if (extractEntry(z.get(), static_cast<zip_uint64_t>(i), target, budget) < 0) {
            return -1;
        }
        ++files;
    }
    return files;
}

// libzip only notes the change until zip_close, which reads the source file and writes the
// archive. The file must stay in place until then, and the early exits discard the handle, leaving
// the archive on disk as it was.
int addFile(const fs::path& archive, const fs::path& file, std::wstring_view password) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return 0;
    }
    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE, &err);
    if (!z) {
        return 0;
    }
    zip_source_t* src = zip_source_file(z, file.c_str(), 0, -1);
    const std::string name = file.filename().string();
    const zip_int64_t index =
        src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // zip_file_add takes over the source only when it succeeds; after a failure it still
        // belongs to the caller.
        if (src) {
            zip_source_free(src);
        }
        zip_discard(z);
        return 0;
    }
    if (!password.empty()) {
        const std::string pw = xfToUtf8(password);
        if (zip_file_set_encryption(z, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, pw.c_str()) != 0) {
            zip_discard(z);
            return 0;
        }
    }
    // A successful zip_close frees the handle; a failed one leaves it alive, so it has to be
    // discarded.
    return zip_close(z) == 0 ? 1 : (zip_discard(z), 0);
}

} // namespace

CZZCompressionLibrary32Wrapper::~CZZCompressionLibrary32Wrapper() {
    if (m_loaded) {
        --g_loadCount;
    }
}

// The name is ignored, and repeated calls count once.
bool CZZCompressionLibrary32Wrapper::LoadDll(std::wstring_view) {
    if (!m_loaded) {
        m_loaded = true;
        ++g_loadCount;
    }
    return true;
}

int CZZCompressionLibrary32Wrapper::LoadCount() {
    return g_loadCount.load();
}

std::uint64_t CZZCompressionLibrary32Wrapper::GetExpansionLimit() const {
    // A limit that was set wins even when it is 0; the setting is then not read.
    if (m_expansionLimit) {
        return *m_expansionLimit;
    }
    const int megabytes =
        xfGetProfileInt(xfGetProfileApplicationName(), kMaxUnzippedSizeKey, kDefaultMaxUnzippedSizeMB);
    // Zero or a negative setting falls back to the default, and 512 gives 536870912 bytes. The
    // value is widened before the shift because 4096 MB no longer fits into 32 bits.
    return static_cast<std::uint64_t>(megabytes > 0 ? megabytes : kDefaultMaxUnzippedSizeMB) << 20;
}

long CZZCompressionLibrary32Wrapper::ExtractZipContent(const fs::path& destination, const fs::path& archive) {
    return ExtractZipContentWithPassword(destination, archive, {});
}

long CZZCompressionLibrary32Wrapper::ExtractZipContentWithPassword(const fs::path& destination,
                                                                   const fs::path& archive,
                                                                   std::wstring_view password) {
    // extractEntry takes an empty text to mean that no reason was given yet, so one left from an
    // earlier call would hide the new one.
    m_lastErrorText.clear();
    return extractFirst(destination, archive, password, GetExpansionLimit(), m_lastErrorText);
}

long CZZCompressionLibrary32Wrapper::ExtractZipContentTo(const fs::path& folder, const fs::path& archive) {
    return ExtractZipContentToWithPassword(folder, archive, {});
}

long CZZCompressionLibrary32Wrapper::ExtractZipContentToWithPassword(const fs::path& folder,
                                                                     const fs::path& archive,
                                                                     std::wstring_view password) {
    m_lastErrorText.clear();
    return extractAll(folder, archive, password, GetExpansionLimit(), m_lastErrorText);
}

int CZZCompressionLibrary32Wrapper::AddFileToZip(const fs::path& archive, const fs::path& file) {
    return addFile(archive, file, {});
}

int CZZCompressionLibrary32Wrapper::AddFileToZipWithPassword(const fs::path& archive, const fs::path& file,
                                                             std::wstring_view password) {
    return addFile(archive, file, password);
}
