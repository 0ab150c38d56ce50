#include "xfDesktopOpen.h"

#include "xfFileHelpers.h"
#include "xfText.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <string>

namespace {

// Addresses the desktop shows in a browser or a mail client, or hands to its telephone program. A NOTES
// document goes to the document viewer, never to the desktop's opener.
constexpr std::array<std::wstring_view, 5> kAllowedSchemes = {L"HTTP", L"HTTPS", L"MAILTO", L"TEL", L"SIP"};

// Names the desktop runs, installs or hands to an interpreter.
constexpr std::array<std::wstring_view, 27> kProgramExtensions = {
    L".DESKTOP", L".SH",  L".BASH", L".CSH", L".KSH", L".ZSH", L".FISH",     L".PY",  L".PYW",
    L".PL",      L".RB",  L".PHP",  L".LUA", L".TCL", L".JAR", L".APPIMAGE", L".RUN", L".BIN",
    L".EXE",     L".COM", L".BAT",  L".CMD", L".MSI", L".DEB", L".RPM",      L".SO",  L".FLATPAKREF"};

// The scheme of an address ("HTTP" of "http://x"); empty for a path. One letter before ":" is a drive.
std::wstring schemeOf(std::wstring_view target) {
    const std::size_t colon = target.find(L':');
    if (colon == std::wstring_view::npos || colon < 2) {
        return {};
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const wchar_t c = target[i];
        const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        const bool other = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
        if (!letter && (i == 0 || !other)) {
            return {};
        }
    }
    return xfAsciiUpper(target.substr(0, colon));
}

bool hasProgramName(std::wstring_view path) {
    const std::wstring upper = xfAsciiUpper(path);
    for (std::wstring_view extension : kProgramExtensions) {
        if (upper.ends_with(extension)) {
            return true;
        }
    }
    return false;
}

// The first bytes of a script ("#!"), an ELF or DOS program, or a desktop entry (its group line may
// follow comments).
bool hasProgramContent(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return true; // what cannot be read cannot be told safe
    }
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::string_view text = head;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (text.starts_with("#!") || text.starts_with("\x7F" "ELF") || text.starts_with("MZ")) {
        return true;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (line == "[Desktop Entry]") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Whether a parameter of a mail address would attach a file of this machine: by its name, or by a value
// that is a file address or a path (absolute, of the home folder, a drive's or a share's).
bool attachesLocalFile(std::wstring_view parameter) {
    const std::size_t equals = parameter.find(L'=');
    const std::wstring name = xfAsciiUpper(xfPercentDecoded(parameter.substr(0, equals)));
    if (name.find(L"ATTACH") != std::wstring::npos) {
        return true;
    }
    if (equals == std::wstring_view::npos) {
        return false;
    }
    std::wstring value = xfPercentDecoded(parameter.substr(equals + 1));
    // Percent escapes may hide one another ("%252F"): a value is read until nothing changes.
    for (int round = 0; round < 4; ++round) {
        std::wstring again = xfPercentDecoded(value);
        if (again == value) {
            break;
        }
        value = std::move(again);
    }
    std::wstring_view v = value;
    while (!v.empty() && std::wstring_view(L" \t\"'<+").find(v.front()) != std::wstring_view::npos) {
        v.remove_prefix(1);
    }
    const std::wstring upper = xfAsciiUpper(v);
    const bool drive = v.size() >= 2 && v[1] == L':' && upper[0] >= L'A' && upper[0] <= L'Z';
    return upper.starts_with(L"FILE:") || v.starts_with(L"/") || v.starts_with(L"~") ||
           v.starts_with(L"\\") || v.starts_with(L"./") || v.starts_with(L"../") || drive;
}

} // namespace

std::wstring xfDesktopOpenTarget(std::wstring_view target) {
    if (schemeOf(target) != L"MAILTO") {
        return std::wstring(target);
    }
    const std::size_t question = target.find(L'?');
    if (question == std::wstring_view::npos) {
        return std::wstring(target);
    }
    std::wstring kept(target.substr(0, question));
    bool first = true;
    std::size_t start = question + 1;
    while (start <= target.size()) {
        std::size_t end = target.find_first_of(L"&;", start);
        if (end == std::wstring_view::npos) {
            end = target.size();
        }
        const std::wstring_view parameter = target.substr(start, end - start);
        if (!parameter.empty() && !attachesLocalFile(parameter)) {
            // Each kept parameter keeps the separator written before it; the first follows the "?".
            kept.push_back(first ? L'?' : target[start - 1]);
            kept.append(parameter);
            first = false;
        }
        start = end + 1;
    }
    return kept;
}

xfDesktopOpenVerdict xfCheckDesktopOpen(std::wstring_view target) {
    if (target.empty() || target.front() == L'-') {
        return xfDesktopOpenVerdict::NotAFile; // nothing, or what the opener would read as its option
    }
    const std::wstring scheme = schemeOf(target);
    if (!scheme.empty()) {
        for (std::wstring_view allowed : kAllowedSchemes) {
            if (scheme == allowed) {
                return xfDesktopOpenVerdict::Open;
            }
        }
        return xfDesktopOpenVerdict::Scheme;
    }
    if (hasProgramName(target)) {
        return xfDesktopOpenVerdict::Program;
    }
    const std::filesystem::path path = xfToPath(target);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return xfDesktopOpenVerdict::Open;
    }
    if (!S_ISREG(status.st_mode)) {
        return xfDesktopOpenVerdict::NotAFile;
    }
    if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || hasProgramContent(path)) {
        return xfDesktopOpenVerdict::Program;
    }
    return xfDesktopOpenVerdict::Open;
}
