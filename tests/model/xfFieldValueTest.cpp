// Field values: setting and changing them, the texts shown in their place, the display text through edit
// codes, edit words and the plain number format, the text sent back to the host with the right-adjust
// checks, the value list, the input length and the readers other parts use.
#include "FieldDates.h"
#include "xfFieldModel.h"
#include "xfInd99Model.h"
#include "xfUserSeparators.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>

namespace {

// The first member is the decimal separator and the second the thousands separator: 1234.5 is
// expected as 1.234,50 with this set and as 1,234.50 with the next one.
constexpr xfUserSeparators kItalian{L',', L'.', L'/'};
constexpr xfUserSeparators kEnglish{L'.', L',', L'/'};

// The user's settings a test changes, put back when it ends.
class UserSettings {
public:
    // The initializers read the three current settings before the body overwrites them; a value
    // set first would be saved in place of the user's own. The fixed date order and the RZ option
    // at 0 make the results independent of the machine the tests run on.
    explicit UserSettings(const xfUserSeparators& separators)
        : m_separators(xfGetUserSeparators()), m_order(xfGetUserDateOrder()),
          m_rz(xfGetEnvironment()->GetOption(xfUiOption::RZAttribute)) {
        xfSetUserSeparators(separators);
        xfSetUserDateOrder(kDateOrderDayMonthYear);
        xfGetEnvironment()->SetOption(xfUiOption::RZAttribute, 0);
    }
    // Runs also when an ASSERT leaves the test early, so a failed case does not hand its
    // separators to the next one.
    ~UserSettings() {
        xfSetUserSeparators(m_separators);
        xfSetUserDateOrder(m_order);
        xfGetEnvironment()->SetOption(xfUiOption::RZAttribute, m_rz);
    }
    // A copy would put the settings back a second time, possibly while another object's changes
    // are still in use.
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

private:
    xfUserSeparators m_separators;
    int m_order;
    int m_rz;
};

// A record format as the value rules need one: its indicators, its settings and its fields by name.
class TestFormat final : public xfBaseModel, public xfFieldOwner {
public:
    TestFormat() : xfBaseModel(xfModelKind::Format) {}
    [[nodiscard]] std::wstring GetOwnerFormatName() const override { return L"FMT01"; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return L"KVLIB"; }
    void AddServiceField(int, xfFieldModel&) override {}
    // Keeps the texts in call order, so a test can check how often the format was told as well as
    // what it was told.
    void ApplySettings(const std::wstring& settings) override { applied.push_back(settings); }
    // Notes the row even when the name is unknown. The map compares whole strings, so the view has
    // to become a std::wstring for the lookup; an unknown name gives nullptr.
    [[nodiscard]] xfFieldModel* FindReferencedField(std::wstring_view name, int row) const override {
        askedRow = row;
        const auto it = fields.find(std::wstring(name));
        return it != fields.end() ? it->second : nullptr;
    }
    [[nodiscard]] const xfConditionIndicators* GetConditionIndicators() const override { return &indicators; }

    xfInd99Model indicators;
    std::vector<std::wstring> applied;
    // The pointers are not owned: a test must keep its fields alive for as long as they are listed
    // here.
    std::map<std::wstring, xfFieldModel*> fields;
    // Mutable because the lookup is const. It starts at -2, a row no test here asks for, so a
    // lookup that did not happen cannot look like one that did.
    mutable int askedRow = -2;
};

class CountingObserver final : public xfModelObserver {
public:
    // Reads the number while the notification is running, which is what shows whether the field
    // updated it before telling its observers. The cast holds only while the observer is attached
    // to field models alone.
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage&) override {
        numbers.push_back(static_cast<xfFieldModel&>(model).GetNumber());
    }
    std::vector<double> numbers;
};

class TestIcons final : public xfIconReferenceSource {
public:
    // The prefix makes a text that went through the source differ from the bare object text.
    [[nodiscard]] std::wstring GetIconReference(std::wstring_view objectText) const override {
        return L"icon:" + std::wstring(objectText);
    }
};

// Takes a keyword number and the keyword's text. In that text T(30) names the indicator that
// conditions the entry and R(...) holds its content; some entries are given as bare text instead.
// The field or format it is added to takes over the ownership.
std::unique_ptr<xfAttribute> Entry(int id, const std::wstring& text) {
    return std::make_unique<xfAttribute>(id, text);
}

// The length counts all digits, decimals included: {N, 7, 2} holds at most 99999.99.
struct FieldShape {
    wchar_t type;
    int length;
    int decimals;
};

// The field gets no owner, so it has no format and no indicators until the test sets one.
std::unique_ptr<xfFieldModel> MakeField(const FieldShape& shape) {
    auto field = std::make_unique<xfFieldModel>(L"F", shape.type);
    field->SetLength(shape.length);
    field->SetDecimals(shape.decimals);
    return field;
}

// The text starts empty, so an output left alone and one emptied look the same here. A test that
// must tell them apart calls FormatForDisplay itself with a text already filled in.
std::wstring Display(xfFieldModel& field, std::wstring_view value) {
    std::wstring out;
    field.FormatForDisplay(out, value);
    return out;
}

// The call also sets the field's padded flag, which a test can read afterwards.
std::wstring Plain(xfFieldModel& field, std::wstring_view input) {
    std::wstring out;
    field.FormatPlainValue(out, input);
    return out;
}

TEST(xfFieldValue, ThePreviousValueIsTheLastOneBeforeTheUsersChangesAndTheNumberFollows) {
    xfFieldModel field(L"QTA", L'N');
    CountingObserver observer;
    field.AddObserver(&observer);
    // With false as second argument the observers are not told, with true they are; that is why
    // the list below holds 2.5 and not 1.
    field.SetValue(L"1", false);
    field.SetValue(L"2.5", true);
    EXPECT_EQ(field.GetPreviousValue(), L"1");
    EXPECT_DOUBLE_EQ(field.GetNumber(), 2.5);
    // The observers already see the new number.
    EXPECT_EQ(observer.numbers, (std::vector<double>{2.5}));

    // Once the field is marked as changed, further values leave the previous one alone: after 3
    // and -4 it is still 1, not 2.5 or 3, while the number moves on to -4.
    field.SetChanged(true);
    field.SetValue(L"3", false);
    field.SetValue(L"-4", false);
    EXPECT_EQ(field.GetPreviousValue(), L"1");
    EXPECT_DOUBLE_EQ(field.GetNumber(), -4.0);

    // An alphanumeric field has no number.
    xfFieldModel text(L"DES", L'A');
    text.SetValue(L"12", false);
    EXPECT_DOUBLE_EQ(text.GetNumber(), 0.0);
}

// Without decimals the number is cut toward zero, so 3.9 gives 3, and -0.5 gives 0 without a sign.
// With decimals it is rounded: -0.125 is exact in binary, hence a real tie, and goes away from
// zero to -0.13.
TEST(xfFieldValue, NumbersAreWrittenWithTheFieldsDecimalsAndKeepEveryDigit) {
    const struct {
        int decimals;
        double x;
        std::wstring text;
    } doubles[] = {
        {0, -3.9, L"-3"},
        {0, 3.9, L"3"},
        {0, -0.5, L"0"},
        // Beyond a 32-bit "%ld".
        {0, 3e9, L"3000000000"},
        {0, 1e20, L"100000000000000000000"},
        {2, 12.5, L"12.50"},
        {2, -0.125, L"-0.13"},
        {3, 0.1, L"0.100"},
    };
    for (const auto& c : doubles) {
        xfFieldModel field(L"N", L'N');
        field.SetDecimals(c.decimals);
        field.SetNumber(c.x, false);
        EXPECT_EQ(field.GetValue(), c.text) << c.x;
    }

    // 29 whole digits and two decimals are far more than a double can hold, so these values go in
    // as xfDecimal. The same two rules apply: .125 is rounded to .13, and with no decimals .99 is
    // dropped, not rounded up.
    xfFieldModel big(L"N", L'N');
    big.SetLength(31);
    big.SetDecimals(2);
    big.SetNumber(xfDecimal::FromText(L"12345678901234567890123456789.125"), false);
    EXPECT_EQ(big.GetValue(), L"12345678901234567890123456789.13");
    big.SetDecimals(0);
    big.SetNumber(xfDecimal::FromText(L"-98765432109876543210.99"), false);
    EXPECT_EQ(big.GetValue(), L"-98765432109876543210");
}

TEST(xfFieldValue, ASettingsFieldHandsItsFormatTheSettingsTextWhenItChanges) {
    TestFormat format;
    xfFieldModel field(L"CFG", L'A');
    field.SetOwner(&format);
    // Entry 601 makes this a settings field: a change of its value is passed to the owner's
    // ApplySettings.
    ASSERT_TRUE(field.AddAttribute(Entry(601, L"'VISTA1' resto")));

    field.SetValue(L"VISTA2", false);
    field.SetValue(L"VISTA2", false); // no change: nothing to tell
    EXPECT_EQ(format.applied, (std::vector<std::wstring>{L"VISTA2"}));

    // Emptied, the field takes its entry's text and the part in apostrophes is the settings text.
    field.SetValue(L"", false);
    EXPECT_EQ(field.GetValue(), L"'VISTA1' resto");
    EXPECT_EQ(format.applied, (std::vector<std::wstring>{L"VISTA2", L"VISTA1"}));

    xfFieldModel plain(L"CFG", L'A');
    plain.SetOwner(&format);
    ASSERT_TRUE(plain.AddAttribute(Entry(601, L"VISTA3")));
    // The field first needs a value, or setting it empty would be no change. This step reaches the
    // shared list too, so the check below looks at the last text only.
    plain.SetValue(L"X", false);
    plain.SetValue(L"", false);
    // An entry without apostrophes is used whole, both as the value and as the settings text.
    EXPECT_EQ(plain.GetValue(), L"VISTA3");
    EXPECT_EQ(format.applied.back(), L"VISTA3");

    // Without a format nobody is told and the value stays as set.
    xfFieldModel alone(L"CFG", L'A');
    ASSERT_TRUE(alone.AddAttribute(Entry(601, L"'VISTA1'")));
    alone.SetValue(L"", false);
    EXPECT_EQ(alone.GetValue(), L"");
}

TEST(xfFieldValue, TheShownTextStandsInForTheValueByConditionedTextsAndDefaults) {
    TestFormat format;
    // Indicator 30 is on and 31 stays off, so in the table T(30) marks an entry that holds and
    // T(31) one that does not.
    format.indicators.SetIndicator(30, true);
    // Entries 101 are texts A, 110 texts B, 2037 and 2038 the first and second default. With the
    // first-data flag at 1, texts B replace the value, even by an empty text if none holds; at 0
    // they step in just for an empty value. Texts A replace the host value even at 0, unless the
    // field also has texts B. Defaults need the flag at 1 and an empty value, or a zero in a
    // numeric field.
    const struct {
        const char* name;
        wchar_t type;
        std::vector<std::pair<int, std::wstring>> entries;
        int firstData;
        std::wstring value;
        std::wstring shown;
    } cases[] = {
        {"text B of the indicator",
         L'A',
         {{110, L"T(30);R(Acceso);"}, {110, L"R(Spento);"}},
         1,
         L"",
         L"Acceso"},
        {"text B without condition",
         L'A',
         {{110, L"T(31);R(Acceso);"}, {110, L"R(Spento);"}},
         1,
         L"",
         L"Spento"},
        {"host value before texts B", L'A', {{110, L"R(Spento);"}}, 0, L"host", L"host"},
        {"text B for an empty value", L'A', {{110, L"R(Spento);"}}, 0, L"", L"Spento"},
        {"no text B holds", L'A', {{110, L"T(31);R(Acceso);"}}, 1, L"x", L""},
        {"texts A always", L'A', {{101, L"T(30);R(Uno);"}, {101, L"Due"}}, 0, L"host", L"Uno"},
        {"texts A, none holds", L'A', {{101, L"T(31);R(Uno);"}}, 0, L"host", L""},
        {"texts A give way to B", L'A', {{101, L"Uno"}, {110, L"R(Bi);"}}, 0, L"host", L"host"},
        {"default", L'A', {{2037, L"R('ABC');"}}, 1, L"", L"ABC"},
        {"default of a numeric zero", L'N', {{2037, L"R('ABC');"}}, 1, L"0", L"ABC"},
        {"numeric value", L'N', {{2037, L"R('ABC');"}}, 1, L"5", L"5"},
        {"alphanumeric zero", L'A', {{2037, L"R('ABC');"}}, 1, L"0", L"0"},
        {"second default", L'A', {{2038, L"R(' DEF');"}}, 1, L"", L"DEF"},
        {"first default wins", L'A', {{2038, L"R(2038);"}, {2037, L"R(2037);"}}, 1, L"", L"2037"},
        {"no default after first data", L'A', {{2037, L"R('ABC');"}}, 0, L"", L""},
        {"no default", L'A', {}, 1, L"", L""},
    };
    for (const auto& c : cases) {
        xfFieldModel field(L"F", c.type);
        field.SetOwner(&format);
        for (const auto& [id, text] : c.entries) {
            ASSERT_TRUE(field.AddAttribute(Entry(id, text)));
        }
        field.SetValue(c.value, false);
        field.SetFirstDataFlag(c.firstData);
        EXPECT_EQ(field.GetShownText(), c.shown) << c.name;
        EXPECT_EQ(field.GetValue(), c.shown) << c.name;
    }

    // The number of a numeric field follows a default.
    xfFieldModel number(L"N", L'N');
    ASSERT_TRUE(number.AddAttribute(Entry(2037, L"R(12.5);")));
    EXPECT_EQ(number.GetShownText(), L"12.5");
    EXPECT_DOUBLE_EQ(number.GetNumber(), 12.5);
}

TEST(xfFieldValue, NumbersAreShownByEditCodeEditWordOrInTheFieldsLengthWithTheUsersSeparators) {
    // Without editing, the number is right-aligned in the field's length, with the separator and
    // sign counted: 12.5 in {N, 7, 2} takes two blanks and five characters. A number that needs
    // more room is not cut, as with 12345 in length 3. Unlike SetNumber without decimals, the
    // display rounds, so 12.5 becomes 13. An edit code wins over an edit word whatever the order
    // they were added in, and the user-defined code 7 falls back to the plain format.
    const struct {
        const char* name;
        xfUserSeparators separators;
        FieldShape shape;
        std::vector<std::pair<int, std::wstring>> entries;
        std::wstring value;
        std::wstring shown;
    } cases[] = {
        {"plain", kEnglish, {L'N', 7, 2}, {}, L"12.5", L"  12.50"},
        {"plain, comma user", kItalian, {L'N', 7, 2}, {}, L"12.5", L"  12,50"},
        {"plain negative", kItalian, {L'N', 7, 2}, {}, L"-12.5", L" -12,50"},
        {"plain without decimals", kItalian, {L'N', 5, 0}, {}, L"12.5", L"   13"},
        {"plain wider than the field", kItalian, {L'N', 3, 0}, {}, L"12345", L"12345"},
        {"plain, no number", kItalian, {L'N', 4, 1}, {}, L"abc", L" 0,0"},
        {"plain 31 digits",
         kItalian,
         {L'N', 31, 2},
         {},
         L"12345678901234567890123456789.12",
         L"12345678901234567890123456789,12"},
        {"edit code J", kItalian, {L'N', 7, 2}, {{2046, L"R(J);"}}, L"-1234.5", L" 1.234,50-"},
        {"edit code 1, 31 digits",
         kEnglish,
         {L'N', 31, 2},
         {{2046, L"R(1);"}},
         L"12345678901234567890123456789.12",
         L"12,345,678,901,234,567,890,123,456,789.12"},
        {"edit word", kItalian, {L'N', 7, 2}, {{2048, L"R('  ,   .  ');"}}, L"1234.5", L" 1.234,50"},
        {"edit word, point user",
         kEnglish,
         {L'N', 7, 2},
         {{2048, L"R('  ,   .  ');"}},
         L"1234.5",
         L" 1,234.50"},
        {"edit code before edit word",
         kItalian,
         {L'N', 7, 2},
         {{2048, L"R('  ,   .  ');"}, {2046, L"R(3);"}},
         L"1234.5",
         L" 1234,50"},
        {"user-defined edit code", kItalian, {L'N', 7, 2}, {{2046, L"R(7);"}}, L"12.5", L"  12,50"},
        {"alphanumeric", kItalian, {L'A', 5, 0}, {{2046, L"R(J);"}}, L" 12.5", L" 12.5"},
        {"graphic", kItalian, {L'G', 5, 0}, {}, L"abc", L"abc"},
        {"date", kItalian, {L'L', 10, 0}, {}, L"2024-01-01", L"2024-01-01"},
    };
    for (const auto& c : cases) {
        // Must come before the entries are added, because an edit word is held with the user's
        // separators.
        const UserSettings settings(c.separators);
        auto field = MakeField(c.shape);
        for (const auto& [id, text] : c.entries) {
            ASSERT_TRUE(field->AddAttribute(Entry(id, text)));
        }
        // The old text must be gone afterwards, also for the types whose value passes through
        // unchanged.
        std::wstring out = L"untouched";
        field->FormatForDisplay(out, c.value);
        EXPECT_EQ(out, c.shown) << c.name;
    }
}

TEST(xfFieldValue, WhatIsShownReadsBackAsTheSameValue) {
    // These editings all keep the sign and the zero visible. Edit code 1, which drops the sign,
    // could not give -0.05 back.
    const std::vector<std::pair<int, std::wstring>> editings[] = {
        {}, {{2046, L"R(J);"}}, {{2046, L"R(A);"}}, {{2046, L"R(N);"}}, {{2048, L"R(' ,   ,  0.  ');"}}};
    // The last value fills all nine digits of {N, 9, 2}; the second and third test a number below
    // one and a zero, where leading zeros may be suppressed.
    const std::wstring values[] = {L"1234567.50", L"-0.05", L"0.00", L"-9999999.99"};
    for (const xfUserSeparators& separators : {kItalian, kEnglish}) {
        const UserSettings settings(separators);
        for (const auto& editing : editings) {
            auto field = MakeField({L'N', 9, 2});
            for (const auto& [id, text] : editing) {
                ASSERT_TRUE(field->AddAttribute(Entry(id, text)));
            }
            for (const std::wstring& value : values) {
                std::wstring shown = Display(*field, value);
                // The controls hand over what the user sees without the thousands separators.
                std::erase(shown, separators.thousands);
                EXPECT_EQ(Plain(*field, shown), value)
                    << testing::PrintToString(shown) << " decimal " << static_cast<int>(separators.decimal);
            }
        }
    }
}

// The output has a decimal point and a leading minus whatever the input used: a trailing minus or
// CR becomes a sign in front, and 1.234,5 becomes 1234.50.
TEST(xfFieldValue, ThePlainTextIsTheExactNumberFilledByTheRightAdjustChecks) {
    const struct {
        const char* name;
        FieldShape shape;
        const wchar_t* check; // keyword 2022, or nullptr
        // At 1 it stops the RZ filling of text fields, but a number is still filled: 12 stays 12
        // in the text field and becomes 00012 in the numeric one.
        int rzSetting;
        std::wstring input;
        std::wstring plain;
        // Is 1 when characters were really added: an empty text or one that already has the full
        // length leaves it at 0. Sign and point count toward the length, so -12 in five places
        // becomes -0012 and 12,5 in seven becomes 0012.50. RB fills a text with blanks but a
        // number with zeros.
        int padded;
    } cases[] = {
        {"number", {L'N', 7, 2}, nullptr, 0, L"1.234,5", L"1234.50", 0},
        {"negative number", {L'N', 7, 2}, nullptr, 0, L"12,5-", L"-12.50", 0},
        {"credit", {L'N', 7, 2}, nullptr, 0, L"12,50CR", L"-12.50", 0},
        {"no decimals", {L'N', 5, 0}, nullptr, 0, L"1.234", L"1234", 0},
        {"31 digits",
         {L'N', 31, 2},
         nullptr,
         0,
         L"12.345.678.901.234.567.890.123.456.789,12",
         L"12345678901234567890123456789.12",
         0},
        {"empty number", {L'N', 5, 2}, nullptr, 0, L"", L"0.00", 0},
        {"text", {L'A', 5, 0}, nullptr, 0, L" ab ", L" ab ", 0},
        {"RZ on text", {L'A', 5, 0}, L"R(RZ);", 0, L"12", L"00012", 1},
        {"RZ on text, setting on", {L'A', 5, 0}, L"R(RZ);", 1, L"12", L"12", 0},
        {"RB on text", {L'A', 5, 0}, L"R(RB);", 0, L"12", L"   12", 1},
        {"RZ on an empty text", {L'A', 5, 0}, L"R(RZ);", 0, L"", L"", 0},
        {"RZ on a full text", {L'A', 2, 0}, L"R(RZ);", 0, L"12", L"12", 0},
        {"RZ on a number, setting on", {L'N', 5, 0}, L"R(RZ);", 1, L"12", L"00012", 1},
        {"RZ on a negative number", {L'N', 5, 0}, L"R(RZ);", 0, L"-12", L"-0012", 1},
        {"RB on a number", {L'N', 5, 0}, L"R(RB);", 0, L"12", L"00012", 1},
        {"RZ on a number with decimals", {L'N', 7, 2}, L"R(RZ);", 0, L"12,5", L"0012.50", 1},
        {"condition not tested", {L'A', 4, 0}, L"T(99);R(RZ);", 0, L"7", L"0007", 1},
    };
    for (const auto& c : cases) {
        const UserSettings settings(kItalian);
        // Has to follow the guard, which sets the option to 0; the guard's destructor then puts
        // the user's own value back.
        xfGetEnvironment()->SetOption(xfUiOption::RZAttribute, c.rzSetting);
        auto field = MakeField(c.shape);
        if (c.check != nullptr) {
            ASSERT_TRUE(field->AddAttribute(Entry(2022, c.check)));
        }
        EXPECT_EQ(Plain(*field, c.input), c.plain) << c.name;
        // Read after Plain, since the flag belongs to the latest formatting.
        EXPECT_EQ(field->GetPaddedFlag(), c.padded) << c.name;
    }
}

// The user's comma, slash and day-month-year order are in force here and must leave these texts
// alone in both directions.
TEST(xfFieldValue, DatesTimesAndTimestampsShowAndGoBackAsTheHostWritesThem) {
    const UserSettings settings(kItalian);
    const struct {
        FieldShape shape;
        std::wstring value;
    } cases[] = {
        {{L'T', 8, 0}, L"12:30:00"},
        {{L'Z', 26, 0}, L"2024-12-31-12.30.00.000000"},
        {{L'L', 10, 0}, L"2024-12-31"},
    };
    for (const auto& c : cases) {
        auto field = MakeField(c.shape);
        EXPECT_EQ(Display(*field, c.value), c.value) << static_cast<char>(c.shape.type);
        EXPECT_EQ(Plain(*field, c.value), c.value) << static_cast<char>(c.shape.type);
    }
}

// The width leaves room for the sign if the editing shows one. Code J on {N, 7, 2} needs
// 99.999,99- and so 10, while code Z gets by with the seven digits. The nine-character edit word
// also gives 10, one place more for a minus.
TEST(xfFieldValue, EditKeywordsGiveTheDisplayWidthAndTheUsersSeparators) {
    const struct {
        const char* name;
        xfUserSeparators separators;
        FieldShape shape;
        int id;
        std::wstring rPart;
        // In a field with decimals the last separator of the word is taken as the decimal one, so
        // '  .   ,  ' is turned round for a point user. In a field without decimals a lone
        // separator stands for thousands, whichever character was written. On a text field the
        // word stays as written, apostrophes included, and gives no width.
        std::wstring stored;
        int width; // display width and size X; 0 none
    } cases[] = {
        {"edit code J", kItalian, {L'N', 7, 2}, 2046, L"J", L"J", 10},
        {"edit code Z", kItalian, {L'N', 7, 2}, 2046, L"Z", L"Z", 7},
        {"user-defined edit code", kItalian, {L'N', 7, 2}, 2046, L"5", L"", 0},
        {"edit code on text", kItalian, {L'A', 7, 0}, 2046, L"J", L"J", 0},
        {"word, comma user", kItalian, {L'N', 7, 2}, 2048, L"'  ,   .  '", L"  .   ,  ", 10},
        {"word, point user", kEnglish, {L'N', 7, 2}, 2048, L"'  ,   .  '", L"  ,   .  ", 10},
        {"word with comma decimals", kEnglish, {L'N', 7, 2}, 2048, L"'  .   ,  '", L"  ,   .  ", 10},
        {"word without decimals, comma user", kItalian, {L'N', 6, 0}, 2048, L"'   ,   '", L"   .   ", 8},
        {"word without decimals, point user", kEnglish, {L'N', 6, 0}, 2048, L"'   .   '", L"   ,   ", 8},
        {"word on text", kItalian, {L'A', 6, 0}, 2048, L"'   ,   '", L"'   ,   '", 0},
    };
    for (const auto& c : cases) {
        const UserSettings settings(c.separators);
        auto field = MakeField(c.shape);
        ASSERT_TRUE(field->AddAttribute(Entry(c.id, L"R(" + c.rPart + L");")));
        // The table holds just the keywords 2046 and 2048, so the number is enough to choose the
        // getter.
        EXPECT_EQ(c.id == 2046 ? field->GetEditCode() : field->GetEditWord(), c.stored) << c.name;
        EXPECT_EQ(field->GetDisplayWidth(), c.width) << c.name;
        EXPECT_EQ(field->GetSizeX(), c.width) << c.name;
        if (c.width != 0) {
            // The width is that of the widest value.
            EXPECT_EQ(static_cast<int>(Display(*field, L"-99999.99").size()), c.width) << c.name;
        }
    }
}

TEST(xfFieldValue, AnIconFieldShowsTheIconOfItsValueOrOfTheReferencedField) {
    TestFormat format;
    TestIcons icons;
    xfFieldModel image(L"IMG", L'A');
    image.SetValue(L"foto.png", false);
    format.fields[L"IMG"] = &image;

    xfFieldModel field(L"ICO", L'A');
    // This component kind makes FormatForDisplay treat the value as an object text to be turned
    // into an icon reference.
    field.SetComponentKind(35);
    field.SetOwner(&format);
    // Names the format and the field whose value stands in when the field's own value is empty.
    ASSERT_TRUE(field.AddAttribute(Entry(2202, L"R(FMT01:IMG;);")));

    std::wstring out;
    field.FormatForDisplay(out, L"doc.pdf", 3);
    EXPECT_EQ(out, L"doc.pdf"); // no builder installed: the object text itself
    EXPECT_EQ(field.GetReferencedValueFlag(), 1);

    // The source is set for the whole program and points to a local object, so it has to be taken
    // out before the test ends.
    xfSetIconReferenceSource(&icons);
    field.FormatForDisplay(out, L"", 3);
    EXPECT_EQ(out, L"icon:foto.png");
    // The flag drops to 0 when the referenced field supplied the text. It is 1 when the field's
    // own value was used, and also when the referenced field had nothing to give.
    EXPECT_EQ(field.GetReferencedValueFlag(), 0);
    EXPECT_EQ(format.askedRow, 3);

    image.SetValue(L"", false);
    // With both values empty there is no object to show, and the output keeps what it held.
    out = L"before";
    field.FormatForDisplay(out, L"", 0);
    EXPECT_EQ(out, L"before");
    EXPECT_EQ(field.GetReferencedValueFlag(), 1);
    xfSetIconReferenceSource(nullptr);

    format.fields.clear();
    std::wstring text = L"old";
    // A referenced field that cannot be found gives 0 and empties the text, whereas
    // FormatForDisplay above left its output alone.
    EXPECT_EQ(field.GetReferencedFieldValue(text, 0), 0);
    EXPECT_EQ(text, L"");
}

TEST(xfFieldValue, TheValueListIsBuiltOnceFromItsItems) {
    const UserSettings settings(kItalian);
    TestFormat format;
    // Blanks separate the items and apostrophes keep blanks inside one; an apostrophe also starts
    // a new item, and an unclosed one runs to the end, so a'bc d gives A and BC D. Check AB adds a
    // blank entry last, if its condition holds and the list has none yet. Numbers are written with
    // the field's decimals and the user's separator, without padding: 01250 gives 12,50 but 7
    // gives 7,00.
    const struct {
        const char* name;
        FieldShape shape;
        const wchar_t* check;
        std::wstring text;
        std::vector<std::wstring> list;
    } cases[] = {
        {"items", {L'A', 5, 0}, nullptr, L"X 'Y Z' W", {L"X", L"Y Z", L"W"}},
        {"allow blank", {L'A', 5, 0}, L"R(AB);", L"X 'Y Z' W", {L"X", L"Y Z", L"W", L" "}},
        {"blank already there", {L'A', 5, 0}, L"R(AB);", L"' ' X", {L" ", L"X"}},
        {"allow blank while off", {L'A', 5, 0}, L"T(31);R(AB);", L"X", {L"X"}},
        {"upper case, cut to the length",
         {L'A', 5, 0},
         nullptr,
         L"aperto 'però'  ' no'",
         {L"APERT", L"PERÒ", L" no"}},
        {"unclosed apostrophe", {L'A', 5, 0}, nullptr, L"a'bc d", {L"A", L"BC D"}},
        {"numbers", {L'N', 5, 2}, nullptr, L"01250 7 '3.5' -1", {L"12,50", L"7,00", L"3,50", L"-1,00"}},
        {"nothing", {L'A', 5, 0}, nullptr, L"   ", {}},
    };
    for (const auto& c : cases) {
        auto field = MakeField(c.shape);
        field->SetOwner(&format);
        if (c.check != nullptr) {
            ASSERT_TRUE(field->AddAttribute(Entry(2022, c.check)));
        }
        field->BuildValueList(c.text);
        EXPECT_EQ(field->GetValueList(), c.list) << c.name;
        // A second call must change nothing. This holds for the case with no items too: its list
        // stays empty, so having been built is not judged by the list's size.
        field->BuildValueList(L"again");
        EXPECT_EQ(field->GetValueList(), c.list) << c.name;
    }

    // A field without a format has no indicators to allow the blank entry.
    xfFieldModel alone(L"F", L'A');
    ASSERT_TRUE(alone.AddAttribute(Entry(2022, L"R(AB);")));
    alone.BuildValueList(L"X");
    EXPECT_EQ(alone.GetValueList(), (std::vector<std::wstring>{L"X"}));
}

TEST(xfFieldValue, FieldElementsBuildTheirEditingAndValueListFromTheirKeywords) {
    const UserSettings settings(kItalian);
    // Binary mode hands the bytes to the parser as they are. If the file cannot be opened the text
    // is empty and the ASSERT on the document ends the test.
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fieldValues.xml", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const xfXmlDocument doc(xfXmlParseMemory(bytes.str()));
    ASSERT_TRUE(doc);
    // Declared before the map, so it outlives the fields that have it as owner.
    TestFormat format;
    std::map<std::wstring, std::unique_ptr<xfFieldModel>> fields;
    for (xmlNodePtr n = xmlDocGetRootElement(doc.get())->children; n != nullptr; n = n->next) {
        if (xfXmlIsElement(n, "COMP")) {
            // The attribute is used without a test for absence, so each COMP element in the data
            // needs a CASE, and a different one each time: a repeated name would replace the
            // earlier field and fail the count below. The element check skips other nodes, such as
            // the white space between elements.
            fields[*xfXmlGetPropW(n, "CASE")] = xfFieldModel::CreateFromElement(n, &format);
        }
    }
    // An ASSERT, because the at() calls below would throw if a field were missing.
    ASSERT_EQ(fields.size(), 3u);

    xfFieldModel& amount = *fields.at(L"bigAmount");
    // 31 digits with two decimals leave 29 whole ones, which take nine thousands separators; with
    // the decimal separator that makes 31 + 9 + 1 = 41.
    EXPECT_EQ(amount.GetDisplayWidth(), 41);
    EXPECT_EQ(amount.GetInputLength(), 41);
    const std::wstring shown = Display(amount, L"-12345678901234567890123456789.12");
    EXPECT_EQ(shown, L"12.345.678.901.234.567.890.123.456.789,12");
    // Edit code 1 shows no sign; what the user types back keeps all 31 digits.
    EXPECT_EQ(Plain(amount, L"-12.345.678.901.234.567.890.123.456.789,12"),
              L"-12345678901234567890123456789.12");

    xfFieldModel& price = *fields.at(L"editWord");
    EXPECT_EQ(price.GetEditWord(), L"  .   ,  ");
    EXPECT_EQ(Display(price, L"1234.5"), L" 1.234,50");
    EXPECT_EQ(Plain(price, L" 1234,50"), L"1234.50");

    xfFieldModel& state = *fields.at(L"valueList");
    EXPECT_EQ(state.GetValueList(), (std::vector<std::wstring>{L"APERT", L"IN CO", L"CHIUS", L" "}));
    // Building the list does not use up the keyword: the field can still be asked for it.
    EXPECT_NE(state.FindAttribute(2169), nullptr);
}

// With a fixed length the override wins, and -1 means there is none: then the shown text counts
// without its leading blanks, so two blanks and abc give 3. Without a fixed length the override is
// ignored; a display width other than 0 decides, and failing that the larger of length and
// horizontal size.
TEST(xfFieldValue, TheInputLengthComesFromTheFixedLengthTheDisplayWidthOrTheField) {
    const struct {
        const char* name;
        bool fixed;
        int override;
        std::wstring value;
        int displayWidth;
        int length;
        int sizeX;
        int expected;
    } cases[] = {
        {"fixed with override", true, 4, L"abcdefgh", 9, 10, 12, 4},
        {"fixed by the shown text", true, -1, L"  abc", 9, 10, 12, 3},
        {"display width", false, 4, L"abc", 9, 10, 12, 9},
        {"size wider than the length", false, -1, L"", 0, 10, 12, 12},
        {"length wider than the size", false, -1, L"", 0, 10, 8, 10},
    };
    for (const auto& c : cases) {
        xfFieldModel field(L"F", L'A');
        if (c.fixed) {
            // The entry's text is empty: the presence of the keyword is what makes the length
            // fixed.
            ASSERT_TRUE(field.AddAttribute(Entry(2224, L"")));
        }
        field.SetInputLengthOverride(c.override);
        field.SetValue(c.value, false);
        field.SetDisplayWidth(c.displayWidth);
        field.SetLength(c.length);
        field.SetSizeX(c.sizeX);
        EXPECT_EQ(field.GetInputLength(), c.expected) << c.name;
    }
}

TEST(xfFieldValue, HostDataIsRefusedWhileTheFormatKeepsTheInputUnlessTheFieldAcceptsIt) {
    TestFormat format;
    // Keyword 2113 sits on the format and keeps the input while its indicator is on; 2104 on the
    // field lifts that again, also only while its own indicator is on. With 30 on and 31 off the
    // data is refused, with both on it is accepted.
    ASSERT_TRUE(format.AddAttribute(Entry(2113, L"T(30);R();")));
    xfFieldModel field(L"F", L'A');
    EXPECT_TRUE(field.AcceptsHostData()); // no format

    field.SetOwner(&format);
    EXPECT_TRUE(field.AcceptsHostData()); // indicator 30 is off
    format.indicators.SetIndicator(30, true);
    EXPECT_FALSE(field.AcceptsHostData());

    ASSERT_TRUE(field.AddAttribute(Entry(2104, L"T(31);R();")));
    EXPECT_FALSE(field.AcceptsHostData());
    format.indicators.SetIndicator(31, true);
    EXPECT_TRUE(field.AcceptsHostData());

    TestFormat always;
    ASSERT_TRUE(always.AddAttribute(Entry(2113, L"R();")));
    xfFieldModel other(L"F", L'A');
    other.SetOwner(&always);
    EXPECT_TRUE(other.AcceptsHostData()); // a keyword without condition does not keep the input
}

TEST(xfFieldValue, CheckCodesTellLowerCaseAndAutoEnter) {
    TestFormat format;
    xfFieldModel field(L"F", L'A');
    field.SetOwner(&format);
    EXPECT_FALSE(field.IsLowerCaseAllowed());
    EXPECT_EQ(field.IsAutoEnterReady(), 0);

    ASSERT_TRUE(field.AddAttribute(Entry(2022, L"T(50);R(LC);")));
    ASSERT_TRUE(field.AddAttribute(Entry(2022, L"T(30);R(ER);")));
    // Indicator 50 is off, yet LC counts; the ER entry, by contrast, has to wait for indicator 30.
    EXPECT_TRUE(field.IsLowerCaseAllowed()); // whatever its condition
    EXPECT_EQ(field.IsAutoEnterReady(), 0);
    format.indicators.SetIndicator(30, true);
    EXPECT_EQ(field.IsAutoEnterReady(), 1);
    // The answer of the latest IsAutoEnterReady call is kept in the field, so this getter must be
    // read after it.
    EXPECT_EQ(field.GetAutoEnterState(), 1);

    // A row's own indicators decide over the format's.
    xfInd99Model row;
    // The row's indicator 30 is still off while the format's is on, so a result of 0 shows that
    // the two sets are not combined.
    EXPECT_EQ(field.IsAutoEnterReady(&row), 0);
    EXPECT_EQ(field.GetAutoEnterState(), 0);
    row.SetIndicator(30, true);
    EXPECT_EQ(field.IsAutoEnterReady(&row), 1);
}

// The check lets digits, blanks, signs and both separators through and takes an empty text as
// numeric, but refuses letters, even CR, which FormatPlainValue reads as a minus.
TEST(xfFieldValue, NumericTextsAndNumbersAreReadAsTheHostWritesThem) {
    xfFieldModel number(L"N", L'N');
    xfFieldModel text(L"A", L'A');
    EXPECT_TRUE(number.IsNumericText(L" -1.234,50 +"));
    EXPECT_TRUE(number.IsNumericText(L""));
    EXPECT_FALSE(number.IsNumericText(L"12a"));
    EXPECT_FALSE(number.IsNumericText(L"12CR"));
    EXPECT_FALSE(text.IsNumericText(L"12"));

    // The decimal character is the point whatever the user's settings, and reading stops at the
    // first character that does not fit: 12,5 gives 12 and +7.25x gives 7.25. A text with no
    // number at its start gives 0.
    const struct {
        std::wstring text;
        double value;
    } cases[] = {
        {L"  12.5", 12.5}, {L"-3", -3.0}, {L"+7.25x", 7.25}, {L"1e3", 1000.0},
        {L"12,5", 12.0},   {L"abc", 0.0}, {L"", 0.0},        {L".5", 0.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(xfWtof(c.text), c.value) << c.text.size();
    }

    // Plain decimals are read by a quicker way: every one gives the double the exact reading gives, to the
    // last bit, as do the texts next to them that the quicker way leaves to it.
    const std::wstring texts[] = {
        L"0",
        L"-0",
        L"-0.00",
        L"0.1",
        L"0.3",
        L"12.50",
        L"-12.5",
        L"+7.",
        L"123456789012345",
        L"1234567890123456",
        L"0.000000000000001",
        L"99999999999999.9",
        L"9007199254740993",
        L"1.7976931348623157",
        L"5e-324",
        L"12.5e2",
        L"12.5E",
        L"1.2.3",
        L"12-",
        L" 12",
        L"-",
        L".",
        L"-.",
        L"00000000000000000001.5",
        L"4.35",
    };
    for (const std::wstring& text : texts) {
        const double exact = xfDecimal::FromText(text).ToDouble();
        const double read = xfWtof(text);
        // EXPECT_EQ and not EXPECT_DOUBLE_EQ, which would let a difference of a few last bits
        // pass.
        EXPECT_EQ(read, exact) << std::string(text.begin(), text.end());
        // Since -0.0 equals 0.0 in a comparison, the sign of a zero needs its own check.
        EXPECT_EQ(std::signbit(read), std::signbit(exact)) << std::string(text.begin(), text.end());
    }
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        std::wstring text = random() % 3 == 0 ? L"-" : L"";
        const unsigned digits = 1 + random() % 16;
        // Ranges from 0 to the number of digits. Neither end writes a point, as the loop skips
        // position 0 and stops before the last value, so whole numbers come up as well. Four
        // digits with the point at 2 give a text like 12.34.
        const unsigned point = random() % (digits + 1);
        for (unsigned d = 0; d < digits; ++d) {
            if (d == point && d != 0) {
                text += L'.';
            }
            text += static_cast<wchar_t>(L'0' + random() % 10);
        }
        EXPECT_EQ(xfWtof(text), xfDecimal::FromText(text).ToDouble())
            << std::string(text.begin(), text.end());
    }
}

} // namespace
