// The model base: keyword entries, field references, evaluations against the owner's indicators,
// observers and owned lists.
#include "xfBaseModel.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Indicators whose conditions hold when they are among the texts switched on.
class FakeIndicators final : public xfConditionIndicators {
public:
    // The transparent comparator std::less<> lets contains() take a wstring_view directly; with
    // the default comparator the lookup in TestCondition would not compile.
    std::set<std::wstring, std::less<>> holding;
    [[nodiscard]] bool TestCondition(std::wstring_view condition) const override {
        // The text is matched as a whole and not interpreted: "N30" holds only if "N30" itself is
        // in the set, whatever is said about "30". An empty condition holds without being listed.
        return condition.empty() || holding.contains(condition);
    }
};

// A record format as far as the base needs one: indicators and field values.
class FakeFormat final : public xfBaseModel {
public:
    FakeFormat() : xfBaseModel(xfModelKind::Format) {}
    // The model gets a pointer to the live member, so a test can change the set after adding
    // keywords and the next evaluation sees the change.
    [[nodiscard]] const xfConditionIndicators* GetConditionIndicators() const override { return &indicators; }
    [[nodiscard]] std::optional<std::wstring> FindFieldValue(std::wstring_view name) const override {
        const auto it = fields.find(std::wstring(name));
        // A missing field gives nullopt, which is distinct from a field that exists with an empty
        // value. The attribute byte test uses both.
        return it == fields.end() ? std::nullopt : std::optional<std::wstring>(it->second);
    }
    FakeIndicators indicators;
    std::map<std::wstring, std::wstring> fields;
};

// A field model in a format.
struct FieldInFormat {
    // The format is declared before the field so that it is built first and destroyed last; the
    // field keeps a pointer to it as its owner.
    FakeFormat format;
    xfBaseModel field{xfModelKind::Field};
    FieldInFormat() { field.SetOwner(&format); }
    // ASSERT_TRUE returns from the enclosing function on failure and so needs a void one. It
    // leaves only this helper, and the calling test goes on.
    void Add(int id, const std::wstring& text) {
        ASSERT_TRUE(field.AddAttribute(std::make_unique<xfAttribute>(id, text)));
    }
};

// One set bit for each display attribute, so a case can name everything except a few by masking
// bits out.
constexpr int kAll = (1 << kDisplayAttrCount) - 1;
int Flags(std::initializer_list<xfDisplayAttr> attrs) {
    int f = 0;
    for (auto a : attrs) {
        f |= xfDisplayFlag(a);
    }
    return f;
}

// One keyword entry and its expected effect. Interpreting and filing are checked separately
// because some entries do both: the cursor keywords and a 2041 field reference change the model
// and also stay in the entry list.
struct KeywordCase {
    const char* what;
    int id;
    std::wstring text;
    bool filed; // found again with FindAttribute afterwards
    std::function<void(xfBaseModel&)> check;
};

TEST(xfBaseModel, EveryKeywordIdIsInterpretedOrFiled) {
    using A = xfDisplayAttr;
    // Looks at each store an interpreted keyword could have reached. The lower-case "red" row
    // pairs it with filed = false: the entry is used up by keyword 2031, although it changes
    // nothing and cannot be found afterwards.
    const auto nothingInterpreted = [](xfBaseModel& m) {
        EXPECT_EQ(m.GetDisplayFlags(), 0);
        EXPECT_EQ(m.GetColourBits(), 0);
        EXPECT_EQ(m.GetCursorKeywordBits(), 0);
        EXPECT_TRUE(m.GetKeyAttributes().IsEmpty());
        EXPECT_TRUE(m.GetHelpDocuments().IsEmpty());
        EXPECT_TRUE(m.GetSflSettings().IsEmpty());
        EXPECT_TRUE(m.GetKeyword111().empty() && m.GetKeyword112().empty());
    };
    const KeywordCase cases[] = {
        {"111 keeps its R part", 111, L"T(30);R(Title);", false,
         [](xfBaseModel& m) {
             EXPECT_EQ(m.GetKeyword111(), L"Title");
             EXPECT_TRUE(m.GetKeyword112().empty());
         }},
        {"112 keeps its R part", 112, L"R(Sub);", false,
         [](xfBaseModel& m) {
             EXPECT_EQ(m.GetKeyword112(), L"Sub");
             EXPECT_TRUE(m.GetKeyword111().empty());
         }},
        {"2031 colour", 2031, L"T(31);R(RED);", false,
         [](xfBaseModel& m) {
             // The R part picks the colour bit, and the T part is stored as the condition of that
             // one colour.
             EXPECT_EQ(m.GetColourBits(), xfColourBit(xfColour::Red));
             EXPECT_EQ(m.GetColourCondition(xfColour::Red), L"31");
         }},
        {"2031 names every colour", 2031, L"R(TRQ);", false,
         [](xfBaseModel& m) { EXPECT_EQ(m.GetColourBits(), xfColourBit(xfColour::Turquoise)); }},
        {"2031 other colour names change nothing", 2031, L"R(red);", false, nothingInterpreted},
        {"2041 display attributes", 2041, L"T(30);R(HI RI);", false,
         [](xfBaseModel& m) {
             // One entry can name several attributes separated by blanks; each of them gets the
             // entry's T part as its condition.
             EXPECT_EQ(m.GetDisplayFlags(), Flags({A::HighIntensity, A::ReverseImage}));
             EXPECT_EQ(m.GetDisplayCondition(A::HighIntensity), L"30");
             EXPECT_EQ(m.GetDisplayCondition(A::ReverseImage), L"30");
         }},
        {"2041 every attribute name", 2041, L"T(N40);R(BL CS HI ND PC RI UL MDT OID PR SP FIT TN D);", false,
         [](xfBaseModel& m) {
             // ND is among the names, yet NotDisplayed is the one bit left out: keyword 2041 does
             // not set it. It comes from keyword 2184 or from an attribute byte.
             EXPECT_EQ(m.GetDisplayFlags(), kAll & ~xfDisplayFlag(A::NotDisplayed));
             EXPECT_EQ(m.GetDisplayCondition(A::HiddenWhile), L"N40");
         }},
        {"2041 D at the start", 2041, L"R(D);", false,
         [](xfBaseModel& m) { EXPECT_EQ(m.GetDisplayFlags(), Flags({A::HiddenWhile})); }},
        {"2184 not displayed", 2184, L"T(41);R(BL);", false,
         [](xfBaseModel& m) {
             // Keyword 2184 sets NotDisplayed by itself, and its R part is still read for further
             // names, here BL for Blink.
             EXPECT_EQ(m.GetDisplayFlags(), Flags({A::NotDisplayed, A::Blink}));
             EXPECT_EQ(m.GetDisplayCondition(A::NotDisplayed), L"41");
         }},
        {"2210 display attributes", 2210, L"R(PR UL);", false,
         [](xfBaseModel& m) {
             EXPECT_EQ(m.GetDisplayFlags(), Flags({A::Protect, A::Underline}));
         }},
        {"2211 display attributes", 2211, L"T(12);R(CS D);", false,
         [](xfBaseModel& m) {
             EXPECT_EQ(m.GetDisplayFlags(), Flags({A::ColumnSeparators, A::HiddenWhile}));
         }},
        {"2041 field reference is evaluated and filed", 2041, L"T(30);R(&ATTR);", true,
         [](xfBaseModel& m) {
             // The "&" makes ATTR a field name. The owner's value for it is 3A, which stands for
             // blue, and the colour takes the condition of the referring entry. That entry stays
             // filed so that it can be evaluated again later.
             EXPECT_EQ(m.GetColourBits(), xfColourBit(xfColour::Blue));
             EXPECT_EQ(m.GetColourCondition(xfColour::Blue), L"30");
         }},
        {"2052 cursor keyword", 2052, L"T(30);R(X);", true,
         [](xfBaseModel& m) {
             EXPECT_EQ(m.GetCursorKeywordBits(), kCursorKeyword2052Bit);
             // The condition slots do not follow the order of the ids: 2052 uses slot 1, 2053 slot
             // 0 and 2054 slot 2.
             EXPECT_EQ(m.GetCursorCondition(1), L"30");
         }},
        {"2053 cursor keyword", 2053, L"T(31);", true,
         [](xfBaseModel& m) {
             EXPECT_EQ(m.GetCursorKeywordBits(), kCursorKeyword2053Bit);
             EXPECT_EQ(m.GetCursorCondition(0), L"31");
         }},
        {"2054 cursor keyword", 2054, L"T(32);", true,
         [](xfBaseModel& m) {
             EXPECT_EQ(m.GetCursorKeywordBits(), kCursorKeyword2054Bit);
             EXPECT_EQ(m.GetCursorCondition(2), L"32");
         }},
        {"5112 function key F1", 5112, L"NNNNNT(30);R(CA;Exit);E(SUBMIT);", false,
         [](xfBaseModel& m) {
             const xfKeyAttributes* key = m.FindKeyAttributes(5112, 0);
             // A fatal check, because the lines below dereference the pointer. It leaves only this
             // lambda, so the checks after c.check still run.
             ASSERT_NE(key, nullptr);
             EXPECT_EQ(key->condition, L"30");
             EXPECT_EQ(key->keyText, L"Exit");
             EXPECT_EQ(key->action, L"SUBMIT");
             EXPECT_EQ(key->commandAttention, 1);
             EXPECT_EQ(m.FindKeyAttributes(5112, 1), nullptr);
         }},
        {"5123 function key F12 shifted", 5123, L"YNNNNR(CF;Cancel);E(SUBMIT);", false,
         [](xfBaseModel& m) {
             // The leading Y sets flag bit 0, which is what the shift argument 1 asks for. The
             // same id with shift 0 finds nothing.
             const xfKeyAttributes* key = m.FindKeyAttributes(5123, 1);
             ASSERT_NE(key, nullptr);
             EXPECT_EQ(key->keyText, L"Cancel");
             EXPECT_EQ(key->commandAttention, 0);
             EXPECT_EQ(m.FindKeyAttributes(5123, 0), nullptr);
             EXPECT_EQ(m.FindKeyAttributes(5123, 0x101), key); // compared as one byte
         }},
        {"6000 help entry", 6000, L"T(30);R(ORDERS:1234567890123Orders);", false,
         [](xfBaseModel& m) {
             // The size is a fatal check since element 0 is read next.
             ASSERT_EQ(m.GetHelpDocuments().GetSize(), 1u);
             EXPECT_EQ(m.GetHelpDocuments()[0]->document.m_helpClass, 6000);
             EXPECT_EQ(m.GetHelpDocuments()[0]->document.m_key, L"ORDERS");
             // "ORDERS:" has 7 characters and 13 digits follow, so the title again begins at
             // offset 20.
             EXPECT_EQ(m.GetHelpDocuments()[0]->document.m_title, L"Orders");
         }},
        {"6199 help entry", 6199, L"R(/help/x.htm);", false,
         [](xfBaseModel& m) {
             ASSERT_EQ(m.GetHelpDocuments().GetSize(), 1u);
             EXPECT_EQ(m.GetHelpDocuments()[0]->document.m_path, L"/help/x.htm");
         }},
        {"7000 subfile setting", 7000, L"R(Mine::602=A);", false,
         [](xfBaseModel& m) {
             ASSERT_EQ(m.GetSflSettings().GetSize(), 1u);
             EXPECT_EQ(m.GetSflSettings()[0]->name, L"Mine");
             EXPECT_EQ(m.GetSflSettings()[0]->companyWide, 0);
         }},
        {"7001 company subfile setting", 7001, L"R(Ours::603=B);", false,
         [](xfBaseModel& m) {
             ASSERT_EQ(m.GetSflSettings().GetSize(), 1u);
             // Only the "::" is used for splitting. The "=" has no meaning at this level and stays
             // in the value.
             EXPECT_EQ(m.GetSflSettings()[0]->value, L"603=B");
             EXPECT_EQ(m.GetSflSettings()[0]->companyWide, 1);
         }},
        // Every other id, the neighbours of the interpreted ones among them, is filed unchanged.
        {"101 filed", 101, L"T(30);R(Text);", true, nothingInterpreted},
        {"110 filed", 110, L"R(x);", true, nothingInterpreted},
        {"113 filed", 113, L"R(x);", true, nothingInterpreted},
        {"2030 filed", 2030, L"R(RED);", true, nothingInterpreted},
        {"2032 filed", 2032, L"R(RED);", true, nothingInterpreted},
        {"2040 filed", 2040, L"R(HI);", true, nothingInterpreted},
        {"2051 filed", 2051, L"T(30);", true, nothingInterpreted},
        {"2055 filed", 2055, L"T(30);", true, nothingInterpreted},
        {"5111 filed", 5111, L"R(CA;X);", true, nothingInterpreted},
        {"5124 filed", 5124, L"R(CA;X);", true, nothingInterpreted},
        {"5999 filed", 5999, L"R(x);", true, nothingInterpreted},
        {"6200 filed", 6200, L"R(x);", true, nothingInterpreted},
        {"6999 filed", 6999, L"R(a::b);", true, nothingInterpreted},
        {"7002 filed", 7002, L"R(a::b);", true, nothingInterpreted},
        {"negative id filed", -1, L"x", true, nothingInterpreted},
    };
    for (const auto& c : cases) {
        // The label is attached to failures inside the check lambda as well, since the trace lasts
        // for the whole loop body.
        SCOPED_TRACE(c.what);
        FieldInFormat m;
        // The value must be there before the entry is added, because a field reference is
        // evaluated during AddAttribute. Rows without a reference are not affected by it.
        m.format.fields[L"ATTR"] = L"3A";
        m.Add(c.id, c.text);
        c.check(m.field);
        const xfAttribute* found = m.field.FindAttribute(c.id);
        EXPECT_EQ(found != nullptr, c.filed);
        std::vector<xfAttribute*> list;
        // The list starts empty for each row, so the returned size equals the number of filed
        // entries with this id.
        EXPECT_EQ(m.field.CollectAttributes(c.id, list), c.filed ? 1u : 0u);
        // Guards list.front(), which is undefined on an empty vector, for the rows that file
        // nothing.
        if (found != nullptr) {
            EXPECT_EQ(found->valueText, c.text);
            // Both lookups hand out the address of the same filed entry, not a copy.
            EXPECT_EQ(list.front(), found);
        }
    }
}

TEST(xfBaseModel, NullEntriesAndEventsAreRefused) {
    xfBaseModel model(xfModelKind::Plain);
    // A null entry is reported with false and leaves no null element behind, so loops over the
    // lists need not expect one.
    EXPECT_FALSE(model.AddAttribute(nullptr));
    EXPECT_FALSE(model.ReplaceAttribute(nullptr));
    EXPECT_FALSE(model.AddTimerEvent(nullptr));
    EXPECT_TRUE(model.GetAttributes().IsEmpty());
}

TEST(xfBaseModel, CollectAttributesAppendsInFiledOrder) {
    xfBaseModel model(xfModelKind::Plain);
    // The two ids are filed alternately, so collecting one of them has to skip entries and still
    // keep their order.
    for (const wchar_t* text : {L"R(a);", L"R(b);", L"R(c);"}) {
        model.AddAttribute(std::make_unique<xfAttribute>(900, text));
        model.AddAttribute(std::make_unique<xfAttribute>(901, text));
    }
    std::vector<xfAttribute*> list;
    EXPECT_EQ(model.CollectAttributes(901, list), 3u);
    // The return value is the size of the whole list, not the number of matches: 3 entries were
    // there and 3 are added, giving 6. A caller who wants a match count must pass an empty list.
    EXPECT_EQ(model.CollectAttributes(900, list), 6u); // appended to what the list had
    EXPECT_EQ(list[0]->value, L"a");
    EXPECT_EQ(list[2]->value, L"c");
    // Index 3 is the first entry of the second call, behind the three with id 901.
    EXPECT_EQ(list[3]->keywordId, 900);
    EXPECT_EQ(model.FindAttribute(900)->value, L"a");
}

TEST(xfBaseModel, TheFirstEntryThatNamesAnAttributeFixesItsCondition) {
    FieldInFormat m;
    m.Add(2041, L"T(30);R(HI RI);");
    // HI already has condition 30 and keeps it; UL is new and takes 31. Within one entry each
    // attribute is therefore decided on its own.
    m.Add(2041, L"T(31);R(HI UL);");
    EXPECT_EQ(m.field.GetDisplayCondition(xfDisplayAttr::HighIntensity), L"30");
    EXPECT_EQ(m.field.GetDisplayCondition(xfDisplayAttr::Underline), L"31");
    // Keyword 2184 and a colour always take the later condition.
    m.Add(2184, L"T(40);");
    m.Add(2184, L"T(41);");
    EXPECT_EQ(m.field.GetDisplayCondition(xfDisplayAttr::NotDisplayed), L"41");
    m.Add(2031, L"T(50);R(GRN);");
    m.Add(2031, L"T(51);R(GRN);");
    EXPECT_EQ(m.field.GetColourCondition(xfColour::Green), L"51");
}

TEST(xfBaseModel, CursorKeywordConditionsAreORed) {
    FieldInFormat m;
    m.Add(2052, L"T(30);");
    m.Add(2052, L"T(N31);");
    // The second condition is joined to the first with an "O": "30" and "N31" become "30ON31".
    // Only the condition is merged, and both entries remain in the list, as the count of 2 below
    // shows.
    EXPECT_EQ(m.field.GetCursorCondition(1), L"30ON31");
    std::vector<xfAttribute*> list;
    EXPECT_EQ(m.field.CollectAttributes(2052, list), 2u);
}

TEST(xfBaseModel, FieldReferenceReadsTheAttributeByteOfTheNamedField) {
    using A = xfDisplayAttr;
    // The colour bits and display flags expected from one value. Both are compared as complete
    // sets, so an extra bit fails the row just as a missing one does.
    struct Case {
        std::wstring value; // of the referenced field; "-" for no such field
        int colours;
        int flags;
    };
    const int green = xfColourBit(xfColour::Green), red = xfColourBit(xfColour::Red);
    const int blue = xfColourBit(xfColour::Blue), pink = xfColourBit(xfColour::Pink);
    const int turquoise = xfColourBit(xfColour::Turquoise), yellow = xfColourBit(xfColour::Yellow);
    // In the rows 20 to 3F an odd second digit adds ReverseImage, except 7 and F, which give
    // NotDisplayed alone; 4 to 6 and C to E add Underline. A first digit A or B reads like 2 or 3
    // with Protect added: "a8" is the red of 28, protected. "AG" keeps Protect although its second
    // character is no hex digit.
    const Case cases[] = {
        {L"20", green, 0},
        {L"21", green, Flags({A::ReverseImage})},
        {L"22", 0, 0},
        {L"23", 0, Flags({A::ReverseImage})},
        {L"24", green, Flags({A::Underline})},
        {L"25", green, Flags({A::Underline, A::ReverseImage})},
        {L"26", 0, Flags({A::Underline})},
        {L"27", 0, Flags({A::NotDisplayed})},
        {L"28", red, 0},
        {L"29", red, Flags({A::ReverseImage})},
        {L"2A", red, Flags({A::HighIntensity})},
        {L"2B", red, Flags({A::HighIntensity, A::ReverseImage})},
        {L"2C", red, Flags({A::Underline})},
        {L"2D", red, Flags({A::Underline, A::ReverseImage})},
        {L"2E", red, Flags({A::Underline, A::Blink})},
        {L"2F", 0, Flags({A::NotDisplayed})},
        {L"30", turquoise, Flags({A::ColumnSeparators})},
        {L"31", turquoise, Flags({A::ColumnSeparators, A::ReverseImage})},
        {L"32", yellow, Flags({A::ColumnSeparators})},
        {L"33", yellow, Flags({A::ColumnSeparators, A::ReverseImage})},
        {L"34", turquoise, Flags({A::Underline, A::ColumnSeparators})},
        {L"35", turquoise, Flags({A::Underline, A::ReverseImage, A::ColumnSeparators})},
        {L"36", yellow, Flags({A::Underline, A::ColumnSeparators})},
        {L"37", 0, Flags({A::NotDisplayed})},
        {L"38", pink, 0},
        {L"39", pink, Flags({A::ReverseImage})},
        {L"3A", blue, 0},
        {L"3B", blue, Flags({A::ReverseImage})},
        {L"3C", pink, Flags({A::Underline})},
        {L"3D", pink, Flags({A::Underline, A::ReverseImage})},
        {L"3E", blue, Flags({A::Underline})},
        {L"3F", 0, Flags({A::NotDisplayed})},
        // "A" and "B" are the protected rows.
        {L"A7", 0, Flags({A::Protect, A::NotDisplayed})},
        {L"a8", red, Flags({A::Protect})},
        {L"B1", turquoise, Flags({A::Protect, A::ColumnSeparators, A::ReverseImage})},
        {L"3a", blue, 0},
        // What is not an attribute byte leaves the flags cleared.
        {L"AG", 0, Flags({A::Protect})},
        {L"4A", 0, 0},
        {L"2", 0, 0},
        {L"222", 0, 0},
        {L"", 0, 0},
        {L"-", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << std::string(c.value.begin(), c.value.end()));
        FieldInFormat m;
        // For "-" the field is left out of the format, so the lookup itself fails. The row with an
        // empty value does create the field.
        if (c.value != L"-") {
            m.format.fields[L"FATTR"] = c.value;
        }
        m.Add(2041, L"T(N30);R(&FATTR);");
        EXPECT_EQ(m.field.GetColourBits(), c.colours);
        EXPECT_EQ(m.field.GetDisplayFlags(), c.flags);
        // Goes through every attribute, not just the expected ones: a set bit must carry the
        // reference's N30, and a clear bit must have no condition left.
        for (int i = 0; i < kDisplayAttrCount; ++i) {
            const bool set = (c.flags & (1 << i)) != 0;
            EXPECT_EQ(m.field.GetDisplayCondition(static_cast<A>(i)), set ? L"N30" : L"");
        }
    }
}

TEST(xfBaseModel, AFieldReferenceIsDerivedAgainOnEachUpdate) {
    FieldInFormat m;
    m.format.fields[L"FATTR"] = L"2E";
    m.Add(2041, L"T(30);R(HI);");
    // Evaluating the reference replaces the flags instead of adding to them. The value 2E gives
    // Underline and Blink.
    m.Add(2041, L"T(31);R(&FATTR);");
    // The reference starts from cleared flags: the earlier HI is gone.
    EXPECT_EQ(m.field.GetDisplayFlags(), Flags({xfDisplayAttr::Underline, xfDisplayAttr::Blink}));
    std::vector<xfAttribute*> refs;
    // Only the reference was filed; the plain HI entry was used up when it was added. The pointer
    // stays owned by the model and is used again below.
    ASSERT_EQ(m.field.CollectAttributes(2041, refs), 1u);

    m.format.fields[L"FATTR"] = L"3A";
    // The new field value takes effect through this call, which reads the format again for the
    // given entry. 3A is plain blue, so Underline and Blink from 2E disappear.
    m.field.UpdateAttributeFlags(*refs[0]);
    EXPECT_EQ(m.field.GetDisplayFlags(), 0);
    // A colour bit of an earlier derivation stays set, with its condition emptied.
    EXPECT_EQ(m.field.GetColourBits(), xfColourBit(xfColour::Red) | xfColourBit(xfColour::Blue));
    EXPECT_EQ(m.field.GetColourCondition(xfColour::Red), L"");
    EXPECT_EQ(m.field.GetColourCondition(xfColour::Blue), L"31");

    // Without an owner the flags are only cleared.
    xfBaseModel orphan(xfModelKind::Field);
    orphan.AddAttribute(std::make_unique<xfAttribute>(2041, L"R(HI);"));
    // The entry passed in belongs to another model, and the call works all the same: it need not
    // be filed in the model that is updated.
    orphan.UpdateAttributeFlags(*refs[0]);
    EXPECT_EQ(orphan.GetDisplayFlags(), 0);
}

TEST(xfBaseModel, ReplaceAttributeRewritesTheFiledEntry) {
    xfBaseModel model(xfModelKind::Plain);
    model.AddAttribute(std::make_unique<xfAttribute>(900, L"T(30);R(old);E(EV);"));
    // An entry with id 900 is already filed, so its text is exchanged and parsed again instead of
    // a second entry being added. The list must still have one element.
    EXPECT_TRUE(model.ReplaceAttribute(std::make_unique<xfAttribute>(900, L"R(new);")));
    ASSERT_EQ(model.GetAttributes().GetSize(), 1u);
    const xfAttribute* entry = model.FindAttribute(900);
    EXPECT_EQ(entry->valueText, L"R(new);");
    EXPECT_EQ(entry->value, L"new");
    EXPECT_EQ(entry->condition, L"30"); // kept: the new text has no T part
}

// A derived model whose own AddAttribute must run for ReplaceAttribute too.
class CountingModel final : public xfBaseModel {
public:
    CountingModel() : xfBaseModel(xfModelKind::Plain) {}
    // Counts the call before passing it on, so a refused entry would count too. Ownership has to
    // be moved to the base, which does the interpreting and filing.
    bool AddAttribute(std::unique_ptr<xfAttribute> entry) override {
        ++added;
        return xfBaseModel::AddAttribute(std::move(entry));
    }
    int added = 0;
};

TEST(xfBaseModel, ReplaceAttributeOfANewIdIsTheDerivedAddAttribute) {
    CountingModel model;
    // No 2031 entry is filed, so the replacement goes through the virtual AddAttribute and the
    // colour is interpreted as usual.
    EXPECT_TRUE(model.ReplaceAttribute(std::make_unique<xfAttribute>(2031, L"R(YLW);")));
    EXPECT_EQ(model.added, 1);
    EXPECT_EQ(model.GetColourBits(), xfColourBit(xfColour::Yellow));
    EXPECT_TRUE(model.ReplaceAttribute(std::make_unique<xfAttribute>(900, L"R(a);")));
    EXPECT_TRUE(model.ReplaceAttribute(std::make_unique<xfAttribute>(900, L"R(b);")));
    // The first 900 entry was added and raised the count to 2. The second found it filed and
    // rewrote it in place without calling AddAttribute.
    EXPECT_EQ(model.added, 2);
    EXPECT_EQ(model.FindAttribute(900)->value, L"b");
}

TEST(xfBaseModel, FunctionKeysAreFoundByIdAndShift) {
    xfBaseModel model(xfModelKind::Format);
    model.AddAttribute(std::make_unique<xfAttribute>(5114, L"NNNNNR(CF;Plain);E(SUBMIT);"));
    model.AddAttribute(std::make_unique<xfAttribute>(5114, L"YNNNNR(CA;Shifted);E(SUBMIT);"));
    model.AddAttribute(std::make_unique<xfAttribute>(5114, L"NNNNNR(Second);"));
    // All three are kept, although the first and the last have the same id and the same shift; the
    // lookup below settles which one counts.
    EXPECT_EQ(model.GetKeyAttributes().GetSize(), 3u);
    EXPECT_EQ(model.FindKeyAttributes(5114, 0)->keyText, L"Plain"); // the first one
    EXPECT_EQ(model.FindKeyAttributes(5114, 1)->keyText, L"Shifted");
    EXPECT_EQ(model.FindKeyAttributes(5115, 0), nullptr);
    EXPECT_EQ(model.FindKeyAttributes(5114, 2), nullptr);
}

TEST(xfBaseModel, SubfileSettingsAreKeptSortedByName) {
    xfBaseModel model(xfModelKind::Format);
    // The names arrive unsorted, with one duplicate and one text lacking "::", so the order read
    // back cannot come from the order of arrival.
    for (const wchar_t* text :
         {L"R(b::1);", L"R(B::2);", L"R(a::3);", L"R(b::4);", L"R(c::5);", L"R(nosep);"}) {
        model.AddAttribute(std::make_unique<xfAttribute>(7000, text));
    }
    std::vector<std::wstring> order;
    for (const auto& s : model.GetSflSettings()) {
        order.push_back(s->name + L"=" + s->value);
    }
    // Ordinal comparison: capitals first; equal names keep their arrival order.
    const std::vector<std::wstring> expected{L"=", L"B=2", L"a=3", L"b=1", L"b=4", L"c=5"};
    EXPECT_EQ(order, expected);
}

TEST(xfBaseModel, DisplayedFollowsTheIndicatorsOfTheOwner) {
    // Keywords to add, conditions that hold, and the answer expected while the model itself is
    // switched on. The 2184 row leaves 41 out of the holding set and still expects 0, because that
    // keyword hides the model without asking its condition.
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::wstring>> keywords;
        std::set<std::wstring, std::less<>> holding;
        int expected;
    };
    const Case cases[] = {
        {"nothing in force", {}, {}, 1},
        {"ND whose condition holds", {{2041, L"T(30);R(ND);"}}, {L"30"}, 0},
        {"ND whose condition does not hold", {{2041, L"T(30);R(ND);"}}, {}, 1},
        {"ND without condition", {{2041, L"R(ND);"}}, {}, 0},
        {"D whose condition holds", {{2041, L"T(40);R(D);"}}, {L"40"}, 0},
        {"D whose condition does not hold", {{2041, L"T(40);R(D);"}}, {}, 1},
        {"2184 whatever its condition", {{2184, L"T(41);"}}, {}, 0},
        {"other attributes", {{2041, L"T(30);R(HI RI PR);"}}, {L"30"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FieldInFormat m;
        for (const auto& [id, text] : c.keywords) {
            m.Add(id, text);
        }
        // Set after the keywords were added: conditions are tested when IsDisplayed is called, not
        // when an entry arrives.
        m.format.indicators.holding = c.holding;
        m.field.SetDisplayed(1);
        EXPECT_EQ(m.field.IsDisplayed(), c.expected);
        // The model's own switch comes first. Once it is off, the answer is 0 in every row,
        // whatever the indicators say.
        m.field.SetDisplayed(0);
        EXPECT_EQ(m.field.IsDisplayed(), 0);
    }
}

TEST(xfBaseModel, AModelHiddenByAnIndicatorComesBackWhenItChanges) {
    FieldInFormat m;
    m.Add(2041, L"T(30);R(ND);");
    m.field.SetDisplayed(1);
    m.format.indicators.holding = {L"30"};
    EXPECT_EQ(m.field.IsDisplayed(), 0);
    // Only the indicator set changes here and nothing is called on the field, so the next answer
    // depends on a new evaluation.
    m.format.indicators.holding.clear();
    EXPECT_EQ(m.field.IsDisplayed(), 1);
    // The stored switch is separate from the evaluated answer. If hiding by an indicator cleared
    // it, the model could not come back on its own.
    EXPECT_EQ(m.field.GetDisplayedFlag(), 1);
}

TEST(xfBaseModel, ProtectedAndCursorLevel) {
    // Expected protection and cursor level for a set of keywords. An empty condition is treated
    // differently among the cursor keywords: 2054 then counts, while 2052 and 2053 do not.
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::wstring>> keywords;
        std::set<std::wstring, std::less<>> holding;
        int protect;
        int cursor;
    };
    const Case cases[] = {
        {"nothing", {}, {}, 0, kCursorNone},
        {"PR without condition", {{2041, L"R(PR);"}}, {}, 1, kCursorNone},
        {"PR whose condition holds", {{2041, L"T(30);R(PR);"}}, {L"30"}, 1, kCursorNone},
        {"PR whose condition does not hold", {{2041, L"T(30);R(PR);"}}, {}, 0, kCursorNone},
        {"2052 without condition does not count", {{2052, L""}}, {}, 0, kCursorNone},
        {"2053 without condition does not count", {{2053, L""}}, {}, 0, kCursorNone},
        {"2054 without condition counts", {{2054, L""}}, {}, 0, kCursorKeyword},
        {"2052 whose condition holds", {{2052, L"T(30);"}}, {L"30"}, 0, kCursorKeyword},
        {"2053 whose condition holds", {{2053, L"T(31);"}}, {L"31"}, 0, kCursorKeyword},
        {"2052 whose condition does not hold", {{2052, L"T(30);"}}, {}, 0, kCursorNone},
        {"PC without condition", {{2041, L"R(PC);"}}, {}, 0, kCursorPositionAttribute},
        {"PC whose condition does not hold", {{2041, L"T(30);R(PC);"}}, {}, 0, kCursorNone},
        {"a cursor keyword wins over PC", {{2041, L"R(PC);"}, {2054, L"T(32);"}}, {L"32"}, 0, kCursorKeyword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FieldInFormat m;
        for (const auto& [id, text] : c.keywords) {
            m.Add(id, text);
        }
        m.format.indicators.holding = c.holding;
        // Starts from a level that no row expects, so a row with kCursorNone also proves that the
        // evaluation overwrites the old level.
        m.field.SetCursorLevel(kCursorHostPosition);
        EXPECT_EQ(m.field.IsProtected(), c.protect);
        // Read after IsProtected, which leaves its result in this flag.
        EXPECT_EQ(m.field.GetProtectedFlag(), c.protect);
        // Despite the name this covers 2053, 2054 and the PC attribute too. A cursor keyword in
        // force is preferred over PC. The level is returned and also stored, as the next check
        // shows.
        EXPECT_EQ(m.field.EvaluateKeywords2052(), c.cursor);
        EXPECT_EQ(m.field.GetCursorLevel(), c.cursor);
    }
}

TEST(xfBaseModel, WithoutAnOwnerOnlyEmptyConditionsHold) {
    xfBaseModel model(xfModelKind::Field);
    EXPECT_TRUE(model.ConditionHolds(L""));
    // With no owner there are no indicators to ask, so even a negated condition fails; "N30" is
    // not taken to mean that 30 is off.
    EXPECT_FALSE(model.ConditionHolds(L"N30"));
    model.AddAttribute(std::make_unique<xfAttribute>(2041, L"T(30);R(PR);"));
    EXPECT_EQ(model.IsProtected(), 0);
}

TEST(xfBaseModel, HiddenNeedsAPositionBelowTheFirstLine) {
    xfBaseModel model(xfModelKind::Field);
    // No position has been set yet, so the request has no effect. Callers must set the position
    // first and then hide, as the second attempt does.
    model.SetHidden(1);
    EXPECT_EQ(model.IsHidden(), 0);
    model.SetPosY(3);
    model.SetHidden(1);
    EXPECT_EQ(model.IsHidden(), 1);
    model.SetHidden(0);
    EXPECT_EQ(model.IsHidden(), 0);
}

TEST(xfBaseModel, ResetClearsStateButKeepsTheLists) {
    FakeFormat format;
    xfBaseModel model(xfModelKind::Field);
    EXPECT_EQ(model.GetKind(), xfModelKind::Field);
    model.SetOwner(&format);
    model.AddAttribute(std::make_unique<xfAttribute>(2041, L"T(30);R(HI);"));
    model.AddAttribute(std::make_unique<xfAttribute>(2031, L"T(31);R(BLU);"));
    model.AddAttribute(std::make_unique<xfAttribute>(2052, L"T(32);"));
    model.AddAttribute(std::make_unique<xfAttribute>(5112, L"R(X);"));
    model.AddTimerEvent(std::make_unique<xfTimerEvent>(2, 0, 0, nullptr, 600, 1, 1));
    model.SetDisplayed(1);
    model.SetSizeX(10);
    // The position has to come before SetHidden, or the model would not be hidden and the check
    // after Reset would prove nothing.
    model.SetPosY(4);
    model.SetHidden(1);
    model.SetAuxX(7);
    // Each coordinate has its own mark for having been set, so setting X leaves Y unset.
    EXPECT_TRUE(model.IsAuxXSet());
    EXPECT_FALSE(model.IsAuxYSet());
    model.SetAuxY(8);

    model.Reset();
    // The owner is dropped as well. A model that is used again needs SetOwner before a condition
    // with text can hold.
    EXPECT_EQ(model.GetOwner(), nullptr);
    EXPECT_EQ(model.GetDisplayFlags(), 0);
    EXPECT_EQ(model.GetColourBits(), 0);
    EXPECT_EQ(model.GetCursorKeywordBits(), 0);
    EXPECT_EQ(model.GetDisplayCondition(xfDisplayAttr::HighIntensity), L"");
    EXPECT_EQ(model.GetColourCondition(xfColour::Blue), L"");
    EXPECT_EQ(model.GetCursorCondition(1), L"");
    EXPECT_EQ(model.GetDisplayedFlag(), 0);
    EXPECT_EQ(model.IsHidden(), 0);
    EXPECT_EQ(model.GetSizeX(), 0);
    EXPECT_EQ(model.GetPosY(), 0);
    EXPECT_EQ(model.GetAuxX(), 0);
    // The marks are cleared together with the values, which keeps a coordinate set to 0 distinct
    // from one that was never set.
    EXPECT_FALSE(model.IsAuxXSet() || model.IsAuxYSet());
    // The other keywords were interpreted and not filed, which leaves one entry. It outlives the
    // cursor bits and the condition that were derived from it.
    EXPECT_EQ(model.GetAttributes().GetSize(), 1u); // the 2052 entry
    EXPECT_EQ(model.GetKeyAttributes().GetSize(), 1u);
    EXPECT_EQ(model.GetTimerEvents().GetSize(), 1u);
}

// An observer that records what it was told.
class RecordingObserver final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override {
        // Recorded before onUpdate runs, so a call is counted even if the callback changes the
        // observer list. The message is reduced to its type because the tests pass temporaries.
        models.push_back(&model);
        types.push_back(message.GetMessageType());
        // Calling an empty std::function throws, and most tests' observers set no callback.
        if (onUpdate) {
            onUpdate();
        }
    }
    std::vector<xfBaseModel*> models;
    std::vector<xfMessageType> types;
    std::function<void()> onUpdate;
};

TEST(xfBaseModel, ObserversHearEveryMessageButTheirOwn) {
    xfBaseModel model(xfModelKind::Format);
    RecordingObserver a, b, c;
    model.AddObserver(&a);
    model.AddObserver(&b);
    model.AddObserver(&c);
    model.AddObserver(nullptr);
    // The null pointer was ignored, so sending a message need not check for one.
    EXPECT_EQ(model.GetObservers().size(), 3u);

    // The first argument names the sender, which is skipped; with nullptr nobody is. So b misses
    // the Job message and hears only Show.
    model.UpdateAllObservers(&b, xfJobMessage(1, 0, 0, 0));
    model.UpdateAllObservers(nullptr, xfShowMessage(1, 0, 0, 0));
    EXPECT_EQ(a.types, (std::vector{xfMessageType::Job, xfMessageType::Show}));
    EXPECT_EQ(b.types, (std::vector{xfMessageType::Show}));
    EXPECT_EQ(c.types, (std::vector{xfMessageType::Job, xfMessageType::Show}));
    EXPECT_EQ(a.models.front(), &model);

    model.RemoveObserver(&a);
    model.UpdateAllObservers(nullptr, xfModelEventMessage(5, 0, 0));
    // The removed observer stays at its two messages while c goes on to three.
    EXPECT_EQ(a.types.size(), 2u);
    EXPECT_EQ(c.types.size(), 3u);

    // Observers are referenced, not owned: releasing them leaves them alive and untouched.
    model.ReleaseObservers();
    EXPECT_TRUE(model.GetObservers().empty());
    model.UpdateAllObservers(nullptr, xfModelEventMessage(5, 0, 0));
    EXPECT_EQ(c.types.size(), 3u);
}

TEST(xfBaseModel, AnObserverDetachedDuringTheCallIsNotCalled) {
    xfBaseModel model(xfModelKind::Format);
    RecordingObserver first, second;
    // Changes the observer list while UpdateAllObservers is still going through it, so that loop
    // has to cope with a later entry vanishing.
    first.onUpdate = [&] { model.RemoveObserver(&second); };
    model.AddObserver(&first);
    model.AddObserver(&second);
    model.UpdateAllObservers(nullptr, xfErrorMessage(2, 0, 0, 0));
    EXPECT_EQ(first.types.size(), 1u);
    EXPECT_TRUE(second.types.empty());
}

// Counts how many of its kind are alive.
struct Tracked {
    // The count returns to zero only if each object is destroyed exactly once. Create them with
    // new and do not copy them: a copy would not raise the count, but its destructor would lower
    // it.
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
};

TEST(xfBaseModel, TheModelDeletesItsTimerEventsAndTheirOwnedTargets) {
    {
        xfBaseModel model(xfModelKind::Field);
        // The target is passed as a raw pointer and belongs to the event from here on; the test
        // never deletes it.
        model.AddTimerEvent(std::make_unique<xfTimerEvent>(1, 0, 0, new Tracked, 3, 1, 1));
        model.AddTimerEvent(std::make_unique<xfTimerEvent>(1, 0, 0, new Tracked, 3, 1, 1));
        EXPECT_EQ(Tracked::alive, 2);
        model.DeleteTimerEvents();
        // Deleting the events destroys their targets at once, without waiting for the model to go.
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_TRUE(model.GetTimerEvents().IsEmpty());
        // Left in the list on purpose, so that the model's destructor at the end of the block has
        // an event to delete.
        model.AddTimerEvent(std::make_unique<xfTimerEvent>(1, 0, 0, new Tracked, 3, 1, 1));
    }
    // Has to stand outside the block, after the model is gone.
    EXPECT_EQ(Tracked::alive, 0);
}

} // namespace
