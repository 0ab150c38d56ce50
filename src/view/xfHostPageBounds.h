#pragma once
// What a host page (a help page, a document field's web archive) may hold before a text document lays it
// out. The document's layout grows much faster than the page: forty tables nested in one another, some
// seven hundred bytes, hold the user-interface thread for minutes. Every viewer of a host page measures it
// here first, in one pass over its text and whatever it holds: how deep its elements nest, how many tables
// and how many elements it has, how long its text is. A page within the bounds is shown as it is; a page
// past them is shown as its plain text, taken in the same pass.
// No Qt here: the fuzz build measures pages without the user interface.
#include <cstddef>
#include <string>
#include <string_view>

struct xfHostPageLimits {
    // Elements open inside one another (void elements and those a browser closes by themselves do not
    // count).
    std::size_t depth = 16;
    // Tables open inside one another: each level costs the layout about twice the time of the one inside.
    // (Each table nests three elements, its own, a row's and a cell's: five tables reach the depth.)
    std::size_t tableDepth = 5;
    std::size_t tables = 200;
    std::size_t elements = 5000;
    // Characters of text (one for each entity); the plain text of a page past the bounds is cut to this many.
    std::size_t text = 100000;
    // Characters of text without a blank between them: a line that cannot be broken is laid out again for
    // each character. The plain text breaks its lines at this many.
    std::size_t word = 2000;
    // The layout's work: each element counts 1 and each character of text 1/16, doubled for each table it
    // lies in (a table lays out what it holds about twice). At this many a page takes the layout about a
    // second.
    std::size_t layout = 12000;
};

struct xfHostPageMeasure {
    std::size_t depth = 0;      // the deepest nesting met (counting stops one past the bound)
    std::size_t tableDepth = 0; // the deepest nesting of tables met
    std::size_t tables = 0;     // the tables met
    std::size_t elements = 0; // the elements met (start tags)
    std::size_t text = 0;       // the characters of text met
    std::size_t word = 0;       // the longest run of text without a blank met
    std::size_t layout = 0;     // the layout's work met (see xfHostPageLimits::layout)
    bool within = true;         // every measure within its bound
};

// The page measured against the limits. Linear in the page's length, whatever it holds; stops early once a
// bound is passed when no plain text is asked for.
[[nodiscard]] xfHostPageMeasure xfMeasureHostPage(std::u16string_view page, const xfHostPageLimits& limits = {});

// The page's plain text, as a page past the bounds is shown: the text between its tags with the common
// entities read, a line break for each element that breaks a line (paragraphs, rows, items, breaks,
// headings), blank space collapsed as a browser collapses it, the text of scripts, styles and comments left
// out; lines broken at limits.word characters, at most limits.text characters. Linear in the page's length.
[[nodiscard]] std::u16string xfHostPagePlainText(std::u16string_view page, const xfHostPageLimits& limits = {});
