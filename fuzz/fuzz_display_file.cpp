// The display-file description as the client reads it from its cache: the input is packed into a
// container as a download would leave it, and the real reader unpacks and walks it into a fresh master
// format. A description is the host's text, so nothing in it may crash the walk, and a refused one must
// not stay in the cache.
#include "WDFFile.h"
#include "kvFuzzCheck.h"
#include "kvFuzzScratch.h"
#include "xfDisplayFile.h"
#include "xfFormatModel.h"
#include "xfProfile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        const fs::path f = kvfuzz::ScratchFolder() / "cache";
        fs::create_directories(f);
        xfSetProfileApplicationName(L"KVFUZZ");
        xfWriteProfileInt(L"KVFUZZ", L"MaxUnzippedSizeMB", 1);
        return f;
    }();
    const fs::path source = folder / "source.xml";
    const fs::path container = folder / "FUZZF.wdf";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        WDFFile packed;
        kvfuzz::Check(packed.Open(container, WDFFile::modeCreate | WDFFile::modeWrite));
        kvfuzz::Check(packed.CreateFrom(source) == 1);
        kvfuzz::Check(packed.Close());
    }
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
