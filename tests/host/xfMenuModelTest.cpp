// The menu model without a host: the tree of a menu file, the header, the header's time and the search
// for the single start entry.
#include "xfMenuModel.h"

#include "kvTestSupport.h"
#include "xfAttribute.h"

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
