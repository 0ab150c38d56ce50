/*
 * Works on command lists and dropped commands as plain text and values, keeping no state between
 * calls. The list readers share one splitter, which hands over name and value pairs, and one
 * number reader for the ranks. For a drop, the entries of one key are collected first and then
 * joined into a single marked-up text, which is given up whole when a value carries such markup
 * itself.
 */
#include "xfFieldCommandLists.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>

namespace {

// Splits "name:value;name:value;" into its entries, in order.
template <class Visit> void ForEachEntry(std::wstring_view text, Visit visit) {
    // A part without a colon is skipped, a last part without its semicolon still counts, and the
    // visitor ends the walk by answering false. "K1:5;x;K2:9" visits K1 and K2.
    while (!text.empty()) {
        const std::size_t end = text.find(L';');
        const std::wstring_view entry = text.substr(0, end);
        const std::size_t colon = entry.find(L':');
        if (colon != std::wstring_view::npos) {
            if (!visit(entry.substr(0, colon), entry.substr(colon + 1))) {
                return;
            }
        }
        if (end == std::wstring_view::npos) {
            return;
        }
        text.remove_prefix(end + 1);
    }
}

// Reads the leading digits only: "12a" gives 12, an empty or signed value gives 0.
int ReadRank(std::wstring_view digits) {
    int value = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            break;
        }
        // Capped at 100,000,000 after each digit, so the next step reaches at most 1,000,000,009
        // and still fits a 32-bit int.
        value = std::min(value * 10 + (c - L'0'), 1'000'000'000 / 10);
    }
    return value;
}

} // namespace

std::vector<xfCommandItem> xfParseCommandList(std::wstring_view text) {
    std::vector<xfCommandItem> items;
    ForEachEntry(text, [&](std::wstring_view name, std::wstring_view value) {
        xfCommandItem item;
        item.key = std::wstring(name);
        item.rank = ReadRank(value);
        items.push_back(std::move(item));
        // The limit applies in text order, before the sort below looks at the ranks.
        return items.size() < kMaxCommandItems;
    });
    std::stable_sort(items.begin(), items.end(),
                     [](const xfCommandItem& a, const xfCommandItem& b) { return a.rank > b.rank; });
    return items;
}

int xfCommandRank(std::wstring_view list, std::wstring_view key) {
    int rank = 0;
    ForEachEntry(list, [&](std::wstring_view name, std::wstring_view value) {
        if (name == key) {
            // The first exact match decides; a later duplicate of the key is not read.
            rank = ReadRank(value);
            return false;
        }
        return true;
    });
    return rank;
}

xfToolbarSlots xfSplitToolbarSlots(int commands, int links) {
    xfToolbarSlots share;
    share.commands = std::clamp(commands, 0, kToolbarSlots);
    share.links = std::clamp(links, 0, kToolbarSlots - share.commands);
    // For 20 commands and 10 links the first share is 20 and 4; wanted is 10, so the result is 14
    // and 10. For 30 of both it is 12 and 12.
    const int wanted = std::min(std::max(links, 0), kLinkSlotsKept);
    if (share.links < wanted) {
        share.links = wanted;
        share.commands = std::min(share.commands, kToolbarSlots - wanted);
    }
    return share;
}

std::vector<xfDropEntry> xfCollectDropEntries(const std::vector<xfDropEntry>& values, std::wstring_view key,
                                              bool& cut) {
    cut = false;
    std::vector<xfDropEntry> out;
    for (const xfDropEntry& entry : values) {
        if (entry.key != key) {
            continue;
        }
        // Tested only when a further match turns up, so exactly 100 matches leave cut false.
        if (out.size() == kMaxDroppedCommands) {
            cut = true;
            break;
        }
        out.push_back(entry);
    }
    return out;
}

bool xfHoldsCommandMarker(std::wstring_view value) {
    // The CMD markers end before the bracket because a number follows them in the built text. The
    // value is upper-cased first, so "<cmd7>" matches too.
    static constexpr std::wstring_view kMarkers[] = {L"<CMD",   L"</CMD",  L"<PRE>",
                                                     L"</PRE>", L"<POST>", L"</POST>"};
    std::wstring upper(value);
    for (wchar_t& c : upper) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return std::any_of(std::begin(kMarkers), std::end(kMarkers),
                       [&](std::wstring_view marker) { return upper.find(marker) != std::wstring::npos; });
}

std::wstring xfBuildDropCommandText(const std::vector<xfDropEntry>& entries, std::wstring_view commonField,
                                    std::wstring& key) {
    key.clear();
    std::wstring text;
    std::wstring post;
    bool preTaken = false;
    // Count and position take three digits each in the value below, so 999 is the largest that
    // keeps its layout.
    const int count = static_cast<int>(std::min<std::size_t>(entries.size(), 999));
    for (int k = 1; k <= count; ++k) {
        const xfDropEntry& entry = entries[static_cast<std::size_t>(k - 1)];
        if (xfHoldsCommandMarker(entry.command) || xfHoldsCommandMarker(entry.pre) ||
            xfHoldsCommandMarker(entry.post)) {
            // A key taken from an earlier entry is dropped too, so the caller gets neither text
            // nor key.
            key.clear();
            return {};
        }
        if (!preTaken && !entry.pre.empty()) {
            text += L"<PRE>" + entry.pre + L"</PRE>";
            post = entry.post;
            preTaken = true;
        }
        if (key.empty() && !entry.afterKey.empty()) {
            key = entry.afterKey;
        }
        std::wstring command = entry.command;
        if (const std::size_t at = command.find(L"('*DS'"); at != std::wstring::npos) {
            wchar_t numbers[16];
            // The second of three entries gets "003002"; a matching service adds its three letters
            // directly behind, and blanks fill the value to 100 characters.
            std::swprintf(numbers, 16, L"%3.3d%3.3d", count, k);
            std::wstring value = numbers;
            if (commonField == L"ICMNACTDLT" && entry.deleteService) {
                value += L"DLT";
            } else if (commonField == L"ICMNACTEDT" && entry.editService) {
                value += L"EDT";
            } else if (commonField == L"ICMNACTPRT" && entry.printService) {
                value += L"PRT";
            }
            value.resize(100, L' ');
            command.replace(at + 2, 3, value);
        }
        const std::wstring number = std::to_wstring(k);
        text += L"<CMD" + number + L">" + command + L"</CMD" + number + L">";
    }
    if (count > 0 && !entries[static_cast<std::size_t>(count - 1)].post.empty()) {
        text += L"<POST>" + post + L"</POST>";
    }
    return text;
}
