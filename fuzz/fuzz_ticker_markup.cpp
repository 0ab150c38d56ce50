// The value of a scrolling text comes from the host as it stands: any text, with or without anchors,
// quotes and closing tags where they belong. Whatever it holds, splitting it into pieces must neither read
// outside it nor make pieces out of nothing.
#include "kvFuzzCheck.h"
#include "xfText.h"
#include "xfTickerMarkup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring value = xfFromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<xfTextFrame> pieces;
    const bool anchors = xfParseTickerMarkup(value, pieces);
    kvfuzz::Check(anchors == !pieces.empty());
    for (const xfTextFrame& piece : pieces) {
        // Every text is a part of the value.
        kvfuzz::Check(piece.text.size() <= value.size());
        kvfuzz::Check(piece.text.empty() || value.find(piece.text) != std::wstring::npos);
    }
    return 0;
}
