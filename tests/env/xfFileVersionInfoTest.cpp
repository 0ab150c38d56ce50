/*
 * Checks how version data is read from a program file and how its language is chosen. The running
 * program, loaded directly or through /proc/self/exe, supplies known values, and a file without
 * version data must clear what an earlier load left. The choice of translation and the user's
 * language are tested as free functions on small tables and locale names, so they need no file.
 */
#include "xfFileVersionInfo.h"

#include "kvVersion.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(xfFileVersionInfo, TheRunningProgramHasTheBuildVersion) {
    xfFileVersionInfo info;
    ASSERT_EQ(info.LoadModule(), 1);
    // Parts are numbered from the least significant: 3 is the major number, 0 the last. A number
    // outside 0 to 3 gives 0.
    EXPECT_EQ(info.GetVersionPart(3), KV_VERSION_MAJOR);
    EXPECT_EQ(info.GetVersionPart(2), KV_VERSION_MINOR);
    EXPECT_EQ(info.GetVersionPart(1), KV_VERSION_PATCH);
    EXPECT_EQ(info.GetVersionPart(0), KV_VERSION_TWEAK);
    EXPECT_EQ(info.GetVersionPart(4), 0);
    EXPECT_EQ(info.GetProductVersion(), L"4.00.001");
    EXPECT_FALSE(info.GetLegalCopyright().empty());

    ZFileVersionInfo twin;
    ASSERT_EQ(twin.Create("/proc/self/exe"), 1);
    EXPECT_EQ(twin.GetFileVersion(), L"4.00.001");
    EXPECT_EQ(twin.GetInternalName(), L"Kestrav400");
}

TEST(xfFileVersionInfo, OtherFilesHaveNoVersionAndResetEverything) {
    ZFileVersionInfo info;
    ASSERT_EQ(info.Create("/proc/self/exe"), 1);
    // The object already holds a version here, so the empty results below show that a failed
    // Create resets it.
    EXPECT_EQ(info.Create("/bin/sh"), 0);
    EXPECT_TRUE(info.GetFileVersion().empty());
    EXPECT_EQ(info.GetVersionPart(3), 0);
    EXPECT_EQ(info.Create("/no/such/file"), 0);
}

// Each entry has the code page in its high half and the language in its low half. The order is
// exact language, same primary language (low ten bits: 0x0810 and 0x0410 both give 0x10), neutral,
// English, then the first entry. Sizes are in bytes.
TEST(xfFileVersionInfo, TranslationChoice) {
    const uint32_t italianOnly[] = {0x04E40410};
    const uint32_t several[] = {0x04B00407, 0x04E40809, 0x04B00000, 0x04E40410};
    const uint32_t swissItalian[] = {0x04E40810, 0x04E40407};
    const uint32_t englishUs[] = {0x04E40407, 0x04B00409};
    const struct {
        const char* name;
        const uint32_t* table;
        size_t size;
        uint16_t user;
        std::optional<uint32_t> chosen;
    } cases[] = {
        {"exact", several, sizeof several, 0x0410, 0x04E40410},
        {"by primary language", swissItalian, sizeof swissItalian, 0x0410, 0x04E40810},
        {"neutral", several, sizeof several, 0x040C, 0x04B00000},
        {"english by primary", englishUs, sizeof englishUs, 0x040C, 0x04B00409},
        {"italian table read by an english user falls back to the first", italianOnly, sizeof italianOnly, 0x0409,
         0x04E40410},
        {"empty table", nullptr, 0, 0x0409, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfChooseVersionTranslation(c.table, c.size, c.user), c.chosen) << c.name;
    }
    uint32_t out = 0;
    // The last argument allows a match by primary language. Without it Swiss Italian does not
    // serve a user with 0x0410.
    EXPECT_EQ(xfFindVersionTranslation(swissItalian, sizeof swissItalian, 0x0410, out, false), 0);
    EXPECT_EQ(xfFindVersionTranslation(swissItalian, sizeof swissItalian, 0x0410, out, true), 1);
    EXPECT_EQ(out, 0x04E40810u);
}

TEST(xfFileVersionInfo, UserLanguageFromTheLocale) {
    const struct {
        const char* lang;
        uint16_t id;
    } cases[] = {{"it_IT.UTF-8", 0x0410}, {"it_CH.UTF-8", 0x0810}, {"en_US.UTF-8", 0x0409},
                 {"de_DE", 0x0407}, {"C", 0x0409}, {"xx_YY", 0x0409}};
    for (const auto& c : cases) {
        // LC_ALL overrides LANG and the other locale variables, so the machine's own settings do
        // not matter.
        setenv("LC_ALL", c.lang, 1);
        EXPECT_EQ(xfUserDefaultLanguage(), c.id) << c.lang;
    }
    unsetenv("LC_ALL");
}

} // namespace
