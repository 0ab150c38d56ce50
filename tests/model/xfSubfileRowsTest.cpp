// The row store of a subfile: sorting by keys and record numbers, the partition sort's order and depth,
// visible-row counting and the walks of the grouping tree.
#include "xfSubfileRows.h"
#include "kvSubfileFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// Rows of the fixture record, kept alive beside a store that only lists them.
struct Store {
    kv::SubfileRecord record;
    std::vector<std::unique_ptr<xfSubfileRow>> owned;
    xfSubfileRows rows;

    xfSubfileRow* Add(const std::vector<std::pair<std::wstring, std::wstring>>& values, int recordNumber) {
        owned.push_back(record.MakeRow(values, recordNumber));
        rows.AddRow(owned.back().get());
        return owned.back().get();
    }
    [[nodiscard]] std::vector<int> RecordNumbers() const {
        std::vector<int> numbers;
        for (const xfSubfileRow* row : rows) {
            numbers.push_back(row->GetRecordNumber());
        }
        return numbers;
    }
};

TEST(xfSubfileRows, SortByKeysAndByRecordNumber) {
    using Rows = std::vector<std::vector<std::pair<std::wstring, std::wstring>>>;
    const Rows regions = {{{L"REGION", L"North"}, {L"AMOUNT", L"30"}, {L"RECKEY", L"K3"}},
                          {{L"REGION", L"East"}, {L"AMOUNT", L"10"}, {L"RECKEY", L"K1"}},
                          {{L"REGION", L"South"}, {L"AMOUNT", L"20"}, {L"RECKEY", L"K2"}}};
    const struct {
        const char* what;
        Rows rows;
        std::vector<std::wstring> keys;
        int ascending;
        std::vector<int> order; // record numbers; rows are numbered 1, 2, 3 as given
        std::vector<int> keyCells;
    } cases[] = {
        {"by the cell of a column", regions, {L"REGION"}, 1, {2, 1, 3}, {0}},
        {"by a number", regions, {L"AMOUNT"}, 1, {2, 3, 1}, {2}},
        {"by a field without a cell, found by name", regions, {L"RECKEY"}, 1, {2, 3, 1}, {-1}},
        {"descending", regions, {L"AMOUNT"}, 0, {1, 3, 2}, {2}},
        {"descending without keys reverses", regions, {}, 0, {3, 2, 1}, {}},
        {"empty names are no keys", regions, {L"", L"AMOUNT"}, 1, {2, 3, 1}, {2}},
        {"a second key among equal first keys",
         {{{L"REGION", L"B"}, {L"AMOUNT", L"2"}},
          {{L"REGION", L"A"}},
          {{L"REGION", L"B"}, {L"AMOUNT", L"1"}}},
         {L"REGION", L"AMOUNT"},
         1,
         {2, 3, 1},
         {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store store;
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            store.Add(c.rows[r], static_cast<int>(r) + 1);
        }
        store.rows.SetAscending(c.ascending);
        store.rows.Sort(c.keys);
        EXPECT_EQ(store.RecordNumbers(), c.order);
        ASSERT_EQ(store.rows.GetSortKeyCount(), static_cast<int>(c.keyCells.size()));
        for (std::size_t k = 0; k < c.keyCells.size(); ++k) {
            EXPECT_EQ(store.rows.GetSortKeyCell(k), c.keyCells[k]);
        }
        store.rows.SortByRecordNumber();
        EXPECT_EQ(store.RecordNumbers(), (std::vector<int>{1, 2, 3}));
    }
}

TEST(xfSubfileRows, ARowLackingTheKeyFieldComparesEqual) {
    Store store;
    xfSubfileRow* a = store.Add({{L"AGENT", L"Rossi"}}, 1);
    xfSubfileRow* b = store.Add({{L"AGENT", L"Bianchi"}}, 2);
    xfSubfileRow bare;
    bare.AddField(new xfFieldModel(L"OTHER", L'A'));
    store.rows.SetSortKeys({L"NOTE", L"AGENT"});
    a->AddField(new xfFieldModel(L"NOTE", L'A'));
    b->AddField(new xfFieldModel(L"NOTE", L'A'));
    // NOTE has no cell and equal values: AGENT decides; a row without NOTE ends the comparison.
    EXPECT_GT(store.rows.CompareRows(a, b), 0);
    EXPECT_EQ(store.rows.CompareRows(a, &bare), 0);
    EXPECT_EQ(store.rows.CompareRows(&bare, b), 0);
    EXPECT_EQ(xfSubfileRows::CompareRecordNumbers(a, nullptr), 0);
}

TEST(xfSubfileRows, EqualKeysEndInTheOrderOfThePartitionSteps) {
    // Keys 2 1 2 1 2 as record numbers 1 to 5: the middle row is the first pivot.
    Store store;
    for (const auto& [key, number] :
         std::vector<std::pair<const wchar_t*, int>>{{L"2", 1}, {L"1", 2}, {L"2", 3}, {L"1", 4}, {L"2", 5}}) {
        store.Add({{L"AMOUNT", key}}, number);
    }
    store.rows.Sort({L"AMOUNT"});
    EXPECT_EQ(store.RecordNumbers(), (std::vector<int>{4, 2, 5, 1, 3}));
}

TEST(xfSubfileRows, SortingByPreparedKeysGivesTheOrderOfTheRowComparison) {
    // Many equal keys, rows lacking a key field and two keys: the prepared sort must give exactly the order
    // the same partition steps give with CompareRows.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        Store sorted;
        Store compared;
        for (int r = 1; r <= 60; ++r) {
            std::vector<std::pair<std::wstring, std::wstring>> values{
                {L"REGION", std::wstring(1, static_cast<wchar_t>(L'A' + random() % 3))},
                {L"AMOUNT", std::to_wstring(static_cast<int>(random() % 7) - 3)}};
            if (random() % 5 != 0) {
                values.emplace_back(L"RECKEY", L"K" + std::to_wstring(random() % 4));
            }
            sorted.Add(values, r);
            compared.Add(values, r);
        }
        const std::vector<std::wstring> keys{L"REGION", L"RECKEY", L"AMOUNT"};
        sorted.rows.Sort(keys);
        compared.rows.SetSortKeys(keys);
        compared.rows.QuickSort(
            [&](xfSubfileRow* a, xfSubfileRow* b) { return compared.rows.CompareRows(a, b); }, 0,
            static_cast<std::ptrdiff_t>(compared.rows.GetSize()) - 1);
        EXPECT_EQ(sorted.RecordNumbers(), compared.RecordNumbers()) << "round " << round;
    }
}

TEST(xfSubfileRows, ABadSplitNeitherLeavesTheRowsNorDeepensTheSort) {
    // A comparator that puts every row before the pivot makes each split take one row off the end.
    Store store;
    constexpr int kRows = 3000;
    for (int r = 0; r < kRows; ++r) {
        store.rows.AddRow(reinterpret_cast<xfSubfileRow*>(static_cast<std::uintptr_t>(16 * (r + 1))));
    }
    std::uintptr_t lowest = UINTPTR_MAX;
    std::uintptr_t highest = 0;
    store.rows.QuickSort(
        [&](xfSubfileRow* a, xfSubfileRow* pivot) {
            const int marker = 0;
            const auto at = reinterpret_cast<std::uintptr_t>(&marker);
            lowest = std::min(lowest, at);
            highest = std::max(highest, at);
            return a == pivot ? 0 : -1;
        },
        0, kRows - 1);
    // Every row is still there once.
    std::vector<std::uintptr_t> seen;
    for (xfSubfileRow* row : store.rows) {
        seen.push_back(reinterpret_cast<std::uintptr_t>(row));
    }
    std::sort(seen.begin(), seen.end());
    for (int r = 0; r < kRows; ++r) {
        ASSERT_EQ(seen[static_cast<std::size_t>(r)], static_cast<std::uintptr_t>(16 * (r + 1)));
    }
    // One nested call per split would take thousands of frames; the stack stays within a few.
    EXPECT_LT(highest - lowest, 64u * 1024u);
    store.rows.RemoveAll();
}

// Two top-level groups: A (with the group B of two data rows and B's summary row, then A's summary row)
// and C (one data row). Store order A B d1 d2 sB sA C d3.
struct Tree : Store {
    xfSubfileRow *a, *b, *d1, *d2, *sB, *sA, *c, *d3;

    Tree() {
        int n = 0;
        const auto row = [&](int level, bool group, bool generated) {
            xfSubfileRow* r = Add({}, ++n);
            r->SetLevel(level);
            r->SetGroupRow(group ? 1 : 0);
            r->SetGenerated(generated ? 1 : 0);
            r->SetTreeStateFieldIndex(kv::kTreeState);
            return r;
        };
        a = row(0, true, false);
        b = row(1, true, false);
        d1 = row(2, false, false);
        d2 = row(2, false, false);
        sB = row(1, true, true);
        sA = row(0, true, true);
        c = row(0, true, false);
        d3 = row(1, false, false);
        Link(a, {b, sA});
        Link(b, {d1, d2, sB});
        Link(c, {d3});
        a->SetNextSibling(c);
        c->SetPreviousSibling(a);
    }
    static void Link(xfSubfileRow* parent, std::vector<xfSubfileRow*> children) {
        parent->SetFirstChild(children.front());
        for (std::size_t i = 0; i < children.size(); ++i) {
            children[i]->SetParent(parent);
            children[i]->SetNextSibling(i + 1 < children.size() ? children[i + 1] : nullptr);
            children[i]->SetPreviousSibling(i > 0 ? children[i - 1] : nullptr);
        }
    }
    // The visible rows by their names.
    [[nodiscard]] std::string Visible() const {
        static const char* const names[] = {"A", "B", "d1", "d2", "sB", "sA", "C", "d3"};
        std::string out;
        for (int r = 0; r < rows.GetCount(); ++r) {
            if (rows.GetAt(r)->IsVisible() != 0) {
                out += out.empty() ? "" : " ";
                out += names[r];
            }
        }
        return out;
    }
};

TEST(xfSubfileRows, CollapsingHidesDataRowsAndNestedGroupsButNotTheSummaryRows) {
    Tree all;
    all.rows.CollapseGroups(-1, false);
    EXPECT_EQ(all.Visible(), "A sA C");
    EXPECT_EQ(all.a->IsCollapsed(), 1);
    EXPECT_EQ(all.b->IsCollapsed(), 1);
    EXPECT_EQ(all.d1->GetChangeCode(), L' ');

    Tree one;
    one.rows.CollapseGroups(1, true);
    EXPECT_EQ(one.Visible(), "A B sB sA C d3");
    // Marked: the hidden rows' tree states were written.
    EXPECT_EQ(one.d1->GetTreeState(), kTreeStateHidden);
    EXPECT_EQ(one.d1->GetField(kv::kTreeState)->GetValue(), L"1");
    EXPECT_EQ(one.d1->GetChangeCode(), L'C');
    EXPECT_EQ(one.sB->GetTreeState(), kTreeStateNone);

    Tree dataRow;
    dataRow.rows.CollapseGroups(2, false);
    dataRow.rows.CollapseGroups(99, false);
    dataRow.rows.CollapseGroups(-5, false);
    EXPECT_EQ(dataRow.Visible(), "A B d1 d2 sB sA C d3");
}

TEST(xfSubfileRows, ExpandingFromAllIndexAndStoredStates) {
    {
        Tree t;
        t.rows.CollapseGroups(-1, false);
        t.rows.ExpandGroups(kExpandAllGroups, kNoLevelLimit, false);
        EXPECT_EQ(t.Visible(), "A B d1 d2 sB sA C d3");
    }
    {
        Tree t;
        t.rows.CollapseGroups(-1, false);
        t.rows.ExpandGroups(kExpandAllGroups, 1, false);
        EXPECT_EQ(t.Visible(), "A B sA C d3");
    }
    {
        Tree t;
        t.rows.CollapseGroups(-1, false);
        t.rows.ExpandGroups(6, kNoLevelLimit, false);
        EXPECT_EQ(t.Visible(), "A sA C d3");
        t.rows.ExpandGroups(2, kNoLevelLimit, false);
        t.rows.ExpandGroups(1, 1, false);
        EXPECT_EQ(t.Visible(), "A sA C d3");
    }
    {
        // A data row stored as shown opens its collapsed ancestors; the rows after it show too.
        Tree t;
        t.rows.CollapseGroups(-1, false);
        t.d1->GetField(kv::kTreeState)->SetValue(L"2", false);
        t.rows.ExpandGroups(kExpandFromTreeStates, 0, false);
        EXPECT_EQ(t.Visible(), "A B d1 d2 sB sA C");
        EXPECT_EQ(t.d1->GetTreeState(), kTreeStateShown);
    }
    {
        // A group row stored as shown opens the ancestors above its level only.
        Tree t;
        t.rows.CollapseGroups(-1, false);
        t.b->GetField(kv::kTreeState)->SetValue(L"2", false);
        t.rows.ExpandGroups(kExpandFromTreeStates, 0, false);
        EXPECT_EQ(t.Visible(), "A B sA C");
    }
}

// The walks fetch rows ahead along an order given to them (the store's own, or an outer one's); whatever
// that order is, they open, close and write the same rows as the walks of a store they fetch nothing for.
TEST(xfSubfileRows, FetchingAheadLeavesTheWalksAsTheyAre) {
    // The visible rows and every row's collapsed flag and tree state after each step of the walks.
    const auto walk = [](Tree& t) {
        std::string out;
        const auto take = [&] {
            out += "[" + t.Visible() + "]";
            for (const xfSubfileRow* row : t.rows) {
                out += std::to_string(row->IsCollapsed()) + std::to_string(row->GetTreeState());
            }
        };
        t.rows.CollapseGroups(-1, true);
        take();
        t.rows.ExpandGroups(kExpandAllGroups, 1, true);
        take();
        t.rows.ExpandGroups(kExpandAllGroups, kNoLevelLimit, true);
        take();
        t.rows.CollapseGroups(1, true);
        t.rows.ExpandGroups(kExpandFromTreeStates, 0, true);
        take();
        return out;
    };
    Tree plain;
    const std::string expected = walk(plain);
    ASSERT_NE(expected.find("[A sA C]"), std::string::npos);

    Tree t;
    const std::vector<xfSubfileRow*> store(t.rows.begin(), t.rows.end());
    const std::vector<std::vector<xfSubfileRow*>> orders = {
        store, {store.rbegin(), store.rend()}, {}, {t.d3}, {t.c, t.c, t.c, t.a, t.d1}};
    for (std::size_t i = 0; i < orders.size(); ++i) {
        Tree fetched;
        // The same rows of the fetched tree, in the order case i names them.
        std::vector<xfSubfileRow*> order;
        for (const xfSubfileRow* row : orders[i]) {
            order.push_back(fetched.rows.GetAt(static_cast<int>(t.rows.Find(row))));
        }
        {
            const xfSubfileRow::WalkAhead ahead(order);
            EXPECT_EQ(walk(fetched), expected) << "order " << i;
        }
        // Once the window is gone the walks fetch along the store again, with the same results.
        Tree after;
        EXPECT_EQ(walk(after), expected) << "order " << i;
    }
}

TEST(xfSubfileRows, TreeStatesOfTheRemainingRows) {
    const struct {
        int value;
        std::vector<int> states; // for A (level 0), B (1), d1 (2) with d2 preset to hidden
        int d2State;
    } cases[] = {
        {-1, {2, 2, 2}, 1},
        {1, {2, 2, 1}, 1},
        {0, {0, 0, 0}, 1},
        {-2, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Tree t;
        t.d2->SetTreeState(kTreeStateHidden, true);
        EXPECT_EQ(t.d2->GetChangeCode(), L' ');
        t.rows.SetTreeStateOfRemainingRows(c.value);
        EXPECT_EQ(t.a->GetTreeState(), c.states[0]);
        EXPECT_EQ(t.b->GetTreeState(), c.states[1]);
        EXPECT_EQ(t.d1->GetTreeState(), c.states[2]);
        EXPECT_EQ(t.d2->GetTreeState(), c.d2State);
        EXPECT_EQ(t.d2->GetField(kv::kTreeState)->GetValue(), std::to_wstring(c.d2State));
        // Given states carry no mark; a reset does.
        EXPECT_EQ(t.a->GetChangeCode(), L' ');
        EXPECT_EQ(t.d2->GetChangeCode(), c.value == -2 ? L'C' : L' ');
    }
}

TEST(xfSubfileRows, SetTreeStateReadsAndWritesTheField) {
    Tree t;
    xfFieldModel* field = t.d1->GetField(kv::kTreeState);
    field->SetValue(L"1", false);
    EXPECT_EQ(t.d1->SetTreeState(kTreeStateRead, false), kTreeStateHidden);
    EXPECT_EQ(t.d1->GetChangeCode(), L' ');
    // The same state is not written again; a different one is, with the mark.
    field->SetValue(L"", false);
    EXPECT_EQ(t.d1->SetTreeState(kTreeStateHidden, false), kTreeStateHidden);
    EXPECT_EQ(field->GetValue(), L"");
    EXPECT_EQ(t.d1->SetTreeState(kTreeStateShown, false), kTreeStateShown);
    EXPECT_EQ(field->GetValue(), L"2");
    EXPECT_EQ(t.d1->GetChangeCode(), L'C');
    // Without a tree-state field the state stays.
    xfSubfileRow bare;
    EXPECT_EQ(bare.SetTreeState(kTreeStateShown, false), kTreeStateNone);
    bare.SetTreeStateFieldIndex(3);
    EXPECT_EQ(bare.SetTreeState(kTreeStateRead, false), kTreeStateNone);
}

TEST(xfSubfileRows, VisibleRowsAndTheirShading) {
    Tree t;
    t.d1->SetVisible(0, false);
    EXPECT_EQ(t.rows.CountVisibleRows(0), 1);
    EXPECT_EQ(t.rows.CountVisibleRows(3), 3);
    EXPECT_FALSE(t.rows.IsEvenVisibleRow(0));
    EXPECT_TRUE(t.rows.IsEvenVisibleRow(1));
    EXPECT_FALSE(t.rows.IsEvenVisibleRow(3));
    for (const int outside : {-1, 8, 100}) {
        EXPECT_EQ(t.rows.CountVisibleRows(outside), 0);
        EXPECT_TRUE(t.rows.IsEvenVisibleRow(outside));
    }
}

TEST(xfSubfileRows, GeneratedRowsLeaveTheStoreAndGroupingResets) {
    Tree t;
    t.rows.RemoveGeneratedRows();
    EXPECT_EQ(t.rows.GetCount(), 6);
    EXPECT_EQ(t.rows.Find(t.sA), -1);
    EXPECT_EQ(t.rows.SetTreeLevelField(L"LEV;EL;"), 6);
    t.rows.SetTreeStateField(L";STATE");
    EXPECT_EQ(t.rows.GetTreeLevelFieldName(), L"LEVEL");
    EXPECT_EQ(t.rows.GetTreeStateFieldName(), L"STATE");
    t.rows.AddGroupColumn(3);
    t.rows.SetMinimumLevel(1);
    t.rows.SetAscending(0);
    t.rows.SetGroupingMode(0);
    t.rows.Sort({L"AMOUNT"});
    t.rows.ResetGrouping();
    EXPECT_EQ(t.rows.GetSortKeyCount(), 0);
    EXPECT_EQ(t.rows.GetGroupColumn(0), -1);
    EXPECT_EQ(t.rows.GetMinimumLevel(), 0);
    EXPECT_EQ(t.rows.IsAscending(), 1);
    EXPECT_EQ(t.rows.GetGroupingMode(), -1);
    // The store owns its total row only.
    t.rows.SetTotalRow(t.record.MakeRow());
    EXPECT_NE(t.rows.GetTotalRow(), nullptr);
}

} // namespace
