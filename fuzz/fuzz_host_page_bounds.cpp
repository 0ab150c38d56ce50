// A host page is any text the host likes. Measuring it and reading its plain text take time linear in its
// length (the fuzzer's own timeout catches anything worse), whatever it holds, and keep their bounds: a page
// within the limits holds no measure past them, and the plain text is never longer than its bound, nor a
// line of it longer than a word may be.
//
// The input: two bytes choosing small limits, then the page as UTF-16 (two bytes a character).
#include "kvFuzzCheck.h"
#include "xfHostPageBounds.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    xfHostPageLimits limits;
    limits.depth = 1 + data[0] % 16;
    limits.tableDepth = 1 + (data[0] >> 4) % 8;
    limits.tables = 1 + data[1] % 8;
    limits.elements = 1 + data[1] % 64;
    limits.text = 1 + data[1];
    limits.word = 1 + data[0] % 32;
    std::u16string page;
    page.reserve((size - 2) / 2);
    for (std::size_t i = 2; i + 1 < size; i += 2) {
        page.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }

    const xfHostPageMeasure measure = xfMeasureHostPage(page, limits);
    if (measure.within) {
        kvfuzz::Check(measure.depth <= limits.depth && measure.tableDepth <= limits.tableDepth &&
                      measure.tables <= limits.tables && measure.elements <= limits.elements &&
                      measure.text <= limits.text && measure.word <= limits.word);
    }
    // Nothing is counted that the page does not hold.
    kvfuzz::Check(measure.elements <= page.size() / 2 && measure.text <= page.size());
    kvfuzz::Check(measure.depth <= limits.depth + 1 && measure.tableDepth <= measure.depth);

    const std::u16string text = xfHostPagePlainText(page, limits);
    kvfuzz::Check(text.size() <= limits.text);
    std::size_t line = 0;
    for (const char16_t c : text) {
        line = c == u'\n' ? 0 : line + 1;
        kvfuzz::Check(line <= limits.word);
    }
    // The default limits: the same page, the same pass.
    (void)xfMeasureHostPage(page);
    return 0;
}
