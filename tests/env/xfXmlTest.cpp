// The XML helpers, the streaming writer and the node reader.
#include "ZXMLDocument.h"
#include "ZXMLWriter.h"
#include "kvTestSupport.h"
#include "xfProcess.h"
#include "xfXml.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::wstring kTexts[] = {
    L"a & b", L"<KVDOC>", L"x > y", L"\"quoted\" and 'single'", L"àèìòù ÀÉ ç £ §", L"€ \u4E2D\u6587 \U0001F600",
    L"&amp; stays as typed", L"]]> end of a section",
};

bool xmllintAccepts(const fs::path& file) {
    xfProcessRequest req;
    req.argv = {L"xmllint", L"--noout", file.wstring()};
    const pid_t pid = xfStartProcess(req);
    return pid > 0 && xfGetProcessLauncher().Wait(pid) == 0;
}

class xfXmlFixture : public ::testing::Test {
protected:
    void TearDown() override { xfXmlSetUtf8(0); }
    kvtest::ScratchFolder scratch;
};

TEST_F(xfXmlFixture, DocumentsKeepEveryCharacterInBothEncodings) {
    for (int utf8 : {1, 0}) {
        xfXmlSetUtf8(utf8);
        xfXmlDocument doc(xfXmlNewDocument());
        xmlNodePtr root = xfXmlNewDocNode(doc.get(), nullptr, "KVDOC", nullptr);
        xmlDocSetRootElement(doc.get(), root);
        for (const auto& text : kTexts) {
            xmlNodePtr a = xfXmlNewChildW(root, nullptr, "A", text);
            xfXmlNewTextChildWW(root, nullptr, L"B", text);
            xfXmlSetPropW(a, "V", text);
            xmlNodePtr c = xfXmlNewTextChild(root, nullptr, "C", nullptr);
            xfXmlSetContentW(c, text);
        }
        const fs::path file = scratch.path() / ("doc" + std::to_string(utf8) + ".xml");
        ASSERT_GT(xfXmlSaveFile(file, doc.get()), 0);
        const std::string bytes = kvtest::ReadFile(file);
        EXPECT_NE(bytes.find(utf8 ? "encoding=\"UTF-8\"" : "encoding=\"ISO-8859-1\""), std::string::npos);
        EXPECT_TRUE(xmllintAccepts(file));

        std::string buffer;
        ASSERT_TRUE(xfXmlSaveToBuffer(doc.get(), buffer));
        EXPECT_EQ(buffer, bytes);

        for (const auto& parsed : {xfXmlDocument(xfXmlParseFile(file)), xfXmlDocument(xfXmlParseMemory(buffer))}) {
            ASSERT_TRUE(parsed);
            xmlNodePtr n = xmlDocGetRootElement(parsed.get())->children;
            for (const auto& text : kTexts) {
                for (const char* name : {"A", "B", "C"}) {
                    ASSERT_TRUE(xfXmlIsElement(n, name));
                    EXPECT_EQ(xfXmlGetNodeTextW(n).value_or(L"<none>"), text) << name;
                    EXPECT_EQ(xfXmlGetTextW(n->children), text);
                    if (*name == 'A') {
                        EXPECT_EQ(xfXmlGetPropW(n, "V").value_or(L"<none>"), text);
                    }
                    n = n->next;
                }
            }
        }
    }
}

TEST_F(xfXmlFixture, StreamingWriterKeepsEveryCharacter) {
    for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
        const fs::path file = scratch.path() / (std::string(encoding) + ".xml");
        ZXMLWriter w;
        ASSERT_EQ(w.Open(file, encoding), 1);
        w.WriteStartElement(L"STYLES", {{L"VER", L"1"}, {L"", L"skipped"}});
        for (const auto& text : kTexts) {
            w.WriteElement(L"S", text, {{L"N", text}});
        }
        w.WriteElement(L"NONE", L"");                   // not written at all
        w.WriteElementUtf8(L"EMPTY", "", {}, true);     // an empty element
        w.WriteEndElement(L"STYLES");
        w.Close();
        EXPECT_TRUE(xmllintAccepts(file)) << encoding;
        const std::string bytes = kvtest::ReadFile(file);
        EXPECT_EQ(bytes.rfind(std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n", 0), 0u);

        ZXMLDocument doc;
        ASSERT_EQ(doc.Load(file), 0);
        ZXMLNode root = doc.GetRootElement(), n;
        std::wstring name;
        root.GetName(name);
        EXPECT_EQ(name, L"STYLES");
        bool more = root.GetFirstChild(n);
        for (const auto& text : kTexts) {
            ASSERT_TRUE(more);
            ZXMLNode child;
            ASSERT_TRUE(n.GetFirstChild(child));
            EXPECT_EQ(child.GetText(), text);
            EXPECT_EQ(n.GetAttribute(L"N").value_or(L"<none>"), text);
            more = n.GetNextSibling(n);
        }
        ASSERT_TRUE(more);
        n.GetName(name);
        EXPECT_EQ(name, L"EMPTY");
        ZXMLNode none;
        EXPECT_FALSE(n.GetFirstChild(none));
        EXPECT_FALSE(n.GetNextSibling(n));
        EXPECT_TRUE(n.IsNull());
    }
}

TEST_F(xfXmlFixture, WriterDropsAnEncodingItCannotWrite) {
    const fs::path file = scratch.path() / "unknown.xml";
    ZXMLWriter w;
    ASSERT_EQ(w.Open(file, "NO-SUCH-ENCODING"), 1);
    w.WriteElement(L"A", L"è");
    w.Close();
    EXPECT_EQ(kvtest::ReadFile(file), "<?xml version=\"1.0\"?>\n<A>\xC3\xA8</A>\n");
    EXPECT_EQ(w.Open(scratch.path() / "no" / "folder.xml", "UTF-8"), 0);
    w.WriteElement(L"A", L"nothing happens");
}

TEST_F(xfXmlFixture, PropertiesAndNodes) {
    xfXmlDocument doc(xfXmlParseMemory("<R a=\"\" b=\"x\">\n   <C>t</C>\n  </R>"));
    ASSERT_TRUE(doc);
    xmlNodePtr r = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(xfXmlGetPropW(r, "a"), std::optional<std::wstring>(L""));
    EXPECT_EQ(xfXmlGetPropW(r, "b"), std::optional<std::wstring>(L"x"));
    EXPECT_EQ(xfXmlGetPropW(r, "c"), std::nullopt);
    EXPECT_EQ(xfXmlGetPropW(nullptr, "a"), std::nullopt);
    EXPECT_EQ(xfXmlNameCompare(r->name, "R"), 0);
    EXPECT_NE(xfXmlNameCompare(r->name, "r"), 0);
    EXPECT_NE(xfXmlNameCompare(nullptr, "R"), 0);
    EXPECT_EQ(xfXmlIsTextNode(r), 0);

    ZXMLNode node(r), child;
    std::wstring out = L"kept";
    EXPECT_EQ(node.GetAttributeString(L"missing", out), 0);
    EXPECT_EQ(out, L"kept");
    EXPECT_EQ(node.GetAttributeString(L"a", out), 1);
    ASSERT_TRUE(node.GetFirstChild(child)); // blank text dropped
    child.GetName(out);
    EXPECT_EQ(out, L"C");
}

TEST_F(xfXmlFixture, HostileDocumentsAreRefusedOrHarmless) {
    for (const char* bad : {"not xml", "<KVDOC><KVHEAD>", "<?xml version=\"1.0\"?>", "<A></B>", "\xFF\xFE<"}) {
        EXPECT_EQ(xfXmlParseMemory(bad), nullptr) << bad;
    }
    EXPECT_EQ(xfXmlParseMemory(""), nullptr);
    EXPECT_EQ(xfXmlParseFile(scratch.path() / "missing.xml"), nullptr);
    ZXMLDocument missing;
    EXPECT_EQ(missing.Load(scratch.path() / "missing.xml"), -1);
    EXPECT_TRUE(missing.GetRootElement().IsNull());

    // External entities are never loaded: neither a local file nor the network.
    xfXmlDocument ext(xfXmlParseFile(fs::path(KV_TEST_DATA_DIR) / "external-entity.xml"));
    ASSERT_TRUE(ext);
    EXPECT_EQ(xfXmlGetNodeTextW(xmlDocGetRootElement(ext.get())).value_or(L"?"), L"");

    // An entity expansion bomb is refused before it grows.
    EXPECT_EQ(xfXmlParseFile(fs::path(KV_TEST_DATA_DIR) / "entity-bomb.xml"), nullptr);
}

} // namespace
