// Icon files come from the host's icon containers: parsing the directory and decoding every bitmap must
// neither crash nor read outside the file, and a decoded image has exactly the size its header gave.
#include "kvFuzzCheck.h"
#include "xfIconFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<xfIconImage> images;
    if (!xfParseIconFile(bytes, images)) {
        kvfuzz::Check(images.empty());
        return 0;
    }
    for (const xfIconImage& image : images) {
        kvfuzz::Check(image.width > 0 && image.width <= 256 && image.height > 0 && image.height <= 256);
        std::vector<std::uint32_t> pixels;
        if (xfDecodeIconBitmap(image, pixels)) {
            kvfuzz::Check(pixels.size() == static_cast<std::size_t>(image.width) * image.height);
        }
    }
    return 0;
}
