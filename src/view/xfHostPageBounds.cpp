#include "xfHostPageBounds.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// A tag's name as compared: its first letters in lower case. Longer names are read whole and compared by
// these alone; no element a text document knows has a longer name.
constexpr std::size_t kNameLength = 12;
using TagName = std::array<char, kNameLength + 1>;

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool Is(const TagName& name, std::string_view what) {
    return std::string_view(name.data()) == what;
}

bool IsAny(const TagName& name, std::initializer_list<std::string_view> what) {
    return std::any_of(what.begin(), what.end(), [&](std::string_view w) { return Is(name, w); });
}

bool IsVoid(const TagName& name) {
    return IsAny(name, {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input",
                        "isindex", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// The elements whose text is no text of the page: skipped to their end tag.
bool IsRawText(const TagName& name) {
    return IsAny(name, {"script", "style", "title", "textarea", "xmp"});
}

// The elements that start a line of their own in the plain text.
bool BreaksLine(const TagName& name) {
    return IsAny(name, {"address", "blockquote", "br", "center", "dd", "div", "dl", "dt", "h1", "h2", "h3",
                        "h4", "h5", "h6", "hr", "li", "ol", "p", "pre", "table", "tr", "ul"});
}

// The elements that close an open paragraph, as a browser closes it.
bool ClosesParagraph(const TagName& name) {
    return BreaksLine(name) && !Is(name, "br");
}

// The page's parts, in order: the scanner calls its reader for each start tag, end tag and character of
// text (entities read). Each character of the page is looked at a bounded number of times.
template <typename Reader>
void Scan(std::u16string_view page, Reader& reader) {
    const std::size_t size = page.size();
    std::size_t i = 0;
    auto readName = [&](std::size_t& at) {
        TagName name{};
        std::size_t n = 0;
        while (at < size && !IsSpace(page[at]) && page[at] != u'>' && page[at] != u'/') {
            if (n < kNameLength) {
                const char16_t c = page[at];
                name[n++] = c < 0x80 ? static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c) : '?';
            }
            ++at;
        }
        return name;
    };
    // Past the attributes (quoted values may hold ">") to the tag's end; whether it ends in "/>".
    auto skipTag = [&](std::size_t& at) {
        char16_t quote = 0;
        bool closed = false;
        while (at < size) {
            const char16_t c = page[at++];
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return closed;
            } else if (!IsSpace(c)) {
                closed = c == u'/';
            }
        }
        return closed;
    };
    // Past the end tag of a raw-text element, or to the page's end.
    auto skipRawText = [&](std::size_t& at, const TagName& name) {
        const std::string_view end(name.data());
        while (at < size) {
            if (page[at] == u'<' && at + 1 < size && page[at + 1] == u'/') {
                std::size_t k = 0;
                while (k < end.size() && at + 2 + k < size &&
                       (page[at + 2 + k] | 0x20) == static_cast<char16_t>(end[k])) {
                    ++k;
                }
                if (k == end.size()) {
                    at += 2 + k;
                    skipTag(at);
                    return;
                }
            }
            ++at;
        }
    };
    while (i < size && !reader.Done()) {
        const char16_t c = page[i];
        if (c == u'<' && i + 1 < size) {
            const char16_t next = page[i + 1];
            if (IsAsciiLetter(next)) {
                i += 1;
                const TagName name = readName(i);
                const bool selfClosed = skipTag(i);
                reader.Start(name, selfClosed);
                if (IsRawText(name) && !selfClosed) {
                    skipRawText(i, name);
                }
                continue;
            }
            if (next == u'/' && i + 2 < size && IsAsciiLetter(page[i + 2])) {
                i += 2;
                const TagName name = readName(i);
                skipTag(i);
                reader.End(name);
                continue;
            }
            if (next == u'!' && page.substr(i, 4) == u"<!--") {
                const std::size_t end = page.find(u"-->", i + 4);
                i = end == std::u16string_view::npos ? size : end + 3;
                continue;
            }
            if (next == u'!' || next == u'?' || next == u'/') {
                i += 2;
                skipTag(i);
                continue;
            }
        }
        if (c == u'&') {
            // An entity: a bounded name, else the ampersand as written.
            std::size_t k = i + 1;
            while (k < size && k - i <= 10 && page[k] != u';' && (IsAsciiLetter(page[k]) || page[k] == u'#' ||
                                                                 (page[k] >= u'0' && page[k] <= u'9'))) {
                ++k;
            }
            if (k < size && page[k] == u';' && k > i + 1) {
                const std::u16string_view entity = page.substr(i + 1, k - i - 1);
                char32_t value = 0;
                if (entity == u"amp") {
                    value = U'&';
                } else if (entity == u"lt") {
                    value = U'<';
                } else if (entity == u"gt") {
                    value = U'>';
                } else if (entity == u"quot") {
                    value = U'"';
                } else if (entity == u"apos") {
                    value = U'\'';
                } else if (entity == u"nbsp") {
                    value = U' ';
                } else if (entity[0] == u'#' && entity.size() > 1) {
                    const bool hex = entity[1] == u'x' || entity[1] == u'X';
                    for (std::size_t d = hex ? 2 : 1; d < entity.size() && value <= 0x10FFFF; ++d) {
                        const char16_t digit = entity[d] | 0x20;
                        if (digit >= u'0' && digit <= u'9') {
                            value = value * (hex ? 16 : 10) + (digit - u'0');
                        } else if (hex && digit >= u'a' && digit <= u'f') {
                            value = value * 16 + (digit - u'a' + 10);
                        } else {
                            value = 0;
                            break;
                        }
                    }
                    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
                        value = 0xFFFD;
                    }
                }
                if (value != 0) {
                    if (value > 0xFFFF) {
                        reader.Text(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
                        reader.Text(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
                    } else {
                        reader.Text(static_cast<char16_t>(value));
                    }
                    i = k + 1;
                    continue;
                }
            }
        }
        reader.Text(c);
        ++i;
    }
}

// Measures nesting as a browser builds it: an end tag closes the open element of its name with those
// opened inside it; an element whose end tag may be left out is closed by the next of its kind.
class Measurer {
public:
    explicit Measurer(const xfHostPageLimits& limits) : m_limits(limits) {
        m_open.reserve(limits.depth + 1);
    }

    bool Done() const { return !m_measure.within; }

    void Start(const TagName& name, bool /*selfClosed*/) {
        ++m_measure.elements;
        if (Is(name, "table")) {
            ++m_measure.tables;
        }
        Work(kUnitsPerElement);
        if (m_measure.elements > m_limits.elements || m_measure.tables > m_limits.tables) {
            m_measure.within = false;
        }
        if (!m_measure.within) {
            return;
        }
        if (IsVoid(name)) {
            return;
        }
        if (ClosesParagraph(name)) {
            CloseImplied({"p"}, {"table", "td", "th", "li", "div", "blockquote"});
        }
        if (IsAny(name, {"li"})) {
            CloseImplied({"li"}, {"ul", "ol", "table"});
        } else if (IsAny(name, {"dt", "dd"})) {
            CloseImplied({"dt", "dd"}, {"dl", "table"});
        } else if (IsAny(name, {"td", "th"})) {
            CloseImplied({"td", "th"}, {"tr", "table"});
        } else if (Is(name, "tr")) {
            CloseImplied({"tr"}, {"table", "thead", "tbody", "tfoot"});
        } else if (IsAny(name, {"thead", "tbody", "tfoot"})) {
            CloseImplied({"thead", "tbody", "tfoot"}, {"table"});
        } else if (Is(name, "option")) {
            CloseImplied({"option"}, {"select"});
        }
        // The stack never holds more than one past the bound: reaching it ends the measure.
        m_open.push_back(name);
        m_measure.depth = std::max(m_measure.depth, m_open.size());
        if (Is(name, "table")) {
            ++m_openTables;
            m_measure.tableDepth = std::max(m_measure.tableDepth, m_openTables);
        }
        if (m_open.size() > m_limits.depth || m_measure.tableDepth > m_limits.tableDepth) {
            m_measure.within = false;
        }
    }

    void End(const TagName& name) {
        for (std::size_t k = m_open.size(); k > 0; --k) {
            if (m_open[k - 1] == name) {
                CloseFrom(k - 1);
                return;
            }
        }
    }

    void Text(char16_t c) {
        if (IsSpace(c)) {
            m_word = 0;
            return;
        }
        ++m_measure.text;
        m_measure.word = std::max(m_measure.word, ++m_word);
        Work(1);
        if (m_measure.text > m_limits.text || m_measure.word > m_limits.word) {
            m_measure.within = false;
        }
    }

    [[nodiscard]] const xfHostPageMeasure& Result() const { return m_measure; }

private:
    // The layout's work in sixteenths: an element is 16, a character 1, doubled for each open table.
    static constexpr std::size_t kUnitsPerElement = 16;

    void Work(std::size_t units) {
        // Open tables never pass the bound by more than one, far below the width of the count.
        m_work = std::min(m_work + (units << std::min<std::size_t>(m_openTables, 40)),
                          std::numeric_limits<std::size_t>::max() / 2);
        m_measure.layout = m_work / kUnitsPerElement;
        if (m_measure.layout > m_limits.layout) {
            m_measure.within = false;
        }
    }

    void CloseFrom(std::size_t k) {
        m_openTables -= static_cast<std::size_t>(
            std::count_if(m_open.begin() + static_cast<std::ptrdiff_t>(k), m_open.end(),
                          [](const TagName& open) { return Is(open, "table"); }));
        m_open.resize(k);
    }

    // Closes the nearest open element named in closes, with those opened inside it, unless an element named
    // in scope stands between.
    void CloseImplied(std::initializer_list<std::string_view> closes, std::initializer_list<std::string_view> scope) {
        for (std::size_t k = m_open.size(); k > 0; --k) {
            if (IsAny(m_open[k - 1], closes)) {
                CloseFrom(k - 1);
                return;
            }
            if (IsAny(m_open[k - 1], scope)) {
                return;
            }
        }
    }

    const xfHostPageLimits& m_limits;
    std::vector<TagName> m_open;
    std::size_t m_openTables = 0;
    std::size_t m_work = 0;
    std::size_t m_word = 0;
    xfHostPageMeasure m_measure;
};

class PlainText {
public:
    explicit PlainText(const xfHostPageLimits& limits) : m_limits(limits) {}

    bool Done() const { return m_text.size() >= m_limits.text; }

    void Start(const TagName& name, bool /*selfClosed*/) {
        if (Is(name, "br")) {
            Put(u'\n');
        } else if (BreaksLine(name)) {
            Break();
        } else if (IsAny(name, {"td", "th"})) {
            m_space = true;
        }
    }

    void End(const TagName& name) {
        if (BreaksLine(name)) {
            Break();
        }
    }

    void Text(char16_t c) {
        if (IsSpace(c)) {
            m_space = true;
            return;
        }
        if (m_space && !m_text.empty() && m_text.back() != u'\n') {
            Put(u' ');
        }
        m_space = false;
        Put(c);
    }

    std::u16string Take() {
        while (!m_text.empty() && (m_text.back() == u'\n' || m_text.back() == u' ')) {
            m_text.pop_back();
        }
        return std::move(m_text);
    }

private:
    void Break() {
        if (!m_text.empty() && m_text.back() != u'\n') {
            Put(u'\n');
        }
        m_space = false;
    }

    void Put(char16_t c) {
        if (m_text.size() >= m_limits.text) {
            return;
        }
        if (c != u'\n' && m_line >= m_limits.word) {
            m_text.push_back(u'\n');
            m_line = 0;
            if (c == u' ' || m_text.size() >= m_limits.text) {
                return;
            }
        }
        m_text.push_back(c);
        m_line = c == u'\n' ? 0 : m_line + 1;
        if (c == u'\n') {
            m_space = false;
        }
    }

    const xfHostPageLimits& m_limits;
    std::u16string m_text;
    std::size_t m_line = 0;
    bool m_space = false;
};

} // namespace

xfHostPageMeasure xfMeasureHostPage(std::u16string_view page, const xfHostPageLimits& limits) {
    Measurer measurer(limits);
    Scan(page, measurer);
    return measurer.Result();
}

std::u16string xfHostPagePlainText(std::u16string_view page, const xfHostPageLimits& limits) {
    PlainText text(limits);
    Scan(page, text);
    return text.Take();
}
