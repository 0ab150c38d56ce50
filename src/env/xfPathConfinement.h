#pragma once
// Path confinement: a name that comes from outside (the host, a file, the command line) becomes one folder
// or file name before it is joined to a local folder, so it can never lead out of that folder.
#include <string>
#include <string_view>

// The last non-empty part of the name between "/" and "\\" separators (NUL characters count as
// separators too); empty when nothing usable is left: an empty name, only separators, "." or "..".
[[nodiscard]] std::wstring xfConfineName(std::wstring_view name);
