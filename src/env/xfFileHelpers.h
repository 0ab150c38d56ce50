#pragma once
// Files and folders for the whole program. None of them throws: a failure
// comes back as false (or is ignored where callers have nothing to do about it).
// File times: Linux keeps no creation time that a program can set, so the
// modification time stands in for it; freshness checks that compared the
// creation time compare the modification time.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

struct xfFileStatus {
    std::time_t creationTime = 0; // the modification time (see above)
    std::time_t modificationTime = 0;
    std::time_t accessTime = 0;
    std::uintmax_t size = 0;
    bool isFolder = false;
    bool readOnly = false; // the user may not write it
};

// A path from the program's wide text and back (UTF-8 file names).
[[nodiscard]] std::filesystem::path xfToPath(std::wstring_view text);
[[nodiscard]] std::wstring xfFromPath(const std::filesystem::path& path);

// Copies over an existing target; false when the source is missing, the
// target is empty or the copy failed. The copy keeps the source's
// modification time and mode; a failed copy leaves the old target whole.
bool xfCopyFileIfExists(const std::filesystem::path& source, const std::filesystem::path& target);
// Linux files have no hidden attribute; true when the file exists.
bool xfHideFile(const std::filesystem::path& path);
// Renames a file; never replaces an existing file of the new name. False on failure.
bool xfRenameFile(const std::filesystem::path& oldPath, const std::filesystem::path& newPath);
// Removes a file; false when it could not be removed.
bool xfDeleteFile(const std::filesystem::path& path);
// Times, size and kind of a file or folder; false when it cannot be read.
bool xfGetFileStatus(const std::filesystem::path& path, xfFileStatus& status);
// Sets the modification and access times (and so the creation time above); false on failure.
bool xfSetFileTime(const std::filesystem::path& path, std::time_t time);
// Copies (or moves) a folder tree into the target folder, which is made when
// missing. Without `overwrite` an existing target file is kept; when moving,
// a source file is removed once it was copied or a target file kept in its
// place, and emptied source folders are removed. A file that could not be
// copied stays in the source. True when every file was copied or kept.
bool xfCopyFolder(const std::filesystem::path& source, const std::filesystem::path& target, bool overwrite,
                  bool move);
