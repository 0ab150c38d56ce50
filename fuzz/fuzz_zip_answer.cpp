// Zipped answers of the host: the archive's bytes are the host's, and extraction must neither crash nor
// write more than its limit, whatever the headers say.
#include "CZZCompressionLibrary32Wrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A scratch folder of this process, removed at exit.
struct Scratch {
    fs::path folder;
    Scratch() {
        std::string templ = (fs::temp_directory_path() / "kvfuzz-zip-XXXXXX").string();
        if (mkdtemp(templ.data())) {
            folder = templ;
        }
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

constexpr std::uint64_t kLimit = 1u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (scratch.folder.empty()) {
        return 0;
    }
    const fs::path archive = scratch.folder / "answer.zip";
    if (std::FILE* f = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CZZCompressionLibrary32Wrapper zip;
    zip.SetExpansionLimit(kLimit);
    const fs::path single = scratch.folder / "single.out";
    const long n = zip.ExtractZipContent(single, archive);
    std::error_code ec;
    if (n < 0 || static_cast<std::uint64_t>(n) > kLimit ||
        (n > 0 && fs::file_size(single, ec) != static_cast<std::uint64_t>(n))) {
        __builtin_trap();
    }
    const fs::path folder = scratch.folder / "all";
    zip.ExtractZipContentTo(folder, archive);
    std::uint64_t written = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        if (e.is_regular_file(ec)) {
            written += e.file_size(ec);
        }
    }
    if (written > kLimit) {
        __builtin_trap();
    }
    fs::remove_all(folder, ec);
    fs::remove(single, ec);
    return 0;
}
