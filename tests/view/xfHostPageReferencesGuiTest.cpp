// The names a host page's references are looked up by: resolved against the page's place as a browser
// resolves them, and only ever compared with the names of the parts that came with the page. What a host
// page may hold before a text document lays it out: measured in one pass, nesting as a browser builds it; a
// page past a bound shows as its plain text under a word to the user, never as its HTML.
#include "xfHostPageBounds.h"
#include "xfHostPageReferences.h"
#include "xfHostPageResources.h"

#include <QTextBrowser>
#include <QTextFrame>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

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

std::u16string Repeat(std::u16string_view piece, std::size_t times) {
    std::u16string result;
    result.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        result += piece;
    }
    return result;
}

std::u16string Nested(std::u16string_view open, std::u16string_view close, std::size_t levels) {
    return Repeat(open, levels) + u"x" + Repeat(close, levels);
}

TEST(xfHostPageBounds, EachBoundHoldsAtItsValueAndIsPassedOnePastIt) {
    const xfHostPageLimits limits;
    const struct {
        const char* what;
        std::u16string at;   // on the bound: shown
        std::u16string past; // one past it: text
    } cases[] = {
        {"nested elements", Nested(u"<div>", u"</div>", limits.depth),
         Nested(u"<div>", u"</div>", limits.depth + 1)},
        {"nested tables", Nested(u"<table><tr><td>", u"</td></tr></table>", limits.tableDepth),
         Nested(u"<table><tr><td>", u"</td></tr></table>", limits.tableDepth + 1)},
        {"tables", Repeat(u"<table><tr><td>x</table>", limits.tables),
         Repeat(u"<table><tr><td>x</table>", limits.tables + 1)},
        {"elements", Repeat(u"<b>x</b> ", limits.elements), Repeat(u"<b>x</b> ", limits.elements + 1)},
        {"text", Repeat(u"x ", limits.text), Repeat(u"x ", limits.text + 1)},
        {"one word", std::u16string(limits.word, u'x'), std::u16string(limits.word + 1, u'x')},
        // Text four tables deep: each character is a sixteenth of an element, sixteen times over; the
        // tables and their rows and cells themselves make 75.
        {"layout", Repeat(u"<table><tr><td>", 4) + Repeat(u"x ", limits.layout - 75),
         Repeat(u"<table><tr><td>", 4) + Repeat(u"x ", limits.layout - 74)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(xfMeasureHostPage(c.at).within) << c.what;
        EXPECT_FALSE(xfMeasureHostPage(c.past).within) << c.what;
    }
}

TEST(xfHostPageBounds, NestingIsCountedAsABrowserBuildsIt) {
    const struct {
        std::u16string page;
        std::size_t depth;
    } cases[] = {
        // Void elements and end tags of elements never opened do not nest.
        {Repeat(u"<br><img src=a.png><hr/><input>", 100), 0},
        {u"</div></div><p>x", 1},
        // Elements whose end tag may be left out close at the next of their kind.
        {u"<ul>" + Repeat(u"<li>x", 100) + u"</ul>", 2},
        {u"<table>" + Repeat(u"<tr><td>a<td>b", 100) + u"</table>", 3},
        {u"<table>" + Repeat(u"<tbody><tr><td><b>a<th>b", 100) + u"</table>", 5},
        {Repeat(u"<p>a", 100), 1},
        {u"<dl>" + Repeat(u"<dt>a<dd>b", 100) + u"</dl>", 2},
        // An end tag closes what opened inside its element.
        {Repeat(u"<div><b><i>x</div>", 100), 3},
        // A tag's quoted attribute may hold ">"; comments and scripts hold no elements.
        {u"<div title=\"<div><div>\">x</div><!-- <div><div> --><script><div><div></script>", 1},
        {u"<DIV><Div><div>x", 3},
    };
    for (const auto& c : cases) {
        const xfHostPageMeasure measure = xfMeasureHostPage(c.page);
        EXPECT_EQ(measure.depth, c.depth) << std::string(c.page.begin(), c.page.end());
        EXPECT_TRUE(measure.within);
    }
}

TEST(xfHostPageBounds, ThePlainTextIsThePagesTextLineByLine) {
    const xfHostPageLimits limits;
    const struct {
        std::u16string page;
        std::u16string text;
    } cases[] = {
        {u"<html><head><title>T</title><style>p{}</style></head><body><h1>Codice  cliente</h1>"
         u"<p>Il <b>codice</b>\n del cliente.<br>Obbligatorio &amp; &lt;unico&gt; &#232;&#x20AC;</p>"
         u"<!-- nota --><script>alert(1)</script><table><tr><td>a</td><td>b</td></tr><tr><td>c</table>",
         u"Codice cliente\nIl codice del cliente.\nObbligatorio & <unico> \u00e8\u20ac\na b\nc"},
        {u"&unknown; &#xZZ; & a", u"&unknown; &#xZZ; & a"},
        {u"<div title='a>b'>x</div", u"x"},
        {u"<<>>x<", u"<<>>x<"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfHostPagePlainText(c.page), c.text) << std::string(c.page.begin(), c.page.end());
    }
    // A line that cannot be broken is broken at the word's bound; the text stops at its bound.
    const std::u16string word = xfHostPagePlainText(std::u16string(limits.word * 2 + 1, u'x'));
    EXPECT_EQ(word, std::u16string(limits.word, u'x') + u"\n" + std::u16string(limits.word, u'x') + u"\nx");
    EXPECT_EQ(xfHostPagePlainText(Repeat(u"<p>xy</p>", limits.text)).size(), limits.text);
}

TEST(xfHostPageBounds, AHugeHostilePageIsMeasuredAndReadInLinearTime) {
    // A few megabytes of each shape a page may take: nested without end, unterminated, all entities.
    const std::u16string pages[] = {
        Repeat(u"<div>", 400000),
        Repeat(u"<table><tr><td>", 200000),
        Repeat(u"</div>", 400000),
        u"<div title=\"" + Repeat(u"<div>", 400000),
        u"<!--" + Repeat(u"<div>", 400000),
        u"<script>" + Repeat(u"</scrip", 400000),
        Repeat(u"&#9999999999;&amp", 200000),
        Repeat(u"<li>", 500000),
    };
    // Measured whole (no bound stops it early): quadratic in any of them would hold the suite for hours.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    const xfHostPageLimits unbounded{kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    for (const std::u16string& page : pages) {
        EXPECT_TRUE(xfMeasureHostPage(page, unbounded).within);
        EXPECT_LE(xfHostPagePlainText(page, unbounded).size(), page.size());
    }
}

TEST(xfHostPageBounds, APagePastTheBoundsShowsAsItsTextUnderAWord) {
    QTextBrowser viewer;
    const std::u16string nested = Nested(u"<table><tr><td>", u"</td></tr></table>", 40);
    const QString page = QString::fromStdU16String(u"<p>Codice <b>cliente</b></p>" + nested);
    EXPECT_FALSE(xfSetHostPage(viewer, page));
    EXPECT_EQ(viewer.toPlainText(),
              QString::fromStdWString(kHostPageShownAsText) + QStringLiteral("\n\nCodice cliente\nx"));
    EXPECT_EQ(viewer.document()->rootFrame()->childFrames().size(), 0);

    EXPECT_TRUE(xfSetHostPage(viewer, QStringLiteral("<p>Codice <b>cliente</b></p><table><tr><td>x</table>")));
    EXPECT_EQ(viewer.toPlainText(), QStringLiteral("Codice cliente\nx\n"));
    EXPECT_EQ(viewer.document()->rootFrame()->childFrames().size(), 1);
}

} // namespace
