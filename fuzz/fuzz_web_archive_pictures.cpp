// The pictures of a host's web archive, within a small budget: whatever the archive holds, every header is
// read inside its part, a picture is charged at most once, the budget never holds more than its limit, and
// what it holds is exactly what the pictures let through were charged.
#include "kvFuzzCheck.h"
#include "xfPictureBudget.h"
#include "xfWebArchive.h"
#include "xfWebArchivePictures.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The bytes themselves as one picture.
    if (const std::optional<xfPictureSize> own = xfReadPictureHeaderSize(bytes)) {
        kvfuzz::Check(own->width > 0 && own->height > 0);
        kvfuzz::Check(xfDecodedPictureBytes(*own) >= static_cast<std::uint64_t>(own->width) * own->height);
    }
    xfWebArchive archive;
    if (xfReadWebArchive(bytes, archive) != xfWebArchiveError::None) {
        return 0;
    }
    constexpr std::uint64_t kBudget = 1u << 20;
    xfWebArchivePictures pictures(archive, kBudget);
    std::vector<xfWebArchivePictures::Verdict> first;
    for (std::size_t i = 0; i < archive.parts.size(); ++i) {
        xfWebArchivePictures::Verdict verdict = pictures.Admit(i);
        if (verdict == xfWebArchivePictures::Verdict::Unsized) {
            // The decoder's size: taken from the part's length, so that some fit and some do not.
            const auto side = static_cast<std::uint32_t>(archive.parts[i].body.size() % 2048);
            verdict = pictures.AdmitSize(i, {side, side + 1, 4});
        }
        first.push_back(verdict);
        kvfuzz::Check(pictures.GetUsedBytes() <= kBudget);
    }
    std::uint64_t charged = 0;
    for (std::size_t i = 0; i < archive.parts.size(); ++i) {
        // Asked again (as another name of the same part would), a part answers as before and costs nothing.
        const std::uint64_t before = pictures.GetUsedBytes();
        kvfuzz::Check(pictures.Admit(i) == first[i]);
        kvfuzz::Check(pictures.GetUsedBytes() == before);
        if (first[i] == xfWebArchivePictures::Verdict::Decode) {
            charged += xfDecodedPictureBytes(pictures.GetChargedSize(i));
        } else {
            kvfuzz::Check(pictures.GetChargedSize(i).width == 0);
        }
    }
    kvfuzz::Check(charged == pictures.GetUsedBytes());
    kvfuzz::Check(pictures.Admit(archive.parts.size()) == xfWebArchivePictures::Verdict::OverBudget);
    return 0;
}
