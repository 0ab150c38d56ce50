#pragma once
// What the desktop's opener may be handed. A host answer can name any file or address, and the desktop
// runs some files instead of showing them: desktop entries, scripts and programs. The opener takes only
// documents and web, mail or document-viewer addresses; everything else is refused before it starts.
#include <string>
#include <string_view>

enum class xfDesktopOpenVerdict {
    Open,      // a document, or an address of an allowed scheme
    Program,   // a file the desktop would run: by its name, its first bytes or its execute bit
    NotAFile,  // an existing path that is no regular file (a folder, a device), or no name at all
    Scheme,    // an address of any other scheme ("file:", "smb:", an application's own scheme)
};

// The verdict for what would be handed to the opener: an address ("scheme:...") or a local path. A path
// that does not exist is let through: the opener finds nothing there to run.
[[nodiscard]] xfDesktopOpenVerdict xfCheckDesktopOpen(std::wstring_view target);

// What is handed to the opener for a target the check lets through: a mail address ("mailto:") without the
// parameters that would have the mail program attach a file of this machine: "attach", "attachment" and
// their kin, and any parameter whose value names a local file (a "file:" address or a path), read with
// its percent escapes undone. Every other target, and every other parameter, is kept as written.
[[nodiscard]] std::wstring xfDesktopOpenTarget(std::wstring_view target);
