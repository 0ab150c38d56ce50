// Packed display-file containers: the bytes are a cached file's, which anyone may have changed. Opening
// and unpacking must neither crash nor write anything but the one destination file, within the zip
// wrapper's limit, and must leave no temporary archive behind.
#include "WDFFile.h"
#include "kvFuzzCheck.h"
#include "kvFuzzContainer.h"
#include "xfTempNames.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& folder = kvfuzz::CacheFolder();
    const fs::path container = folder / "in.wdf";
    const fs::path destination = folder / "out.xml";
    {
        std::ofstream out(container, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    WDFFile file;
    long extracted = 0;
    if (file.Open(container, WDFFile::modeRead)) {
        extracted = file.ExtractTo(destination);
        file.Close();
    }
    std::error_code ec;
    kvfuzz::Check(extracted >= 0 && extracted <= (1L << 20));
    kvfuzz::Check(extracted == 0 || fs::file_size(destination, ec) == static_cast<std::uintmax_t>(extracted));
    // Only the container and the destination in the folder, and no archive left in the temporary folder.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        kvfuzz::Check(entry.path() == container || entry.path() == destination);
    }
    const fs::path temp = xfGetProcessTempFolder();
    for (const auto& entry : fs::directory_iterator(temp, ec)) {
        kvfuzz::Check(!entry.path().filename().string().starts_with("@XF"));
    }
    fs::remove(destination, ec);
    return 0;
}
