#pragma once
// The pieces of a scrolling text's value. Plain text is one piece; anchors ("<A HREF="..." tc="RED"
// bc="YLW">text</A>") give one piece each, with an action and colour keywords, and the text outside them
// is not shown. Free of the user-interface toolkit, so that the parsing can be fuzzed on its own.
#include <string>
#include <vector>

// One piece of the ticker; the width and height are measured by the control.
struct xfTextFrame {
    std::wstring text;
    std::wstring action;
    std::wstring textColour;       // colour keyword ("RED", ...), empty for the field's
    std::wstring backgroundColour; // likewise
    int width = 0;
    int height = 0;
};

// Appends the anchors of the value as pieces; false when it has none. Never reads outside the value: a tag
// without ">" ends the scan, an attribute without its closing quote runs to the tag's end, and an anchor
// without "</A>" runs to the value's end less its last character. A reference beginning "www." (any case)
// runs as "HTTP://" followed by it.
bool xfParseTickerMarkup(const std::wstring& value, std::vector<xfTextFrame>& pieces);
