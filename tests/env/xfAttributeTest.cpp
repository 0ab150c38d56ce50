// Keyword entries: splitting value texts into their parts, and the records made from entries.
#include "xfAttribute.h"
#include "xfHelpDocument.h"

#include <gtest/gtest.h>

namespace {

// One text with the parts expected from it, each listed as condition (T), value (R) and event (E).
// The two results are kept apart because SplitValue and ParseParts disagree on the row that opens
// with "T();".
struct PartsCase {
    std::wstring text;
    xfValueParts split;  // SplitValue
    xfValueParts parsed; // ParseParts on a fresh entry
};

TEST(xfAttribute, SplitValueAndParsePartsFindTheThreeParts) {
    const PartsCase cases[] = {
        {L"", {}, {}},
        {L"ABC", {L"", L"ABC", L""}, {L"", L"ABC", L""}},
        // The final ")" closes the last part.
        {L"T(30);R(X)", {L"30", L"X", L""}, {L"30", L"X", L""}},
        {L"T(30);R(X);E(SUBMIT);", {L"30", L"X", L"SUBMIT"}, {L"30", L"X", L"SUBMIT"}},
        {L"E(EV);T(N31);", {L"N31", L"", L"EV"}, {L"N31", L"", L"EV"}},
        {L"xR(abc)", {L"", L"abc", L""}, {L"", L"abc", L""}},
        {L"R(A);B", {L"", L"A", L""}, {L"", L"A", L""}},
        // A part that is never closed is not found, so the text is plain.
        {L"R(abc", {L"", L"R(abc", L""}, {L"", L"R(abc", L""}},
        {L"T(30", {L"", L"T(30", L""}, {L"", L"T(30", L""}},
        {L"R();", {}, {}},
        {L"E();", {}, {}},
        // Only SplitValue takes an opening empty T part as part syntax.
        {L"T();R();E();", {}, {L"", L"T();R();E();", L""}},
        // The first occurrence of a prefix counts, wherever it stands.
        {L"R(XT(1);", {L"1", L"XT(1", L""}, {L"1", L"XT(1", L""}},
    };
    for (const auto& c : cases) {
        // Copying the wide characters one by one into a narrow string is enough here because the
        // texts are plain ASCII; the result only labels a failure.
        SCOPED_TRACE(testing::Message() << "value text: " << std::string(c.text.begin(), c.text.end()));
        // The constructor has already parsed the text, so the entry's own fields can be compared
        // without a ParseParts call. SplitValue returns its parts separately and works on a const
        // entry.
        const xfAttribute entry(2000, c.text);
        const xfValueParts split = entry.SplitValue();
        EXPECT_EQ(split.condition, c.split.condition);
        EXPECT_EQ(split.value, c.split.value);
        EXPECT_EQ(split.event, c.split.event);
        EXPECT_EQ(entry.condition, c.parsed.condition);
        EXPECT_EQ(entry.value, c.parsed.value);
        EXPECT_EQ(entry.event, c.parsed.event);
    }
}

TEST(xfAttribute, ParsePartsKeepsAPartTheNewValueLacks) {
    xfAttribute entry(2000, L"T(30);R(X);E(EV);");
    entry.SetValue(L"R(Y);");
    // Parsing overwrites a field only when the text has that part. "R(Y);" moves value from X to
    // Y, while 30 and EV survive from the first text, so a clean result needs a fresh entry.
    entry.ParseParts();
    EXPECT_EQ(entry.condition, L"30");
    EXPECT_EQ(entry.value, L"Y");
    EXPECT_EQ(entry.event, L"EV");
}

TEST(xfAttribute, ANewEntryIsEmpty) {
    const xfAttribute entry;
    EXPECT_EQ(entry.keywordId, 0);
    EXPECT_EQ(entry.sequence, 0);
    EXPECT_TRUE(entry.valueText.empty());
    EXPECT_TRUE(entry.xfc.empty() && entry.xfl.empty() && entry.xfg.empty() && entry.xfu.empty() &&
                entry.xfo.empty() && entry.xff.empty());
    EXPECT_TRUE(entry.condition.empty() && entry.value.empty() && entry.event.empty());
}

TEST(xfKeyAttributes, TakesFlagsPartsAndTheCommandAttentionMark) {
    struct Case {
        std::wstring text;
        unsigned flags;
        std::wstring condition, keyText, action;
        int commandAttention;
    };
    // Each of the five flag characters sets the bit of its position, the first being bit 0:
    // "NYNYN" gives 2 + 8 = 0x0A. A leading "CA;" or "CF;" is cut from the key text, and only
    // "CA;" sets the mark.
    const Case cases[] = {
        {L"YNNNNT(30);R(CA;Exit);E(SUBMIT);", 1, L"30", L"Exit", L"SUBMIT", 1},
        {L"NYNYNR(CF;Help);E(SUBMIT);", 0x0A, L"", L"Help", L"SUBMIT", 0},
        {L"YYYYYR(*DIS);", 0x1F, L"", L"*DIS", L"", 0},
        // Only the first five characters are flags, and only a capital Y sets one.
        {L"yNNNNY", 0, L"", L"yNNNNY", L"", 0},
        {L"Y", 1, L"", L"Y", L"", 0},
        {L"NNNNNR(CA;);", 0, L"", L"", L"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value text: " << std::string(c.text.begin(), c.text.end()));
        // The entry is a temporary that is gone after this statement, so the checks below read
        // only what the key object holds itself.
        const xfKeyAttributes key(xfAttribute(5115, c.text));
        EXPECT_EQ(key.keyId, 5115);
        EXPECT_EQ(key.keyFlags, c.flags);
        EXPECT_EQ(key.condition, c.condition);
        EXPECT_EQ(key.keyText, c.keyText);
        EXPECT_EQ(key.action, c.action);
        EXPECT_EQ(key.commandAttention, c.commandAttention);
    }
}

TEST(xfSflSetting, SplitsNameAndValueAndScopesCompanySettings) {
    xfAttribute plain(7000, L"T(30);R(Orders::Sorted);");
    // The code is filled in on purpose for keyword 7000: scopeCode must still be 0, as only 7001
    // settings are scoped.
    plain.xfc = L"C";
    const xfSflSetting standard(plain);
    EXPECT_EQ(standard.name, L"Orders");
    EXPECT_EQ(standard.value, L"Sorted");
    EXPECT_EQ(standard.companyWide, 0);
    EXPECT_EQ(standard.scopeCode, 0);
    EXPECT_EQ(standard.entry.valueText, plain.valueText);
    EXPECT_EQ(standard.entry.condition, L"30");

    xfAttribute company(7001, L"R(Name::a::b);");
    company.xfc = L"C";
    company.xfg = L"G";
    company.xfu = L"U";
    const xfSflSetting scoped(company);
    EXPECT_EQ(scoped.name, L"Name");
    // The first "::" separates name from value, and a later one stays in the value.
    EXPECT_EQ(scoped.value, L"a::b");
    EXPECT_EQ(scoped.companyWide, 1);
    // Filled codes show up as decimal digits: C, G and U give 1101, and adding L below sets the
    // tens digit, giving 1111.
    EXPECT_EQ(scoped.scopeCode, 1101);

    company.xfl = L"L";
    EXPECT_EQ(xfSflSetting(company).scopeCode, 1111);

    // Without "::" the text is not taken as a name; both halves stay empty.
    const xfSflSetting noSeparator(xfAttribute(7000, L"R(Name);"));
    EXPECT_TRUE(noSeparator.name.empty());
    EXPECT_TRUE(noSeparator.value.empty());
}

TEST(xfHelpDocument, KeyAndTitleOrPath) {
    // The title starts at offset 20 of the R part: "KEY1:" takes 5 characters and the digits 15.
    const xfHelpDocument keyed(xfAttribute(6010, L"T(30);R(KEY1:123456789012345Title);E(EV);"));
    EXPECT_EQ(keyed.document.m_helpClass, 6010);
    EXPECT_EQ(keyed.condition, L"30");
    EXPECT_EQ(keyed.event, L"EV");
    EXPECT_EQ(keyed.document.m_key, L"KEY1");
    EXPECT_EQ(keyed.document.m_title, L"Title");
    EXPECT_TRUE(keyed.document.m_path.empty());
    EXPECT_EQ(keyed.document.m_attribute.keywordId, 6010);

    // "K:short" ends before offset 20, so there is a key but no title.
    const xfHelpDocument shortKeyed(xfAttribute(6011, L"R(K:short);"));
    EXPECT_EQ(shortKeyed.document.m_key, L"K");
    EXPECT_TRUE(shortKeyed.document.m_title.empty());

    // With no colon the whole R part is the path.
    const xfHelpDocument pathOnly(xfAttribute(6199, L"R(/help/orders.htm);"));
    EXPECT_EQ(pathOnly.document.m_path, L"/help/orders.htm");
    EXPECT_TRUE(pathOnly.document.m_key.empty());
    EXPECT_TRUE(pathOnly.document.m_title.empty());
}

} // namespace
