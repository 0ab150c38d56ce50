/*
 * Checks xfBuildDefaultsKey: the file name comes first, then the format names in sorted order,
 * each in ten characters. Short names are padded with blanks, so "F" without formats still gives
 * ten.
 */
#include "xfDefaultsKey.h"

#include <gtest/gtest.h>

TEST(xfDefaultsKey, TheDisplayFileThenTheFormatsWithoutKvSortedAndTenWide) {
    struct Case {
        const wchar_t* file;
        std::vector<std::wstring> formats;
        const wchar_t* key;
    };
    const Case cases[] = {
        {L"CUSTDSPF", {L"KVHDR", L"BODY01"}, L"CUSTDSPF  BODY01    HDR       "},
        // Equal names are both kept; long names are cut.
        {L"VERYLONGFILENAME", {L"KVA", L"A", L"LONGFORMAT12"}, L"VERYLONGFIA         A         LONGFORMAT"},
        {L"F", {}, L"F         "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfBuildDefaultsKey(c.file, c.formats), c.key) << c.file;
    }
}
