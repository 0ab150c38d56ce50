#pragma once
// A private scratch folder for fuzz targets that must read their input from a file: every folder the
// program would use (data, settings, runtime, machine data, temporary) is relocated into it, as the tests
// do, so a run never touches the real settings. Removed when the process ends normally.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kvfuzz {

inline const std::filesystem::path& ScratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            // In memory where the machine offers it: settings writes sync their files, which a disk makes
            // slow.
            std::error_code ec;
            const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            std::string templ = (base / "kvfuzz-XXXXXX").string();
            if (!::mkdtemp(templ.data())) {
                std::abort();
            }
            path = templ;
            for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "KV_MACHINE_DIR",
                                     "TMPDIR", "HOME"}) {
                const std::filesystem::path dir = path / name;
                std::filesystem::create_directories(dir);
                ::setenv(name, dir.c_str(), 1);
            }
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

} // namespace kvfuzz
