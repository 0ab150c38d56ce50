// A document field's web archive comes from the host as it stands: any bytes, a MIME message or not. Read
// whatever it holds, the reader must stay inside it and within its bounds, and an archive it reads must
// read back the same once written.
#include "kvFuzzCheck.h"
#include "xfWebArchive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xfWebArchive archive;
    const xfWebArchiveError error = xfReadWebArchive(bytes, archive);
    if (error != xfWebArchiveError::None) {
        kvfuzz::Check(archive.parts.empty() && archive.page == -1);
        return 0;
    }
    kvfuzz::Check(archive.page >= 0 && static_cast<std::size_t>(archive.page) < archive.parts.size());
    kvfuzz::Check(archive.parts.size() <= kWebArchiveMaxParts);
    std::size_t decoded = 0;
    for (const xfWebArchivePart& part : archive.parts) {
        // Decoding never makes a body larger than the text it came from.
        kvfuzz::Check(part.body.size() <= size);
        decoded += part.body.size();
        (void)archive.FindPart(part.location);
        (void)archive.FindPart("cid:" + part.contentId);
    }
    kvfuzz::Check(decoded <= size);
    // Written and read again: the same parts with the same bodies, the page first.
    const std::string written = xfWriteWebArchive(archive);
    xfWebArchive again;
    if (written.size() <= kWebArchiveMaxBytes) {
        kvfuzz::Check(xfReadWebArchive(written, again) == xfWebArchiveError::None);
        kvfuzz::Check(again.parts.size() == archive.parts.size());
        kvfuzz::Check(again.parts[0].body == archive.parts[static_cast<std::size_t>(archive.page)].body);
    }
    return 0;
}
