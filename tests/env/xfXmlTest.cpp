// The XML helpers, the streaming writer and the node reader.
#include "xfXml.h"
#include "ZXMLDocument.h"
#include "ZXMLWriter.h"
#include "kvEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfProcess.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <libxml/entities.h>

namespace fs = std::filesystem;

namespace {

// Chosen to break a careless writer: markup characters, both quotes, a ready-made "&amp;" that
// must not be decoded once too often, and a CDATA end. The euro sign, the Chinese text and the
// emoji do not exist in ISO-8859-1, so there they survive only as character references.
const std::wstring kTexts[] = {
    L"a & b",
    L"<KVDOC>",
    L"x > y",
    L"\"quoted\" and 'single'",
    L"àèìòù ÀÉ ç £ §",
    L"€ \u4E2D\u6587 \U0001F600",
    L"&amp; stays as typed",
    L"]]> end of a section",
};

// Lets the separate xmllint program judge the file, so the helpers are not tested only against
// their own reader. Exit code 0 means well formed; a process that could not be started counts as a
// refusal too.
bool xmllintAccepts(const fs::path& file) {
    xfProcessRequest req;
    req.argv = {L"xmllint", L"--noout", file.wstring()};
    const pid_t pid = xfStartProcess(req);
    return pid > 0 && xfGetProcessLauncher().Wait(pid) == 0;
}

class xfXmlFixture : public ::testing::Test {
protected:
    // The encoding choice is not tied to one document and outlives a test, so it is put back to
    // ISO-8859-1 here for whatever runs next.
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
            // Each text goes through four routes: a wide child, a text child with a wide name, an
            // attribute, and content set on an empty element. For "&amp; stays as typed" the
            // ampersand itself must be escaped, or the reader would return a bare "&".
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
        // Saving to memory must give the same bytes as saving to a file, declaration included.
        EXPECT_EQ(buffer, bytes);

        // The list owns both parsed trees for the length of the loop; the reference avoids copying
        // an owner.
        for (const auto& parsed :
             {xfXmlDocument(xfXmlParseFile(file)), xfXmlDocument(xfXmlParseMemory(buffer))}) {
            ASSERT_TRUE(parsed);
            // From here n walks the siblings in the order they were written: A, B, C for the first
            // text, then A, B, C for the next. A blank text node between them would make the name
            // check fail.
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
        // An attribute with an empty name is left out; written, it would make the start tag
        // malformed and xmllint would refuse the file.
        w.WriteStartElement(L"STYLES", {{L"VER", L"1"}, {L"", L"skipped"}});
        for (const auto& text : kTexts) {
            w.WriteElement(L"S", text, {{L"N", text}});
        }
        w.WriteElement(L"NONE", L"");               // not written at all
        w.WriteElementUtf8(L"EMPTY", "", {}, true); // an empty element
        w.WriteEndElement(L"STYLES");
        w.Close();
        EXPECT_TRUE(xmllintAccepts(file)) << encoding;
        const std::string bytes = kvtest::ReadFile(file);
        // Searching backwards from position 0 can only match at the very start, so this tests a
        // prefix, not just that the declaration occurs somewhere.
        EXPECT_EQ(bytes.rfind(std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n", 0), 0u);

        ZXMLDocument doc;
        ASSERT_EQ(doc.Load(file), 0);
        ZXMLNode root = doc.GetRootElement(), n;
        std::wstring name;
        root.GetName(name);
        EXPECT_EQ(name, L"STYLES");
        // more carries the result of the last step; n is valid only while it is true, hence the
        // assertion before each use.
        bool more = root.GetFirstChild(n);
        for (const auto& text : kTexts) {
            ASSERT_TRUE(more);
            ZXMLNode child;
            ASSERT_TRUE(n.GetFirstChild(child));
            EXPECT_EQ(child.GetText(), text);
            EXPECT_EQ(n.GetAttribute(L"N").value_or(L"<none>"), text);
            // The same node is source and target, so the step has to read the old position before
            // it stores the new one.
            more = n.GetNextSibling(n);
        }
        // The sibling straight after the last S is EMPTY, which also proves that NONE left no
        // element behind.
        ASSERT_TRUE(more);
        n.GetName(name);
        EXPECT_EQ(name, L"EMPTY");
        ZXMLNode none;
        EXPECT_FALSE(n.GetFirstChild(none));
        // Stepping past the last sibling returns false and also clears the node, even when it is
        // its own target.
        EXPECT_FALSE(n.GetNextSibling(n));
        EXPECT_TRUE(n.IsNull());
    }
}

// An unknown encoding does not make Open fail. The declaration then names none and the text is
// UTF-8, which is what XML assumes without a declaration: "è" becomes the bytes C3 A8.
TEST_F(xfXmlFixture, WriterDropsAnEncodingItCannotWrite) {
    const fs::path file = scratch.path() / "unknown.xml";
    ZXMLWriter w;
    ASSERT_EQ(w.Open(file, "NO-SUCH-ENCODING"), 1);
    w.WriteElement(L"A", L"è");
    w.Close();
    EXPECT_EQ(kvtest::ReadFile(file), "<?xml version=\"1.0\"?>\n<A>\xC3\xA8</A>\n");
    // The folder "no" does not exist, so Open returns 0. Writing to a writer in that state must do
    // nothing rather than crash, which the next call exercises.
    EXPECT_EQ(w.Open(scratch.path() / "no" / "folder.xml", "UTF-8"), 0);
    w.WriteElement(L"A", L"nothing happens");
}

TEST_F(xfXmlFixture, PropertiesAndNodes) {
    xfXmlDocument doc(xfXmlParseMemory("<R a=\"\" b=\"x\">\n   <C>t</C>\n  </R>"));
    ASSERT_TRUE(doc);
    xmlNodePtr r = xmlDocGetRootElement(doc.get());
    // An attribute that is present but empty gives an empty string, while an absent one gives no
    // value; callers can rely on the difference.
    EXPECT_EQ(xfXmlGetPropW(r, "a"), std::optional<std::wstring>(L""));
    EXPECT_EQ(xfXmlGetPropW(r, "b"), std::optional<std::wstring>(L"x"));
    EXPECT_EQ(xfXmlGetPropW(r, "c"), std::nullopt);
    EXPECT_EQ(xfXmlGetPropW(nullptr, "a"), std::nullopt);
    EXPECT_EQ(xfXmlNameCompare(r->name, "R"), 0);
    // XML names are case-sensitive, and a null name matches nothing.
    EXPECT_NE(xfXmlNameCompare(r->name, "r"), 0);
    EXPECT_NE(xfXmlNameCompare(nullptr, "R"), 0);
    EXPECT_EQ(xfXmlIsTextNode(r), 0);

    ZXMLNode node(r), child;
    std::wstring out = L"kept";
    // When the attribute is missing the output string keeps its old content, so a caller can load
    // it with a default first. An empty attribute counts as found, as the 1 for "a" shows.
    EXPECT_EQ(node.GetAttributeString(L"missing", out), 0);
    EXPECT_EQ(out, L"kept");
    EXPECT_EQ(node.GetAttributeString(L"a", out), 1);
    ASSERT_TRUE(node.GetFirstChild(child)); // blank text dropped
    child.GetName(out);
    EXPECT_EQ(out, L"C");
}

// A refused document gives a null pointer, whatever the reason: no markup, an unclosed element, no
// root, crossed tags, or a UTF-16 byte order mark followed by half a character.
TEST_F(xfXmlFixture, HostileDocumentsAreRefusedOrHarmless) {
    for (const char* bad :
         {"not xml", "<KVDOC><KVHEAD>", "<?xml version=\"1.0\"?>", "<A></B>", "\xFF\xFE<"}) {
        EXPECT_EQ(xfXmlParseMemory(bad), nullptr) << bad;
    }
    EXPECT_EQ(xfXmlParseMemory(""), nullptr);
    EXPECT_EQ(xfXmlParseFile(scratch.path() / "missing.xml"), nullptr);
    ZXMLDocument missing;
    // A failed load returns -1 and leaves a document whose root is a null node, so asking for the
    // root afterwards is allowed.
    EXPECT_EQ(missing.Load(scratch.path() / "missing.xml"), -1);
    EXPECT_TRUE(missing.GetRootElement().IsNull());

    // External entities are never loaded: neither a local file nor the network; the document is refused.
    EXPECT_EQ(xfXmlParseFile(fs::path(KV_TEST_DATA_DIR) / "external-entity.xml"), nullptr);

    // An entity expansion bomb is refused before it grows.
    EXPECT_EQ(xfXmlParseFile(fs::path(KV_TEST_DATA_DIR) / "entity-bomb.xml"), nullptr);
}

// Declaring an entity is enough for refusal, even if nothing refers to it, and so is a reference
// whose declaration is absent or lies in a file that is not read.
TEST_F(xfXmlFixture, DocumentsThatUseEntitiesAreRefused) {
    const struct {
        const char* what;
        std::string document;
    } refused[] = {
        {"internal entity", "<!DOCTYPE K [<!ENTITY e \"x\">]><K>&e;</K>"},
        {"declared, never used", "<!DOCTYPE K [<!ENTITY e \"x\">]><K/>"},
        {"in an attribute", "<!DOCTYPE K [<!ENTITY e \"x\">]><K a=\"&e;\"/>"},
        {"parameter entity", "<!DOCTYPE K [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><K/>"},
        {"unparsed entity", "<!DOCTYPE K [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]><K/>"},
        {"declared outside, where it is not read", "<!DOCTYPE K SYSTEM \"k.dtd\"><K>&e;</K>"},
        {"undeclared", "<K>&e;</K>"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(xfXmlParseMemory(c.document), nullptr) << c.what;
        // The optional second argument must not open a way round the refusal, so every document is
        // tried with it as well.
        EXPECT_EQ(xfXmlParseMemory(c.document, true), nullptr) << c.what;
    }
    // Character references and the predefined entities are text; a DOCTYPE without entities is harmless.
    xfXmlDocument doc(
        xfXmlParseMemory("<!DOCTYPE K><K a=\"&quot;&#65;\">&lt;&amp;&gt;&apos;&#x42;&#233;</K>"));
    ASSERT_TRUE(doc);
    // Hexadecimal 42 is "B", decimal 233 is U+00E9 and decimal 65 is "A"; with the predefined
    // entities that gives the two expected strings.
    EXPECT_EQ(xfXmlGetNodeTextW(xmlDocGetRootElement(doc.get())),
              std::optional<std::wstring>(L"<&>'B\u00E9"));
    EXPECT_EQ(xfXmlGetPropW(xmlDocGetRootElement(doc.get()), "a"), std::optional<std::wstring>(L"\"A"));
}

TEST_F(xfXmlFixture, WalkersSkipEntityReferences) {
    // Parsing never yields one, so the tree is built by hand: an element, a reference to a declared entity,
    // an element. The reference's children point at the entity's declaration, which is no element.
    xfXmlDocument doc(xfXmlNewDocument());
    xmlNodePtr root = xfXmlNewDocNode(doc.get(), nullptr, "R", nullptr);
    xmlDocSetRootElement(doc.get(), root);
    // libxml2 keeps entity declarations in the document's internal subset, so the subset must
    // exist before the entity is added.
    xmlCreateIntSubset(doc.get(), reinterpret_cast<const xmlChar*>("R"), nullptr, nullptr);
    xmlAddDocEntity(doc.get(), reinterpret_cast<const xmlChar*>("x"), XML_INTERNAL_GENERAL_ENTITY, nullptr,
                    nullptr, reinterpret_cast<const xmlChar*>("text"));
    xfXmlNewChildW(root, nullptr, "A", L"1");
    // The name is looked up when the reference is created, so the entity has to be declared first;
    // only then do the reference's children point at the declaration.
    xmlNodePtr reference =
        xmlAddChild(root, xmlNewReference(doc.get(), reinterpret_cast<const xmlChar*>("&x;")));
    ASSERT_NE(reference, nullptr);
    // A condition of the test itself: without children on the reference, a walker that wrongly
    // descends into it would go unnoticed.
    ASSERT_NE(reference->children, nullptr);
    xfXmlNewChildW(root, nullptr, "B", L"2");

    std::vector<std::wstring> names;
    ZXMLNode n;
    // The walk must go from A straight to B. The reference sits between them and yields neither a
    // name nor a stop.
    for (bool more = ZXMLNode(root).GetFirstChild(n); more; more = n.GetNextSibling(n)) {
        std::wstring name;
        n.GetName(name);
        names.push_back(name);
        EXPECT_EQ(n.GetAttribute(L"V"), std::nullopt);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"B"}));
    ZXMLNode child;
    // Asking the reference itself for a child must not hand out the entity declaration as if it
    // were a node of the document.
    EXPECT_FALSE(ZXMLNode(reference).GetFirstChild(child));
    EXPECT_TRUE(child.IsNull());
    // A reference as the first child is passed over as well.
    xmlNodePtr first = root->children;
    // Unlinking comes first: xmlFreeNode alone would leave the root and the next sibling pointing
    // at freed memory. Afterwards the reference is the first child and B the first one a walker
    // may return.
    xmlUnlinkNode(first);
    xmlFreeNode(first);
    ASSERT_TRUE(ZXMLNode(root).GetFirstChild(child));
    std::wstring name;
    child.GetName(name);
    EXPECT_EQ(name, L"B");
}

// Values holding characters that no XML document can carry, as a user may paste them or a host field hold.
class xfXmlTextTest : public kvtest::EnvironmentTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, as env is used on the next line; tracing must be on
        // because the tests count reports in the trace.
        EnvironmentTest::SetUp();
        env->SetTraceEnabled(1);
    }
    void TearDown() override {
        xfXmlSetUtf8(0);
        EnvironmentTest::TearDown();
    }
    // The lines traced so far that report a replacement.
    [[nodiscard]] std::vector<std::string> Replacements() const {
        std::vector<std::string> lines;
        const fs::path traces = scratch.path() / "XDG_DATA_HOME" / "ZOL Srl" / "Kestrav400" / "TRACES";
        // No folder exists until something has been traced, and a directory_iterator on a missing
        // path throws.
        if (!fs::exists(traces)) {
            return lines;
        }
        for (const auto& e : fs::directory_iterator(traces)) {
            std::string all = kvtest::ReadFile(e.path());
            // Takes only lines ended by a line feed; a tail without one is not counted.
            for (std::size_t pos = 0, end; (end = all.find('\n', pos)) != std::string::npos; pos = end + 1) {
                const std::string line = all.substr(pos, end - pos);
                // These words in the traced message are what marks a report, so rewording the
                // message makes the counts in both tests come out as zero.
                if (line.find("cannot hold") != std::string::npos) {
                    lines.push_back(line);
                }
            }
        }
        return lines;
    }
};

// Each value (lone surrogates and values beyond Unicode included) with what a parser reads back, and what it
// reads back of the value's UTF-8 form given to a narrow helper (the conversion module has made U+FFFD of
// what UTF-8 cannot hold).
const struct {
    std::wstring value;
    std::wstring read;
    // The two results differ only for values UTF-8 cannot carry. "h", D800, "i" given wide is read
    // as "h?i"; given narrow it has already become "h", U+FFFD, "i", and U+FFFD is a legal XML
    // character that stays.
    std::wstring narrowRead;
} kControlTexts[] = {
    {L"a\u0001b", L"a?b", L"a?b"},
    {L"bs\u0008x\u001Fy\u000Bz\u000C", L"bs?x?y?z?", L"bs?x?y?z?"},
    {L"\uFFFE\uFFFF end", L"?? end", L"?? end"},
    {std::wstring{L'h', static_cast<wchar_t>(0xD800), L'i', static_cast<wchar_t>(0xDFFF), L'!',
                  static_cast<wchar_t>(0x110000)},
     L"h?i?!?", L"h\uFFFDi\uFFFD!\uFFFD"},
};

// Sends every value through each tree helper, counts the reports, then saves, parses and compares.
// One report is due per value, not per character: the second entry has four bad characters and
// still gives one line.
TEST_F(xfXmlTextTest, EveryWriterReplacesWhatADocumentCannotHoldAndTracesItOnce) {
    // Kept as they are: tab, line feed, DEL, a C1 control and characters beyond the Basic Multilingual Plane.
    const std::wstring allowed = L"t\tl\nd\u007Fc\u0085 \U0001F600 \uFFFD";
    for (int utf8 : {1, 0}) {
        SCOPED_TRACE(utf8);
        xfXmlSetUtf8(utf8);
        // The trace grows over both rounds of the loop, so only the difference from here on
        // belongs to this round.
        const std::size_t tracedBefore = Replacements().size();
        xfXmlDocument doc(xfXmlNewDocument());
        xmlNodePtr root = xfXmlNewDocNode(doc.get(), nullptr, "KVDOC", "\x01");
        xmlDocSetRootElement(doc.get(), root);
        // Starts at 1 for the "\x01" given to the root element above.
        int values = 1;
        for (const auto& c : kControlTexts) {
            const std::string narrow =
                xfToUtf8(c.value); // what the conversion module gives: lone halves lost
            xfXmlNewChildW(root, nullptr, "A", c.value);
            xfXmlNewChildWW(root, nullptr, L"B", c.value);
            xfXmlNewTextChildW(root, nullptr, "C", c.value);
            xfXmlNewTextChildWW(root, nullptr, L"D", c.value);
            // The element is created empty, so only the content set afterwards can cause a report.
            xfXmlSetContentW(xfXmlNewTextChild(root, nullptr, "E", nullptr), c.value);
            // F and G count twice each, once for their text and once for V. With A to E that makes
            // nine values in each pass.
            xfXmlSetPropW(xfXmlNewTextChild(root, nullptr, "F", "\x02"), "V", c.value);
            xfXmlSetProp(xfXmlNewChildWA(root, nullptr, L"G", "\x03"), "V", narrow.c_str());
            // The narrow form of lone surrogates holds U+FFFD already: nothing is left to replace there.
            values += c.narrowRead == xfFromUtf8(narrow) ? 8 : 9;
        }
        // The explicit length 3 carries the NUL into the string; built from the literal alone it
        // would end after "a".
        xfXmlNewChildW(root, nullptr, "NUL", std::wstring(L"a\0b", 3));
        xfXmlNewChildW(root, nullptr, "OK", allowed);
        // The first three entries give nine reports each and the surrogate entry eight, since its
        // narrow form is already legal: 1 + 27 + 8 = 36. NUL adds the last one, 37, and OK must
        // add none.
        EXPECT_EQ(Replacements().size() - tracedBefore, static_cast<std::size_t>(values + 1));

        const fs::path file = scratch.path() / "controls.xml";
        ASSERT_GT(xfXmlSaveFile(file, doc.get()), 0);
        EXPECT_TRUE(xmllintAccepts(file));
        xfXmlDocument parsed(xfXmlParseFile(file));
        ASSERT_TRUE(parsed);
        xmlNodePtr n = xmlDocGetRootElement(parsed.get());
        EXPECT_EQ(xfXmlGetTextW(n->children), L"?");
        // The root's own "?" is a text node in front of the elements, so the walk starts at its
        // next sibling.
        n = n->children->next;
        for (const auto& c : kControlTexts) {
            for (const char* name : {"A", "B", "C", "D", "E"}) {
                ASSERT_TRUE(xfXmlIsElement(n, name));
                EXPECT_EQ(xfXmlGetNodeTextW(n), std::optional<std::wstring>(c.read)) << name;
                n = n->next;
            }
            // n is now at F, whose text came from "\x02". G follows with its text from "\x03" and
            // its attribute from the narrow form.
            EXPECT_EQ(xfXmlGetNodeTextW(n), std::optional<std::wstring>(L"?"));
            EXPECT_EQ(xfXmlGetPropW(n, "V"), std::optional<std::wstring>(c.read));
            n = n->next;
            EXPECT_EQ(xfXmlGetNodeTextW(n), std::optional<std::wstring>(L"?"));
            EXPECT_EQ(xfXmlGetPropW(n, "V"), std::optional<std::wstring>(c.narrowRead));
            n = n->next;
        }
        EXPECT_EQ(xfXmlGetNodeTextW(n), std::optional<std::wstring>(L"a?b"));
        EXPECT_EQ(xfXmlGetNodeTextW(n->next), std::optional<std::wstring>(allowed));
    }
    // The value itself never reaches the trace: it may be a password.
    for (const std::string& line : Replacements()) {
        // Two samples stand for all values: the control character from the first entry and the
        // word "end" from the third. The message must therefore not contain that word itself.
        EXPECT_EQ(line.find('\x01'), std::string::npos);
        EXPECT_EQ(line.find("end"), std::string::npos);
    }
}

TEST_F(xfXmlTextTest, StreamingWriterReplacesWhatADocumentCannotHold) {
    for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
        SCOPED_TRACE(encoding);
        const std::size_t tracedBefore = Replacements().size();
        const fs::path file = scratch.path() / (std::string(encoding) + ".xml");
        ZXMLWriter w;
        ASSERT_EQ(w.Open(file, encoding), 1);
        w.WriteStartElement(L"STYLES", {{L"VER", L"\u0001"}});
        for (const auto& c : kControlTexts) {
            w.WriteElement(L"S", c.value, {{L"N", c.value}});
            // With false as last argument the element stays open, so it needs the WriteEndElement
            // below.
            w.WriteElementUtf8(L"U", "x\x1B", {}, false);
            // DEL is allowed in XML and stays, while 0x04 is replaced; the pair shows that not
            // every control character is touched.
            w.WriteAttribute(L"V", "\x7F\x04");
            w.WriteEndElement(L"U");
        }
        w.WriteEndElement(L"STYLES");
        w.Close();
        // One report for VER and four per entry: the text and attribute of S, the text of U and
        // the late attribute. Four entries give 1 + 16 = 17.
        EXPECT_EQ(Replacements().size() - tracedBefore, 1 + 4 * std::size(kControlTexts));
        EXPECT_TRUE(xmllintAccepts(file));

        ZXMLDocument doc;
        ASSERT_EQ(doc.Load(file), 0);
        ZXMLNode root = doc.GetRootElement(), n, text;
        EXPECT_EQ(root.GetAttribute(L"VER"), std::optional<std::wstring>(L"?"));
        bool more = root.GetFirstChild(n);
        for (const auto& c : kControlTexts) {
            ASSERT_TRUE(more);
            ASSERT_TRUE(n.GetFirstChild(text));
            EXPECT_EQ(text.GetText(), c.read);
            EXPECT_EQ(n.GetAttribute(L"N"), std::optional<std::wstring>(c.read));
            ASSERT_TRUE(n.GetNextSibling(n));
            // The attribute written after the open start tag lands in its text, escaped and clean.
            ASSERT_TRUE(n.GetFirstChild(text));
            EXPECT_EQ(text.GetText(), L"x? V=\"\u007F?\"");
            more = n.GetNextSibling(n);
        }
    }
}

// A refused name returns null and leaves the tree as it was; the checks on children and properties
// prove that no half-made node stays attached.
TEST_F(xfXmlTextTest, NamesThatCannotBeElementNamesMakeNothing) {
    xfXmlDocument doc(xfXmlNewDocument());
    EXPECT_EQ(xfXmlNewDocNode(doc.get(), nullptr, "1X", nullptr), nullptr);
    xmlNodePtr root = xfXmlNewDocNode(doc.get(), nullptr, "R", nullptr);
    xmlDocSetRootElement(doc.get(), root);
    // The rule is narrower than XML's own: "è" is a legal XML name and the colon is legal as well,
    // yet both are refused here.
    for (const wchar_t* name : {L"BAD NAME", L"1X", L"", L"a<b", L"x:y", L"-a", L"\u00E8", L"a\u0001"}) {
        EXPECT_EQ(xfXmlNewTextChildWW(root, nullptr, name, L"v"), nullptr);
        EXPECT_EQ(xfXmlNewChildWA(root, nullptr, name, "v"), nullptr);
        EXPECT_EQ(xfXmlSetPropWA(root, name, "v"), nullptr);
    }
    EXPECT_EQ(root->children, nullptr);
    EXPECT_EQ(root->properties, nullptr);
    for (const wchar_t* name : {L"_A", L"A.B-1", L"KVDOC", L"x"}) {
        EXPECT_NE(xfXmlNewTextChildWW(root, nullptr, name, L"v"), nullptr);
    }
}

// A character that is not allowed becomes an underscore, while one that is allowed but not in
// first place gets an underscore put before it: "a<b&c>" gives "a_b_c_", but "1X" gives "_1X".
// Different texts can end up with the same name, as "BAD NAME" and "BAD_NAME" would.
TEST_F(xfXmlTextTest, AnyTextMadeANameBecomesOneEveryWriterTakes) {
    const struct {
        const wchar_t* text;
        const wchar_t* name;
    } cases[] = {
        {L"KVDOC", L"KVDOC"},
        {L"A.B-1_x", L"A.B-1_x"},
        {L"BAD NAME", L"BAD_NAME"},
        {L"a<b&c>", L"a_b_c_"},
        {L"x:y", L"x_y"},
        {L"1X", L"_1X"},
        {L"-a", L"_-a"},
        {L".", L"_."},
        {L"\u00E8", L"_"},
        {L"a\u0001", L"a_"},
        {L"", L"_"},
        {L"_A", L"_A"},
        {L"\U0001F600z", L"_z"},
    };
    xfXmlDocument doc(xfXmlNewDocument());
    xmlNodePtr root = xfXmlNewDocNode(doc.get(), nullptr, "R", nullptr);
    xmlDocSetRootElement(doc.get(), root);
    for (const auto& c : cases) {
        const std::wstring made = xfXmlMakeValidName(c.text);
        EXPECT_EQ(made, c.name);
        // The result must pass both the validity check and a real writer, so the two cannot drift
        // apart unnoticed.
        EXPECT_TRUE(xfXmlIsValidName(xfToUtf8(made))) << xfToUtf8(made);
        EXPECT_NE(xfXmlNewTextChildWW(root, nullptr, made, L"v"), nullptr) << xfToUtf8(made);
    }
}

} // namespace
