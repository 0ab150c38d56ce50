// The commands catalogue read from its file: what each element becomes, the category lists and the map,
// the placeholders of the parameters, removal with duplicate keys, freshness and lookups from a worker.
#include "xfKvCmd.h"

#include "kvTestSupport.h"
#include "xfClock.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::wstring kFixture = (fs::path(KV_TEST_DATA_DIR) / "catalogues" / "kvcmd.xml").wstring();

std::vector<std::wstring> Keys(const xfKvCmdList& list) {
    std::vector<std::wstring> keys;
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
        keys.push_back(list.GetAt(i)->m_commandKey + L"/" + list.GetAt(i)->m_text);
    }
    return keys;
}

class KvCmd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(map.ParseFile(kFixture), 1); }
    xfKvCmd& Command(const wchar_t* key) {
        xfKvCmd* command = map.Lookup(key);
        EXPECT_NE(command, nullptr) << key;
        return *command;
    }
    xfKvCmdMap map;
};

TEST_F(KvCmd, CommandsGoIntoTheirCategoryLists) {
    using M = xfKvCmdMap;
    EXPECT_EQ(Keys(map.GetCategoryList(M::kCategory1)),
              (std::vector<std::wstring>{L"C1/Uno", L"DUP/reloadable"}));
    EXPECT_EQ(Keys(map.GetCategoryList(M::kCategory2)), (std::vector<std::wstring>{L"C2/", L"TEN/"}));
    EXPECT_EQ(Keys(map.GetCategoryList(M::kCategory3)), (std::vector<std::wstring>{L"C3/"}));
    EXPECT_EQ(Keys(map.GetCategoryList(M::kCategory5)), (std::vector<std::wstring>{L"C5/"}));
    EXPECT_EQ(Keys(map.GetCategoryList(M::kCategory8And9)),
              (std::vector<std::wstring>{L"C8/", L"C9/", L"DUP/kept"}));
    EXPECT_TRUE(map.GetCategoryList(M::kUnusedList).IsEmpty());
    // Another category: in the map and the all-commands list only; a later duplicate key wins the map.
    EXPECT_EQ(map.GetAllCommands().GetSize(), 10u);
    EXPECT_EQ(map.GetCount(), 9u);
    EXPECT_EQ(Command(L"C7").m_category, L"7");
    EXPECT_EQ(Command(L"DUP").m_text, L"reloadable");
    EXPECT_EQ(map.Lookup(L"c1"), nullptr);
}

TEST_F(KvCmd, ElementsFillTheCommand) {
    const xfKvCmd& c1 = Command(L"C1");
    EXPECT_EQ(c1.m_menuId, 15000);
    EXPECT_EQ(Command(L"TEN").m_menuId, 15009);
    EXPECT_EQ(c1.m_drillFunction, L"SUM");
    EXPECT_EQ(c1.KVCA[0], 1);
    EXPECT_EQ(c1.KVCA[1], 0);
    EXPECT_EQ(c1.EXSYS, 12);
    EXPECT_EQ(c1.m_displayFileList, (std::vector<std::wstring>{L"FMTA", L"FMTB"}));
    // V1 and VALUE both count; VALUE describes no slot.
    EXPECT_EQ(c1.m_parameterCount, 2);
    const xfKvCmdParameter& p = c1.m_parameters[0];
    EXPECT_EQ(p.m_names, (std::vector<std::wstring>{L"CUST", L"", L"ORD"}));
    EXPECT_EQ(p.m_alternatives, (std::vector<std::wstring>{L"A", L"B", L"C"}));
    EXPECT_EQ(p.m_dtFlag, 1);
    EXPECT_EQ(p.m_placeholderKind, xfKvCmdParameter::kBoth);
    EXPECT_EQ(p.T + p.LF + p.LT + p.D + p.M, L"S160Y");
    EXPECT_EQ(c1.m_parameters[1].N, L"");
    EXPECT_EQ(c1.m_parameters[1].m_dtFlag, 0);

    struct Drill {
        const wchar_t* key;
        const wchar_t* field;
    } drills[] = {{L"C1", L"CAMPO"}, {L"C2", L"KEPT"}, {L"C3", L"COL5"}};
    for (const Drill& d : drills) {
        EXPECT_EQ(Command(d.key).m_drillField, d.field) << d.key;
    }
}

TEST_F(KvCmd, PlaceholdersAreCountedPerSlotUpToTen) {
    const xfKvCmd& c2 = Command(L"C2");
    EXPECT_EQ(c2.m_parameters[0].m_placeholderKind, xfKvCmdParameter::kPercent);
    EXPECT_EQ(c2.m_parameters[1].m_placeholderKind, xfKvCmdParameter::kAmpersand);
    EXPECT_EQ(c2.m_parameters[1].m_dtFlag, 0);
    EXPECT_EQ(c2.m_percentCount, 1);
    EXPECT_EQ(c2.m_ampersandCount, 1);
    // Twelve parameter elements, ten slots: "%1" is not found inside "%10".
    const xfKvCmd& ten = Command(L"TEN");
    EXPECT_EQ(ten.m_parameterCount, 12);
    EXPECT_EQ(ten.m_parameters[0].m_placeholderKind, xfKvCmdParameter::kBoth);
    EXPECT_EQ(ten.m_parameters[9].m_placeholderKind, xfKvCmdParameter::kPercent);
    EXPECT_EQ(ten.m_percentCount, 10);
    EXPECT_EQ(ten.m_ampersandCount, 0);
}

TEST_F(KvCmd, SplittersKeepTheirRules) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } lists[] = {{L"A;;B", {L"A", L"", L"B"}}, {L"A;", {L"A"}}, {L";A", {L"", L"A"}}, {L"", {}}};
    for (const Case& c : lists) {
        std::vector<std::wstring> pieces;
        xfKvCmdMap::SplitList(L';', c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    std::vector<std::wstring> pieces;
    xfKvCmdMap::SplitList(L';', std::wstring(3000, L'x') + L";y", pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 1024u);
    std::vector<std::wstring> alternatives;
    xfKvCmdMap::SplitAlternatives(L"A OR  B", alternatives);
    EXPECT_EQ(alternatives, (std::vector<std::wstring>{L"A", L"B"}));
}

TEST_F(KvCmd, RemovingReloadableCommandsKeepsCategoriesEightAndNine) {
    xfKvCmd* kept = nullptr;
    for (std::size_t i = 0; i < map.GetAllCommands().GetSize(); ++i) {
        if (map.GetAllCommands()[i]->m_text == L"kept") {
            kept = map.GetAllCommands()[i];
        }
    }
    map.RemoveReloadableCommands();
    EXPECT_EQ(map.GetAllCommands().GetSize(), 3u);
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_NE(map.Lookup(L"C8"), nullptr);
    EXPECT_NE(map.Lookup(L"C9"), nullptr);
    EXPECT_EQ(map.Lookup(L"C1"), nullptr);
    EXPECT_EQ(map.Lookup(L"C7"), nullptr);
    // The entry of the removed duplicate went; the kept command of that key is what the map finds.
    EXPECT_EQ(map.Lookup(L"DUP"), kept);
    EXPECT_EQ(map.GetCategoryList(xfKvCmdMap::kCategory8And9).GetSize(), 3u);
    for (auto list :
         {xfKvCmdMap::kCategory1, xfKvCmdMap::kCategory2, xfKvCmdMap::kCategory3, xfKvCmdMap::kCategory5}) {
        EXPECT_TRUE(map.GetCategoryList(list).IsEmpty());
    }
    // Menu ids go on after a reload; they never restart.
    ASSERT_EQ(map.ParseFile(kFixture), 1);
    EXPECT_EQ(Command(L"C1").m_menuId, 15010);
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetAllCommands().GetSize(), 0u);
    EXPECT_TRUE(map.GetCategoryList(xfKvCmdMap::kCategory8And9).IsEmpty());
}

TEST_F(KvCmd, AFileThatDoesNotParseAddsNothing) {
    kvtest::ScratchFolder scratch;
    const fs::path broken = scratch.path() / "kvcmd.xml";
    kvtest::WriteFile(broken, "<XFCMDDOC><XFCMD><CMDKEY>X</CMDKEY>");
    EXPECT_EQ(map.ParseFile(broken.wstring()), 0);
    EXPECT_EQ(map.ParseFile((scratch.path() / "missing.xml").wstring()), 0);
    EXPECT_EQ(map.GetAllCommands().GetSize(), 10u);
}

std::time_t LocalNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(KvCmdCache, CurrentMeansWrittenOnTodaysWholeDate) {
    kvtest::ScratchFolder scratch;
    const fs::path file = scratch.path() / "kvcmd.xml";
    xfManualClock clock;
    clock.SetTime(LocalNoon(2025, 6, 15));
    xfScopedClock scoped(clock);
    struct Case {
        const char* name;
        std::string content;
        std::time_t written;
        bool current;
    } cases[] = {
        {"today", "<XFCMDDOC/>", LocalNoon(2025, 6, 15) - 3600, true},
        {"same day a year ago", "<XFCMDDOC/>", LocalNoon(2024, 6, 15), false},
        {"yesterday", "<XFCMDDOC/>", LocalNoon(2025, 6, 14), false},
        {"empty today", "", LocalNoon(2025, 6, 15), false},
    };
    for (const Case& c : cases) {
        kvtest::WriteFile(file, c.content);
        const timeval times[2] = {{c.written, 0}, {c.written, 0}};
        ASSERT_EQ(::utimes(file.c_str(), times), 0);
        EXPECT_EQ(xfKvCmdMap::IsCacheCurrent(file.wstring()), c.current) << c.name;
    }
    EXPECT_FALSE(xfKvCmdMap::IsCacheCurrent((scratch.path() / "missing.xml").wstring()));
}

TEST(KvCmdLock, WorkersLookUpWhileTheCatalogueIsReloaded) {
    xfKvCmdMap map;
    ASSERT_EQ(map.ParseFile(kFixture), 1);
    std::atomic<bool> done{false};
    std::atomic<long> found{0};
    std::thread worker([&] {
        while (!done.load()) {
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            for (const wchar_t* key : {L"C1", L"C8", L"DUP", L"TEN"}) {
                if (const xfKvCmd* command = map.Lookup(key)) {
                    found +=
                        static_cast<long>(command->m_text.size() + command->m_parameters[0].m_names.size());
                }
            }
        }
    });
    for (int round = 0; round < 40; ++round) {
        map.RemoveReloadableCommands();
        map.RemoveAll();
        ASSERT_EQ(map.ParseFile(kFixture), 1);
    }
    done = true;
    worker.join();
    EXPECT_EQ(map.GetAllCommands().GetSize(), 10u);
}

} // namespace
