#include "xfMessageFormat.h"

#include <algorithm>

namespace {

// The directive that starts at text[i] (just after a "%"): its length, 0 when there is none.
std::size_t DirectiveLength(std::wstring_view text, std::size_t i) {
    if (i >= text.size()) {
        return 0;
    }
    const wchar_t c = text[i];
    if (c == L's' || c == L'd' || c == L'u' || c == L'c' || c == L'%' || (c >= L'1' && c <= L'9')) {
        return 1;
    }
    if (c == L'l' && i + 1 < text.size() && text[i + 1] == L'd') {
        return 2;
    }
    return 0;
}

// A value as the placeholder shows it; a text stays a text whatever the placeholder's kind.
std::wstring Render(const xfMessageArg& arg, std::wstring_view directive) {
    using Kind = xfMessageArg::Kind;
    if (arg.GetKind() == Kind::Text) {
        return arg.GetText();
    }
    if (directive == L"d" || directive == L"ld") {
        return std::to_wstring(arg.GetSigned());
    }
    if (directive == L"u") {
        return std::to_wstring(arg.GetUnsigned());
    }
    if (directive == L"c") {
        const long long code = arg.GetSigned();
        const bool character = code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        return character ? std::wstring(1, static_cast<wchar_t>(code)) : std::wstring();
    }
    return arg.GetText();
}

} // namespace

std::wstring xfFormatMessage(std::wstring_view pattern, std::span<const xfMessageArg> args) {
    std::wstring out;
    out.reserve(pattern.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t length = pattern[i] == L'%' ? DirectiveLength(pattern, i + 1) : 0;
        if (length == 0) {
            out.push_back(pattern[i]);
            continue;
        }
        const std::wstring_view directive = pattern.substr(i + 1, length);
        i += length;
        if (directive == L"%") {
            out.push_back(L'%');
            continue;
        }
        std::size_t index = next;
        if (directive[0] >= L'1' && directive[0] <= L'9') {
            index = static_cast<std::size_t>(directive[0] - L'1');
        } else {
            ++next;
        }
        // A value the caller did not give leaves its place empty.
        if (index < args.size()) {
            out += Render(args[index], directive);
        }
    }
    return out;
}

std::wstring xfFormatMessage(std::wstring_view pattern, std::initializer_list<xfMessageArg> args) {
    return xfFormatMessage(pattern, std::span<const xfMessageArg>(args.begin(), args.size()));
}

namespace {

// A "%" the formatter does not fill that looks like a mistaken insert ("%n", "%x", "%0d"): one followed
// by a letter or digit. A "%" before a blank, a sign or the end ("10% di sconto", "100%") is plain text.
bool LooksLikeInsert(std::wstring_view text, std::size_t i) {
    if (i + 1 >= text.size()) {
        return false;
    }
    const wchar_t c = text[i + 1];
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

struct Inserts {
    std::vector<std::wstring> placeholders;
    std::vector<std::wstring> unfilled; // "%" and the character after it, for each one that looks like an insert
};

Inserts ReadInserts(std::wstring_view text) {
    Inserts found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            continue;
        }
        const std::size_t length = DirectiveLength(text, i + 1);
        if (length == 0) {
            if (LooksLikeInsert(text, i)) {
                found.unfilled.emplace_back(text.substr(i, 2));
            }
            continue;
        }
        const std::wstring_view directive = text.substr(i + 1, length);
        i += length;
        if (directive != L"%") {
            found.placeholders.emplace_back(directive);
        }
    }
    return found;
}

} // namespace

std::optional<std::vector<std::wstring>> xfMessagePlaceholders(std::wstring_view text) {
    Inserts found = ReadInserts(text);
    if (!found.unfilled.empty()) {
        return std::nullopt;
    }
    return std::move(found.placeholders);
}

bool xfSamePlaceholders(std::wstring_view builtIn, std::wstring_view translation) {
    Inserts a = ReadInserts(builtIn);
    Inserts b = ReadInserts(translation);
    // A "%" the program's own text holds as text it may keep in the translation; one the translation
    // adds that looks like an insert is a mistake the formatter would show as it stands.
    for (const std::wstring& unfilled : b.unfilled) {
        if (std::find(a.unfilled.begin(), a.unfilled.end(), unfilled) == a.unfilled.end()) {
            return false;
        }
    }
    const auto numbered = [](const std::wstring& d) { return d[0] >= L'1' && d[0] <= L'9'; };
    // The in-order ones keep their order; the numbered ones may stand anywhere.
    auto split = [&](std::vector<std::wstring>& all) {
        std::vector<std::wstring> numbers;
        std::vector<std::wstring> ordered;
        for (auto& d : all) {
            (numbered(d) ? numbers : ordered).push_back(d);
        }
        std::sort(numbers.begin(), numbers.end());
        ordered.insert(ordered.end(), numbers.begin(), numbers.end());
        return ordered;
    };
    return split(a.placeholders) == split(b.placeholders);
}
