// The display-file description as the client reads it from its cache: the input is packed into a
// container as a download would leave it, and the real reader unpacks and walks it into a fresh master
// format. A description is the host's text, so nothing in it may crash the walk, and a refused one must
// not stay in the cache.
#include "kvFuzzCheck.h"
#include "kvFuzzContainer.h"
#include "xfDisplayFile.h"
#include "xfFormatModel.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path container = kvfuzz::CacheFolder() / "FUZZF.wdf";
    kvfuzz::PackContainer(data, size, container);
    xfDisplayFile file;
    xfFormatModel master;
    const int read = file.ParseLocalFile(container, master);
    std::error_code ec;
    // The unpacked description never outlives the read.
    kvfuzz::Check(!fs::exists(fs::path(container).replace_extension(".xml"), ec));
    if (read == 1) {
        master.RescaleWidth(master.GetSizeX(), master.GetSizeY(), 132, 27);
    }
    fs::remove(container, ec);
    return 0;
}
