/*
 * Turns host colours and display attributes into cell colours, cuts the blank-date text out of its
 * keyword, and shortens column headings and joins them into two rows. The functions keep nothing
 * between calls: results come back as return values or through reference parameters. Headings
 * enter through xfBuildGroupHeadings, which calls xfAbbreviateHeading only for a text longer than
 * its column holds.
 */
#include "xfCellStyle.h"

#include "FieldAttributes.h"

#include <algorithm>
#include <sstream>

int xfReverseImageBackground(int colour, int def) {
    switch (colour) {
    case 0x0000FF:
        return 0x9FCFFF;
    case 0x0380FC:
        return 0xDDFFFF;
    case 0x359533:
        return 0xDDFFDD;
    case 0xFABC03:
        return 0xFDFEDE;
    case 0xFF0000:
        return 0xFFDDDD;
    case 0xFF00FF:
        return 0xFFDDFF;
    default:
        return def;
    }
}

void xfAttributeColours(int attributes, int def, int& text, int& background) {
    const bool bl = (attributes & kHighlightBlink) != 0;
    const bool hi = (attributes & kHighlightHighIntensity) != 0;
    const bool ri = (attributes & kHighlightReverse) != 0;
    const bool ul = (attributes & kHighlightUnderline) != 0;
    text = 0x000000;
    background = def;
    // Underline counts only here, together with the other three; in the cases below it changes no
    // colour. Those run from pairs to single attributes, so RI with both BL and HI but without UL
    // takes the RI and BL colours.
    if (ri && ul && hi && bl) {
        return; // black on the default background
    }
    if (ri && bl) {
        background = 0x0000FF;
    } else if (ri && hi) {
        text = def;
        background = 0xFF0000;
    } else if (ri) {
        background = 0x00FF00;
    } else if (hi && bl) {
        text = 0x0000FF;
        background = 0x00FFFF;
    } else if (bl) {
        text = 0x0000FF;
    } else if (hi) {
        text = 0xFF0000;
    }
}

namespace {

std::vector<std::wstring> Words(const std::wstring& text) {
    std::wistringstream in(text);
    std::vector<std::wstring> words;
    for (std::wstring word; in >> word;) {
        words.push_back(std::move(word));
    }
    return words;
}

std::wstring TrimRight(std::wstring text) {
    while (!text.empty() && text.back() == L' ') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::optional<std::wstring> xfBlankDateValue(std::wstring_view text) {
    const std::size_t blank = text.find(L"*BLANK");
    if (blank == std::wstring_view::npos) {
        return std::nullopt;
    }
    // "*BLANK('N/A')" gives N/A. Two adjacent apostrophes give an empty string, which differs from
    // the nullopt returned for a missing keyword or an unclosed apostrophe.
    const std::size_t open = text.find(L'\'', blank);
    const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'\'', open + 1);
    if (close == std::wstring_view::npos) {
        return std::nullopt;
    }
    return std::wstring(text.substr(open + 1, close - open - 1));
}

void xfAbbreviateHeading(std::wstring& text, int n) {
    const std::vector<std::wstring> words = Words(text);
    const std::size_t count = words.size();
    std::wstring line1;
    std::size_t next = 0;
    const std::size_t limit = static_cast<std::size_t>(std::max(n, 0));
    // The count - 1 reserves room for the gaps between all words of the heading. For "Order
    // Confirmation" with n = 8, "Order" passes (0 + 5 + 1) but "Confirmation" does not (5 + 12 +
    // 1), so it moves to line2 and the result is "Order Confir..".
    while (next < count && line1.size() < limit && line1.size() + words[next].size() + count - 1 <= limit) {
        if (!line1.empty()) {
            line1 += L' ';
        }
        line1 += words[next++];
    }
    std::wstring line2;
    for (; next < count; ++next) {
        if (!line2.empty()) {
            line2 += L' ';
        }
        line2 += words[next];
    }
    const std::size_t keep = n >= 3 ? static_cast<std::size_t>(n - 2) : 1;
    if (!line2.empty()) {
        // The rest fits a line of its own, so the caller's text stays exactly as it came, spacing
        // included.
        if (line2.size() <= limit) {
            return;
        }
        text = line1 + (line1.empty() ? L"" : L" ") + line2.substr(0, keep) + L"..";
        return;
    }
    if (line1.size() <= limit) {
        return;
    }
    text = line1.substr(0, keep) + L"..";
}

std::vector<xfColumnHeading> xfBuildGroupHeadings(const std::vector<std::wstring>& texts,
                                                 const std::vector<int>& characters) {
    const auto fitted = [&](std::wstring text, std::size_t i) {
        // A column without an entry in characters counts as wide enough, so its text is never cut.
        const int n = i < characters.size() ? characters[i] : static_cast<int>(text.size());
        if (n < static_cast<int>(text.size())) {
            xfAbbreviateHeading(text, n);
        }
        return text;
    };
    std::vector<xfColumnHeading> headings(texts.size());
    std::wstring key;
    int groupStart = -1;
    std::wstring caption;
    // Ends the open group, if there is one. The span is written here because a group's last column
    // is known only when a different heading or the end of the list is reached.
    const auto close = [&](int lastIndex) {
        if (groupStart < 0) {
            return;
        }
        if (lastIndex == groupStart) {
            xfColumnHeading& only = headings[static_cast<std::size_t>(groupStart)];
            only.bothRows = true;
            only.top = caption;
            only.bottom.clear();
        }
        for (int i = groupStart; i <= lastIndex; ++i) {
            headings[static_cast<std::size_t>(i)].first = groupStart + 1;
            headings[static_cast<std::size_t>(i)].last = lastIndex + 1;
        }
        groupStart = -1;
        key.clear();
    };
    // "Sales//Q1", "Sales//Q2", "Name" give columns 1 and 2 the top "Sales" with span 1 to 2, and
    // column 3 one text over both rows. "Sales//Q1" alone becomes "Sales Q1" over both rows.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::wstring& h = texts[i];
        xfColumnHeading& heading = headings[i];
        heading.first = heading.last = static_cast<int>(i) + 1;
        const std::size_t mark = h.find(L"//");
        if (mark == std::wstring::npos) {
            close(static_cast<int>(i) - 1);
            heading.bothRows = true;
            heading.top = fitted(h, i);
            continue;
        }
        // Trailing blanks are dropped so that "Sales //Q1" and "Sales//Q2" fall into the same
        // group.
        const std::wstring thisKey = TrimRight(h.substr(0, mark));
        if (groupStart < 0 || thisKey != key) {
            close(static_cast<int>(i) - 1);
            groupStart = static_cast<int>(i);
            key = thisKey;
            caption = h.substr(0, mark) + L" " + h.substr(mark + 2);
        }
        heading.bothRows = false;
        heading.top = key;
        heading.bottom = fitted(h.substr(mark + 2), i);
    }
    close(static_cast<int>(texts.size()) - 1);
    return headings;
}
