#include "xfTickerMarkup.h"

#include "xfText.h"

#include <string_view>

namespace {

// The attribute's text inside the tag: from `skip` characters after its name's start up to the next double
// quote, or the tag's end without one. Empty when the tag does not hold the name.
std::wstring AttributeOf(const std::wstring& tag, std::wstring_view name, std::size_t skip) {
    const std::size_t at = tag.find(name);
    if (at == std::wstring::npos || at + skip > tag.size()) {
        return {};
    }
    const std::size_t start = at + skip;
    const std::size_t end = tag.find(L'"', start);
    return tag.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

} // namespace

bool xfParseTickerMarkup(const std::wstring& value, std::vector<xfTextFrame>& pieces) {
    bool found = false;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t open = value.find(L"<A", pos);
        if (open == std::wstring::npos) {
            break;
        }
        const std::size_t close = value.find(L'>', open);
        if (close == std::wstring::npos) {
            break;
        }
        const std::wstring tag = value.substr(open, close - open);
        xfTextFrame piece;
        const std::wstring reference = AttributeOf(tag, L"HREF=", 6);
        std::wstring background = AttributeOf(tag, L"bc=\"", 4);
        if (background.empty()) {
            background = AttributeOf(tag, L"BC=\"", 4);
        }
        std::wstring text = AttributeOf(tag, L"tc=\"", 4);
        if (text.empty()) {
            text = AttributeOf(tag, L"TC=\"", 4);
        }
        piece.backgroundColour = background;
        piece.textColour = text;
        const std::size_t start = close + 1;
        const std::size_t end = value.find(L"</A>", start);
        if (end == std::wstring::npos) {
            // To the value's end less its last character.
            const std::size_t last = value.size() - 1;
            piece.text = start < last ? value.substr(start, last - start) : std::wstring();
            pos = value.size();
        } else {
            piece.text = value.substr(start, end - start);
            pos = end + 4;
        }
        piece.action = xfAsciiUpper(reference.substr(0, 4)) == L"WWW." ? L"HTTP://" + reference : reference;
        pieces.push_back(std::move(piece));
        found = true;
    }
    return found;
}
