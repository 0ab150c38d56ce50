#pragma once
// The commands document of a drag: the commands a field offers, written to a "KVC" file of this
// process's temporary folder whose path is what the drag carries. A drop reads a path only when it names
// such a file; any other text (a path another program dropped, a file elsewhere) is refused unread.
#include "xfFieldCommandLists.h"

#include <filesystem>
#include <string_view>
#include <vector>

// The most commands one document carries.
inline constexpr std::size_t kMaxDocumentCommands = 1000;

// Writes the document ("CMDS" of "CMD" with "KEY", "CMD", "PRE", "POST") to a new "KVC" file; its path,
// empty when nothing was written. With `prePostOnKeyChange` an entry carries "PRE" and "POST" only when its
// key differs from the entry's before it (a run of one command over several records).
[[nodiscard]] std::filesystem::path xfWriteDropCommands(const std::vector<xfDropEntry>& entries,
                                                        bool prePostOnKeyChange = false);
// True when the text names a "KVC" file directly inside this process's temporary folder.
[[nodiscard]] bool xfIsDropCommandsPath(std::wstring_view text);
// The commands of the document the text names; none when the path is refused or the document does not
// parse. Entities are never expanded.
[[nodiscard]] std::vector<xfDropEntry> xfReadDropCommands(std::wstring_view text);
