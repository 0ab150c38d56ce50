#pragma once
// The one formatter of the program's messages. A message text may come from a language file, so it is
// never handed to printf: its placeholders are read here and filled from typed values, and anything that
// is not one of them is copied as it stands.
//
// Placeholders: "%s" (text), "%d", "%ld" (signed number), "%u" (unsigned number), "%c" (one character)
// take the next value in order; "%1" to "%9" take the value of that number; "%%" is one "%".
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class xfMessageArg {
public:
    enum class Kind { Signed, Unsigned, Char, Text };

    template <std::integral T>
    requires(!std::same_as<T, wchar_t> && !std::same_as<T, bool>) xfMessageArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_signed = v;
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = v;
        }
    }
    xfMessageArg(wchar_t c) : m_kind(Kind::Char), m_char(c) {}
    xfMessageArg(const wchar_t* text) : m_kind(Kind::Text), m_text(text ? text : L"") {}
    xfMessageArg(std::wstring_view text) : m_kind(Kind::Text), m_text(text) {}
    xfMessageArg(const std::wstring& text) : m_kind(Kind::Text), m_text(text) {}

    [[nodiscard]] Kind GetKind() const { return m_kind; }
    // The value as the placeholder `directive` ("s", "d", "ld", "u", "c", or a number) shows it.
    [[nodiscard]] std::wstring Render(std::wstring_view directive) const;

private:
    Kind m_kind = Kind::Text;
    long long m_signed = 0;
    unsigned long long m_unsigned = 0;
    wchar_t m_char = 0;
    std::wstring m_text;
};

[[nodiscard]] std::wstring xfFormatMessage(std::wstring_view pattern, std::span<const xfMessageArg> args);
[[nodiscard]] std::wstring xfFormatMessage(std::wstring_view pattern,
                                           std::initializer_list<xfMessageArg> args);

// The placeholders of a text in the order they stand ("s", "d", "ld", "u", "c", "1" ... "9"; "%%" is
// none); nothing when the text holds a "%" the formatter does not fill ("%n", "%x", "%0d", a lone "%").
[[nodiscard]] std::optional<std::vector<std::wstring>> xfMessagePlaceholders(std::wstring_view text);
// Whether a translation takes exactly the inserts of the built-in text: the same in-order placeholders
// in the same order, and the same numbered ones (a translation may move those, that is what they are for).
[[nodiscard]] bool xfSamePlaceholders(std::wstring_view builtIn, std::wstring_view translation);
