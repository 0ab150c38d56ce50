/*
 * Turns a property of a description element into a number within its allowed range. The reading
 * function parses the text and hands the value to the bounding one, which traces whatever it has
 * to change.
 */
#include "xfDescriptionLimits.h"

#include "xfFieldModel.h"
#include "xfTrace.h"
#include "xfXml.h"

#include <algorithm>

int xfBoundDescribedNumber(int value, xfDescribedRange range, const char* property,
                           std::wstring_view described) {
    // With 0..255, 300 becomes 255 and -4 becomes 0. std::clamp requires low not above high.
    const int bounded = std::clamp(value, range.low, range.high);
    if (bounded != value) {
        xfTraceFormat(L"description of %s: %s %d outside %d..%d, taken as %d", described, property, value,
                      range.low, range.high, bounded);
    }
    return bounded;
}

std::optional<int> xfReadDescribedNumber(xmlNodePtr element, const char* property, xfDescribedRange range,
                                         std::wstring_view described) {
    const std::optional<std::wstring> text = xfXmlGetPropW(element, property);
    if (!text) {
        return std::nullopt;
    }
    return xfBoundDescribedNumber(xfReadDecimal(*text), range, property, described);
}
