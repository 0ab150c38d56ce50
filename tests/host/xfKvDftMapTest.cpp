// Removing a saved default from the catalogue: the list loses exactly that entry, and the id map never
// keeps a deleted entry; it falls back to another listed entry of the same id.
#include "xfKvDft.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void AddEntry(xfKvDftMap& map, const wchar_t* id, const wchar_t* description) {
    auto entry = std::make_unique<xfKvDft>();
    entry->m_id = id;
    entry->m_description = description;
    map.Add(std::move(entry));
}

std::vector<std::wstring> Descriptions(const xfKvDftMap& map) {
    std::vector<std::wstring> texts;
    for (const auto& entry : map.GetList()) {
        texts.push_back(entry->m_description);
    }
    return texts;
}

std::wstring Found(const xfKvDftMap& map, const wchar_t* id) {
    const xfKvDft* entry = map.Find(id);
    return entry != nullptr ? entry->m_description : L"<none>";
}

TEST(KvDftMap, RemovingAnEntryMovesItsIdToAKeptEntryOfThatId) {
    xfKvDftMap map;
    AddEntry(map, L"D1", L"first");
    AddEntry(map, L"D2", L"second");
    AddEntry(map, L"D1", L"third");
    AddEntry(map, L"D1", L"fourth");
    ASSERT_EQ(Found(map, L"D1"), L"fourth");

    // The mapped entry goes: the id stands for the last D1 still listed.
    ASSERT_TRUE(map.RemoveAt(3));
    EXPECT_EQ(Found(map, L"D1"), L"third");
    // An entry the map does not hold goes: the map keeps what it had.
    ASSERT_TRUE(map.RemoveAt(0));
    EXPECT_EQ(Found(map, L"D1"), L"third");
    EXPECT_EQ(Descriptions(map), (std::vector<std::wstring>{L"second", L"third"}));
    // The last of an id goes: so does the id.
    ASSERT_TRUE(map.RemoveAt(1));
    EXPECT_EQ(Found(map, L"D1"), L"<none>");
    EXPECT_EQ(Found(map, L"D2"), L"second");
    EXPECT_FALSE(map.RemoveAt(1));
    ASSERT_TRUE(map.RemoveAt(0));
    EXPECT_EQ(Found(map, L"D2"), L"<none>");
    EXPECT_TRUE(map.GetList().IsEmpty());
    EXPECT_FALSE(map.RemoveAt(0));
}

} // namespace
