#pragma once
// The 99 option indicators of a record format or a subfile row, which of them the client changed, their
// packed form for the request and response documents, and the evaluator of the indicator conditions that
// the display-file description attaches to keywords.
#include "xfBaseModel.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class xfInd99Model : public xfConditionIndicators {
public:
    static constexpr int kCount = 99;
    // Hexadecimal digits of the packed form: four indicators each, the last one three.
    static constexpr std::size_t kPackedDigits = 25;
    // What one AND group of a condition may hold after its blanks are removed, and one token of it.
    static constexpr std::size_t kMaxGroupLength = 127;
    static constexpr std::size_t kMaxTokenLength = 15;

    xfInd99Model();
    virtual ~xfInd99Model() = default;

    // True when 1 <= n <= 99 and indicator n is on.
    [[nodiscard]] bool IsOn(int n) const;
    // Sets indicator n and marks it changed; any n outside 1 to 99 is ignored. Returns n.
    int SetIndicator(int n, bool on);

    // The indicators as 25 hexadecimal digits (packed, the least significant bit first: digit 1 holds
    // indicators 1 to 4 as values 1, 2, 4, 8) or as their 99 characters "0"/"1".
    [[nodiscard]] std::wstring PackIndicators(bool packed) const;
    [[nodiscard]] std::wstring PackChangedFlags(bool packed) const;
    // Clears indicators and changed flags, then loads the indicators from the packed or plain text. Missing
    // characters of a short text read as "0"; in the plain form only "1" turns an indicator on.
    void UnpackIndicators(std::wstring_view text, bool packed);

    // True when the condition holds. Groups cut at every capital "O" are ORed; inside a group, after its
    // blanks are removed, two-digit tokens (an "N" in front negates one) separated by "A" or written one
    // after the other are ANDed. An empty condition, a group shorter than two characters and a token whose
    // number is below 1 hold. A group longer than kMaxGroupLength or with a token longer than
    // kMaxTokenLength is refused: it does not hold.
    [[nodiscard]] bool TestCondition(std::wstring_view condition) const override;

    // The 99 indicators and changed flags, "0" or "1" each.
    [[nodiscard]] std::string_view GetIndicators() const { return {m_indicators.data(), kCount}; }
    [[nodiscard]] std::string_view GetChangedFlags() const { return {m_changed.data(), kCount}; }

private:
    [[nodiscard]] bool TestAndGroup(std::wstring_view group) const;
    [[nodiscard]] bool TestToken(const wchar_t* token, std::size_t length) const;

    std::array<char, kCount + 1> m_indicators;
    std::array<char, kCount + 1> m_changed;
};
