// The names a host page's references are looked up by: resolved against the page's place as a browser
// resolves them, and only ever compared with the names of the parts that came with the page.
#include "xfHostPageReferences.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(xfHostPageReferences, ReferencesResolveAgainstThePagesPlaceAsABrowserResolvesThem) {
    const char* base = "http://a/b/c/d;p?q";
    const struct {
        const char* reference;
        const char* resolved;
    } cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"", "http://a/b/c/d;p?q"},
        {"..", "http://a/b/"},
        {"../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfResolveHostReference(base, c.reference), c.resolved) << c.reference;
    }
    // A page without a place of its own resolves nothing; a bare path never reads as an authority.
    EXPECT_EQ(xfResolveHostReference("", "logo.png"), "");
    EXPECT_EQ(xfResolveHostReference("page.htm", "logo.png"), "");
    EXPECT_EQ(xfResolveHostReference("a:", "/.//g"), "a:/.//g");
    EXPECT_EQ(xfResolveHostReference(base, std::string(kHostReferenceMaxLength + 1, 'g')), "");
}

TEST(xfHostPageReferences, OnlyThePartsThatCameWithThePageAreFound) {
    const std::map<std::string, std::string, std::less<>> parts = {
        {"http://kvdemo.example/offerta/logo.png", "logo"},
        {"cid:firma", "firma"},
    };
    const xfHostPartFinder find = [&parts](std::string_view name) -> const std::string* {
        const auto found = parts.find(name);
        return found != parts.end() ? &found->second : nullptr;
    };
    const std::string page = "http://kvdemo.example/offerta/page.htm";
    const struct {
        const char* reference;
        const char* found; // nullptr: none
    } cases[] = {
        {"logo.png", "logo"},
        {"./sub/../logo.png", "logo"},
        {"http://kvdemo.example/offerta/logo.png", "logo"},
        {"cid:firma", "firma"},
        {"file:///dev/zero", nullptr},
        {"/dev/zero", nullptr},
        {"file:///home/user/logo.png", nullptr},
        {"../../../../../../etc/passwd", nullptr},
        {"http://127.0.0.1:9/track.gif", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::string* found = xfFindHostPagePart(c.reference, page, find);
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr) << c.reference;
        } else {
            ASSERT_NE(found, nullptr) << c.reference;
            EXPECT_EQ(*found, c.found) << c.reference;
        }
        // A page that came alone finds nothing.
        EXPECT_EQ(xfFindHostPagePart(c.reference, page, xfHostPartFinder()), nullptr) << c.reference;
    }
}

} // namespace
