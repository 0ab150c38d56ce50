#pragma once
// Keyword entries of a display-file description, and the records the model base makes of the entries it
// interprets: function-key entries, saved subfile settings and help entries.
#include <string>
#include <string_view>

// The three parts of a value text: "T(condition);R(value);E(event);".
struct xfValueParts {
    std::wstring condition; // T part: an indicator condition
    std::wstring value;     // R part
    std::wstring event;     // E part
};

// One keyword entry: the host's keyword id and qualifiers, the value text and its parts.
class xfAttribute {
public:
    xfAttribute() = default;
    // An entry with its id and value text, the parts already split out (ParseParts).
    xfAttribute(int id, std::wstring text);

    // The parts of the value text, each empty when the text has none. A plain text (no part syntax) is
    // the value part.
    [[nodiscard]] xfValueParts SplitValue() const;
    // Splits the value text into condition, value and event. A part the text lacks keeps what the entry
    // had, so a replaced value without a T part keeps the earlier condition.
    void ParseParts();
    // Sets the value text; the parts are split by the next ParseParts.
    void SetValue(std::wstring text) { valueText = std::move(text); }

    std::wstring xfc; // qualifiers, from the element's properties of the same names
    std::wstring xfl;
    std::wstring xfg;
    std::wstring xfu;
    std::wstring xfo;
    std::wstring xff;
    int keywordId = 0;
    int sequence = 0; // "XFS"
    std::wstring valueText;
    std::wstring condition; // T part
    std::wstring value;     // R part
    std::wstring event;     // E part
};

// Keyword ids of the function keys F1 to F12: key id 5112 + n is F(n + 1), shifted F(n + 13).
inline constexpr int kFunctionKeyFirst = 5112;
inline constexpr int kFunctionKeyLast = 5123;

// One function-key entry of a model.
class xfKeyAttributes {
public:
    explicit xfKeyAttributes(const xfAttribute& entry);

    int keyId = 0;
    // Bit i is set when character i (0 to 4) of the entry's value text is "Y"; bit 0 marks the shifted key.
    unsigned keyFlags = 0;
    std::wstring condition;
    std::wstring keyText; // the R part without a leading "CA;" or "CF;"
    std::wstring action;  // the E part, for example "SUBMIT"
    // 1 when the R part began with "CA;": the key is submitted as a command-attention key.
    int commandAttention = 0;
};

// One saved subfile setting (keywords 7000 and 7001).
class xfSflSetting {
public:
    explicit xfSflSetting(const xfAttribute& entry);

    xfAttribute entry;  // copy of the keyword entry it came from
    std::wstring name;  // the R part up to the first "::"
    std::wstring value; // the R part after the first "::"
    int companyWide = 0;
    // For 7001: 1 for an XFC qualifier, 10 for XFL, 100 for XFG, 1000 for XFU, added; 0 for 7000.
    int scopeCode = 0;
};

