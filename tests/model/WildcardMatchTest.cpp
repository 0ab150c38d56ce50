/*
 * Checks xfMatchWildcard against a table of patterns and texts. The wildcard characters are
 * arguments: the third stands for any run of characters, an empty one included, and the fourth for
 * exactly one. The table passes '*' and '%' in those places, and the last two checks pass '%' and
 * '_' instead.
 */
#include "WildcardMatch.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(WildcardMatch, PatternsWithBacktracking) {
    const struct {
        const wchar_t *pattern, *text;
        bool match;
    } cases[] = {
        {L"CUST*", L"CUSTNO", true},
        {L"C%ST", L"CUST", true},
        {L"C%ST", L"CUSTNO", false},
        {L"*NO", L"CUSTNO", true},
        {L"", L"", true},
        {L"", L"A", false},
        {L"*", L"", true},
        {L"**", L"ANY", true},
        {L"%", L"", false},
        {L"%%", L"AB", true},
        {L"%%", L"ABC", false},
        {L"A*", L"A", true},
        {L"*A", L"BAB", false},
        {L"cust*", L"CUSTNO", false}, // case counts
        {L"CUST", L"CUS", false},
        // The run must give back what it took when the rest fails further on.
        {L"*AB*AC", L"XABYABAC", true},
        {L"*ABAC", L"ABABAC", true},
        {L"A*B*C", L"AXXBYYC", true},
        {L"A*B*C", L"AXXBYY", false},
        {L"*%B", L"AB", true},
        {L"*%B", L"B", false},
        {L"*A*A*A*B", L"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
        {L"*A%C*", L"ABXAYC", true},
        {L"*", L"*", true},
        {L"%", L"*", true},
        {L"A*", L"B*", false},
    };
    for (const auto& c : cases) {
        // A mismatch is reported without ending the loop, so one run shows every failing pair.
        EXPECT_EQ(xfMatchWildcard(c.pattern, c.text, L'*', L'%'), c.match)
            << testing::PrintToString(std::wstring(c.pattern)) << " ~ "
            << testing::PrintToString(std::wstring(c.text));
    }
    // LIKE conditions: "%" any run, "_" one character.
    EXPECT_TRUE(xfMatchWildcard(L"RO%I_", L"ROSSIX", L'%', L'_'));
    // After "RO" the run can take "SS" and "I" then matches, but no character is left for "_".
    EXPECT_FALSE(xfMatchWildcard(L"RO%I_", L"ROSSI", L'%', L'_'));
}

} // namespace
