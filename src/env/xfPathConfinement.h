#pragma once
// Path confinement: a name that comes from outside (the host, a file, the command line) becomes one folder
// or file name before it is joined to a local folder, so it can never lead out of that folder.
#include <string>
#include <string_view>

// The last non-empty part of the name between "/" and "\\" separators (NUL characters count as
// separators too); empty when nothing usable is left: an empty name, only separators, "." or "..".
[[nodiscard]] std::wstring xfConfineName(std::wstring_view name);

// True when the text can name a folder of its own just as it is: not empty, not "." or "..", no "/" or
// "\\", no control character (C0, DEL, C1), only characters UTF-8 can hold (no lone surrogate), and at most
// NAME_MAX (255) bytes in UTF-8. Folders named after a user or a host take the text only when it passes,
// never a reduced form of it: two different texts then never share one folder ("a/b" and "b", "x\0y" and
// "y"). ":", "[" and "]" pass, so a host such as "[::1]" keeps its own folder.
[[nodiscard]] bool xfIsPlainFolderName(std::wstring_view name);

// True when the file exists and, with every symbolic link of both resolved, lies below the folder (the
// folder itself does not count). A name from outside that passes can be read, copied or deleted without
// reaching anything else of this machine.
[[nodiscard]] bool xfIsWithinFolder(const std::wstring& folder, const std::wstring& path);
