#pragma once
// What the desktop's opener may be handed. A host answer can name any file or address, and the desktop
// runs some files instead of showing them: desktop entries, scripts and programs. The opener takes only
// documents and web, mail or document-viewer addresses; everything else is refused before it starts.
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
