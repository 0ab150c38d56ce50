/*
 * Cuts value texts into T, R and E parts by substring search and builds key and subfile records
 * from them. ParseParts updates an entry's own members, while SplitValue returns fresh parts and
 * leaves the entry alone. Key records use SplitValue; subfile settings read the value their copied
 * entry already holds.
 */
#include "xfAttribute.h"

#include <optional>

namespace {

// The part opened by prefix ("T(", "R(" or "E(") at its first occurrence and closed by the next ");".
// Without a ");" the part runs to the end only when the text ends with ")", which is not part of it.
std::optional<std::wstring_view> FindPart(std::wstring_view text, std::wstring_view prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    const std::size_t start = at + prefix.size();
    // In "T(01);R(BLU);" the prefix "R(" is found at 6, so start is 8, close is 11 and the part is
    // "BLU".
    const std::size_t close = text.find(L");", at);
    if (close != std::wstring_view::npos) {
        return text.substr(start, close - start);
    }
    if (text.back() == L')') {
        return text.substr(start, text.size() - 1 - start);
    }
    return std::nullopt;
}

// A missing part leaves target untouched, while a present but empty one, as in "T();", clears it.
void TakePart(std::wstring_view text, std::wstring_view prefix, std::wstring& target) {
    if (const auto part = FindPart(text, prefix)) {
        target.assign(*part);
    }
}

bool AllEmpty(const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    return a.empty() && b.empty() && c.empty();
}

} // namespace

xfAttribute::xfAttribute(int id, std::wstring text) : keywordId(id), valueText(std::move(text)) {
    ParseParts();
}

xfValueParts xfAttribute::SplitValue() const {
    xfValueParts parts;
    TakePart(valueText, L"T(", parts.condition);
    TakePart(valueText, L"R(", parts.value);
    TakePart(valueText, L"E(", parts.event);
    const std::wstring_view text = valueText;
    // Tells a part left empty on purpose from plain text: "R();" yields three empty parts, "BLU"
    // becomes the value.
    if (!text.empty() && !text.starts_with(L"T()") && !text.starts_with(L"R()") &&
        !text.starts_with(L"E()") && AllEmpty(parts.condition, parts.value, parts.event)) {
        parts.value = valueText;
    }
    return parts;
}

void xfAttribute::ParseParts() {
    TakePart(valueText, L"T(", condition);
    TakePart(valueText, L"R(", value);
    TakePart(valueText, L"E(", event);
    // Unlike SplitValue, a text that opens with an empty T part still counts as plain here.
    const std::wstring_view text = valueText;
    if (!text.empty() && !text.starts_with(L"R()") && !text.starts_with(L"E()") &&
        AllEmpty(condition, value, event)) {
        value = valueText;
    }
}

xfKeyAttributes::xfKeyAttributes(const xfAttribute& entry) : keyId(entry.keywordId) {
    // The flags come from the raw text, not from a part: "YNY" sets bits 0 and 2, giving 5.
    // Characters beyond a short text leave their bits clear.
    for (std::size_t i = 0; i < 5 && i < entry.valueText.size(); ++i) {
        if (entry.valueText[i] == L'Y') {
            keyFlags |= 1u << i;
        }
    }
    xfValueParts parts = entry.SplitValue();
    condition = std::move(parts.condition);
    action = std::move(parts.event);
    // This view points into parts.value, so parts must live until keyText is assigned. "CA;Exit"
    // and "CF;Exit" both leave "Exit"; only the first sets commandAttention.
    std::wstring_view text = parts.value;
    commandAttention = text.starts_with(L"CA;") ? 1 : 0;
    if (text.starts_with(L"CA;") || text.starts_with(L"CF;")) {
        text.remove_prefix(3);
    }
    keyText.assign(text);
}

xfSflSetting::xfSflSetting(const xfAttribute& source) : entry(source) {
    // "A::B::C" gives name "A" and value "B::C". Without a separator both stay empty.
    const std::size_t sep = entry.value.find(L"::");
    if (sep != std::wstring::npos) {
        name = entry.value.substr(0, sep);
        value = entry.value.substr(sep + 2);
    }
    if (entry.keywordId == 7001) {
        companyWide = 1;
        // Each decimal digit stands for one qualifier: XFC and XFU together give 1001.
        scopeCode = (entry.xfc.empty() ? 0 : 1) + (entry.xfl.empty() ? 0 : 10) +
                    (entry.xfg.empty() ? 0 : 100) + (entry.xfu.empty() ? 0 : 1000);
    }
}

