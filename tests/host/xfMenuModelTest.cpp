// The menu model without a host: the tree of a menu file, the header, the header's time and the search
// for the single start entry.
#include "xfMenuModel.h"

#include "kvTestSupport.h"
#include "xfAttribute.h"
#include "xfText.h"
#include "xfXml.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(xfMenuModel, ReadsTheNestedTreeWithAttributesOnlyOnShortcutNodes) {
    xfMenuModel menu;
    ASSERT_EQ(menu.LoadFile(KV_TEST_DATA_DIR L"/menu-tree.xml"), 1);
    ASSERT_EQ(menu.GetNodes().size(), 2u); // other root children are no nodes
    const xfMenuNode& sales = *menu.GetNodes()[0];
    EXPECT_EQ(sales.TYPE, L"F");
    EXPECT_EQ(sales.TEXT, L"Vendite");
    EXPECT_EQ(sales.KEY, L"SALES");
    EXPECT_EQ(sales.LIB, L"KVDEMO");
    EXPECT_EQ(sales.attributes, nullptr);
    ASSERT_EQ(sales.children.size(), 2u);

    const xfMenuNode& orders = *sales.children[0];
    EXPECT_EQ(orders.content, L"CALL PGM(KVDEMO/ORDPGM)");
    EXPECT_EQ(orders.SRTCT, L"ORDINI");
    ASSERT_NE(orders.attributes, nullptr);
    ASSERT_NE(orders.attributes->FindAttribute(2001), nullptr);
    EXPECT_EQ(orders.attributes->FindAttribute(2001)->valueText, L"ALFA");
    EXPECT_EQ(orders.attributes->FindAttribute(2002)->valueText, L"BETA");

    // ATTRS of a node without a shortcut are dropped; its children are still read.
    const xfMenuNode& prices = *sales.children[1];
    EXPECT_EQ(prices.attributes, nullptr);
    ASSERT_EQ(prices.children.size(), 1u);
    EXPECT_EQ(prices.children[0]->content, L"WRKPRC");
    EXPECT_EQ(menu.GetNodes()[1]->content, L"WRKSTK");
}

// The menu is read as the parser goes, without a tree of the document; what it reads must be what the
// tree of the same document holds: each node's first text (blank text only when it is all the element
// holds), its attributes with references resolved, and only the XFMNODE elements directly below XFMDOC or
// another XFMNODE.
void ExpectSameAsTree(xmlNodePtr element, const xfMenuNode& node) {
    EXPECT_EQ(node.TEXT, xfXmlGetPropW(element, "TEXT").value_or(L""));
    EXPECT_EQ(node.KEY, xfXmlGetPropW(element, "KEY").value_or(L""));
    std::wstring first;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (xfXmlIsTextNode(child)) {
            first = xfXmlGetTextW(child);
            break;
        }
    }
    EXPECT_EQ(node.content, first) << "in " << xfToUtf8(node.TEXT);
    std::size_t at = 0;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (xfXmlIsElement(child, "XFMNODE")) {
            ASSERT_LT(at, node.children.size());
            ExpectSameAsTree(child, *node.children[at++]);
        }
    }
    EXPECT_EQ(at, node.children.size());
}

TEST(xfMenuModel, ReadsWhatTheTreeOfTheDocumentHolds) {
    const char* const menus[] = {
        // Pretty printed: the blanks between elements are no content, the command after a child is.
        "<XFMDOC>\n  <XFMNODE TYPE=\"F\" TEXT=\"A\">\n    <XFMNODE TYPE=\"P\" TEXT=\"B\">CALL X</XFMNODE>\n"
        "    CALL Y\n  </XFMNODE>\n</XFMDOC>",
        // Blanks alone are kept; blanks before a child are not.
        "<XFMDOC><XFMNODE TEXT=\"A\">   </XFMNODE><XFMNODE TEXT=\"B\">  <XFMNODE TEXT=\"C\"/></XFMNODE></XFMDOC>",
        // References in values and text; "&#38;" spelled out stays an "&".
        "<XFMDOC><XFMNODE TEXT=\"R&amp;D &lt;1&gt; &#38; &#233;\">CALL A&amp;B &#x20AC;</XFMNODE></XFMDOC>",
        // CDATA, a comment and an instruction split the text where the tree splits it.
        "<XFMDOC><XFMNODE TEXT=\"A\"><![CDATA[CALL <C>]]>tail</XFMNODE><XFMNODE TEXT=\"B\">one<!-- c -->two"
        "</XFMNODE><XFMNODE TEXT=\"C\"><?pi x?> after</XFMNODE><XFMNODE TEXT=\"D\">  <![CDATA[ in ]]></XFMNODE>"
        "</XFMDOC>",
        // Nodes inside other elements are not the menu's; neither are nodes outside XFMDOC.
        "<XFMDOC><OTHER><XFMNODE TEXT=\"X\"/></OTHER><XFMNODE TEXT=\"A\"><ATTRS><XFMNODE TEXT=\"Y\"/></ATTRS>"
        "<XFMNODE TEXT=\"B\"/></XFMNODE></XFMDOC>",
        // Names with a prefix are read by their local name, as the tree names them.
        "<XFMDOC xmlns:m=\"urn:m\"><m:XFMNODE m:TEXT=\"A\" KEY=\"K\">x</m:XFMNODE></XFMDOC>",
    };
    for (const char* text : menus) {
        SCOPED_TRACE(text);
        xfMenuModel menu;
        ASSERT_EQ(menu.LoadBytes(text), 1);
        xfXmlDocument doc(xfXmlParseMemory(text));
        ASSERT_TRUE(doc);
        std::size_t at = 0;
        for (xmlNodePtr child = xmlDocGetRootElement(doc.get())->children; child != nullptr; child = child->next) {
            if (xfXmlIsElement(child, "XFMNODE")) {
                ASSERT_LT(at, menu.GetNodes().size());
                ExpectSameAsTree(child, *menu.GetNodes()[at++]);
            }
        }
        EXPECT_EQ(at, menu.GetNodes().size());
    }
    // A root other than XFMDOC parses into an empty menu.
    xfMenuModel menu;
    ASSERT_EQ(menu.LoadBytes("<XFMDOC><XFMNODE TEXT=\"A\"/></XFMDOC>"), 1);
    EXPECT_EQ(menu.LoadBytes("<MENU><XFMNODE TEXT=\"A\"/></MENU>"), 1);
    EXPECT_TRUE(menu.GetNodes().empty());
}

// An ATTR's value is its content when that starts with text, as for every attribute element.
TEST(xfMenuModel, ReadsTheShortcutAttributesOfANode) {
    xfMenuModel menu;
    ASSERT_EQ(menu.LoadBytes("<XFMDOC><XFMNODE TEXT=\"A\" SRTCT=\"S\"><ATTRS>\n"
                             "<ATTR XFATYP=\"2001\"> ALFA &amp; B</ATTR>\n"
                             "<ATTR XFATYP=\"2002\"><!-- c --><![CDATA[GAMMA]]></ATTR>\n"
                             "<ATTR XFATYP=\"2003\"><X/>late</ATTR>\n"
                             "<ATTR>no id</ATTR></ATTRS></XFMNODE></XFMDOC>"),
              1);
    const xfMenuNode& node = *menu.GetNodes().at(0);
    ASSERT_NE(node.attributes, nullptr);
    ASSERT_NE(node.attributes->FindAttribute(2001), nullptr);
    EXPECT_EQ(node.attributes->FindAttribute(2001)->valueText, L" ALFA & B");
    ASSERT_NE(node.attributes->FindAttribute(2002), nullptr);
    EXPECT_EQ(node.attributes->FindAttribute(2002)->valueText, L"GAMMA");
    ASSERT_NE(node.attributes->FindAttribute(2003), nullptr);
    EXPECT_EQ(node.attributes->FindAttribute(2003)->valueText, L"");
}

TEST(xfMenuModel, AFileThatDoesNotParseLeavesTheTreeAsItWas) {
    xfMenuModel menu;
    ASSERT_EQ(menu.LoadFile(KV_TEST_DATA_DIR L"/menu-tree.xml"), 1);
    EXPECT_EQ(menu.LoadBytes("<XFMDOC><XFMNODE TYPE=\"D\""), 0);
    EXPECT_EQ(menu.LoadFile(L""), 0);
    EXPECT_EQ(menu.LoadFile(KV_TEST_DATA_DIR L"/no-such-menu.xml"), 0);
    EXPECT_EQ(menu.GetNodes().size(), 2u);
    // An entity is never expanded into a caption.
    menu.LoadBytes("<!DOCTYPE x [<!ENTITY e \"BOOM\">]><XFMDOC><XFMNODE TEXT=\"&e;\"/></XFMDOC>");
    for (const auto& node : menu.GetNodes()) {
        EXPECT_EQ(node->TEXT.find(L"BOOM"), std::wstring::npos);
    }
}

TEST(xfMenuModel, GetSingleDirectNode) {
    const struct {
        const char* name;
        const char* menu;
        const wchar_t* expected; // KEY of the hit, or null
    } cases[] = {
        {"one D deep below", R"(<XFMDOC><XFMNODE TYPE="F" KEY="T"><XFMNODE TYPE="F" KEY="A">
            <XFMNODE TYPE="P" KEY="P1"/><XFMNODE TYPE="F" KEY="B"><XFMNODE TYPE="D" KEY="D1"/></XFMNODE>
            </XFMNODE></XFMNODE></XFMDOC>)",
         L"D1"},
        {"two D", R"(<XFMDOC><XFMNODE TYPE="F" KEY="T"><XFMNODE TYPE="D" KEY="D1"/>
            <XFMNODE TYPE="F" KEY="A"><XFMNODE TYPE="D" KEY="D2"/></XFMNODE></XFMNODE></XFMDOC>)",
         nullptr},
        {"several top nodes", R"(<XFMDOC><XFMNODE TYPE="D" KEY="D1"/><XFMNODE TYPE="P" KEY="P"/></XFMDOC>)",
         nullptr},
        {"no top node", "<XFMDOC/>", nullptr},
        {"no D at all", R"(<XFMDOC><XFMNODE TYPE="F"><XFMNODE TYPE="P" KEY="P"/></XFMNODE></XFMDOC>)",
         nullptr},
        {"the top node itself", R"(<XFMDOC><XFMNODE TYPE="D" KEY="TOP"/></XFMDOC>)", L"TOP"},
        // The outer "D" ends the search down its branch: the inner one is never seen.
        {"D under D", R"(<XFMDOC><XFMNODE TYPE="F"><XFMNODE TYPE="D" KEY="OUTER">
            <XFMNODE TYPE="D" KEY="INNER"/></XFMNODE></XFMNODE></XFMDOC>)",
         L"OUTER"},
        {"lower-case d is no D",
         R"(<XFMDOC><XFMNODE TYPE="F"><XFMNODE TYPE="d" KEY="X"/></XFMNODE></XFMDOC>)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xfMenuModel menu;
        ASSERT_EQ(menu.LoadBytes(c.menu), 1);
        const xfMenuNode* hit = menu.GetSingleDirectNode();
        if (c.expected == nullptr) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->KEY, c.expected);
        }
    }
}

TEST(xfMenuModel, ParsesTheHeader) {
    xfMenuModel menu;
    EXPECT_EQ(
        menu.ParseMenuHeader("<XFMDOC><MNULIB>KVDEMO</MNULIB><MNUNAME>MAIN</MNUNAME><COMPID>007</COMPID>"
                             "<MNUFDATE>240115</MNUFDATE><MNUFTIME>093000</MNUFTIME>"
                             "<USEMNUTREE>No</USEMNUTREE></XFMDOC>"),
        1);
    EXPECT_EQ(menu.GetMNULIB(), L"KVDEMO");
    EXPECT_EQ(menu.GetMNUNAME(), L"MAIN");
    EXPECT_EQ(menu.GetCOMPID(), L"007");
    EXPECT_EQ(menu.GetMNUFDATE(), L"240115");
    EXPECT_EQ(menu.GetMNUFTIME(), L"093000");
    EXPECT_EQ(menu.GetUseTree(), 0);
    EXPECT_EQ(menu.ParseMenuHeader("<KVDOC/>"), 0);
    EXPECT_EQ(menu.ParseMenuHeader("not xml"), 0);
    EXPECT_EQ(menu.ParseMenuHeader(""), 0);
    EXPECT_EQ(menu.GetMNUNAME(), L"MAIN"); // what did not parse changed nothing
}

TEST(xfMenuModel, HeaderTimeIsLocalTimeOfTwoDigitParts) {
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 0;
    local.tm_mday = 15;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    EXPECT_EQ(xfMenuModel::HeaderTime(L"240115", L"093000"), std::mktime(&local));
    const struct {
        const wchar_t* date;
        const wchar_t* time;
    } unusable[] = {
        {L"", L"093000"},       {L"240115", L""},       {L"24011", L"093000"},  {L"2401150", L"093000"},
        {L"24A115", L"093000"}, {L"241315", L"093000"}, {L"240100", L"093000"}, {L"240431", L"093000"},
        {L"240115", L"243000"}, {L"240115", L"096000"}, {L"240115", L"-93000"},
    };
    for (const auto& u : unusable) {
        EXPECT_EQ(xfMenuModel::HeaderTime(u.date, u.time), 0) << u.date << " " << u.time;
    }
}

} // namespace
