#pragma once
// The daily trace: while the current environment's TraceEnabled flag is on, each line goes to
// "<work folder>/TRACES/trace<yyyy>-<mm>-<dd>.log" (the local date) as "hh.mm.ss <text>" and a line break,
// UTF-8. A traced text always stays on its one line, whoever calls: line breaks and tabs are written as
// "\n", "\r" and "\t", other control characters as "\x" and two hexadecimal digits, U+2028 and U+2029 as
// "\u2028" and "\u2029". The file is opened, appended to and closed for every line, so other programs can
// read it at any time; a line that cannot be written is lost. Secrets are never traced: callers leave
// passwords out.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class za400EnvironmentControl;

// Traces one line; returns the current environment.
za400EnvironmentControl* xfTrace(std::wstring_view text);
// True while the current environment traces.
[[nodiscard]] bool xfIsTraceOn();
// Makes "<work folder>/TRACES"; its path (empty without a work folder).
std::filesystem::path xfCreateTraceDirectory();

// One argument of xfTraceFormat: a number, a character or a text.
class xfTraceArg {
public:
    enum class Kind { Signed, Unsigned, Real, Char, Text };
    template <class T>
    requires std::is_integral_v<T> xfTraceArg(T v) {
        if constexpr (std::is_same_v<T, wchar_t>) {
            m_kind = Kind::Char;
            m_char = v;
        } else if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_signed = v;
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = v;
        }
    }
    xfTraceArg(double v) : m_kind(Kind::Real), m_real(v) {}
    xfTraceArg(const wchar_t* v) : m_kind(Kind::Text), m_text(v ? v : L"") {}
    xfTraceArg(std::wstring_view v) : m_kind(Kind::Text), m_text(v) {}
    xfTraceArg(const std::wstring& v) : m_kind(Kind::Text), m_text(v) {}
    xfTraceArg(const std::filesystem::path& v);
    // UTF-8.
    xfTraceArg(const char* v);
    xfTraceArg(const std::string& v);

    [[nodiscard]] Kind GetKind() const { return m_kind; }
    [[nodiscard]] long long GetSigned() const;
    [[nodiscard]] unsigned long long GetUnsigned() const;
    [[nodiscard]] double GetReal() const;
    [[nodiscard]] std::wstring GetText() const;

private:
    Kind m_kind = Kind::Signed;
    long long m_signed = 0;
    unsigned long long m_unsigned = 0;
    double m_real = 0;
    wchar_t m_char = 0;
    std::wstring m_text;
};

// printf-style formatting that cannot go wrong: "%s" (and "%S") shows any argument as text, "%d" "%i" "%u"
// "%x" "%X" "%c" "%f" "%e" "%g" take the argument as that kind, with the flags "-" and "0", a width and a
// precision ("*" takes them from the arguments); "h", "l", "ll", "I64" and "z" are accepted and ignored;
// "%%" is "%". A conversion without an argument is kept as written. The result is cut at 2047 characters.
[[nodiscard]] std::wstring xfFormatTraceText(std::wstring_view format, const std::vector<xfTraceArg>& args);

// Formats as above and traces the result.
template <class... Args>
za400EnvironmentControl* xfTraceFormat(std::wstring_view format, const Args&... args) {
    if (!xfIsTraceOn()) {
        return xfTrace(std::wstring_view());
    }
    return xfTrace(xfFormatTraceText(format, std::vector<xfTraceArg>{xfTraceArg(args)...}));
}
