// Field descriptions and field models: building them from the field elements of a display-file
// description, filing keyword entries, geometry, copies for subfile rows, colours and service fields.
#include "xfFieldModel.h"
#include "xfFormat.h"
#include "xfText.h"
#include "xfUserSeparators.h"
#include "xfXml.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

// A record format as far as its fields need one.
class TestFormat final : public xfBaseModel, public xfFieldOwner {
public:
    TestFormat() : xfBaseModel(xfModelKind::Format) {}
    [[nodiscard]] std::wstring GetOwnerFormatName() const override { return name; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return library; }
    // Notes the call rather than acting on it, so a test can check which keyword arrived and, by
    // address, for which field. The stored pointer is not owning and is good only while that field
    // lives.
    void AddServiceField(int id, xfFieldModel& field) override { told.emplace_back(id, &field); }

    // The defaults matter to the expected values. The name is the prefix taken off a field's name,
    // so FMT01KW becomes KW under this owner, and the five letters of the library give the 5000 in
    // the colour test.
    std::wstring name = L"FMT01";
    std::wstring library = L"KVLIB";
    std::vector<std::pair<int, xfFieldModel*>> told;
};

// Style colours that spell out what was asked: library length * 1000 + member.
class TestStyles final : public xfFieldColourSource {
public:
    [[nodiscard]] int GetFieldColour(std::wstring_view library, xfFieldStyleColour member) const override {
        // With library KVLIB and member 16 this gives 5 * 1000 + 16 = 5016. With an empty library
        // the result is the bare member, 16, so one number shows both which library and which
        // member the field asked for.
        return static_cast<int>(library.size()) * 1000 + static_cast<int>(member);
    }
};

class RecordingObserver final : public xfModelObserver {
public:
    // Keeps the model's address and ignores the message. Comparing the list with one field's
    // address therefore checks that there was exactly one notification and that this field sent
    // it.
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage&) override { updates.push_back(&model); }
    std::vector<xfBaseModel*> updates;
};

// The field elements of the fixture, by their CASE property.
class FieldElements {
public:
    // Reads the fixture as raw bytes, with no line-end translation, and hands the parser the whole
    // text at once. If that yields no document, Find returns null for any id, and the table test
    // stops at its check of the element.
    FieldElements() {
        std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fieldElements.xml", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        m_doc.reset(xfXmlParseMemory(bytes.str()));
    }
    // The returned node belongs to the parsed document held here, so it must not be freed and is
    // valid only while this object exists. That is why each test keeps its FieldElements in a
    // local variable for its whole run.
    [[nodiscard]] xmlNodePtr Find(const std::wstring& id) const {
        if (!m_doc) {
            return nullptr;
        }
        // Looks at the direct children of the root and not deeper, and returns the first match, so
        // a second element with the same CASE would never be reached. The element test comes first
        // because text nodes between elements are siblings too.
        for (xmlNodePtr n = xmlDocGetRootElement(m_doc.get())->children; n != nullptr; n = n->next) {
            if (xfXmlIsElement(n, "COMP") && xfXmlGetPropW(n, "CASE") == id) {
                return n;
            }
        }
        return nullptr;
    }

private:
    xfXmlDocument m_doc;
};

// Builds a keyword entry in its raw text form, which AddAttribute then takes over. T(...) carries
// the condition and R(...) the value: "T(30);R(Uno);" is Uno under condition 30. Text without
// these marks, such as "Due", is the value itself and has no condition.
std::unique_ptr<xfAttribute> Entry(int id, const std::wstring& text) {
    return std::make_unique<xfAttribute>(id, text);
}

// Bundles the four numbers so that a single comparison checks them together; the order is width,
// height, column, row, as in the braces of the expected values.
struct Geometry {
    int sizeX, sizeY, posX, posY;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};
// The qualified calls go straight to the description held by xfField. Without the qualifier the
// field's own getters would answer, and these prefer the current value: a field described with
// width 10 and then set to 12 reports 12.
Geometry Described(const xfFieldModel& f) {
    return {f.xfField::GetSizeX(), f.xfField::GetSizeY(), f.xfField::GetPosX(), f.xfField::GetPosY()};
}
// Reads the current values held by the model base. The qualifier also bypasses virtual dispatch,
// so the field's fallback to its description cannot hide a current value that was never set.
Geometry Current(const xfFieldModel& f) {
    return {f.xfBaseModel::GetSizeX(), f.xfBaseModel::GetSizeY(), f.xfBaseModel::GetPosX(),
            f.xfBaseModel::GetPosY()};
}

// Table-driven: each row names a fixture element and carries a function that checks the field
// built from it. To add a case, put an element with a new CASE value in the fixture and a row with
// the same id here.
TEST(xfFieldModel, FieldElementsBuildTheFieldTheyDescribe) {
    const FieldElements elements;
    const struct {
        std::wstring id;
        std::function<void(const xfFieldModel&, const TestFormat&)> expect;
    } cases[] = {
        {L"prefix",
         [](const xfFieldModel& f, const TestFormat& format) {
             EXPECT_EQ(f.GetName(), L"CUSTNO");
             EXPECT_EQ(f.GetAlternativeName(), L"CUSTNO");
             EXPECT_EQ(f.GetExternalName(), L"CUSTNO");
             EXPECT_EQ(f.GetXmlSafeName(), L"CUSTNO");
             EXPECT_EQ(f.GetDescription(), L"Codice cliente");
             EXPECT_EQ(f.GetDataType(), L'N');
             EXPECT_EQ(f.GetHiddenFlag(), 0);
             EXPECT_EQ(f.GetLength(), 7);
             EXPECT_EQ(f.GetDecimals(), 2);
             EXPECT_EQ(f.GetComponentKind(), 1);
             EXPECT_EQ(f.GetWindowStyle(), 0x50010000u);
             EXPECT_EQ(f.GetExtendedStyle(), 512u);
             // Here the description and the current value are expected to be alike, because no
             // other setting changes the size. The documentKeys case shows the two drifting apart.
             EXPECT_EQ(Described(f), (Geometry{8, 1, 10, 3}));
             EXPECT_EQ(Current(f), (Geometry{8, 1, 10, 3}));
             EXPECT_EQ(f.GetDPosX(), 11);
             EXPECT_EQ(f.GetDPosY(), 4);
             EXPECT_EQ(f.GetQualifierTexts().xfc, L"C1");
             EXPECT_EQ(f.GetQualifierTexts().xfl, L"L1");
             EXPECT_EQ(f.GetQualifierTexts().xfg, L"G1");
             EXPECT_EQ(f.GetQualifierTexts().xfu, L"U1");
             EXPECT_EQ(f.GetOwner(), &format);
             EXPECT_EQ(f.GetKind(), xfModelKind::Field);
         }},
        {L"noPrefix",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetName(), L"CUSTNO");
             // Nothing else given: the defaults of a new field.
             EXPECT_EQ(f.GetDataType(), L'A');
             EXPECT_EQ(f.GetComponentKind(), 2);
             EXPECT_EQ(f.GetWindowStyle(), 0x50000000u);
             EXPECT_EQ(f.GetDPosX(), -1);
             EXPECT_EQ(f.GetDPosY(), -1);
             EXPECT_EQ(Described(f), (Geometry{0, 0, 0, 0}));
         }},
        {L"onlyFormatName",
         [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.GetName(), L"FMT01"); }},
        {L"xmlSafe",
         [](const xfFieldModel& f, const TestFormat&) {
             // Letter by letter, $ becomes d, # and the pound sign become p, and @ and the section
             // sign become r. Since two characters share each of p and r, different field names
             // can end in the same XML name.
             EXPECT_EQ(f.GetName(), L"K$L#M@N\u00A3O\u00A7");
             EXPECT_EQ(f.GetXmlSafeName(), L"KdLpMrNpOr");
         }},
        {L"xmlSafeGiven",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetName(), L"A");
             EXPECT_EQ(f.GetAlternativeName(), L"A");
             EXPECT_EQ(f.GetXmlSafeName(), L"XpYr");
             EXPECT_EQ(f.GetExternalName(), L"EXTNAME");
         }},
        {L"kind807", [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.GetComponentKind(), 804); }},
        {L"largeObject",
         [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.GetComponentKind(), 54); }},
        {L"largeObjectNoKind",
         [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.GetComponentKind(), 2); }},
        {L"largeObjectLowerCase",
         [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.GetComponentKind(), 2); }},
        {L"decimalsOnAlpha",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetLength(), 20);
             // An alphanumeric field holds no decimals. The decimalsBeforeType case still expects
             // 3, so dropping them must not depend on whether the type has already been read when
             // the decimals arrive.
             EXPECT_EQ(f.GetDecimals(), 0);
         }},
        {L"decimalsBeforeType",
         [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.GetDecimals(), 3); }},
        {L"hidden", [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.GetHiddenFlag(), 1); }},
        {L"badNumbers",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetLength(), 0);
             EXPECT_EQ(f.GetSizeX(), 12);
             EXPECT_EQ(f.GetPosY(), 0);
             EXPECT_EQ(f.GetWindowStyle(), 0x50000000u); // no digits: the style stays
             EXPECT_EQ(f.GetExtendedStyle(), 0xFFFFFFFFu);
             EXPECT_EQ(f.GetDataType(), L'A');
             // An unreadable number does not uniformly fall back to the default: the kind becomes
             // 0, although a new field has kind 2, while the window style two checks up keeps its
             // default.
             EXPECT_EQ(f.GetComponentKind(), 0);
         }},
        {L"negativeLength",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetLength(), 0);
             EXPECT_EQ(f.GetDecimals(), 0);
         }},
        {L"beyondBounds",
         [](const xfFieldModel& f, const TestFormat&) {
             // Values out of range are brought to the nearest bound rather than refused: 32767 for
             // the length, and 0 to 255 for size and position.
             EXPECT_EQ(f.GetLength(), 32767);
             EXPECT_EQ(Described(f), (Geometry{255, 255, 0, 255}));
             EXPECT_EQ(Current(f), (Geometry{255, 255, 0, 255}));
             // The lower bound of these two positions is -1 and not 0, since -1 is also what they
             // hold when nothing was given.
             EXPECT_EQ(f.GetDPosX(), -1);
             EXPECT_EQ(f.GetDPosY(), 255);
         }},
        {L"atBounds",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetLength(), 32767);
             EXPECT_EQ(Described(f), (Geometry{255, 255, 255, 255}));
             EXPECT_EQ(f.GetDPosX(), 255);
             EXPECT_EQ(f.GetDPosY(), -1);
         }},
        {L"beyondNumericBounds",
         [](const xfFieldModel& f, const TestFormat&) {
             // 63 digits at most, whatever the description says; the value list of keyword 2169 holds
             // the one value, shown in those digits.
             EXPECT_EQ(f.GetLength(), 63);
             EXPECT_EQ(f.GetDecimals(), 63);
             // An ASSERT, because the next line calls front(), which is undefined on an empty
             // list.
             ASSERT_EQ(f.GetValueList().size(), 1u);
             // The limit leaves three characters beyond the 63 digits and deliberately does not
             // fix the exact text.
             EXPECT_LE(f.GetValueList().front().size(), 66u);
         }},
        {L"atNumericBounds",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetLength(), 63);
             EXPECT_EQ(f.GetDecimals(), 63);
         }},
        {L"documentBeyondBounds",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(Current(f), (Geometry{255, 255, 0, 0}));
         }},
        {L"documentKeys",
         [](const xfFieldModel& f, const TestFormat&) {
             // A key id is 5111 plus the number of the function key: F5 gives 5116, F12 gives 5123
             // and F24 gives 5135. The word before the colon may be in lower case or longer than
             // one letter, as the two texts here show; 0 means no key.
             EXPECT_EQ(f.GetSaveKeyId(), 5116);   // "s:f5;"
             EXPECT_EQ(f.GetDeleteKeyId(), 5123); // "DELETE:F12"
             EXPECT_EQ(f.GetLoseKeyId(), 0);      // "L: x1" names no function key
             EXPECT_EQ(Described(f), (Geometry{10, 12, 0, 0}));
             // The keyword's width reaches the current value and leaves the description at 10, so
             // dropping the overrides could bring the described width back.
             EXPECT_EQ(Current(f), (Geometry{40, 12, 0, 0}));
             EXPECT_EQ(f.FindAttribute(2203), nullptr);
         }},
        {L"documentKeysKept",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetComponentKind(), 54);
             EXPECT_EQ(f.GetSaveKeyId(), 5112);
             EXPECT_EQ(f.GetDeleteKeyId(), 5114); // "D:X01" leaves it
             EXPECT_EQ(f.GetLoseKeyId(), 5135);   // a key setting is three characters: "F24"
             EXPECT_EQ(f.GetSizeX(), 0);          // "W:0" is no size
         }},
        {L"dimensions",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetDimensionW(), 30);
             EXPECT_EQ(f.GetDimensionH(), 2);
             EXPECT_EQ(f.GetDimensionN(), -1);
             // For this component the numbers go into the separate dimensions, so the field's own
             // width stays 5 although the W dimension is 30. N was not given and keeps -1, its
             // unset value.
             EXPECT_EQ(f.GetSizeX(), 5);
             EXPECT_EQ(f.GetSaveKeyId(), 0);
             EXPECT_EQ(f.FindAttribute(2203), nullptr);
         }},
        {L"dimensionsBeyondBounds",
         [](const xfFieldModel& f, const TestFormat&) {
             // No picture wider or taller than a large screen, no more in a strip than a line has columns.
             EXPECT_EQ(f.GetDimensionW(), 4096);
             EXPECT_EQ(f.GetDimensionH(), -1);
             EXPECT_EQ(f.GetDimensionN(), 132);
         }},
        {L"dimensionsOnPlainField",
         [](const xfFieldModel& f, const TestFormat&) {
             // On a plain field nobody takes up keyword 2203, so it is filed as an ordinary entry
             // and neither dimensions, size nor keys change. The document and dimension cases
             // expect the opposite: the entry is used up and cannot be found afterwards.
             EXPECT_NE(f.FindAttribute(2203), nullptr);
             EXPECT_EQ(f.GetDimensionW(), -1);
             EXPECT_EQ(f.GetSizeX(), 0);
             EXPECT_EQ(f.GetSaveKeyId(), 0);
         }},
        {L"keywords",
         [](const xfFieldModel& f, const TestFormat&) {
             EXPECT_EQ(f.GetName(), L"KW");
             EXPECT_EQ(f.GetTextsA(), (std::vector<xfConditionedText>{{L"Testo fisso", L""}}));
             EXPECT_EQ(f.GetTextsB(), (std::vector<xfConditionedText>{{L"Testo B", L"31"}}));
             // The value comes from the first list, whose text has no condition. The text of the
             // second list depends on 31 and so must not replace it.
             EXPECT_EQ(f.GetValue(), L"Testo fisso");
             EXPECT_EQ(f.GetCheckCodes(), xfCheckCodeFlag(xfCheckCode::AutoEnter));
             EXPECT_EQ(f.GetCheckCodeCondition(xfCheckCode::AutoEnter), L"30");
             EXPECT_EQ(f.GetEditCode(), L"J");
             EXPECT_EQ(f.GetKeyword2047Text(), L"ABC");
             EXPECT_EQ(f.GetCompositeFallbacks(), (std::vector<xfConditionedText>{{L"Intestazione", L"40"}}));
             EXPECT_EQ(f.GetFixedInputLength(), 1);
             // These keywords are turned into state of the field itself, such as its texts, check
             // codes and edit code, and are not filed. Finding one here would mean that the same
             // setting is held in two places.
             for (int taken : {101, 110, 2022, 2046, 2047, 2176, 2185, 2224, 0}) {
                 EXPECT_EQ(f.FindAttribute(taken), nullptr) << taken;
             }
             // Unlike those above, keyword 2169 is both used, for the value list, and kept among
             // the filed entries.
             EXPECT_NE(f.FindAttribute(2169), nullptr);
             const xfAttribute* filed = f.FindAttribute(9999);
             ASSERT_NE(filed, nullptr);
             // An entry that names neither format nor field is given those of the field it is
             // filed on.
             EXPECT_EQ(filed->xff, L"FMT01");
             EXPECT_EQ(filed->xfo, L"KW");
             EXPECT_EQ(filed->xfc, L"C");
             EXPECT_EQ(filed->sequence, 7);
             EXPECT_EQ(filed->value, L"filed");
             const xfAttribute* noFormat = f.FindAttribute(9998);
             ASSERT_NE(noFormat, nullptr);
             EXPECT_EQ(noFormat->xff, L"FMT01"); // "N" names no format
             EXPECT_EQ(noFormat->xfo, L"OTHER");
             ASSERT_NE(f.FindAttribute(9997), nullptr);
             // A format named in the entry itself takes precedence over the owner's FMT01.
             EXPECT_EQ(f.FindAttribute(9997)->xff, L"FMT02");
             EXPECT_TRUE(f.HasDisplayAttr(xfDisplayAttr::HighIntensity));
             EXPECT_EQ(f.GetDisplayCondition(xfDisplayAttr::HighIntensity), L"50");
         }},
        {L"attrsNotFirst",
         [](const xfFieldModel& f, const TestFormat&) { EXPECT_EQ(f.FindAttribute(9999), nullptr); }},
    };
    for (const auto& c : cases) {
        // Narrows the id character by character, which is right only for ASCII ids; keep new ids
        // to plain letters and digits.
        SCOPED_TRACE(std::string(c.id.begin(), c.id.end()));
        // A new format for each row keeps the rows independent. It is declared before the field
        // because the field points to its owner, and locals are destroyed in reverse order, so the
        // field goes first.
        TestFormat format;
        const xmlNodePtr element = elements.Find(c.id);
        ASSERT_NE(element, nullptr);
        const std::unique_ptr<xfFieldModel> field = xfFieldModel::CreateFromElement(element, &format);
        ASSERT_NE(field, nullptr);
        c.expect(*field, format);
    }
}

TEST(xfFieldModel, ElementsWithoutANameOrNoElementMakeNoField) {
    const FieldElements elements;
    TestFormat format;
    for (const std::wstring id : {L"noName", L"emptyName"}) {
        const xmlNodePtr element = elements.Find(id);
        // Needed for the test to mean anything: a null element also gives no field, so a missing
        // fixture entry would otherwise pass as a missing name.
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(xfFieldModel::CreateFromElement(element, &format), nullptr);
    }
    EXPECT_EQ(xfFieldModel::CreateFromElement(nullptr, &format), nullptr);
    // A text node is no element.
    const xmlNodePtr text = xmlNewText(BAD_CAST "FMT01CUSTNO");
    EXPECT_EQ(xfFieldModel::CreateFromElement(text, &format), nullptr);
    // The text node was created outside any document, so no document frees it. CreateFromElement
    // has refused it and the test still owns it.
    xmlFreeNode(text);
}

TEST(xfFieldModel, WithoutAFormatTheNameKeepsItsPrefixAndEntriesNameNoFormat) {
    const FieldElements elements;
    // With no owner there is no format name to compare with, so the prefix cannot be recognised
    // and stays part of the name. The entries then carry that longer name, FMT01KW, and an empty
    // format.
    const auto field = xfFieldModel::CreateFromElement(elements.Find(L"keywords"), nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetName(), L"FMT01KW");
    EXPECT_EQ(field->GetOwner(), nullptr);
    ASSERT_NE(field->FindAttribute(9999), nullptr);
    EXPECT_EQ(field->FindAttribute(9999)->xff, L"");
    EXPECT_EQ(field->FindAttribute(9999)->xfo, L"FMT01KW");
    ASSERT_NE(field->FindAttribute(9998), nullptr);
    EXPECT_EQ(field->FindAttribute(9998)->xff, L"");
}

TEST(xfFieldModel, NamesMatchExactlyAnyOfTheFourNames) {
    xfFieldModel field(L"CUST#NO", L'A');
    field.SetExternalName(L"EXTERNAL");
    // Three texts cover all four names, since the alternative name of a field built this way
    // equals its name. CUSTpNO is the XML name derived from CUST#NO and was never set explicitly.
    for (const std::wstring name : {L"CUST#NO", L"CUSTpNO", L"EXTERNAL"}) {
        EXPECT_TRUE(field.MatchesName(name)) << std::string(name.begin(), name.end());
    }
    // Differences in case, a dropped character and a trailing blank all count as another name. The
    // empty text fails because no name of this field is empty; the nameless field in the next test
    // does match it.
    for (const std::wstring name : {L"cust#no", L"CUSTNO", L"", L"CUST#NO "}) {
        EXPECT_FALSE(field.MatchesName(name)) << std::string(name.begin(), name.end());
    }
}

TEST(xfFieldModel, XmlSafeNamesKeepTheHostsLettersAndHoldNothingANameCannot) {
    // The host's letters are replaced first, then every other character that is not allowed
    // becomes one underscore, so "A<B>" gives "A_B_". A leading digit gets an underscore put in
    // front, but "$1" needs none, as it already starts with d after the replacement.
    const struct {
        const wchar_t* name;
        const wchar_t* safe;
    } cases[] = {
        {L"K$L#M@N\u00A3O\u00A7", L"KdLpMrNpOr"}, // the host's own letters, as stored files know them
        {L"$1", L"d1"},
        {L"CUSTNO", L"CUSTNO"},
        {L"IMPORTO TOTALE", L"IMPORTO_TOTALE"},
        {L"A<B>&\"'", L"A_B____"},
        {L"COD:ART", L"COD_ART"},
        {L"1MESE", L"_1MESE"},
        {L"QUANTIT\u00C0", L"QUANTIT_"},
        {L"", L""}, // no name, no element
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        xfFieldModel field(c.name, L'A');
        EXPECT_EQ(field.GetXmlSafeName(), c.safe);
        EXPECT_TRUE(field.MatchesName(c.safe));
        // The setter converts as well, so passing it a raw name gives the same result as deriving
        // it and cannot bring a forbidden character into the XML.
        field.SetXmlSafeName(c.name);
        EXPECT_EQ(field.GetXmlSafeName(), c.safe);
        xfFormat format;
        // Formats must follow the same rule as fields, since both kinds of name end up as XML
        // names. The indicator tag is the converted name plus IND99, so a nameless format yields
        // just IND99.
        format.SetName(c.name);
        EXPECT_EQ(format.GetTagName(), c.safe);
        EXPECT_EQ(format.GetIndicatorTagByTag(), std::wstring(c.safe) + L"IND99");
        // The empty name is left out because it stays empty, and an empty text is not a valid XML
        // name.
        if (*c.name != L'\0') {
            EXPECT_TRUE(xfXmlIsValidName(xfToUtf8(c.safe)));
        }
    }
}

TEST(xfFieldModel, GeometryPrefersTheCurrentValueAndOverridesGoBackToTheDescription) {
    xfFieldModel field;
    // With no description yet, the setter fills both the description and the current value.
    field.SetSizeX(12);
    EXPECT_EQ(Described(field).sizeX, 12);
    EXPECT_EQ(Current(field).sizeX, 12);

    xfFieldModel described;
    // The qualified setters write the description alone, which leaves the current value unset and
    // makes the getter fall back to 10.
    described.xfField::SetSizeX(10);
    described.xfField::SetPosY(5);
    EXPECT_EQ(described.GetSizeX(), 10); // no current value yet
    // Three setters, two outcomes. Width 10 and row 5 are already described, so 12 and 9 become
    // current values only. The column has no description, so 7 goes into both. Hence the
    // description reads {10, 0, 7, 5}.
    described.SetSizeX(12);
    described.SetPosX(7);
    described.SetPosY(9);
    EXPECT_EQ(described.GetSizeX(), 12);
    EXPECT_EQ(Described(described), (Geometry{10, 0, 7, 5}));
    // The model base's geometry operations are the field's.
    xfBaseModel& base = described;
    EXPECT_EQ(base.GetSizeX(), 12);
    // Called through the base reference, yet the description changes too: the call is dispatched
    // to the field's setter, which finds no described height and fills it with 4.
    base.SetSizeY(4);
    EXPECT_EQ(Described(described).sizeY, 4);

    // Takes back the position but not the size: the row returns from 9 to the described 5, while
    // the width keeps its override of 12.
    described.ResetPositionOverrides();
    EXPECT_EQ(Current(described), (Geometry{12, 4, 7, 5}));
    // Takes back the size as well, so the width returns from 12 to 10. Height 4 and column 7 stay,
    // because their descriptions hold the same numbers.
    described.ResetGeometryOverrides();
    EXPECT_EQ(Current(described), (Geometry{10, 4, 7, 5}));
    EXPECT_EQ(described.GetSizeX(), 10);
}

TEST(xfFieldModel, ACopyTakesWhatARowNeedsAndPointsBackToItsSource) {
    TestFormat format;
    // A second format serves as parent model, so a copy that mixed up owner and parent would be
    // noticed.
    TestFormat parent;
    xfFieldModel source(L"FMT01#A", L'N');
    source.SetOwner(&format);
    source.SetParentModel(&parent);
    source.SetExternalName(L"EXT");
    source.SetXmlSafeName(L"SAFE");
    source.SetDescription(L"Importo");
    source.SetLength(9);
    source.SetDecimals(2);
    source.SetComponentKind(47);
    source.SetWindowStyle(0x50010000u);
    source.SetExtendedStyle(0x200u);
    source.SetHiddenFlag(1);
    // Describes width 10 and then overrides it with 14, so that the copy's two geometries can be
    // checked separately; with equal numbers a copy that took one for both would pass.
    source.xfField::SetSizeX(10);
    source.SetSizeX(14);
    source.SetPosY(3);
    source.SetDPosX(4);
    source.SetDPosY(5);
    source.SetDisplayWidth(11);
    source.SetMAttribute(L"M");
    source.SetDateKind(3);
    source.SetSourceDateCode(11);
    source.SetValueDateCode(13);
    source.SetDateRequired(1);
    source.SetDefaultDateText(L"*TODAY");
    source.SetEditDateSeparator(L'-');
    source.SetInputLengthOverride(6);
    source.SetQualifierTexts({L"C", L"L", L"G", L"U"});
    ASSERT_TRUE(source.AddAttribute(Entry(2224, L"")));
    // Many of these entries carry a condition on purpose: the checks below tell which conditions
    // reach the copy and which are left behind.
    ASSERT_TRUE(source.AddAttribute(Entry(101, L"T(30);R(Uno);")));
    ASSERT_TRUE(source.AddAttribute(Entry(101, L"Due")));
    ASSERT_TRUE(source.AddAttribute(Entry(110, L"R(B);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2022, L"T(31);R(LC);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2022, L"R(RB);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2041, L"T(32);R(ND UL);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2041, L"R(D);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2184, L"T(33);R();")));
    ASSERT_TRUE(source.AddAttribute(Entry(2031, L"R(RED);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2046, L"R(J);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2048, L"R('  0 ,  ');")));
    ASSERT_TRUE(source.AddAttribute(Entry(2176, L"R(F);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2203, L"R(S:F1;D:F2;L:F3);")));
    ASSERT_TRUE(source.AddAttribute(Entry(9999, L"R(filed);")));
    ASSERT_TRUE(source.AddAttribute(Entry(2052, L"T(34);R();")));
    ASSERT_TRUE(source.AddAttribute(Entry(2054, L"T(35);R();")));
    source.SetSequenceNumber(17);
    source.SetValue(L"123", false);
    source.SetChanged(true);
    source.SetAuxX(0x112233);

    const xfFieldModel copy(source);

    // The copy holds the address of its source, so the source has to outlive any use of that
    // pointer.
    EXPECT_EQ(copy.GetSource(), &source);
    EXPECT_EQ(copy.GetName(), L"FMT01#A");
    EXPECT_EQ(copy.GetAlternativeName(), L"FMT01#A");
    EXPECT_EQ(copy.GetExternalName(), L"EXT");
    EXPECT_EQ(copy.GetXmlSafeName(), L"SAFE");
    EXPECT_EQ(copy.GetDescription(), L"Importo");
    EXPECT_EQ(copy.GetDataType(), L'N');
    EXPECT_EQ(copy.GetLength(), 9);
    EXPECT_EQ(copy.GetDecimals(), 2);
    EXPECT_EQ(copy.GetComponentKind(), 47);
    EXPECT_EQ(copy.GetWindowStyle(), 0x50010000u);
    EXPECT_EQ(copy.GetExtendedStyle(), 0x200u);
    EXPECT_EQ(copy.GetHiddenFlag(), 1);
    EXPECT_EQ(Described(copy), Described(source));
    EXPECT_EQ(Current(copy), Current(source));
    EXPECT_EQ(copy.GetDisplayWidth(), 11);
    EXPECT_EQ(copy.GetOwner(), &format);
    EXPECT_EQ(copy.GetParentModel(), &parent);
    // These texts travel together with their conditions, unlike the check codes and display
    // attributes below, which arrive as bare flags with empty conditions.
    EXPECT_EQ(copy.GetTextsA(), source.GetTextsA());
    EXPECT_EQ(copy.GetCheckCodes(), source.GetCheckCodes());
    for (const auto code : {xfCheckCode::LowerCase, xfCheckCode::RightBlank}) {
        EXPECT_EQ(copy.GetCheckCodeCondition(code), L"");
    }
    EXPECT_EQ(copy.GetDisplayFlags(), source.GetDisplayFlags());
    for (int i = 0; i < kDisplayAttrCount; ++i) {
        EXPECT_EQ(copy.GetDisplayCondition(static_cast<xfDisplayAttr>(i)), L"") << i;
    }
    // The cursor keywords travel as their bits, like the display attributes without their conditions.
    EXPECT_EQ(copy.GetCursorKeywordBits(), kCursorKeyword2052Bit | kCursorKeyword2054Bit);
    for (int slot = 0; slot < kCursorKeywordSlots; ++slot) {
        EXPECT_EQ(copy.GetCursorCondition(slot), L"") << slot;
    }
    EXPECT_EQ(copy.GetSequenceNumber(), 17);
    EXPECT_EQ(copy.GetMAttribute(), L"M");
    EXPECT_EQ(copy.GetDateKind(), 3);
    EXPECT_EQ(copy.GetSourceDateCode(), 11);
    EXPECT_EQ(copy.GetValueDateCode(), 13);
    EXPECT_EQ(copy.GetDateRequired(), 1);
    EXPECT_EQ(copy.GetDefaultDateText(), L"*TODAY");
    EXPECT_EQ(copy.GetEditDateSeparator(), L'-');
    EXPECT_EQ(copy.GetFixedInputLength(), 1);
    EXPECT_EQ(copy.GetInputLengthOverride(), 6);

    // Not copied: as a new field has them.
    EXPECT_EQ(copy.GetDPosX(), -1);
    EXPECT_EQ(copy.GetDPosY(), -1);
    EXPECT_EQ(copy.GetColourBits(), 0);
    EXPECT_FALSE(copy.IsAuxXSet());
    EXPECT_EQ(copy.FindAttribute(9999), nullptr);
    EXPECT_TRUE(copy.GetAttributes().IsEmpty());
    EXPECT_EQ(copy.GetEditCode(), L"");
    EXPECT_EQ(copy.GetEditWord(), L"");
    EXPECT_TRUE(copy.GetTextsB().empty());
    EXPECT_TRUE(copy.GetCompositeFallbacks().empty());
    EXPECT_EQ(copy.GetValue(), L"");
    EXPECT_FALSE(copy.IsChanged());
    // The source got F1, F2 and F3 from keyword 2203. A copy has no such keys and no filed entry
    // from which they could be set again.
    EXPECT_EQ(copy.GetSaveKeyId(), 0);
    EXPECT_EQ(copy.GetDeleteKeyId(), 0);
    EXPECT_EQ(copy.GetLoseKeyId(), 0);
    EXPECT_EQ(copy.GetQualifierTexts().xfc, L"");
    EXPECT_EQ(copy.GetFirstDataFlag(), 1);

    // A copy of a copy still points at the field it was made from, not further back.
    const xfFieldModel second(copy);
    EXPECT_EQ(second.GetSource(), &copy);
}

TEST(xfFieldModel, ACopyFindsItsNonDisplayAttributeWithoutItsCondition) {
    TestFormat format;
    xfFieldModel source(L"A", L'A');
    source.SetOwner(&format);
    source.SetPosY(2);
    source.SetDisplayed(1);
    ASSERT_TRUE(source.AddAttribute(Entry(2041, L"T(30);R(ND);")));
    // Indicator 30 is not on for the source, so it is displayed; the copy has lost the condition and ND
    // holds always.
    EXPECT_EQ(source.IsDisplayed(), 1);
    xfFieldModel copy(source);
    // Set again on the copy so that the 0 expected below can come only from the non-display
    // attribute and not from a display state that was never set.
    copy.SetDisplayed(1);
    EXPECT_TRUE(copy.HasDisplayAttr(xfDisplayAttr::NonDisplay));
    EXPECT_EQ(copy.GetDisplayCondition(xfDisplayAttr::NonDisplay), L"");
    EXPECT_EQ(copy.IsDisplayed(), 0);
}

TEST(xfFieldModel, ServiceKeywordsTellTheFormatAndHideTheField) {
    for (int id = 3000; id <= 3004; ++id) {
        SCOPED_TRACE(id);
        TestFormat format;
        xfFieldModel field(L"SVC", L'A');
        field.SetOwner(&format);
        // Gives the field a row, so that its being hidden is due to the keyword and not to a
        // missing position.
        field.SetPosY(4);
        EXPECT_TRUE(field.AddAttribute(Entry(id, L"R();")));
        // Stops before told[0] is read if the format was not told, and also catches a keyword
        // reported twice.
        ASSERT_EQ(format.told.size(), 1u);
        EXPECT_EQ(format.told[0], (std::pair<int, xfFieldModel*>{id, &field}));
        EXPECT_EQ(field.GetHiddenFlag(), 1);
        EXPECT_EQ(field.IsHidden(), 1);
        EXPECT_EQ(field.IsKeyword3002Field(), id == 3002 ? 1 : 0);
        EXPECT_EQ(field.IsKeyword3004Field(), id == 3004 ? 1 : 0);
        // The keyword is passed on to the format and not filed on the field, so a later search by
        // id finds nothing.
        EXPECT_EQ(field.FindAttribute(id), nullptr);
    }
}

// Indicators whose conditions are the names of the indicators that are on ("31" holds while 31 is on).
class IndicatorFormat final : public xfBaseModel, public xfFieldOwner, public xfConditionIndicators {
public:
    IndicatorFormat() : xfBaseModel(xfModelKind::Format) {}
    [[nodiscard]] std::wstring GetOwnerFormatName() const override { return L"FMT01"; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return L"KVLIB"; }
    void AddServiceField(int, xfFieldModel&) override {}
    // The format is its own source of indicators; the field reaches it through its owner, so
    // SetOwner must come before any question about conditions.
    [[nodiscard]] const xfConditionIndicators* GetConditionIndicators() const override { return this; }
    [[nodiscard]] bool TestCondition(std::wstring_view condition) const override {
        // A condition is a plain name looked up in the set, with no negation or combination. The
        // view is turned into a string because the set's default ordering looks up by its own key
        // type.
        return condition.empty() || on.count(std::wstring(condition)) != 0;
    }
    std::set<std::wstring> on;
};

TEST(xfFieldModel, AWorkListFieldNeedsAttentionWhileShownAndItsConditionDoesNotHold) {
    // The first row is the subtle one: this format says an empty condition holds, yet a field
    // without a condition does need attention. NeedsAttention must therefore treat the missing
    // condition separately rather than just negate the test.
    const struct {
        int keyword;
        const wchar_t* text;
        bool indicatorOn;
        int displayed;
        bool expected;
    } cases[] = {
        {3002, L"R();", false, 1, true},       // no condition
        {3002, L"T(31);R();", false, 1, true}, // the condition does not hold
        {3002, L"T(31);R();", true, 1, false}, // it holds
        {3004, L"T(31);R();", false, 1, true},
        {3004, L"T(31);R();", true, 1, false},
        {3002, L"R();", false, 0, false}, // not displayed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyword << " " << xfToUtf8(c.text) << " " << c.indicatorOn);
        IndicatorFormat format;
        if (c.indicatorOn) {
            format.on.insert(L"31");
        }
        xfFieldModel field(L"SVC", L'A');
        field.SetOwner(&format);
        ASSERT_TRUE(field.AddAttribute(Entry(c.keyword, c.text)));
        field.SetDisplayed(c.displayed);
        // The work lists are numbered from 0: keyword 3002 belongs to list 0 and keyword 3004 to
        // list 1.
        const int list = c.keyword == 3002 ? 0 : 1;
        EXPECT_EQ(field.GetWorkListCondition(list), std::wstring(c.text).find(L"T(31)") == 0 ? L"31" : L"");
        EXPECT_EQ(field.NeedsAttention(list), c.expected);
    }
}

TEST(xfFieldModel, AServiceKeywordWithoutAFormatIsRefusedButStillHidesTheField) {
    xfFieldModel field(L"SVC", L'A');
    field.SetPosY(4);
    // The result is false because no format could be told, but the field is hidden all the same,
    // so a false result does not mean that nothing changed.
    EXPECT_FALSE(field.AddAttribute(Entry(3002, L"R();")));
    EXPECT_EQ(field.GetHiddenFlag(), 1);
    EXPECT_EQ(field.IsHidden(), 1);
    EXPECT_EQ(field.FindAttribute(3002), nullptr);

    // An owner that is no record format has nobody to tell either.
    xfBaseModel plain(xfModelKind::Plain);
    xfFieldModel other(L"SVC", L'A');
    other.SetOwner(&plain);
    EXPECT_FALSE(other.AddAttribute(Entry(3000, L"")));
    // A null entry is answered with false rather than being dereferenced.
    EXPECT_FALSE(other.AddAttribute(nullptr));
}

TEST(xfFieldModel, Keyword2175EmptiesTheValueAndTellsTheObservers) {
    xfFieldModel field(L"A", L'A');
    RecordingObserver observer;
    field.AddObserver(&observer);
    field.SetValue(L"uno", false);
    field.SetValue(L"due", false);
    EXPECT_EQ(field.GetPreviousValue(), L"uno");
    // Setting a value with false as second argument notifies nobody, so the one update counted
    // below must come from the keyword.
    EXPECT_TRUE(observer.updates.empty());

    // The keyword acts at once: "due" moves to the previous value, the value becomes empty, and
    // the observers hear of it once.
    EXPECT_TRUE(field.AddAttribute(Entry(2175, L"")));
    EXPECT_EQ(field.GetValue(), L"");
    EXPECT_EQ(field.GetPreviousValue(), L"due");
    EXPECT_EQ(observer.updates, (std::vector<xfBaseModel*>{&field}));

    // Once the user changed it, the previous value stays the last one before the changes.
    field.SetChanged(true);
    field.SetValue(L"tre", false);
    EXPECT_EQ(field.GetPreviousValue(), L"due");
}

TEST(xfFieldModel, OnlyTheFirstUnconditionedTextOfAListGivesTheValue) {
    xfFieldModel conditioned(L"A", L'A');
    ASSERT_TRUE(conditioned.AddAttribute(Entry(101, L"T(30);R(Sì);")));
    // This text has no condition but is second in its list, so it does not supply the value. The
    // first entry would, but it depends on 30, and the value therefore stays empty.
    ASSERT_TRUE(conditioned.AddAttribute(Entry(101, L"No")));
    EXPECT_EQ(conditioned.GetValue(), L"");
    EXPECT_EQ(conditioned.GetTextsA(), (std::vector<xfConditionedText>{{L"Sì", L"30"}, {L"No", L""}}));

    xfFieldModel document(L"D", L'A');
    document.SetComponentKind(47);
    // The text holds a next-line control character, U+0085, which is dropped when stored: the two
    // words end up joined as "rigauno".
    ASSERT_TRUE(document.AddAttribute(Entry(101, L"riga\u0085uno")));
    ASSERT_TRUE(document.AddAttribute(Entry(110, L"R(B);")));
    // Each list has its own first entry. The text from keyword 110 is the first of the second
    // list, so it replaces the value that keyword 101 had given.
    EXPECT_EQ(document.GetValue(), L"B");
    EXPECT_EQ(document.GetTextsA().at(0).text, L"rigauno");
}

TEST(xfFieldModel, ColoursComeFromTheOwnOverrideElseTheDisplayFilesStyle) {
    const TestStyles styles;
    TestFormat format; // library "KVLIB": 5000 + member
    // Background and text are chosen separately, which gives three groups. Kinds 1, 45 and 48 take
    // members 18 and 19, kinds 2 and 47 take 16 and 17, and kind 35 mixes them with background 16
    // and text 19.
    const struct {
        int kind;
        int background;
        int text;
    } cases[] = {
        {1, 5018, 5019},  {45, 5018, 5019}, {48, 5018, 5019},
        {35, 5016, 5019}, {2, 5016, 5017},  {47, 5016, 5017},
    };
    for (const auto& c : cases) {
        xfFieldModel field(L"A", L'A');
        field.SetOwner(&format);
        field.SetComponentKind(c.kind);
        EXPECT_EQ(field.GetBackgroundColour(styles), c.background) << c.kind;
        EXPECT_EQ(field.GetTextColour(styles), c.text) << c.kind;
    }

    // Each override is in force on its own.
    xfFieldModel field(L"A", L'A');
    field.SetOwner(&format);
    field.SetAuxX(0x0000FF);
    EXPECT_EQ(field.GetBackgroundColour(styles), 0x0000FF);
    // The text colour still comes from the style, 5 * 1000 + 17, although the background is
    // overridden.
    EXPECT_EQ(field.GetTextColour(styles), 5017);
    xfFieldModel text(L"A", L'A');
    text.SetAuxY(0x00FF00);
    EXPECT_EQ(text.GetBackgroundColour(styles), 16); // no format: no library
    EXPECT_EQ(text.GetTextColour(styles), 0x00FF00);
}

TEST(xfFieldModel, NewFieldsAndResetTakeTheUsersDateSeparator) {
    // The separators are shared by the whole process, so the previous ones are kept here and put
    // back at the end; other tests would otherwise see the changed date separator.
    const xfUserSeparators saved = xfGetUserSeparators();
    xfSetUserSeparators({L',', L'.', L'-'});
    // Must come after the separators are set, because a new field takes the date separator when it
    // is constructed.
    xfFieldModel field(L"D", L'N');
    EXPECT_EQ(field.GetName(), L"D");
    EXPECT_EQ(field.GetDataType(), L'N');
    EXPECT_EQ(field.GetDateSeparator(), L'-');
    EXPECT_EQ(field.GetStandardDateSeparator(), L'-');
    EXPECT_EQ(field.GetValueDateCode(), -1);
    EXPECT_EQ(field.GetInputLengthOverride(), -1);
    EXPECT_EQ(field.GetDimensionW(), -1);
    EXPECT_EQ(field.GetFirstDataFlag(), 1);

    ASSERT_TRUE(field.AddAttribute(Entry(101, L"Testo")));
    ASSERT_TRUE(field.AddAttribute(Entry(2022, L"T(30);R(AB);")));
    ASSERT_TRUE(field.AddAttribute(Entry(2046, L"R(J);")));
    // Moves both settings away from their starting values, -1 and 1, so that the checks after
    // Reset can tell that they were really put back.
    field.SetValueDateCode(12);
    field.SetFirstDataFlag(0);
    xfSetUserSeparators({L',', L'.', L'.'});
    // Reads the separators anew, so the field now has the full stop set just before and not the
    // hyphen it was built with.
    field.Reset();
    EXPECT_EQ(field.GetDateSeparator(), L'.');
    EXPECT_EQ(field.GetValueDateCode(), -1);
    EXPECT_EQ(field.GetFirstDataFlag(), 1);
    EXPECT_EQ(field.GetValue(), L"");
    EXPECT_EQ(field.GetCheckCodes(), 0);
    // Lists, edit settings and names stay.
    EXPECT_EQ(field.GetTextsA().size(), 1u);
    // The edit code and the text list survive while the value and the check codes are cleared.
    // After Reset the value is thus empty even though the list still holds an unconditioned text.
    EXPECT_EQ(field.GetEditCode(), L"J");
    EXPECT_EQ(field.GetName(), L"D");
    xfSetUserSeparators(saved);
}

} // namespace
