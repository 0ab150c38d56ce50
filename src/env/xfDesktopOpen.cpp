#include "xfDesktopOpen.h"

#include "xfFileHelpers.h"
#include "xfText.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <string>

namespace {

// Addresses the desktop shows in a browser, a mail client or the document viewer, or hands to its
// telephone program.
constexpr std::array<std::wstring_view, 6> kAllowedSchemes = {L"HTTP",  L"HTTPS", L"MAILTO",
                                                              L"NOTES", L"TEL",   L"SIP"};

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

} // namespace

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
