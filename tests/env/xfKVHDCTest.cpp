/*
 * Fills help document records from XML text and from one another, and checks which fields change
 * and which stay. The first test reads a good answer and then feeds bad ones to the same record,
 * so the values of the good one reveal whether a refused text left traces. The second sets every
 * field it cares about by hand on the source, copies, and looks at the target.
 */
#include "xfKVHDC.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Parse(xfKVHDC& record, const std::string& text) {
    return record.Parse(text.data(), text.size());
}

TEST(HelpDocumentRecord, ParseReadsTheHeaderOfAKvdocAnswer) {
    xfKVHDC record;
    ASSERT_TRUE(Parse(record, "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION>"
                              "<XKEYUN>CLIENTI</XKEYUN><XPATHD>/kvhelp/clienti.htm</XPATHD>"
                              "<XHLPCL>12</XHLPCL><XTITLE>Anagrafica &amp; note</XTITLE></KVHEAD></KVDOC>"));
    EXPECT_EQ(record.m_key, L"CLIENTI");
    EXPECT_EQ(record.m_path, L"/kvhelp/clienti.htm");
    // The text "12" arrives as a number, and the entity in the title below is decoded to a plain
    // ampersand.
    EXPECT_EQ(record.m_helpClass, 12);
    EXPECT_EQ(record.m_title, L"Anagrafica & note");

    // Not a KVDOC answer, or one that does not open with KVHEAD: the record stays as it was.
    for (const char* bad : {"", "<KVDOC><KVHEAD>", "<OTHER><KVHEAD><XKEYUN>X</XKEYUN></KVHEAD></OTHER>",
                            "<KVDOC><KVDATA/><KVHEAD><XKEYUN>X</XKEYUN></KVHEAD></KVDOC>"}) {
        EXPECT_FALSE(Parse(record, bad)) << bad;
        EXPECT_EQ(record.m_key, L"CLIENTI") << bad;
    }
    // A null pointer is refused even though the length claims ten bytes.
    EXPECT_FALSE(record.Parse(nullptr, 10));
}

TEST(HelpDocumentRecord, CopyKeepsTheTargetsTreeValues) {
    xfKVHDC source;
    source.m_key = L"K";
    source.m_values = {1, 2, 3, 4};
    source.m_texts[2] = L"T";
    // The two integers serve merely as distinct addresses, so the test can tell whose tree item
    // the target holds.
    int sourceItem = 0;
    int targetItem = 0;
    source.m_treeItem = &sourceItem;
    source.m_new = true;
    source.m_attribute = xfAttribute(2210, L"R(K:TITOLO)");
    source.m_deleted = true;
    xfKVHDC target;
    target.m_treeItem = &targetItem;
    target.Copy(source);
    EXPECT_EQ(target.m_key, L"K");
    EXPECT_EQ(target.m_values[3], 4);
    EXPECT_EQ(target.m_texts[2], L"T");
    EXPECT_EQ(target.m_attribute.keywordId, 2210);
    EXPECT_EQ(target.m_treeItem, &targetItem);
    // Both flags are true in the source, so false here shows that the copy does not take them
    // along.
    EXPECT_FALSE(target.m_new);
    EXPECT_FALSE(target.m_deleted);
}

} // namespace
