#include "xfEnvironmentServices.h"

#include "ZXMLParser.h"
#include "xfClQuote.h"
#include "xfRegistry.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <utility>
#include <vector>
#include <mutex>

namespace {

// The longest field the host has: no padding goes past it, whatever length a catalogue names.
constexpr int kMaxPadding = 32766;
constexpr long kParameters = 10;

// True when a text added at the end of `before` would sit inside a CL string: an odd number of
// apostrophes precedes it (a doubled apostrophe counts twice and so changes nothing).
bool insideApostrophes(std::wstring_view before) {
    std::size_t count = 0;
    for (wchar_t c : before) {
        count += c == L'\'' ? 1 : 0;
    }
    return count % 2 == 1;
}

std::wstring paddedValue(const xfCommandValues& command, int n) {
    const auto i = static_cast<std::size_t>(n - 1);
    std::wstring value = command.m_texts[i];
    const std::wstring& type = command.m_parameterTexts[i];
    const int length = std::min(command.m_parameterValues[i], kMaxPadding);
    const auto want = static_cast<std::size_t>(std::max(length, 0));
    if (length != -1 && value.size() < want) {
        if (type == L"A") {
            value.append(want - value.size(), L' ');
        } else if (type == L"N") {
            value.insert(0, want - value.size(), L'0');
        }
    }
    return value;
}

// A value put where a variable stood in a template: a CL string of its own when quoted, its apostrophes
// doubled inside a string of the template, else as it stands. Whether the place is inside a string is
// read from the template alone: an apostrophe a value brings must not change how the next one is put.
std::wstring insertion(std::wstring_view value, bool quoted, std::wstring_view templateBefore) {
    if (quoted) {
        return xfClString(value);
    }
    return insideApostrophes(templateBefore) ? xfDoubleApostrophes(value) : std::wstring(value);
}

std::mutex g_pumpMutex;
std::function<void()> g_pump;

} // namespace

void xfSubstituteParameters(const xfCommandValues& command, std::wstring_view source, std::wstring& out,
                            int mode) {
    const wchar_t marker = mode == 2 ? L'&' : L'%';
    std::size_t at = source.find(marker);
    if (at == std::wstring_view::npos) {
        out = source;
        return;
    }
    out = source.substr(0, at);
    while (at != std::wstring_view::npos) {
        std::size_t end = at + 1;
        long n = 0;
        while (end < source.size() && std::iswdigit(source[end]) && source[end] <= L'9') {
            n = std::min(n * 10 + (source[end] - L'0'), 1000L);
            ++end;
        }
        const std::size_t next = source.find(marker, end > at + 1 ? end : at + 1);
        if (n >= 1 && n <= kParameters) {
            if (static_cast<std::size_t>(n) <= command.m_texts.size()) {
                out += insertion(paddedValue(command, static_cast<int>(n)), false, source.substr(0, at));
            }
            out += source.substr(end, next == std::wstring_view::npos ? std::wstring_view::npos : next - end);
        } else if (next == std::wstring_view::npos) {
            out += source.substr(end > at + 1 ? end - 1 : at);
        }
        at = next;
    }
}

void xfSubstituteSessionVariables(std::wstring& text, bool quoted, std::wstring_view companyId,
                                  std::wstring_view user) {
    // The first of each variable in the template, filled in one pass: neither value is searched for
    // variables, nor read for apostrophes.
    struct Place {
        std::size_t at;
        std::size_t length;
        std::wstring_view value;
    };
    std::vector<Place> places;
    for (const auto& [variable, value] : {std::pair<std::wstring_view, std::wstring_view>{L"&KVCOMPID", companyId},
                                          std::pair<std::wstring_view, std::wstring_view>{L"&KVUSRID", user}}) {
        if (const std::size_t at = text.find(variable); at != std::wstring::npos) {
            places.push_back({at, variable.size(), value});
        }
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
    const std::wstring_view source = text;
    std::wstring out;
    std::size_t from = 0;
    for (const Place& place : places) {
        out += source.substr(from, place.at - from);
        out += insertion(place.value, quoted, source.substr(0, place.at));
        from = place.at + place.length;
    }
    out += source.substr(from);
    text = std::move(out);
}

void xfSubstituteSessionVariables(std::wstring& text, bool quoted) {
    const za400EnvironmentControl* env = xfGetEnvironment();
    xfSubstituteSessionVariables(text, quoted, env->GetCompanyId(), env->GetUser());
}

xfCommandLine::xfCommandLine(const wchar_t* line) {
    Reset();
    if (line) {
        Parse(line);
    }
}

void xfCommandLine::Reset() {
    m_text.fill(0);
    m_arguments.fill(0);
    m_count = 0;
}

void xfCommandLine::Parse(const wchar_t* line) {
    Reset();
    if (!line) {
        return;
    }
    std::size_t length = 0;
    while (length < kMaxText - 1 && line[length]) {
        m_text[length] = line[length];
        ++length;
    }
    auto isSwitch = [&](std::size_t i) { return i < length && (m_text[i] == L'-' || m_text[i] == L'/'); };
    std::size_t i = 0;
    if (length > 0 && m_text[0] == L'"') {
        m_text[0] = L' ';
        if (length > 1 && m_text[length - 1] == L'"') {
            m_text[--length] = 0;
        }
        // A quoted program path may hold "/" of its own (every Linux path does): it is passed over whole.
        while (i + 1 < length && m_text[i + 1] != L'"') {
            ++i;
        }
    }
    if (length == 0) {
        return;
    }
    if (m_text[0] != L' ') {
        m_arguments[m_count++] = 0;
    } else {
        while (i < length && !(m_text[i] == L' ' && isSwitch(i + 1))) {
            ++i;
        }
        if (i >= length) {
            return;
        }
        m_text[i] = 0;
        m_arguments[m_count++] = static_cast<int>(++i);
    }
    bool firstWord = true;
    for (; i < length; ++i) {
        const wchar_t c = m_text[i];
        if (c == L'[' && firstWord) {
            while (i + 1 < length && m_text[i + 1] != L']') {
                ++i;
            }
        } else if (c == L' ') {
            firstWord = false;
            if (isSwitch(i + 1)) {
                if (m_count == kMaxArguments) {
                    m_text[i] = 0;
                    return;
                }
                m_text[i] = 0;
                m_arguments[m_count++] = static_cast<int>(i + 1);
                firstWord = true;
            }
        }
    }
}

const wchar_t* xfCommandLine::GetArgument(int n) const {
    if (n < 1 || n > m_count) {
        return nullptr;
    }
    return &m_text[static_cast<std::size_t>(m_arguments[static_cast<std::size_t>(n - 1)])];
}

std::wstring xfFormatInstallationCode(const std::array<std::uint8_t, 16>& u) {
    // The UUID's fields in their reading order: a 32-bit, two 16-bit and eight single bytes.
    const unsigned long first = (static_cast<unsigned long>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", first,
                  (u[4] << 8) | u[5], (u[6] << 8) | u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14],
                  u[15]);
    return text;
}

int xfGetExcelVersion() {
    const auto value = xfRegistryGetString(xfRegistryRoot::LocalMachine,
                                           L"SOFTWARE\\Classes\\Excel.Application\\CurVer\\", L"");
    const std::size_t dot = value ? value->rfind(L'.') : std::wstring::npos;
    if (dot == std::wstring::npos || dot + 1 >= value->size() || !std::iswdigit((*value)[dot + 1])) {
        return kExcelWriterVersion; // no version named: the program's own workbook writer
    }
    int version = 0;
    for (std::size_t i = dot + 1; i < value->size() && std::iswdigit((*value)[i]) && version < 10000; ++i) {
        version = version * 10 + ((*value)[i] - L'0');
    }
    return version;
}

int xfInitXmlParser() {
    xfXmlInitLibrary();
    xfXmlSetUtf8(1);
    return 0;
}

int xfCleanupXmlParser() {
    xmlCleanupParser();
    return 0;
}

void xfSetMessagePump(std::function<void()> pump) {
    std::lock_guard lock(g_pumpMutex);
    g_pump = std::move(pump);
}

int xfPumpMessages() {
    std::function<void()> pump;
    {
        std::lock_guard lock(g_pumpMutex);
        pump = g_pump;
    }
    if (pump) {
        pump();
    }
    return 1;
}

int xfRegisterComponent(std::wstring_view /*path*/) {
    return 0;
}

void* xfLoadUnicows() {
    return nullptr;
}
