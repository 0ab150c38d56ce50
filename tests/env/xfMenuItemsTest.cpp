// The menu tree built from command captions that are paths: submenus shared by their names, leaves never
// merged, and the lookup of a child by its exact text.
#include "xfMenuItems.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Compares the tree twice, by texts and by ids. The ids are needed because leaves with equal
// captions look alike in the texts, and just their numbers show which command stands where.
TEST(xfMenuItems, CaptionPathsBecomeSubmenusSharedByName) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::wstring, int>> commands;
        const wchar_t* texts;
        const wchar_t* ids;
    };
    // Braces hold a submenu's children, and submenus appear by name in the id form too. In the
    // first case "A/B/x" makes A, B and x; "A/y" then finds A and adds y beside B; "z" has no
    // separator and stays at the top.
    const Case cases[] = {
        {"nested paths",
         {{L"A/B/x", 15001}, {L"A/y", 15002}, {L"z", 15003}},
         L"A{B{x}, y}, z",
         L"A{B{15001}, 15002}, 15003"},
        {"leaves are never merged",
         {{L"x", 1}, {L"x", 2}, {L"A/x", 3}, {L"A/x", 4}},
         L"x, x, A{x, x}",
         L"1, 2, A{3, 4}"},
        {"a later path reuses the first child of its name",
         {{L"A/x", 1}, {L"B", 2}, {L"A/y", 3}},
         L"A{x, y}, B",
         L"A{1, 3}, 2"},
        {"a caption holding a closing tag keeps it: its \"</\" separates nothing",
         {{L"Clienti/<b>Nuovo</b>", 1}, {L"</b>", 2}},
         L"Clienti{<b>Nuovo</b>}, </b>",
         L"Clienti{1}, 2"},
        {"empty", {}, L"", L""},
    };
    for (const Case& c : cases) {
        xfMenuItems menu;
        menu.AddFromList(c.commands);
        EXPECT_EQ(menu.DescribeTexts(), c.texts) << c.what;
        EXPECT_EQ(menu.DescribeIds(), c.ids) << c.what;
    }
}

TEST(xfMenuItems, FindChildTakesTheExactTextAndDeleteChildrenEmptiesTheTree) {
    xfMenuItems menu;
    menu.AddPath(L"Clienti/Visualizza", 15001);
    menu.AddPath(L"Clienti/Modifica", 15002);
    ASSERT_NE(menu.FindChild(L"Clienti"), nullptr);
    // Unlike profile keys, menu texts are compared with their case, so captions differing in case
    // make separate submenus.
    EXPECT_EQ(menu.FindChild(L"clienti"), nullptr);
    // Two children under one parent show that the second path reused the submenu of the first.
    EXPECT_EQ(menu.FindChild(L"Clienti")->GetChildren().size(), 2u);
    menu.DeleteChildren();
    EXPECT_FALSE(menu.HasChildren());
}

TEST(xfMenuItems, ACaptionsLastPartFollowsItsLastSeparator) {
    // A slash right after "<" belongs to a closing tag and does not separate. So
    // "<i>a</i>/<b>x</b>" splits at its middle slash alone, "</b></i>" stays whole, and a caption
    // ending in a separator has an empty last part.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Clienti/Visualizza", L"Visualizza"}, {L"A/B/x", L"x"},          {L"x", L"x"},
        {L"A/", L""},                          {L"/x", L"x"},              {L"A/<b>x</b>", L"<b>x</b>"},
        {L"<i>a</i>/<b>x</b>", L"<b>x</b>"},   {L"</b></i>", L"</b></i>"}, {L"", L""},
    };
    for (const auto& [caption, leaf] : cases) {
        EXPECT_EQ(xfCaptionLeaf(caption), leaf) << std::wstring(caption);
    }
}
