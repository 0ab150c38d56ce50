/*
 * Formats printf-style text from typed arguments and appends it, one line per call, to a file
 * named after the local day. xfFormatTraceText walks the format, takes the arguments in order and
 * sends each conversion through convert and pad. xfTrace asks the environment's flag, finds the
 * folder, builds the line and writes it under g_fileMutex. An argument's own kind, not the letter
 * in the format, decides which of its members is read, so a letter that does not match converts
 * the value instead of misreading it.
 */
#include "xfTrace.h"

#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfFolders.h"
#include "xfLockedFile.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cwctype>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTraceBuffer = 2048; // terminator included

// Held from opening the file to closing it, so lines from several threads are written one after
// the other.
std::mutex g_fileMutex;

std::string twoDigits(int v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", v);
    return buffer;
}

std::wstring widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The longest text asked for here, the 22 octal digits of a 64-bit value, fits the buffer, so the
// result needs no error check.
std::wstring digitsOf(unsigned long long v, int base, bool upper) {
    char buffer[72];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, base);
    std::string text(buffer, result.ptr);
    if (upper) {
        for (char& c : text) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return widen(text);
}

std::wstring realOf(double v, wchar_t type, int precision) {
    // The longest text is a negative double near 1.8e308 in fixed notation: sign, 309 digits,
    // point and 100 decimals make 411 characters.
    char buffer[512];
    const int p = precision < 0 ? 6 : std::min(precision, 100);
    std::chars_format format = std::chars_format::fixed;
    if (type == L'e' || type == L'E') {
        format = std::chars_format::scientific;
    } else if (type == L'g' || type == L'G') {
        format = std::chars_format::general;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, format, p);
    if (result.ec != std::errc()) {
        return L"?";
    }
    std::wstring text = widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    if (type == L'E' || type == L'G') {
        for (wchar_t& c : text) {
            c = static_cast<wchar_t>(std::towupper(c));
        }
    }
    return text;
}

// One converted argument, padded to the width.
std::wstring pad(std::wstring text, std::size_t width, bool left, bool zero) {
    // The width only ever adds characters; a longer text goes out whole.
    if (text.size() >= width) {
        return text;
    }
    const std::size_t fill = width - text.size();
    if (left) {
        return text + std::wstring(fill, L' ');
    }
    if (zero) {
        // Zeros go in behind a sign: "-42" padded to width 6 becomes "-00042".
        const std::size_t sign = !text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
        return text.insert(sign, fill, L'0');
    }
    return std::wstring(fill, L' ') + text;
}

std::wstring convert(const xfTraceArg& arg, wchar_t type, int precision) {
    using Kind = xfTraceArg::Kind;
    // A text under a number conversion is shown as it is: "%d" given "abc" writes "abc".
    if (arg.GetKind() == Kind::Text && type != L's' && type != L'S' && type != L'c') {
        return arg.GetText();
    }
    switch (type) {
    case L'd':
    case L'i': {
        const long long v = arg.GetSigned();
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value no long long can hold.
        std::wstring digits = digitsOf(v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v, 10, false);
        if (precision > 0 && digits.size() < static_cast<std::size_t>(precision)) {
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), L'0');
        }
        return v < 0 ? L"-" + digits : digits;
    }
    case L'u':
        return digitsOf(arg.GetUnsigned(), 10, false);
    case L'x':
    case L'X': {
        unsigned long long v = arg.GetUnsigned();
        // So -1 shows as "ffffffff" and not as sixteen digits; a value below INT32_MIN keeps its
        // 64 bits.
        if (arg.GetKind() == Kind::Signed && arg.GetSigned() < 0 && arg.GetSigned() >= INT32_MIN) {
            v = static_cast<std::uint32_t>(arg.GetSigned()); // a negative int shows as printf shows it
        }
        return digitsOf(v, 16, type == L'X');
    }
    case L'o':
        return digitsOf(arg.GetUnsigned(), 8, false);
    case L'c':
        return arg.GetKind() == Kind::Text ? arg.GetText().substr(0, 1)
                                           : std::wstring(1, static_cast<wchar_t>(arg.GetSigned()));
    case L'f':
    case L'F':
    case L'e':
    case L'E':
    case L'g':
    case L'G':
        return realOf(arg.GetReal(), type, precision);
    default: { // 's', 'S'
        std::wstring text = arg.GetText();
        // "%.3s" of "abcdef" gives "abc"; a negative precision means no limit.
        if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) {
            text.resize(static_cast<std::size_t>(precision));
        }
        return text;
    }
    }
}

// The text on one line: host texts reach the trace, and a line break or other control character in one
// must not start what looks like a trace entry of its own (nor move a viewer's cursor).
std::wstring oneLine(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else if (c == L'\t') {
            out += L"\\t";
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            // Only values up to 0x9F come here, so two digits are enough and the first index stays
            // inside the table.
            static const wchar_t hex[] = L"0123456789ABCDEF";
            out += L"\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else if (u == 0x2028 || u == 0x2029) {
            out += u == 0x2028 ? L"\\u2028" : L"\\u2029"; // Unicode's own line and paragraph separators
        } else {
            out += c;
        }
    }
    return out;
}

// A line as the trace file holds it.
std::string traceLine(const std::tm& local, std::wstring_view text) {
    return twoDigits(local.tm_hour) + "." + twoDigits(local.tm_min) + "." + twoDigits(local.tm_sec) + " " +
           xfToUtf8(oneLine(text)) + "\n";
}

} // namespace

xfTraceArg::xfTraceArg(const fs::path& v) : m_kind(Kind::Text), m_text(xfFromPath(v)) {}
xfTraceArg::xfTraceArg(const char* v) : m_kind(Kind::Text), m_text(v ? xfFromUtf8(v) : std::wstring()) {}
xfTraceArg::xfTraceArg(const std::string& v) : m_kind(Kind::Text), m_text(xfFromUtf8(v)) {}

long long xfTraceArg::GetSigned() const {
    switch (m_kind) {
    case Kind::Unsigned:
        return static_cast<long long>(m_unsigned);
    case Kind::Real:
        // Converting a double that long long cannot hold is undefined, so such values give 0; so
        // does NaN, for which both comparisons fail.
        return m_real >= -9.2e18 && m_real <= 9.2e18 ? static_cast<long long>(m_real) : 0;
    case Kind::Char:
        return m_char;
    default:
        return m_signed;
    }
}

unsigned long long xfTraceArg::GetUnsigned() const {
    // The other kinds go through GetSigned, so a signed -1 wraps to the largest 64-bit value.
    return m_kind == Kind::Unsigned ? m_unsigned : static_cast<unsigned long long>(GetSigned());
}

double xfTraceArg::GetReal() const {
    switch (m_kind) {
    case Kind::Real:
        return m_real;
    case Kind::Unsigned:
        return static_cast<double>(m_unsigned);
    default:
        return static_cast<double>(GetSigned());
    }
}

std::wstring xfTraceArg::GetText() const {
    switch (m_kind) {
    case Kind::Text:
        return m_text;
    case Kind::Char:
        return std::wstring(1, m_char);
    case Kind::Unsigned:
        return std::to_wstring(m_unsigned);
    case Kind::Real:
        return realOf(m_real, L'g', 6);
    default:
        return std::to_wstring(m_signed);
    }
}

// `i` is the position in the format, `next` the first argument not used yet. "%5.2f|%s" with
// 3.14159 and "ok" reads width 5 and precision 2, converts to "3.14", pads to " 3.14" and ends as
// " 3.14|ok".
std::wstring xfFormatTraceText(std::wstring_view format, const std::vector<xfTraceArg>& args) {
    std::wstring out;
    std::size_t next = 0;
    // The loop stops once the text is full, but the last argument added can still overshoot; the
    // resize at the end cuts that.
    for (std::size_t i = 0; i < format.size() && out.size() < kTraceBuffer - 1; ++i) {
        if (format[i] != L'%') {
            out += format[i];
            continue;
        }
        // Remembers where the "%" stands, so a conversion that cannot be carried out can be copied
        // as written.
        const std::size_t start = i++;
        if (i < format.size() && format[i] == L'%') {
            out += L'%';
            continue;
        }
        bool left = false, zero = false;
        // "+", blank and "#" are skipped without effect.
        for (; i < format.size() && std::wstring_view(L"-0+ #").find(format[i]) != std::wstring_view::npos;
             ++i) {
            left = left || format[i] == L'-';
            zero = zero || format[i] == L'0';
        }
        bool missing = false;
        // Reads a width or a precision, from digits or, for "*", from the next argument. Both stay
        // within 100000, so a long row of digits cannot overflow the int or ask for enormous
        // padding.
        auto number = [&](int& value) {
            if (i < format.size() && format[i] == L'*') {
                ++i;
                if (next < args.size()) {
                    value =
                        static_cast<int>(std::clamp<long long>(args[next++].GetSigned(), -100000, 100000));
                } else {
                    missing = true;
                }
                return;
            }
            for (; i < format.size() && format[i] >= L'0' && format[i] <= L'9'; ++i) {
                value = std::min(value * 10 + (format[i] - L'0'), 100000);
            }
        };
        int width = 0, precision = -1;
        number(width);
        // As in printf, a width of -8 from "*" means 8, aligned left.
        if (width < 0) {
            left = true;
            width = -width;
        }
        if (i < format.size() && format[i] == L'.') {
            ++i;
            // A point without digits means precision 0, not the default; a negative one from "*"
            // counts as not given.
            precision = 0;
            number(precision);
        }
        while (i < format.size() &&
               std::wstring_view(L"hlLqjzt").find(format[i]) != std::wstring_view::npos) {
            ++i;
        }
        // `i` is at most the format's length here, so substr gives an empty view at the end and
        // does not throw.
        if (format.substr(i, 3) == L"I64" || format.substr(i, 3) == L"I32") {
            i += 3;
        }
        if (i >= format.size()) {
            out += format.substr(start);
            break;
        }
        const wchar_t type = format[i];
        // An unknown letter uses up no argument, so the next conversion gets it; arguments already
        // taken by "*" stay used.
        if (std::wstring_view(L"diuxXocsSfFeEgG").find(type) == std::wstring_view::npos || missing ||
            next >= args.size()) {
            out += format.substr(start, i - start + 1);
            continue;
        }
        // The "0" flag fills numbers only: a text argument gets blanks even under "%05d".
        const bool numeric = std::wstring_view(L"diuxXofFeEgG").find(type) != std::wstring_view::npos &&
                             args[next].GetKind() != xfTraceArg::Kind::Text;
        out += pad(convert(args[next++], type, precision), static_cast<std::size_t>(width), left,
                   zero && numeric);
    }
    if (out.size() > kTraceBuffer - 1) {
        out.resize(kTraceBuffer - 1);
    }
    return out;
}

bool xfIsTraceOn() {
    const za400EnvironmentControl* env = xfGetEnvironment();
    return env && env->IsTraceEnabled();
}

fs::path xfCreateTraceDirectory() {
    // Needs a current environment; xfTrace tests for one before it calls.
    const std::wstring work = xfGetEnvironment()->GetWorkingDirectory();
    if (work.empty()) {
        return {};
    }
    const fs::path traces = xfToPath(work) / "TRACES";
    xfMakeFolders(traces);
    return traces;
}

za400EnvironmentControl* xfTrace(std::wstring_view text) {
    za400EnvironmentControl* env = xfGetEnvironment();
    // The environment is returned even when nothing is traced; xfTraceFormat calls with an empty
    // text just for that value.
    if (!env || !env->IsTraceEnabled()) {
        return env;
    }
    // Finding the trace folder may read settings, which trace: those lines are dropped, not looped.
    thread_local bool busy = false;
    if (busy) {
        return env;
    }
    // Clearing the flag in a destructor covers every way out, exceptions included; otherwise this
    // thread would trace nothing more.
    struct Busy {
        Busy() { busy = true; }
        ~Busy() { busy = false; }
    } guard;

    const std::time_t now = xfNowTime();
    std::tm local{};
    localtime_r(&now, &local);
    const fs::path folder = xfCreateTraceDirectory();
    if (folder.empty()) {
        return env;
    }
    char name[48];
    std::snprintf(name, sizeof name, "trace%04d-%02d-%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    // Built before the lock is taken, so other threads wait only for the work on the file.
    const std::string line = traceLine(local, text);

    std::lock_guard lock(g_fileMutex);
    // O_APPEND puts each write at the current end of the file, also when another process appends
    // to it; 0600 lets only the owner read a newly made file.
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return env;
    }
    // A line that cannot be written is dropped; the trace has nowhere to report it.
    (void)xfWriteAll(fd, line);
    ::close(fd);
    return env;
}
