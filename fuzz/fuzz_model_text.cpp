// Texts of the display-file description and of the host's answers that the
// model parses: indicator conditions, packed indicators, edited numbers and
// edit words.
#include "EditCodes.h"
#include "xfInd99Model.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const int digits = data[0] % 40;
    const int decimals = data[1] % 12;
    const std::wstring text = xfDecode(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2),
                                       xfCodePage::Latin1);
    xfInd99Model ind;
    ind.UnpackIndicators(text, (data[0] & 1) != 0);
    (void)ind.TestCondition(text);
    (void)ind.PackIndicators(true);

    const auto parsed = xfParseEditedNumber(text, digits, decimals, L',');
    std::wstring out;
    xfEditNumberByEditCode(out, parsed.value, digits, decimals, static_cast<wchar_t>(data[1]),
                           xfUserSeparators{});
    xfApplyEditWord(out, parsed.value, digits, decimals, text, L',', L'.');
    (void)xfDecimal::FromText(text).ToText(decimals);
    return 0;
}
