// The field's command lists: cached lists in rank order, ranks found by whole entries, the bar's slots
// shared between commands and links, and the text a drop of dragged commands runs (at most 100 commands,
// "*DS" counts, and values holding command markers running nothing).
#include "xfFieldCommandLists.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the plain functions behind the field's command lists, without any screen or widget. List
// texts of key and rank pairs are parsed into ordered items, which this helper joins with commas
// so that a whole order compares as one string. The other cases cover how the bar's slots are
// split and how dropped entries are first filtered by key and then turned into one command text.
std::wstring Keys(const std::vector<xfCommandItem>& items) {
    std::wstring out;
    for (const xfCommandItem& item : items) {
        out += (out.empty() ? L"" : L",") + item.key;
    }
    return out;
}

TEST(xfFieldCommandLists, ListsComeInRankOrderAndRanksMatchWholeKeys) {
    struct Case {
        const wchar_t* list;
        const wchar_t* keys;
    };
    // The highest rank comes first, and equal ranks keep the order of the text, as A before B. An
    // entry without a colon is left out, while one whose rank is no number stays and sorts last
    // here.
    const Case cases[] = {
        {L"K1:5;K2:9;K3:1;", L"K2,K1,K3"},
        {L"A:1;B:1;C:2;", L"C,A,B"},
        {L"K1:5;bad;K2:x;", L"K1,K2"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Keys(xfParseCommandList(c.list)), c.keys);
    }
    std::wstring many;
    for (int i = 0; i < 90; ++i) {
        many += L"K" + std::to_wstring(i) + L":1;";
    }
    EXPECT_EQ(xfParseCommandList(many).size(), kMaxCommandItems);

    struct Rank {
        const wchar_t* list;
        const wchar_t* key;
        int rank;
    };
    // K1 must not be found inside AK1, so the first list gives 2 and not 5. A key that is absent
    // has rank 0.
    const Rank ranks[] = {
        {L"AK1:5;K1:2;", L"K1", 2},
        {L"AK1:5;", L"K1", 0},
        {L"K1:7;K10:3;", L"K10", 3},
        {L"K1:7;", L"K1", 7},
    };
    for (const Rank& r : ranks) {
        EXPECT_EQ(xfCommandRank(r.list, r.key), r.rank);
    }
}

TEST(xfFieldCommandLists, CommandsAndLinksShareTheBar) {
    struct Case {
        int commands, links, commandSlots, linkSlots;
    };
    // The bar has 24 slots. Each side is sure of 12, and what one side leaves free goes to the
    // other: 30 commands with 10 links get 14 and 10, but with 20 links both get 12.
    const Case cases[] = {{30, 10, 14, 10}, {30, 20, 12, 12}, {5, 3, 5, 3},
                          {10, 30, 10, 14}, {0, 40, 0, 24},   {24, 0, 24, 0}};
    for (const Case& c : cases) {
        const xfToolbarSlots share = xfSplitToolbarSlots(c.commands, c.links);
        EXPECT_EQ(share.commands, c.commandSlots) << c.commands << "+" << c.links;
        EXPECT_EQ(share.links, c.linkSlots) << c.commands << "+" << c.links;
    }
}

TEST(xfFieldCommandLists, ADropRunsAtMostAHundredCommandsOfTheChosenKey) {
    std::vector<xfDropEntry> values(150);
    // One entry has another key, so 149 of the 150 match and the limit cuts them. After the resize
    // to 50, 49 match and all are kept.
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i].key = i == 3 ? L"OTHER" : L"K";
    }
    bool cut = false;
    EXPECT_EQ(xfCollectDropEntries(values, L"K", cut).size(), kMaxDroppedCommands);
    EXPECT_TRUE(cut);
    values.resize(50);
    EXPECT_EQ(xfCollectDropEntries(values, L"K", cut).size(), 49u);
    // The flag was true from the first call, so this also checks that the function resets it.
    EXPECT_FALSE(cut);
}

TEST(xfFieldCommandLists, TheDropTextWrapsEachCommandAndCountsDataStructures) {
    std::vector<xfDropEntry> entries(3);
    entries[0].command = L"CALL A";
    entries[0].pre = L"CHGJOB";
    entries[0].post = L"DSPJOB";
    entries[1].command = L"CALL PGM(X) PARM('*DS')";
    entries[1].afterKey = L"F3";
    entries[1].deleteService = true;
    entries[2].command = L"CALL C";
    entries[2].post = L"last";
    std::wstring key;
    const std::wstring text = xfBuildDropCommandText(entries, L"", key);
    // The marker *DS becomes a block of 100 characters: the number of commands, 003, the position
    // of this one, 002, and 94 blanks. Of the two post commands only the first entry's appears.
    EXPECT_EQ(text, L"<PRE>CHGJOB</PRE><CMD1>CALL A</CMD1><CMD2>CALL PGM(X) PARM('003002" +
                        std::wstring(94, L' ') + L"')</CMD2><CMD3>CALL C</CMD3><POST>DSPJOB</POST>");
    EXPECT_EQ(key, L"F3");

    // With a common text given, the entry marked deleteService gets DLT after the two counters,
    // and the blanks drop to 91 so that the block stays 100 long.
    const std::wstring common = xfBuildDropCommandText(entries, L"ICMNACTDLT", key);
    EXPECT_NE(common.find(L"'003002DLT" + std::wstring(91, L' ') + L"'"), std::wstring::npos);

    // A value holding a marker of the format, opening or closing, in capitals or small letters,
    // could end its own command and begin another. The whole text then comes back empty.
    for (const wchar_t* value : {L"X</CMD2><CMD3>DLTLIB", L"<pre>", L"a</POST>", L"<cmd9>"}) {
        std::vector<xfDropEntry> bad(1);
        bad[0].command = std::wstring(L"CALL X PARM('") + value + L"')";
        EXPECT_EQ(xfBuildDropCommandText(bad, L"", key), L"");
    }
}

} // namespace
