#pragma once
// For targets that read packed display-file containers: a cache folder in the scratch folder, with the
// unpacking limit lowered to 1 MB so that no input unpacks into more than the run can hold, and the packing
// of a text into a container as a download leaves it.
#include "WDFFile.h"
#include "kvFuzzCheck.h"
#include "kvFuzzScratch.h"
#include "xfProfile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace kvfuzz {

inline const std::filesystem::path& CacheFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f = ScratchFolder() / "cache";
        std::filesystem::create_directories(f);
        xfSetProfileApplicationName(L"KVFUZZ");
        xfWriteProfileInt(L"KVFUZZ", L"MaxUnzippedSizeMB", 1);
        return f;
    }();
    return folder;
}

// Packs the bytes into a new container at the path (through a source file beside it).
inline void PackContainer(const uint8_t* data, size_t size, const std::filesystem::path& container) {
    const std::filesystem::path source = std::filesystem::path(container).replace_extension(".source");
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    WDFFile packed;
    Check(packed.Open(container, WDFFile::modeCreate | WDFFile::modeWrite));
    Check(packed.CreateFrom(source) == 1);
    Check(packed.Close());
}

} // namespace kvfuzz
