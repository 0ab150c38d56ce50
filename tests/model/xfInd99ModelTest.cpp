// Indicators: setting and reading them, the packed form of the request and response documents, and the
// evaluator of indicator conditions.
#include "xfInd99Model.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

std::string Narrow(std::wstring_view text) {
    return std::string(text.begin(), text.end());
}

xfInd99Model WithOn(std::initializer_list<int> on) {
    xfInd99Model m;
    for (int n : on) {
        m.SetIndicator(n, true);
    }
    return m;
}

TEST(xfInd99Model, StartsAllOffAndUnchanged) {
    const xfInd99Model m;
    EXPECT_EQ(m.GetIndicators(), std::string(99, '0'));
    EXPECT_EQ(m.GetChangedFlags(), std::string(99, '0'));
    EXPECT_EQ(m.PackIndicators(true), std::wstring(25, L'0'));
}

TEST(xfInd99Model, SetIndicatorMarksItChangedAndIgnoresNumbersOutOfRange) {
    xfInd99Model m;
    EXPECT_EQ(m.SetIndicator(5, true), 5);
    EXPECT_EQ(m.SetIndicator(7, false), 7);
    EXPECT_EQ(m.SetIndicator(0, true), 0);
    EXPECT_EQ(m.SetIndicator(100, true), 100);
    EXPECT_EQ(m.SetIndicator(-3, true), -3);
    EXPECT_TRUE(m.IsOn(5));
    EXPECT_FALSE(m.IsOn(7));
    for (int n : {0, 100, -3, 1000}) {
        EXPECT_FALSE(m.IsOn(n));
    }
    std::string changed(99, '0');
    changed[4] = changed[6] = '1';
    EXPECT_EQ(m.GetChangedFlags(), changed);
    std::string on(99, '0');
    on[4] = '1';
    EXPECT_EQ(m.GetIndicators(), on);
}

TEST(xfInd99Model, PackedFormPutsTheLeastSignificantBitFirst) {
    const struct {
        std::initializer_list<int> on;
        std::wstring packed;
    } cases[] = {
        {{}, std::wstring(25, L'0')},
        {{1, 3}, L"5" + std::wstring(24, L'0')},
        {{99}, std::wstring(24, L'0') + L"4"},
        {{4}, L"8" + std::wstring(24, L'0')},
        {{5, 6, 7, 8}, L"0f" + std::wstring(23, L'0')},
        {{2, 4, 97}, L"a" + std::wstring(23, L'0') + L"1"},
        {{93, 94, 96, 98}, std::wstring(23, L'0') + L"b2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.packed));
        const xfInd99Model m = WithOn(c.on);
        EXPECT_EQ(m.PackIndicators(true), c.packed);
        EXPECT_EQ(m.PackChangedFlags(true), c.packed); // every indicator set on was changed
        xfInd99Model back;
        back.UnpackIndicators(c.packed, true);
        EXPECT_EQ(back.GetIndicators(), m.GetIndicators());
    }
    xfInd99Model all;
    for (int n = 1; n <= 99; ++n) {
        all.SetIndicator(n, true);
    }
    EXPECT_EQ(all.PackIndicators(true), std::wstring(24, L'f') + L"7");
    EXPECT_EQ(all.PackIndicators(false), std::wstring(99, L'1'));
}

TEST(xfInd99Model, PackingAndUnpackingRoundTrip) {
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        xfInd99Model m;
        for (int n = 1; n <= 99; ++n) {
            m.SetIndicator(n, (random() & 1) != 0);
        }
        for (const bool packed : {true, false}) {
            const std::wstring text = m.PackIndicators(packed);
            ASSERT_EQ(text.size(), packed ? 25u : 99u);
            xfInd99Model back;
            back.SetIndicator(50, true);
            back.UnpackIndicators(text, packed);
            ASSERT_EQ(back.GetIndicators(), m.GetIndicators());
            ASSERT_EQ(back.GetChangedFlags(), std::string(99, '0'));
            ASSERT_EQ(back.PackIndicators(packed), text);
        }
    }
}

TEST(xfInd99Model, UnpackingReadsEitherCaseAndToleratesShortOrOddTexts) {
    xfInd99Model m;
    m.UnpackIndicators(L"F" + std::wstring(23, L'0') + L"A", true);
    EXPECT_EQ(m.PackIndicators(true), L"f" + std::wstring(23, L'0') + L"2"); // "A" is 98 and a 100th
    // The last digit fills 97 to 99 only.
    m.UnpackIndicators(std::wstring(24, L'0') + L"f", true);
    EXPECT_EQ(m.GetIndicators(), std::string(96, '0') + "111");
    // Missing digits are 0; whatever follows the 25th digit is not read.
    m.UnpackIndicators(L"1", true);
    EXPECT_EQ(m.GetIndicators(), "1" + std::string(98, '0'));
    m.UnpackIndicators(std::wstring(30, L'f'), true);
    EXPECT_EQ(m.PackIndicators(true), std::wstring(24, L'f') + L"7");
    m.UnpackIndicators(L"", true);
    EXPECT_EQ(m.GetIndicators(), std::string(99, '0'));
    // Plain form: only "1" is on.
    m.UnpackIndicators(L"1x1", false);
    EXPECT_EQ(m.GetIndicators(), "101" + std::string(96, '0'));
    // Other characters count by their distance from "0", four low bits: "#" is 0x23 - 0x30 = -13 = ...0011.
    m.UnpackIndicators(L"#", true);
    EXPECT_EQ(m.GetIndicators(), "1100" + std::string(95, '0'));
}

TEST(xfInd99Model, TestConditionFollowsTheGrammar) {
    const xfInd99Model m = WithOn({1, 3, 12, 30, 99});
    const struct {
        std::wstring condition;
        bool holds;
    } cases[] = {
        {L"", true},
        {L"01", true},
        {L"02", false},
        {L"N01", false},
        {L"N02", true},
        {L"99", true},
        {L"N99", false},
        // AND: blanks, "A", or tokens written one after the other.
        {L"01 N02", true},
        {L"01 02", false},
        {L"01A03", true},
        {L"01A02", false},
        {L"0103", true},
        {L"0102N03", false},
        {L"0103N02", true},
        {L"01N02N04", true},
        {L"  30  ", true},
        // OR: capital "O" only.
        {L"01O02", true},
        {L"02O03", true},
        {L"02O04", false},
        {L"01 02 O 03", true},
        {L"01 02 O 04", false},
        {L"02O04ON05", true},
        {L"01o02", false}, // tokens "01o" (reads 1) and "02"
        {L"n02", true},    // a token that begins with a letter reads as 0
        // Empty and short groups hold.
        {L"O02", true},
        {L"02O", false}, // a trailing "O" adds no group
        {L"02OO04", true},
        {L"5", true},
        {L"A", true},
        {L"AA", true},
        {L"1 2", true}, // indicator 12
        {L"1 3", false},
        // A separator without a token ends the group with what it has.
        {L"01AA02", true},
        {L"02AA01", false},
        {L"01A", true},
        // Numbers below 1 hold; negation is not applied to them.
        {L"00", true},
        {L"N00", true},
        {L"N1", true},
        {L"01N", true},
        {L"-5", true},
        {L"XYZ", true},
        // More than two digits: a two-digit token ends where the next digit comes.
        {L"100", false},  // "10" and "0"
        {L"300", true},   // "30" and "0"
        {L"N13X", false}, // a negated token reads its last two characters: "3X" is 3, on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("condition: \"" + Narrow(c.condition) + "\"");
        EXPECT_EQ(m.TestCondition(c.condition), c.holds);
    }
}

TEST(xfInd99Model, OverlongGroupsAndTokensAreRefusedWithoutReadingPastThem) {
    const xfInd99Model m = WithOn({1});
    const auto group = [](std::size_t length) {
        std::wstring s = L"01";
        while (s.size() + 3 <= length) {
            s += L"A01";
        }
        s.append(length - s.size(), L'A');
        return s;
    };
    EXPECT_TRUE(m.TestCondition(group(xfInd99Model::kMaxGroupLength)));
    EXPECT_FALSE(m.TestCondition(group(xfInd99Model::kMaxGroupLength + 1)));
    // Blanks do not count towards the length.
    EXPECT_TRUE(m.TestCondition(group(xfInd99Model::kMaxGroupLength) + std::wstring(200, L' ')));

    const std::wstring token15(xfInd99Model::kMaxTokenLength, L'X');
    EXPECT_TRUE(m.TestCondition(token15));
    EXPECT_FALSE(m.TestCondition(token15 + L"X"));
    EXPECT_FALSE(m.TestCondition(L"01" + token15 + L"X"));

    // A refused group holds no more than a false one: another group can still make the condition hold.
    EXPECT_TRUE(m.TestCondition(std::wstring(300, L'X') + L"O01"));
    EXPECT_TRUE(m.TestCondition(L"01O" + std::wstring(300, L'X')));
    EXPECT_FALSE(m.TestCondition(L"02O" + std::wstring(300, L'X')));

    // Many short groups are fine, however long the whole condition.
    std::wstring many;
    for (int i = 0; i < 5000; ++i) {
        many += L"02O";
    }
    EXPECT_FALSE(m.TestCondition(many));
    EXPECT_TRUE(m.TestCondition(many + L"01"));

    // The text ends at a NUL.
    EXPECT_TRUE(m.TestCondition(std::wstring(L"01\0O02", 6)));
    EXPECT_FALSE(m.TestCondition(std::wstring(L"02\0O01", 6)));
    EXPECT_TRUE(m.TestCondition(std::wstring(L"\0"
                                             L"02",
                                             3)));
}

// A record format as far as the model base needs one: its indicators decide its fields' conditions.
class FormatWithIndicators final : public xfBaseModel {
public:
    FormatWithIndicators() : xfBaseModel(xfModelKind::Format) {}
    [[nodiscard]] const xfConditionIndicators* GetConditionIndicators() const override { return &indicators; }
    xfInd99Model indicators;
};

TEST(xfInd99Model, FieldConditionsAreTestedAgainstTheOwnerFormatsIndicators) {
    FormatWithIndicators format;
    xfBaseModel field(xfModelKind::Field);
    field.SetOwner(&format);
    field.AddAttribute(std::make_unique<xfAttribute>(2041, L"T(30 N31);R(ND);"));
    field.AddAttribute(std::make_unique<xfAttribute>(2041, L"T(32O33);R(PR);"));
    field.AddAttribute(std::make_unique<xfAttribute>(2052, L"T(40);"));
    field.AddAttribute(std::make_unique<xfAttribute>(2052, L"T(N41);"));
    field.SetDisplayed(1);

    EXPECT_EQ(field.IsDisplayed(), 1);
    EXPECT_EQ(field.IsProtected(), 0);
    EXPECT_EQ(field.EvaluateKeywords2052(), kCursorKeyword); // N41 holds

    format.indicators.SetIndicator(30, true);
    format.indicators.SetIndicator(33, true);
    format.indicators.SetIndicator(41, true);
    EXPECT_EQ(field.IsDisplayed(), 0);
    EXPECT_EQ(field.IsProtected(), 1);
    EXPECT_EQ(field.EvaluateKeywords2052(), kCursorNone);

    format.indicators.SetIndicator(31, true);
    EXPECT_EQ(field.IsDisplayed(), 1);
}

} // namespace
