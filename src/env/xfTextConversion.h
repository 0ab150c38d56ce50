#pragma once
// Text conversions of the program's wide strings. 8-bit text without a
// stated code page is Windows-1252, the code page the host gateway and the
// files of the Windows client use. UTF-8 conversions are xfToUtf8 and
// xfFromUtf8 of xfText.h. Results are sized by the real encoding: nothing is
// cut and no fixed buffer is shared between callers.
#include "xfText.h"

#include <string>
#include <string_view>

[[nodiscard]] inline std::wstring xfToWideChar(std::string_view ansi) {
    return xfDecode(ansi, xfCodePage::Cp1252);
}
[[nodiscard]] inline std::string xfToMultiByte(std::wstring_view text) {
    return xfEncode(text, xfCodePage::Cp1252);
}
// The same conversion, under the name the XML reader classes use.
[[nodiscard]] inline std::string xfWideToMultiByte(std::wstring_view text) {
    return xfToMultiByte(text);
}
[[nodiscard]] inline std::string xfWideToUtf8(std::wstring_view text) {
    return xfToUtf8(text);
}
[[nodiscard]] inline std::wstring xfUtf8ToWide(std::string_view bytes) {
    return xfFromUtf8(bytes);
}
