// The bar-position record: reading a saved value over a key's defaults, the text it is saved as (in the
// C locale whatever the user's), and the rules the close applies to the positions the bars report.
#include "xfBarPosition.h"
#include "kvTestSupport.h"
#include "xfProfile.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(BarPosition, SavedValuesReadOverTheKeysDefaults) {
    const struct {
        const wchar_t* key;
        const wchar_t* saved;
        xfBarPosition expected;
    } cases[] = {
        {kToolBarKey, L"3;1;59419;0.7;63", {3, 1, kDockBarTop, 0.7, 63}},
        {kToolBarKey, L"1;0;59419;0.5;63", {2, 0, kDockBarTop, 0.5, 63}}, // under the menu bar
        {kToolBarKey, L"", {2, 0, kDockBarTop, 0.5, 63}},
        {kFKeysBarKey, L"", {0, 0, kDockBarLeft, 1.0, 76}},
        {kOptionsBarKey, L"", {0, 1, kDockBarLeft, 1.0, 76}},
        {kServicesCommandsBarKey, L"", {2, 1, kDockBarTop, 0.5, 63}},
        {kToolBarKey, L"5", {2, 0, kDockBarTop, 0.5, 63}},           // no ";": all defaults
        {kFKeysBarKey, L"x;0", {0, 0, kDockBarLeft, 1.0, 76}},       // a row that is no number
        {kToolBarKey, L"x;0", {2, 0, kDockBarTop, 0.5, 63}},         // ... on the top dock bar
        {kFKeysBarKey, L"1;2;59422", {1, 2, kDockBarLeft, 1.0, 76}}, // stops at the missing ";"
        {kFKeysBarKey, L"4;0;59422;0.25;90", {4, 0, kDockBarBottom, 0.25, 90}},
        {kFKeysBarKey, L"1;0;12345;0.5;50", {1, 0, kDockBarLeft, 0.5, 50}}, // no such side: the default
        {kFKeysBarKey, L"99999999999;0;59421;7.5;-3", {0, 0, kDockBarRight, 1.0, 0}},
        {kToolBarKey, L"3;1;59419;0,7;63", {3, 1, kDockBarTop, 0.0, 63}}, // "," is no decimal point here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << xfToUtf8(c.key) << " '" << xfToUtf8(c.saved) << "'");
        xfBarPosition position = xfDefaultBarPosition(c.key);
        xfParseBarPosition(c.saved, position);
        EXPECT_EQ(position.row, c.expected.row);
        EXPECT_EQ(position.column, c.expected.column);
        EXPECT_EQ(position.dockBar, c.expected.dockBar);
        EXPECT_DOUBLE_EQ(position.widthFraction, c.expected.widthFraction);
        EXPECT_EQ(position.size, c.expected.size);
    }
}

TEST(BarPosition, SavedTextReadsBackToTheSamePosition) {
    const xfBarPosition position{3, 1, kDockBarTop, 0.7, 63};
    EXPECT_EQ(xfFormatBarPosition(position), L"3;1;59419;0.700000;63");
    EXPECT_EQ(xfFormatBarPosition({0, 0, kDockBarLeft, 1.0, 76}), L"0;0;59420;1.000000;76");
    xfBarPosition read = xfDefaultBarPosition(kToolBarKey);
    xfParseBarPosition(xfFormatBarPosition(position), read);
    EXPECT_EQ(read, position);
}

TEST(BarPosition, ClosingRulesOverReportedPositions) {
    // Tool bar at the top in row 2 (as reported) is saved one row down.
    EXPECT_EQ(xfClosingToolBarPosition({2, 0, kDockBarTop, 0.3, 63}),
              (xfBarPosition{3, 0, kDockBarTop, 0.5, 63}));
    EXPECT_EQ(xfClosingToolBarPosition({1, 0, kDockBarBottom, 0.5, 63}),
              (xfBarPosition{1, 0, kDockBarBottom, 0.5, 63}));

    // A function-keys bar at the bottom in row 1 (fraction 1.0) beside a tool bar at the bottom (0.5).
    const xfBarPosition reported[] = {{1, 0, kDockBarBottom, 0.5, 63},
                                      {1, 0, kDockBarBottom, 1.0, 76},
                                      {0, 1, kDockBarLeft, 1.0, 76},
                                      {2, 1, kDockBarTop, 0.5, 63}};
    const double weight = xfBottomWeight(reported, 4);
    EXPECT_DOUBLE_EQ(weight, 1.5);
    const struct {
        xfBarPosition reported;
        bool servicesBar;
        xfBarPosition saved;
    } cases[] = {
        {{1, 0, kDockBarBottom, 1.0, 76}, false, {0, 0, kDockBarBottom, 1.0, 76}},
        {{4, 0, kDockBarBottom, 1.0, 76}, false, {2, 0, kDockBarBottom, 1.0, 76}},
        {{0, 0, kDockBarBottom, 0.2, 76}, false, {0, 0, kDockBarBottom, 0.5, 76}}, // row 0 stays
        {{0, 1, kDockBarLeft, 1.0, 76}, false, {0, 1, kDockBarLeft, 1.0, 76}},
        {{1, 1, kDockBarTop, 0.7, 63}, false, {2, 1, kDockBarTop, 0.7, 63}},
        {{1, 1, kDockBarTop, 0.7, 63}, true, {2, 1, kDockBarTop, 0.5, 63}},
        {{1, 1, kDockBarTop, 1.0, 63}, true, {2, 1, kDockBarTop, 1.0, 63}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(xfFormatBarPosition(c.reported)));
        EXPECT_EQ(xfClosingSideBarPosition(c.reported, weight, c.servicesBar), c.saved);
    }
}

TEST(BarPosition, SavedAndReadInTheSettingsOfTheApplication) {
    kvtest::ScratchFolder scratch;
    EXPECT_EQ(xfLoadBarPosition(L"KESTRAV400", kFKeysBarKey), xfDefaultBarPosition(kFKeysBarKey));
    xfSaveBarPosition(L"KESTRAV400", kFKeysBarKey, {1, 0, kDockBarBottom, 1.0, 80});
    EXPECT_EQ(xfGetProfileString(L"KESTRAV400", kFKeysBarKey, L""), L"1;0;59422;1.000000;80");
    EXPECT_EQ(xfLoadBarPosition(L"KESTRAV400", kFKeysBarKey), (xfBarPosition{1, 0, kDockBarBottom, 1.0, 80}));
}

// An Italian locale writes "0,5" for printf's "%f": the saved texts must not follow it.
TEST(BarPosition, TextIsTheSameUnderAnItalianLocale) {
    kvtest::ScratchFolder scratch;
    const std::string locales = (scratch.path() / "locales").string();
    std::filesystem::create_directories(scratch.path() / "locales");
    const std::string make = "localedef -i it_IT -f UTF-8 '" + locales + "/it_IT.UTF-8' >/dev/null 2>&1";
    if (std::system(make.c_str()) == -1 ||
        !std::filesystem::exists(scratch.path() / "locales" / "it_IT.UTF-8")) {
        GTEST_SKIP() << "no Italian locale can be made here";
    }
    setenv("LOCPATH", locales.c_str(), 1);
    if (std::setlocale(LC_ALL, "it_IT.UTF-8") == nullptr) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "the Italian locale does not load";
    }
    char printed[32];
    std::snprintf(printed, sizeof printed, "%f", 0.5);
    const std::wstring saved = xfFormatBarPosition({2, 0, kDockBarTop, 0.5, 63});
    xfBarPosition read = xfDefaultBarPosition(kFKeysBarKey);
    xfParseBarPosition(L"0;0;59420;0.750000;76", read);
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    ASSERT_STREQ(printed, "0,500000") << "the locale is in force";
    EXPECT_EQ(saved, L"2;0;59419;0.500000;63");
    EXPECT_DOUBLE_EQ(read.widthFraction, 0.75);
}

} // namespace
