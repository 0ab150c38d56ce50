#pragma once
// Small files that several processes of the client update at the same time
// (the settings hives, plain profile files). An update takes an exclusive
// advisory lock, reads the file again under it, lets the caller change the
// content and replaces the file through a temporary file in the same folder
// and a rename: a reader sees either the old or the new file, and a write
// that fails (no rights, disk full) leaves the old file whole.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

// The whole file; nothing when it does not exist. A file that exists but
// cannot be read reports its error through `error` when one is given.
[[nodiscard]] std::optional<std::string> xfReadFileBytes(const std::filesystem::path& file,
                                                         std::error_code* error = nullptr);

// Writes the new content into the open temporary file; answers the error
// that stopped it, or an empty code.
using xfFileWriter = std::function<std::error_code(int fd)>;

// Writes the whole of `data` to `fd`, again after a signal and after a short
// write. False when a write fails; errno tells why (EIO when the descriptor
// takes nothing more without saying why).
[[nodiscard]] bool xfWriteAll(int fd, std::string_view data);

// Replaces `file` with what `write` puts into a temporary file beside it
// (flushed to disk, then renamed over the file). The temporary file gets
// `mode`. On any failure the temporary file is removed and `file` is as it was.
std::error_code xfReplaceFile(const std::filesystem::path& file, mode_t mode, const xfFileWriter& write);

// Called under the lock with the current content (empty when the file does
// not exist); returns false to leave the file as it is.
using xfFileUpdate = std::function<bool(std::string& content)>;

// Locks `lockFile` (created when missing; empty: the file's folder, which
// must exist), re-reads `file`, applies `update` and, when it asks for it,
// writes the result. A new file gets `newFileMode`; an existing one keeps its
// mode. Returns the error that stopped the write, or an empty code.
std::error_code xfUpdateFileLocked(const std::filesystem::path& file, const std::filesystem::path& lockFile,
                                   mode_t newFileMode, const xfFileUpdate& update);
