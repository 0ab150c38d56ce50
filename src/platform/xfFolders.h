#pragma once
// Where the program keeps its files. Each folder follows the XDG base
// directories and can be moved with an environment variable, so tests run
// inside a scratch folder:
//   user data      $XDG_DATA_HOME     (~/.local/share)
//   user config    $XDG_CONFIG_HOME   (~/.config)
//   user runtime   $XDG_RUNTIME_DIR   (a private folder under the temporary folder)
//   machine data   $KV_MACHINE_DIR    (/var/lib/kestrav400)
//   temporary      $TMPDIR            (/tmp)
// The functions only name folders; callers create what they need.
#include <filesystem>

[[nodiscard]] std::filesystem::path xfUserDataFolder();
[[nodiscard]] std::filesystem::path xfUserConfigFolder();
// Made with mode 0700 when it has to be invented: "$TMPDIR/kestrav400-<uid>", or the first of
// "kestrav400-<uid>.1" ... ".15" that is the user's own with mode 0700 when another user holds the name
// (then a fresh "kestrav400-<uid>.XXXXXX"); empty when no private folder can be made.
[[nodiscard]] std::filesystem::path xfUserRuntimeFolder();
// True for a folder (not a link) of the process's user with mode 0700 exactly.
[[nodiscard]] bool xfIsPrivateFolder(const std::filesystem::path& folder);
[[nodiscard]] std::filesystem::path xfMachineDataFolder();
[[nodiscard]] std::filesystem::path xfSystemTempFolder();

// Creates a folder and its parents; true when it exists afterwards.
bool xfMakeFolders(const std::filesystem::path& folder);
