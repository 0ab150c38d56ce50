#include "CZZCompressionLibrary32Wrapper.h"

#include "xfText.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_loadCount{0};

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

Archive openForReading(const fs::path& archive, std::wstring_view password) {
    int err = 0;
    Archive z(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (z && !password.empty()) {
        zip_set_default_password(z.get(), xfToUtf8(password).c_str());
    }
    return z;
}

// Copies one entry to a file; the bytes written, or -1. A partly written
// file is removed so no truncated copy is left behind.
long extractEntry(zip_t* z, zip_uint64_t index, const fs::path& destination) {
    std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(z, index, 0));
    if (!in) {
        return -1;
    }
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) {
        return -1;
    }
    std::vector<char> buf(65536);
    long total = 0;
    zip_int64_t n;
    while ((n = zip_fread(in.get(), buf.data(), buf.size())) > 0) {
        out.write(buf.data(), n);
        total += static_cast<long>(n);
    }
    out.close();
    if (n < 0 || !out) {
        std::error_code ec;
        fs::remove(destination, ec);
        return -1;
    }
    return total;
}

// An entry name that stays inside the target folder: relative, no "..".
bool isConfinedName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos) {
        return false;
    }
    for (const auto& part : fs::path(name)) {
        if (part == "..") {
            return false;
        }
    }
    return name.find("\\..") == std::string::npos && name.rfind("..\\", 0) != 0;
}

long extractFirst(const fs::path& destination, const fs::path& archive, std::wstring_view password) {
    Archive z = openForReading(archive, password);
    if (!z) {
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
        if (name && *name && name[std::char_traits<char>::length(name) - 1] != '/') {
            const long n = extractEntry(z.get(), static_cast<zip_uint64_t>(i), destination);
            return n < 0 ? 0 : n;
        }
    }
    return 0;
}

long extractAll(const fs::path& folder, const fs::path& archive, std::wstring_view password) {
    Archive z = openForReading(archive, password);
    if (!z) {
        return -1;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name || !isConfinedName(name)) {
            return -1;
        }
        names.emplace_back(name);
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    long files = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        const fs::path target = folder / name;
        if (name.back() == '/') {
            fs::create_directories(target, ec);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (extractEntry(z.get(), static_cast<zip_uint64_t>(i), target) < 0) {
            return -1;
        }
        ++files;
    }
    return files;
}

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
    const zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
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
    return zip_close(z) == 0 ? 1 : (zip_discard(z), 0);
}

} // namespace

CZZCompressionLibrary32Wrapper::~CZZCompressionLibrary32Wrapper() {
    if (m_loaded) {
        --g_loadCount;
    }
}

bool CZZCompressionLibrary32Wrapper::LoadDll(std::wstring_view) {
    if (!m_loaded) {
        m_loaded = true;
        ++g_loadCount;
    }
    return true;
}

int CZZCompressionLibrary32Wrapper::LoadCount() { return g_loadCount.load(); }

long CZZCompressionLibrary32Wrapper::ExtractZipContent(const fs::path& destination, const fs::path& archive) {
    return extractFirst(destination, archive, {});
}

long CZZCompressionLibrary32Wrapper::ExtractZipContentWithPassword(const fs::path& destination,
                                                                   const fs::path& archive,
                                                                   std::wstring_view password) {
    return extractFirst(destination, archive, password);
}

long CZZCompressionLibrary32Wrapper::ExtractZipContentTo(const fs::path& folder, const fs::path& archive) {
    return extractAll(folder, archive, {});
}

long CZZCompressionLibrary32Wrapper::ExtractZipContentToWithPassword(const fs::path& folder, const fs::path& archive,
                                                                     std::wstring_view password) {
    return extractAll(folder, archive, password);
}

int CZZCompressionLibrary32Wrapper::AddFileToZip(const fs::path& archive, const fs::path& file) {
    return addFile(archive, file, {});
}

int CZZCompressionLibrary32Wrapper::AddFileToZipWithPassword(const fs::path& archive, const fs::path& file,
                                                             std::wstring_view password) {
    return addFile(archive, file, password);
}
