/*
 * Turns a base and a reference into the names a page part may be found under, by work on text
 * alone. Split cuts each text into its components, Merge and RemoveDotSegments build the path, and
 * Join writes the chosen components back as one string. The components are views into the caller's
 * texts, which must stay alive and unchanged until Join has copied them. A failed resolution is an
 * empty string, and the lookup then goes on with the name as written.
 */
#include "xfHostPageReferences.h"

#include <optional>

namespace {

// The five components of a reference; a component that is absent differs from one that is empty
// ("http://h/p?" has an empty query, "http://h/p" none).
struct Reference {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    // Not optional: a reference without a path has an empty one, and the resolution tests for
    // that.
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

Reference Split(std::string_view text) {
    Reference r;
    const std::size_t colon = text.find(':');
    // A colon ends a scheme only when it comes before any slash, question mark or hash:
    // "img/a:b.png" has none and stays relative.
    if (colon != std::string_view::npos && colon > 0 && IsAlpha(text[0]) &&
        text.find_first_of("/?#") > colon) {
        bool scheme = true;
        for (std::size_t i = 1; i < colon && scheme; ++i) {
            scheme = IsSchemeChar(text[i]);
        }
        if (scheme) {
            r.scheme = text.substr(0, colon);
            text.remove_prefix(colon + 1);
        }
    }
    // The fragment goes first, since a question mark after the hash belongs to it: "a?b#c?d" has
    // the query "b" and the fragment "c?d".
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        r.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        r.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        // The authority runs to the next slash, which stays with the path; without one it takes
        // the rest and the path is empty.
        const std::size_t slash = text.find('/');
        r.authority = text.substr(0, slash);
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    r.path = text;
    return r;
}

// The path without its "." and ".." segments; ".." never climbs above the root.
std::string RemoveDotSegments(std::string_view input) {
    // Whole segments move to the output with their leading slash, so a later ".." drops one by
    // cutting at the last slash: "/a/b/../c" builds "/a/b", cuts it to "/a" and ends as "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // A closing "/.." leaves a slash behind, so the result still names a folder: "/a/b/.."
            // gives "/a/".
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const std::size_t next = input.find('/', input.front() == '/' ? 1 : 0);
            const std::size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// The reference's path placed in the base's folder.
std::string Merge(const Reference& base, std::string_view path) {
    if (base.authority.has_value() && base.path.empty()) {
        return "/" + std::string(path);
    }
    // What follows the base's last slash is dropped: "/p/page.htm" with "img/a.png" gives
    // "/p/img/a.png".
    const std::size_t slash = base.path.rfind('/');
    if (slash == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

std::string Join(const Reference& r, const std::string& path) {
    std::string out;
    if (r.scheme) {
        out.append(*r.scheme).push_back(':');
    }
    if (r.authority) {
        out.append("//").append(*r.authority);
    } else if (path.starts_with("//")) {
        // Written bare, the path's first segment would read as an authority.
        out.append("/.");
    }
    out.append(path);
    if (r.query) {
        out.append("?").append(*r.query);
    }
    if (r.fragment) {
        out.append("#").append(*r.fragment);
    }
    return out;
}

} // namespace

std::string xfResolveHostReference(std::string_view base, std::string_view reference) {
    if (base.size() > kHostReferenceMaxLength || reference.size() > kHostReferenceMaxLength) {
        return {};
    }
    const Reference b = Split(base);
    // Only the base must be absolute, even for a reference that brings its own scheme.
    if (!b.scheme) {
        return {};
    }
    const Reference r = Split(reference);
    Reference t;
    std::string path;
    t.fragment = r.fragment;
    // The first component the reference has, from the scheme down, decides: it and those after it
    // come from the reference, those before it from the base.
    if (r.scheme) {
        t.scheme = r.scheme;
        t.authority = r.authority;
        path = RemoveDotSegments(r.path);
        t.query = r.query;
    } else {
        t.scheme = b.scheme;
        if (r.authority) {
            t.authority = r.authority;
            path = RemoveDotSegments(r.path);
            t.query = r.query;
        } else {
            t.authority = b.authority;
            if (r.path.empty()) {
                path = std::string(b.path);
                t.query = r.query ? r.query : b.query;
            } else {
                path = RemoveDotSegments(r.path.front() == '/' ? std::string(r.path) : Merge(b, r.path));
                t.query = r.query;
            }
        }
    }
    return Join(t, path);
}

std::vector<std::string> xfHostReferenceNames(std::string_view reference, std::string_view base) {
    std::vector<std::string> names;
    if (reference.empty() || reference.size() > kHostReferenceMaxLength) {
        return names;
    }
    names.emplace_back(reference);
    if (!Split(reference).scheme) {
        // Empty when the base has no scheme or is too long; the written name is then the only one.
        std::string resolved = xfResolveHostReference(base, reference);
        if (!resolved.empty() && resolved != names.front()) {
            names.push_back(std::move(resolved));
        }
    }
    return names;
}

const std::string* xfFindHostPagePart(std::string_view reference, std::string_view base,
                                      const xfHostPartFinder& find) {
    // Calling an empty std::function would throw.
    if (!find) {
        return nullptr;
    }
    for (const std::string& name : xfHostReferenceNames(reference, base)) {
        // The first name that answers wins, so a part stored under the written name comes before
        // one under the resolved name. The bytes remain the finder's; the caller gets only a
        // pointer to them.
        if (const std::string* part = find(name)) {
            return part;
        }
    }
    return nullptr;
}
