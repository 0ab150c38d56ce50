// Texts built from other fields (composite headings, keyword texts), the code lists of image values and
// the order of two field values for a grid sort.
#include "FieldComposite.h"
#include "FieldDates.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using Keywords = std::vector<std::pair<int, std::wstring>>;

// A subfile record as far as the headings need one: it keeps the item row limit.
class SubfileFormat final : public xfFormatModel {
public:
    // The override pair makes a limit written through an xfFormatModel pointer land in
    // itemRowLimit, where the tests read it directly.
    [[nodiscard]] int GetItemRowLimit() const override { return itemRowLimit; }
    void SetItemRowLimit(int limit) override { itemRowLimit = limit; }
    // The start value 28 lies below every heading line of the fixture (1, 3 and 4), so a reference
    // that lowers the limit leaves a visible change. The member is public so that a test can also
    // put it back.
    int itemRowLimit = 28;
};

// A display file with a control record of heading constants and a subfile whose column fields name them.
class Headings : public ::testing::Test {
protected:
    // Runs before each TEST_F, so every test starts with its own display file, an untouched row
    // limit and the column count at 0. The positions given here are what the references in the
    // tests are computed against: screen column minus field column gives the index into the text.
    void SetUp() override {
        master.SetName(L"DSPF");
        ctl = AddFormat(std::make_unique<xfFormatModel>(), L"CTL", kRecordTypeSubfileControl);
        auto subfile = std::make_unique<SubfileFormat>();
        // The raw pointer is taken while the type is still SubfileFormat and before the move
        // empties the unique_ptr. AddFormat returns only an xfFormatModel*, through which
        // itemRowLimit could not be read.
        sfl = subfile.get();
        AddFormat(std::move(subfile), L"SFL", kRecordTypeSubfile);
        // The two leading blanks count as characters of the field: with the field at column 2, the
        // C of Codice stands at screen column 4.
        AddField(*ctl, L"H1", 2, 3, L"  Codice cliente");
        AddField(*ctl, L"H2", 20, 3, L"Ragione sociale");
        AddField(*ctl, L"H3", 40, 4, L"Data consegna");
        AddField(*ctl, L"KEYS", 2, 1, L"F3=Esci");
    }
    // Ownership passes to master, so the pointer returned is only a view and must not be deleted.
    // It is fetched before the move, after which format is null.
    xfFormatModel* AddFormat(std::unique_ptr<xfFormatModel> format, const std::wstring& name, int type) {
        format->SetName(name);
        format->SetRecordType(type);
        format->SetPosX(1);
        format->SetPosY(1);
        format->SetSizeX(80);
        format->SetSizeY(10);
        xfFormatModel* raw = format.get();
        master.AddFormatModel(std::move(format));
        return raw;
    }
    xfFieldModel* AddField(xfFormatModel& format, const std::wstring& name, int column, int line,
                           const std::wstring& value, const Keywords& keywords = {}) {
        auto field = std::make_unique<xfFieldModel>(name, L'A');
        field->SetPosX(column);
        field->SetPosY(line);
        // The width is one more than the text, so a field with an empty value still gets the width
        // 1 and not 0.
        field->SetSizeX(static_cast<int>(value.size()) + 1);
        field->SetSizeY(1);
        field->SetValue(value, false);
        xfFieldModel* raw = field.get();
        format.AddFieldModel(std::move(field));
        // The entries are attached in the order given, and one id may occur several times. The
        // heading tests depend on both: several parts, or several fallbacks, are entries of the
        // same id.
        for (const auto& [id, text] : keywords) {
            raw->AddAttribute(std::make_unique<xfAttribute>(id, text));
        }
        return raw;
    }
    // Adds a new subfile field with an empty value, so a text found on it can only come from its
    // keywords. Earlier columns stay in the subfile, which is why each one gets its own name:
    // COL1, COL2 and so on.
    xfFieldModel* Column(const Keywords& keywords) {
        return AddField(*sfl, L"COL" + std::to_wstring(++m_columns), 2, 1, L"", keywords);
    }

    // Owns both formats and, through them, the fields; ctl and sfl below are plain views into it
    // and are valid only as long as it lives.
    xfFormatModel master;
    xfFormatModel* ctl = nullptr;
    SubfileFormat* sfl = nullptr;

private:
    int m_columns = 0;
};

// A reference reads format.field:part:start:end. For CTL.H2:00:020:027 with H2 at column 20, the
// characters 0 to 6 are taken, "Ragione". Parts are then put in the order of their numbers, and
// references sharing a number keep the order of their entries.
TEST_F(Headings, CompositeHeadingsFromTheColumnsOfOtherFields) {
    const struct {
        const char* what;
        Keywords keywords;
        // Expected texts are in upper case, without outer blanks and with one blank between
        // pieces. H1 at 10 to 14 yields " cli", which becomes "CLI".
        const wchar_t* heading;
    } cases[] = {
        // Screen columns 10 to 14 of a field at column 2 are its characters 8 to 12 (the last excluded).
        {"one part", {{kKeywordCompositePart, L"R(CTL.H1:00:010:014);"}}, L"CLI"},
        {"two parts, one word each",
         {{kKeywordCompositePart, L"R(CTL.H2:00:020:027);"},
          {kKeywordCompositePart, L"R(CTL.H2:01:028:035);"}},
         L"RAGIONE SOCIALE"},
        {"parts go by their number, not by the order of the entries",
         {{kKeywordCompositePart, L"R(CTL.H3:01:045:053);"},
          {kKeywordCompositePart, L"R(CTL.H3:00:040:044);"}},
         L"DATA CONSEGNA"},
        {"two references in one part",
         {{kKeywordCompositePart, L"R(CTL.H3:00:040:044);"},
          {kKeywordCompositePart, L"R(CTL.H2:00:020:027);"}},
         L"DATA RAGIONE"},
        {"start equal to end takes one character", {{kKeywordCompositePart, L"R(CTL.H2:00:020:020);"}}, L"R"},
        {"columns left of the field start at its first character",
         {{kKeywordCompositePart, L"R(CTL.H2:00:001:026);"}},
         L"RAGION"},
        {"columns beyond the text take nothing", {{kKeywordCompositePart, L"R(CTL.H2:00:070:079);"}}, L""},
        {"a part number out of range is left out", {{kKeywordCompositePart, L"R(CTL.H2:27:020:027);"}}, L""},
        {"a missing field gives the fallback that holds",
         {{kKeywordCompositePart, L"R(CTL.NONE:00:010:014);"},
          {kKeywordCompositeFallback, L"T(30);R(Importo);"},
          {kKeywordCompositeFallback, L"R(  Totale);"}},
         L"TOTALE"},
        {"a malformed reference", {{kKeywordCompositePart, L"R(H1:00:010:014);"}}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new column for each case keeps the entries of one case from adding parts or fallbacks
        // to the next.
        xfFieldModel* column = Column(c.keywords);
        // The built text is compared first, then the two getters on the same field, so all three
        // have to agree for each case, the empty results included.
        EXPECT_EQ(column->BuildCompositeText(), c.heading);
        EXPECT_EQ(column->GetCompositeText(), c.heading);
        // Without keyword-2179 entries the keyword text is the composite heading.
        EXPECT_EQ(column->GetKeywordText(), c.heading);
    }
    // The subfile learns the names its headings came from.
    const std::vector<std::wstring>& aliases = sfl->GetAliases();
    // An alias keeps the dot but drops the format name: the reference CTL.H1 is found as ".H1".
    EXPECT_NE(std::find(aliases.begin(), aliases.end(), L".H1"), aliases.end());
    EXPECT_NE(std::find(aliases.begin(), aliases.end(), L".H3"), aliases.end());

    // The fallback whose condition holds comes first.
    xfFieldModel* fallback = Column(
        {{kKeywordCompositeFallback, L"T(30);R(Importo);"}, {kKeywordCompositeFallback, L"R(Totale);"}});
    // The indicator is set after the column exists and before the text is built, so the condition
    // T(30) has to be evaluated at build time. Both fallbacks now hold and the first entry wins,
    // giving IMPORTO; in the table above indicator 30 was not set, so the conditioned entry was
    // passed over.
    sfl->GetIndicators().SetIndicator(30, true);
    EXPECT_EQ(fallback->BuildCompositeText(), L"IMPORTO");
}

// The format carries the name CTL but is never added to master, so the CTL.H1 that the fixture
// holds is out of its reach. The part therefore yields nothing and the fallback supplies the
// heading, again in upper case.
TEST_F(Headings, WithoutARootModelThereIsNothingToReferTo) {
    xfFormatModel alone;
    alone.SetName(L"CTL");
    auto owned = std::make_unique<xfFieldModel>(L"COL", L'A');
    // The pointer is fetched before ownership moves to the format, which must outlive its use.
    xfFieldModel* column = owned.get();
    alone.AddFieldModel(std::move(owned));
    column->AddAttribute(std::make_unique<xfAttribute>(kKeywordCompositePart, L"R(CTL.H1:00:010:014);"));
    column->AddAttribute(std::make_unique<xfAttribute>(kKeywordCompositeFallback, L"R(Fallback);"));
    EXPECT_EQ(column->BuildCompositeText(), L"FALLBACK");
}

// Unlike a composite part, a keyword text reference only points at a word. Columns 46 to 48 of H3,
// which starts at 40, are the characters from index 6, inside "consegna", and the whole word from
// index 5 is taken.
TEST_F(Headings, KeywordTextsTakeWholeWordsAndStopAtLegends) {
    xfFieldModel* words = Column({{kKeywordKeywordText, L"R(CTL.H3:x:046:048);"}});
    EXPECT_EQ(words->GetKeywordText(), L"CONSEGNA"); // the word under columns 46 to 48
    // Building the text has a side effect on the subfile: the limit drops from 28 to 4, the line
    // where H3 stands.
    EXPECT_EQ(sfl->itemRowLimit, 4);                 // lowered to the line of H3

    // Two references join without a separator; a reference whose start lies beyond the text ends it.
    xfFieldModel* joined =
        Column({{kKeywordKeywordText, L"R(CTL.H2:x:021:022,CTL.H3:x:040:041,CTL.H1:x:050:060);"}});
    // Columns 21 and 40 fall in "Ragione" and "Data". Column 50 is index 48 of H1, whose text has
    // 16 characters, so that reference adds nothing.
    EXPECT_EQ(joined->GetKeywordText(), L"RAGIONEDATA");
    // Since the pieces join without a blank they count as one word: 7 letters of RAGIONE plus 4 of
    // DATA make 11.
    EXPECT_EQ(joined->GetLongestKeywordWord(), 11);

    // A legend ("=" or ":") is no heading: the item row limit moves to its line and it adds nothing.
    sfl->itemRowLimit = 28;
    xfFieldModel* legend = Column({{kKeywordKeywordText, L"R(CTL.KEYS:x:002:004,CTL.H2:x:028:030);"}});
    EXPECT_EQ(legend->GetKeywordText(), L"SOCIALE");
    EXPECT_EQ(sfl->itemRowLimit, 1);

    // An empty referenced field lends the text of its keyword 2038.
    xfFieldModel* empty = AddField(*ctl, L"H4", 60, 3, L"", {{kKeywordDefaultValue2, L"R('Note varie');"}});
    (void)empty;
    xfFieldModel* fromDefault = Column({{kKeywordKeywordText, L"R(CTL.H4:x:060:062);"}});
    EXPECT_EQ(fromDefault->GetKeywordText(), L"NOTE");
    // A field without any keywords has no words to measure and gives 0.
    EXPECT_EQ(Column({})->GetLongestKeywordWord(), 0);
}

TEST(FieldCodes, CodeListsAndTheirTaggedParts) {
    xfFormatModel format;
    format.SetName(L"FMT");
    // Only #IMG2 gets an image text in the format. That sets it apart from #IMG3, which has none
    // and so shows what is left when both sources of a text are empty.
    format.GetImageTexts().Add(L"#IMG2", L"", L"Fornitore");
    auto owned = std::make_unique<xfFieldModel>(L"ICONE", L'A');
    // The reference stays valid after the move below, since moving a unique_ptr hands over the
    // pointer and leaves the object where it is. The field must join the format for its image
    // texts to be found.
    xfFieldModel& field = *owned;
    format.AddFieldModel(std::move(owned));

    std::wstring codes;
    field.SetValue(L"#IMG1;#IMG2", false);
    field.CollectCodes(codes);
    EXPECT_EQ(codes, L"#IMG1;#IMG2");
    // The semicolon is what separates codes: without it, collecting ends after the first one.
    field.SetValue(L"#IMG1#IMG2", false);
    field.CollectCodes(codes);
    EXPECT_EQ(codes, L"#IMG1");
    field.SetValue(L"nessuna", false);
    // The string still holds "#IMG1" from the call before, so this also shows that the output is
    // replaced, not appended to, when the value has no code.
    field.CollectCodes(codes);
    EXPECT_EQ(codes, L"");

    // In this layout a part reads #CODE:value:text. A code without any colon, like #IMG3, is not a
    // tagged part. An empty text after a second colon, as for #IMG4, is replaced by the code,
    // whereas #IMG2 without that colon leaves the text empty.
    field.SetValue(L"#IMG1:V1:Cliente attivo;#IMG2:V2;#IMG3;#IMG4:V4:;", false);
    const struct {
        const wchar_t* tag;
        bool found;
        const wchar_t* text;
        const wchar_t* value;
    } tags[] = {
        {L"#IMG1", true, L"Cliente attivo", L"V1"}, {L"#IMG2", true, L"", L"V2"}, {L"#IMG3", false, L"", L""},
        {L"#IMG4", true, L"#IMG4", L"V4"},          {L"#IMG9", false, L"", L""},
    };
    for (const auto& t : tags) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(t.tag)));
        // Both outputs start as "x" so that a lookup that finds nothing must be seen to clear
        // them.
        std::wstring text = L"x";
        std::wstring value = L"x";
        EXPECT_EQ(field.FindTaggedPart(t.tag, text, value), t.found);
        EXPECT_EQ(text, t.text);
        EXPECT_EQ(value, t.value);
    }

    std::wstring text;
    std::wstring longest;
    EXPECT_EQ(field.BuildCodeDescription(L"#IMG1", text, longest), 5);
    EXPECT_EQ(text, L"->Cliente attivo");
    EXPECT_EQ(field.BuildCodeDescription(L"#IMG2", text, longest), 5);
    EXPECT_EQ(text, L"->Fornitore"); // no text of its own: the format's image text
    // An empty code asks for all parts, one to a line, with no line break after the last. #IMG3
    // has neither its own text nor an image text and appears as its code.
    EXPECT_EQ(field.BuildCodeDescription(L"", text, longest), 5);
    EXPECT_EQ(text, L"->Cliente attivo\r\n- Fornitore\r\n- #IMG3\r\n->#IMG4");
    // The longest line is given with the mark "- ", although the same part is listed with "->" in
    // the text.
    EXPECT_EQ(longest, L"- Cliente attivo");

    // Strip items as a click and a tip take them: "#CODE:text:action;", the action defaulting to the code
    // and the tip to the format's image text of the code.
    field.SetValue(L"#IMG1:Cliente attivo:F05:ORD.STATO=A;#IMG2;#IMG3::#CMD9;", false);
    const struct {
        const wchar_t* code;
        const wchar_t* command;
        const wchar_t* tip;
    } items[] = {
        {L"#IMG1", L"F05:ORD.STATO=A", L"Cliente attivo"},
        {L"#IMG2", L"#IMG2", L"Fornitore"},
        {L"#IMG3", L"#CMD9", L""},
        {L"", L"", L""},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(item.code)));
        std::wstring command = L"x";
        std::wstring tip = L"x";
        // Both outputs are filled with "x" beforehand, so the empty code has to clear them. #IMG3
        // gives an empty tip because its text is empty and the format has no image text for it.
        field.GetGraphItemCommand(item.code, command);
        field.GetGraphItemTip(item.code, tip);
        EXPECT_EQ(command, item.command);
        EXPECT_EQ(tip, item.tip);
    }

    field.SetValue(L"Stato:A:Attivo;", false);
    std::wstring value;
    EXPECT_TRUE(field.SplitValueParts(text, value));
    EXPECT_EQ(value, L"A");
    EXPECT_EQ(text, L"Attivo");
    // With the third piece empty, the first piece takes its place as the text. With no colon at
    // all, as in the last case, the split reports false.
    field.SetValue(L"Stato:A:;", false);
    EXPECT_TRUE(field.SplitValueParts(text, value));
    EXPECT_EQ(text, L"Stato");
    field.SetValue(L"Stato", false);
    EXPECT_FALSE(field.SplitValueParts(text, value));
}

// Builds a field that belongs to no format, which is enough for comparing values.
std::unique_ptr<xfFieldModel> Valued(wchar_t type, const std::wstring& value, const Keywords& keywords = {}) {
    auto field = std::make_unique<xfFieldModel>(L"F", type);
    field->SetLength(6);
    for (const auto& [id, text] : keywords) {
        field->AddAttribute(std::make_unique<xfAttribute>(id, text));
    }
    field->SetValue(value, false);
    return field;
}

// The cases are chosen so that the kinds of comparison disagree: 10 is above 9 as a number but
// below it as text, and 31/12/07 is below 01/01/08 as a date but above it as text. Two-digit years
// span the century, so 99 comes before 07.
TEST(FieldOrder, DatesThenNumbersThenTexts) {
    const Keywords dmy{{kKeywordDateFormat, L"R(*DMY);"}};
    // With this keyword the digits themselves are a date: 311207 is 31 December 2007 and comes
    // before 010108, although it is the larger number.
    const Keywords hostDmy{{kKeywordDateConversion, L"R(P=*DMY);"}};
    const struct {
        const char* what;
        wchar_t typeA;
        const wchar_t* a;
        Keywords keywordsA;
        wchar_t typeB;
        const wchar_t* b;
        Keywords keywordsB;
        int order;
    } cases[] = {
        {"numbers", L'N', L"10", {}, L'N', L"9", {}, 1},
        {"numbers, the other way", L'N', L"9", {}, L'N', L"10", {}, -1},
        {"equal numbers", L'N', L"2.00", {}, L'N', L"2", {}, 0},
        {"texts", L'A', L"B", {}, L'A', L"A", {}, 1},
        {"different types", L'A', L"B", {}, L'N', L"1", {}, 0},
        {"*DMY dates across a year", L'A', L"31/12/07", dmy, L'A', L"01/01/08", dmy, -1},
        {"*DMY dates across a century", L'A', L"31/12/99", dmy, L'A', L"01/01/07", dmy, -1},
        {"a date format on one side only compares texts", L'A', L"31/12/07", dmy, L'A', L"01/01/08", {}, 1},
        {"host digits in day-month-year order", L'N', L"311207", hostDmy, L'N', L"010108", hostDmy, -1},
        {"host digits on one side only compare numbers", L'N', L"311207", hostDmy, L'N', L"10108", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = Valued(c.typeA, c.a, c.keywordsA);
        auto b = Valued(c.typeB, c.b, c.keywordsB);
        EXPECT_EQ(xfFieldModel::CompareValues(a.get(), b.get()), c.order);
        // Swapping the operands must flip the sign. A sort needs this consistency, and 0 stays 0.
        EXPECT_EQ(xfFieldModel::CompareValues(b.get(), a.get()), -c.order);
    }
    auto one = Valued(L'N', L"1");
    // A null on either side compares as equal.
    EXPECT_EQ(xfFieldModel::CompareValues(one.get(), nullptr), 0);
    EXPECT_EQ(xfFieldModel::CompareValues(nullptr, one.get()), 0);

    // Grid cells are copies: the date keyword is their source's.
    auto columnA = Valued(L'A', L"", dmy);
    auto columnB = Valued(L'A', L"", dmy);
    xfFieldModel cellA(*columnA);
    xfFieldModel cellB(*columnB);
    // The values are set after copying, so the cells differ while the columns stay empty. 15 June
    // 2008 is later than 1 July 2007, hence 1.
    cellA.SetValue(L"15/06/08", false);
    cellB.SetValue(L"01/07/07", false);
    EXPECT_EQ(xfFieldModel::CompareValues(&cellA, &cellB), 1);
}

} // namespace
