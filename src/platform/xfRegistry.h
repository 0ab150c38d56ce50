#pragma once
// The settings registry: two hives kept in files, one for the machine and one
// for the user, with the key paths the Windows registry had
// ("Software\\ZOL Srl\\KESTRAV400\\SezioneUtente"). Key paths and value
// names are compared without regard to case and keep the spelling they were
// first written with.
//
// Hive files:
//   machine  <xfMachineDataFolder()>/registry.txt      (mode 0644)
//   user     <xfUserConfigFolder()>/kestrav400/registry.txt (mode 0600)
// Each is UTF-8 text, one item a line:
//   ; comment
//   [key path]
//   name=sz:text
//   name=dword:0000002a          (eight hexadecimal digits)
// In a key path or a name, "%", "=", "[", "]", ";" and control characters
// are written as "%" and two hexadecimal digits per UTF-8 byte; in a text
// only "%" and control characters are, so every text, line breaks included,
// comes back exactly as it was written. Lines that do not read are ignored.
//
// Every write locks "registry.lock" beside the hive (flock), reads the hive
// again, changes the one value and replaces the file (temporary file and
// rename), so processes that write different values at the same time keep
// all of them. A hive that cannot be written (the machine hive without
// rights, a full disk) is left as it was and the write answers false.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

enum class xfRegistryRoot {
    CurrentUser, // HKEY_CURRENT_USER
    LocalMachine // HKEY_LOCAL_MACHINE
};

struct xfRegistryValue {
    enum class Type { String, Dword };
    Type type = Type::String;
    std::wstring text;   // String
    uint32_t number = 0; // Dword
};

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
[[nodiscard]] const wchar_t* xfRegistryRootName(xfRegistryRoot root);
[[nodiscard]] std::filesystem::path xfRegistryHiveFile(xfRegistryRoot root);

// A value; nothing when the key or the value does not exist.
[[nodiscard]] std::optional<xfRegistryValue> xfRegistryGet(xfRegistryRoot root, std::wstring_view keyPath,
                                                           std::wstring_view name);
// A string value; nothing when it is missing or holds a number.
[[nodiscard]] std::optional<std::wstring> xfRegistryGetString(xfRegistryRoot root, std::wstring_view keyPath,
                                                              std::wstring_view name);
// A number value; nothing when it is missing or holds a string.
[[nodiscard]] std::optional<uint32_t> xfRegistryGetDword(xfRegistryRoot root, std::wstring_view keyPath,
                                                         std::wstring_view name);

// Creates the key when needed and sets the value; true when it is stored.
bool xfRegistrySetString(xfRegistryRoot root, std::wstring_view keyPath, std::wstring_view name,
                         std::wstring_view text);
bool xfRegistrySetDword(xfRegistryRoot root, std::wstring_view keyPath, std::wstring_view name,
                        uint32_t number);

// The upper-case form under which names are compared (full Unicode simple
// case mapping), shared with the plain profile files.
[[nodiscard]] std::wstring xfUpperName(std::wstring_view name);
