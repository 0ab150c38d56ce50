#pragma once
// The command lists of a field, worked out without windows: the cached "KEY:rank;" lists and their ranks,
// the share of the services bar's slots between commands and links, and the one command text a drop of
// dragged commands runs.
#include <string>
#include <string_view>
#include <vector>

// One entry of a cached list.
struct xfCommandItem {
    std::wstring key;
    std::wstring caption;
    std::wstring icon;
    int rank = 0;
    bool resolved = false;
    int id = 0;
};

inline constexpr std::size_t kMaxCommandItems = 80;
inline constexpr int kToolbarSlots = 24;
inline constexpr int kLinkSlotsKept = 12;
inline constexpr std::size_t kMaxDroppedCommands = 100;

// The entries of a list ("K1:5;K2:9;"), at most 80, highest rank first (equal ranks keep their order).
[[nodiscard]] std::vector<xfCommandItem> xfParseCommandList(std::wstring_view text);
// The rank of the key in a list: the entry whose key is exactly that key (never a key that merely ends
// with it); 0 when the list has none.
[[nodiscard]] int xfCommandRank(std::wstring_view list, std::wstring_view key);

// How many bar slots commands and links take: commands at most all 24, links the rest; when fewer than
// 12 remain and more links exist, commands give slots up until links have 12 or all theirs.
struct xfToolbarSlots {
    int commands = 0;
    int links = 0;
};
[[nodiscard]] xfToolbarSlots xfSplitToolbarSlots(int commands, int links);

// One command of a drop, its texts already given their values.
struct xfDropEntry {
    std::wstring key;
    std::wstring command;
    std::wstring pre;
    std::wstring post;
    std::wstring afterKey; // the key pressed after running: "ENTER", "F3"...
    bool deleteService = false;
    bool editService = false;
    bool printService = false;
    std::wstring caption; // the catalogue command's caption, shown while it runs
    int id = 0;           // the catalogue command's menu id
};

// The entries of the chosen key that run: at most 100; `cut` tells that more were left out.
[[nodiscard]] std::vector<xfDropEntry> xfCollectDropEntries(const std::vector<xfDropEntry>& values,
                                                            std::wstring_view key, bool& cut);

// True when a value would change the structure of the text a drop runs: it holds a marker of the
// command text ("<CMD", "</CMD", "<PRE>", "<POST>" or their closings).
[[nodiscard]] bool xfHoldsCommandMarker(std::wstring_view value);

// The text the drop runs: "<PRE>…</PRE>", then "<CMDk>…</CMDk>" for each entry, then "<POST>…</POST>";
// "*DS" in "('*DS'" becomes the 100-character count and position (and the service of a drop on the
// common-action field named `commonField`). `key` answers the first after-run key. Empty when an entry
// holds a marker: nothing runs then.
[[nodiscard]] std::wstring xfBuildDropCommandText(const std::vector<xfDropEntry>& entries,
                                                  std::wstring_view commonField, std::wstring& key);
