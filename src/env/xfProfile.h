#pragma once
// The profile functions: every setting of the client is read and written
// through them, by section, key and file.
//
// A file whose name ends in "ZA400.INI" (any case, any folder) is the
// settings registry (xfRegistry.h):
//   the application's own section  "Software\\ZOL Srl\\<section>" value <key>
//   any other section              "Software\\ZOL Srl\\<application>\\<section>" value <key>
// The own section is the one whose name equals the application name without
// regard to case, for reads and writes alike. Before an application name is
// set every section is read and written as an own section; the old
// "za400.ini" file is only ever read by the one-time import. The twelve machine-wide key
// names (xfGetRegistryRootForKey) live in the machine hive, all others in the
// user hive. Any other file is a plain profile file (xfIniFile.h); a bare file
// name is looked for in the machine data folder, where the Windows client had
// its Windows folder.
//
// The getters write a missing (or empty) value back with its default.
// Booleans read "TRUE", "VERO", "ON" and "1" (any case) as true and are
// written "TRUE" or "FALSE"; integers are written in decimal.
//
// Registry reads are traced (xfPlatformTrace). The value found is traced
// unless the key holds a secret: a key whose name contains "PASSWORD",
// "PASSWD", "PWD" or "SECRET" (any case) is traced as "********". Settings
// that keep a password must be named so.
#include "xfRegistry.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The application name that selects the registry keys ("KESTRAV400"); set by
// the environment at start.
void xfSetProfileApplicationName(std::wstring_view name);
[[nodiscard]] std::wstring xfGetProfileApplicationName();

// The sections of the application settings that every part of the client shares.
inline constexpr wchar_t kUserSection[] = L"SezioneUtente";
inline constexpr wchar_t kClientServerSection[] = L"SezioneClientServer";
inline constexpr wchar_t kApplicationsSection[] = L"SezioneApplicazioni";

// "za400.ini": the file the application-settings functions pass.
[[nodiscard]] const wchar_t* xfGetIniFileName();
// The old profile file "za400.ini" of the Windows client: in the machine data folder.
[[nodiscard]] std::filesystem::path xfOldProfileFile();

// Copies the value (or, when missing, the default without its trailing
// blanks) into `buffer`, cut to size - 1 characters and terminated; returns
// the number of characters copied. 0 for a missing or empty value with an
// empty default.
std::size_t xfGetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                      std::wstring_view defaultText, wchar_t* buffer, std::size_t size,
                                      std::wstring_view file);
// Writes one value; false when it could not be stored.
bool xfWritePrivateProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                                 std::wstring_view file);

// Application settings (za400.ini, that is the registry).
int xfGetProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue);
// At most 2047 characters.
[[nodiscard]] std::wstring xfGetProfileString(std::wstring_view section, std::wstring_view key,
                                              std::wstring_view defaultText);
bool xfGetProfileBool(std::wstring_view section, std::wstring_view key, bool defaultValue);
bool xfWriteProfileInt(std::wstring_view section, std::wstring_view key, long value);
bool xfWriteProfileBool(std::wstring_view section, std::wstring_view key, bool value);
bool xfWriteProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view value);

// The same on a given file.
int xfGetProfileIntFromFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                            int defaultValue);
// At most 2047 characters.
[[nodiscard]] std::wstring xfGetProfileStringFromFile(std::wstring_view file, std::wstring_view section,
                                                      std::wstring_view key, std::wstring_view defaultText);
bool xfGetProfileBoolFromFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                              bool defaultValue);
bool xfWriteProfileIntToFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                             long value);
bool xfWriteProfileBoolToFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                              bool value);
bool xfWriteProfileStringToFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                                std::wstring_view value);

// The machine hive for "CurrentVersion", "DirectoryInstallazione",
// "InstallDirectory", "NomeFile", "FileName", "RegistryCopyCreated",
// "PrintLog", "PrintLogOnCGI", "SaveLastUser", "ScannerIndex",
// "TraceEnabled" and "DisableCmdSrvTimer" (spelt exactly so), the user hive
// for every other key name.
[[nodiscard]] xfRegistryRoot xfGetRegistryRootForKey(std::wstring_view keyName);

// Imports the old profile file into the registry (the machine-wide keys only
// when `machineKeys`) and, when it set anything, writes the marker
// "RegistryCopyCreated" = "TRUE" in both hives. Returns the number of values set.
int xfCopyIniToRegistry(bool machineKeys);
// Runs the import unless the marker reads "TRUE" in both hives; the
// machine-wide keys are imported only while the machine marker does not.
// True when the import ran.
bool xfImportOldProfileIfNeeded();
