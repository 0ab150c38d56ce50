/*
 * Checks the plain functions that decide how a grid cell or heading looks: colours from display
 * attributes, shortened and grouped headings, and the text shown for a blank date. Each test
 * passes values in and compares the results, mostly from tables; no grid, window or environment is
 * needed.
 */
#include "xfCellStyle.h"

#include "FieldAttributes.h"

#include <gtest/gtest.h>

namespace {

// Differs from every colour in the tables, so a result equal to it can only be the default handed
// in.
constexpr int kDef = 0xABCDEF;

// The last colour is not one of the six and has to give back the default.
TEST(CellStyle, ReverseImageBackgroundsOfTheSixColours) {
    const struct {
        int colour;
        int background;
    } cases[] = {
        {0x0000FF, 0x9FCFFF}, {0x0380FC, 0xDDFFFF}, {0x359533, 0xDDFFDD}, {0xFABC03, 0xFDFEDE},
        {0xFF0000, 0xFFDDDD}, {0xFF00FF, 0xFFDDFF}, {0x123456, kDef},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfReverseImageBackground(c.colour, kDef), c.background) << std::hex << c.colour;
    }
}

// Four flags make fifteen non-empty sets. Underline added to another set changes nothing, except
// that all four together fall back to the default background where RI HI BL gives 0x0000FF.
TEST(CellStyle, AllFifteenAttributeSetsGiveTheirColours) {
    constexpr int BL = kHighlightBlink;
    constexpr int HI = kHighlightHighIntensity;
    constexpr int RI = kHighlightReverse;
    constexpr int UL = kHighlightUnderline;
    const struct {
        const char* what;
        int attributes;
        int text;
        int background;
    } cases[] = {
        {"BL", BL, 0x0000FF, kDef},
        {"HI", HI, 0xFF0000, kDef},
        {"RI", RI, 0x000000, 0x00FF00},
        {"UL", UL, 0x000000, kDef},
        {"HI BL", HI | BL, 0x0000FF, 0x00FFFF},
        {"RI BL", RI | BL, 0x000000, 0x0000FF},
        {"UL BL", UL | BL, 0x0000FF, kDef},
        {"RI HI", RI | HI, kDef, 0xFF0000},
        {"UL HI", UL | HI, 0xFF0000, kDef},
        {"RI UL", RI | UL, 0x000000, 0x00FF00},
        {"RI HI BL", RI | HI | BL, 0x000000, 0x0000FF},
        {"UL HI BL", UL | HI | BL, 0x0000FF, 0x00FFFF},
        {"RI UL BL", RI | UL | BL, 0x000000, 0x0000FF},
        {"RI UL HI", RI | UL | HI, kDef, 0xFF0000},
        {"RI UL HI BL", RI | UL | HI | BL, 0x000000, kDef},
    };
    for (const auto& c : cases) {
        // Neither start value is an expected colour, so an output the function leaves unset fails
        // the test.
        int text = -1;
        int background = -1;
        xfAttributeColours(c.attributes, kDef, text, background);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(background, c.background) << c.what;
    }
}

// The number is the width of one line in characters, and a heading has two lines. At 10, "Codice "
// fills the first and "articolo.." exactly the second; at 2, one letter stays before the points.
TEST(CellStyle, HeadingsThatDoNotFitAreCutOnTheSecondLine) {
    const struct {
        std::wstring text;
        int n;
        std::wstring shown;
    } cases[] = {
        {L"Codice articolo cliente", 10, L"Codice articolo.."},
        {L"Descrizionelunga", 10, L"Descrizi.."},
        {L"Codice   cliente", 20, L"Codice   cliente"},
        {L"Codice cliente", 7, L"Codice cliente"}, // two lines of seven fit
        {L"Abcdef", 2, L"A.."},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        xfAbbreviateHeading(text, c.n);
        EXPECT_EQ(text, c.shown) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(CellStyle, DoubleSlashHeadingsShareTheirKeyOverNeighbouringColumns) {
    // Blanks around the key do not count, so the first two columns share one. The fourth has the
    // same key but is cut off by Codice and stands alone.
    const std::vector<xfColumnHeading> grouped = xfBuildGroupHeadings(
        {L"Importi//Netto", L"Importi //Lordo", L"Codice", L"Importi//Iva"}, {20, 20, 20, 20});
    ASSERT_EQ(grouped.size(), 4U);
    EXPECT_FALSE(grouped[0].bothRows);
    EXPECT_EQ(grouped[0].top, L"Importi");
    EXPECT_EQ(grouped[0].bottom, L"Netto");
    EXPECT_EQ(grouped[1].bottom, L"Lordo");
    // Columns count from 1, and both members of a group carry its whole span.
    EXPECT_EQ(grouped[0].first, 1);
    EXPECT_EQ(grouped[0].last, 2);
    EXPECT_EQ(grouped[1].first, 1);
    EXPECT_TRUE(grouped[2].bothRows);
    EXPECT_EQ(grouped[2].top, L"Codice");
    // A lone one: key, a blank and the rest in one cell over both rows.
    EXPECT_TRUE(grouped[3].bothRows);
    EXPECT_EQ(grouped[3].top, L"Importi Iva");
    // The rest below is shortened to its column.
    const std::vector<xfColumnHeading> narrow =
        xfBuildGroupHeadings({L"Importi//Netto fatturato", L"Importi//Lordo"}, {8, 8});
    // The rest wraps at its blank: "Netto" on one line, then "fattur..", which is eight characters
    // wide.
    EXPECT_EQ(narrow[0].bottom, L"Netto fattur..");
}

// Both parts are needed: *BLANK without apostrophes and apostrophes without *BLANK each give no
// value.
TEST(CellStyle, BlankDateValueIsTheTextBetweenApostrophes) {
    EXPECT_EQ(xfBlankDateValue(L"*BLANK'00/00/00'"), std::optional<std::wstring>(L"00/00/00"));
    EXPECT_EQ(xfBlankDateValue(L"*BLANK"), std::nullopt);
    EXPECT_EQ(xfBlankDateValue(L"'01/01/01'"), std::nullopt);
}

} // namespace
