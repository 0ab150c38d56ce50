/*
 * Reads and writes settings by section, key and file, choosing between the registry and a plain
 * profile file by the file's name. The typed getters and writers turn integers and booleans into
 * text and pass through readValue and xfWritePrivateProfileString, where that choice is made. The
 * application name, shared under a mutex, forms part of the registry paths, so it has to be set
 * before settings are used or the import is run. The import parses the old profile file line by
 * line, stores its values in the registry and leaves a marker in both hives.
 */
#include "xfProfile.h"

#include "xfFileHelpers.h"
#include "xfFolders.h"
#include "xfIniFile.h"
#include "xfLockedFile.h"
#include "xfPlatformTrace.h"
#include "xfRegistryString.h"

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStringBuffer = 2048; // the string getters' buffer, terminator included
// Also with the terminator: an integer's text is cut to 511 characters before conversion, or to
// 127 when the caller names the file.
constexpr std::size_t kIntBuffer = 512;
constexpr std::size_t kIntFromFileBuffer = 128;
const wchar_t kMakerKey[] = L"Software\\ZOL Srl\\";

std::mutex g_appMutex;
std::wstring g_application;

// Returns a copy, so the caller keeps a steady name after the lock is released even if another
// thread sets a new one.
std::wstring application() {
    std::lock_guard lock(g_appMutex);
    return g_application;
}

// Only the end of the name is compared, so "data/za400.ini" and "myza400.ini" both mean the
// registry. The literal must stay in upper case, because it is matched against the upper-cased
// name.
bool isRegistryFile(std::wstring_view file) {
    return xfUpperName(file).ends_with(L"ZA400.INI");
}

bool isOwnSection(std::wstring_view app, std::wstring_view section) {
    return xfUpperName(app) == xfUpperName(section);
}

// Before an application name is set, every section sits straight under the maker's key, as the own
// section does.
std::wstring registryPath(std::wstring_view app, std::wstring_view section, std::wstring_view key) {
    // With application "KESTRAV400", section "SezioneUtente" and key "Lingua" give "Software\\ZOL
    // Srl\\KESTRAV400\\SezioneUtente\\Lingua", while the own section gives "Software\\ZOL
    // Srl\\KESTRAV400\\Lingua". xfRegistryString splits the result at its last backslash, so a key
    // that contains one would lose its first part to the key path.
    std::wstring path = kMakerKey;
    if (!app.empty() && !isOwnSection(app, section)) {
        path.append(app).append(L"\\");
    }
    return path.append(section).append(L"\\").append(key);
}

// Matches anywhere in the name, so "DbPwdMain" counts through "PWD". It affects only what is
// traced, not what is stored or returned.
bool isSecretKey(std::wstring_view key) {
    const std::wstring upper = xfUpperName(key);
    for (const wchar_t* word : {L"PASSWORD", L"PASSWD", L"PWD", L"SECRET"}) {
        if (upper.find(word) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

// A bare name is looked for where the Windows client had its Windows folder.
fs::path plainFile(std::wstring_view file) {
    fs::path p = xfToPath(file);
    return p.has_parent_path() ? p : xfMachineDataFolder() / p;
}

// Shortens the view without copying; a text of blanks and tabs alone becomes empty.
std::wstring_view trimRight(std::wstring_view s) {
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// The stored value, or nothing when it is missing.
std::optional<std::wstring> readValue(std::wstring_view section, std::wstring_view key,
                                      std::wstring_view file) {
    if (!isRegistryFile(file)) {
        return xfIniReadValue(plainFile(file), section, key);
    }
    // Taken once, so the traced name and the path built below agree even if the name is changed
    // meanwhile.
    const std::wstring app = application();
    xfPlatformTrace(L"xfGetPrivateProfileString " + app + L" " + xfUpperName(section));
    const std::wstring path = registryPath(app, section, key);
    xfPlatformTrace(path);
    // The key name alone picks the hive; the section plays no part.
    const xfRegistryRoot root = xfGetRegistryRootForKey(key);
    xfRegistryString value(path, L"", false, root);
    std::optional<std::wstring> result;
    // The constructor has already read the value. Asking IsMissing keeps a stored empty text apart
    // from a missing value, which Get alone would not do with an empty default.
    if (!value.IsMissing()) {
        result = value.Get();
    }
    // The mask is chosen before anything reaches the trace. A missing value is traced as empty
    // even for a secret key, so asterisks mean that something was found.
    const std::wstring shown = !result ? std::wstring() : isSecretKey(key) ? L"********" : *result;
    xfPlatformTrace(L"xfGetPrivateProfileString Trovato " + shown);
    xfPlatformTrace(L"xfGetPrivateProfileString End");
    return result;
}

std::wstring cut(std::wstring text, std::size_t bufferSize) {
    // Handled first because bufferSize - 1 would wrap round to the largest size and nothing would
    // be cut.
    if (bufferSize == 0) {
        return {};
    }
    if (text.size() > bufferSize - 1) {
        text.resize(bufferSize - 1);
    }
    return text;
}

// The value as a getter with a buffer of `bufferSize` sees it; a missing or
// empty value gives the default, which is written back.
std::wstring getString(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                       std::wstring_view defaultText, std::size_t bufferSize) {
    std::optional<std::wstring> value = readValue(section, key, file);
    if (value && !value->empty()) {
        return cut(std::move(*value), bufferSize);
    }
    // The outcome of this write is not checked: the caller gets the default either way. The
    // default is stored whole, and only the returned copy is cut.
    xfWritePrivateProfileString(section, key, defaultText, file);
    return cut(std::wstring(defaultText), bufferSize);
}

// Decimal as the C runtime's wide conversion reads it: leading blanks, a
// sign, digits up to the first other character; out of range gives the limit.
int toInt(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Text without digits leaves this at 0, and "12abc" gives 12.
    long long n = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Stopping at INT_MAX + 1 (2147483648) keeps n * 10 far from overflowing however many
        // digits follow. The extra 1 is needed for the negative side: "-2147483648" must reach
        // INT_MIN, while the same digits without the sign are clamped to 2147483647.
        n = std::min<long long>(n * 10 + (text[i] - L'0'), static_cast<long long>(INT_MAX) + 1);
    }
    n = negative ? -n : n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

// The default applies only to a missing or empty value. A stored text that is not a number, such
// as "abc", gives 0 and stays as it is.
int getInt(std::wstring_view file, std::wstring_view section, std::wstring_view key, int defaultValue,
           std::size_t bufferSize) {
    std::optional<std::wstring> value = readValue(section, key, file);
    if (value && !value->empty()) {
        return toInt(cut(std::move(*value), bufferSize));
    }
    xfWritePrivateProfileString(section, key, std::to_wstring(defaultValue), file);
    return defaultValue;
}

// Any other text is false, including "YES" and "2".
bool isTrueText(std::wstring_view text) {
    const std::wstring upper = xfUpperName(text);
    return upper == L"TRUE" || upper == L"VERO" || upper == L"ON" || upper == L"1";
}

const wchar_t* boolText(bool value) {
    return value ? L"TRUE" : L"FALSE";
}

std::wstring markerPath(std::wstring_view app) {
    return std::wstring(kMakerKey).append(app).append(L"\\RegistryCopyCreated");
}

} // namespace

void xfSetProfileApplicationName(std::wstring_view name) {
    std::lock_guard lock(g_appMutex);
    g_application = std::wstring(name);
}

std::wstring xfGetProfileApplicationName() {
    return application();
}

const wchar_t* xfGetIniFileName() {
    return L"za400.ini";
}

// The import reads this file's bytes directly. Going through the getters would not work, since
// they take this very name for the registry.
fs::path xfOldProfileFile() {
    return xfMachineDataFolder() / "za400.ini";
}

std::size_t xfGetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                      std::wstring_view defaultText, wchar_t* buffer, std::size_t size,
                                      std::wstring_view file) {
    if (!buffer || size == 0) {
        return 0;
    }
    // Unlike the other getters, this one returns a stored empty value as empty instead of using
    // the default, and it writes nothing back.
    std::optional<std::wstring> value = readValue(section, key, file);
    std::wstring text;
    if (value) {
        text = std::move(*value);
    } else {
        // The plain files drop the default's trailing blanks; the registry keeps them.
        text = isRegistryFile(file) ? std::wstring(defaultText) : std::wstring(trimRight(defaultText));
    }
    text = cut(std::move(text), size);
    // The cut to size - 1 leaves room for the terminator: with size 4, "abcdef" becomes "abc" plus
    // the terminator, and 3 is returned.
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = L'\0';
    return text.size();
}

bool xfWritePrivateProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                                 std::wstring_view file) {
    if (!isRegistryFile(file)) {
        return xfIniWriteValue(plainFile(file), section, key, value);
    }
    // Even before the application name is set: the old "za400.ini" is what the one-time import reads, and
    // a value written there would come back later as an old setting.
    xfRegistryString current(registryPath(application(), section, key), L"", false,
                             xfGetRegistryRootForKey(key));
    // The constructor has just read the stored text, so setting a non-empty value that is already
    // there succeeds without a registry write.
    return current.Set(value);
}

int xfGetProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue) {
    return getInt(xfGetIniFileName(), section, key, defaultValue, kIntBuffer);
}

std::wstring xfGetProfileString(std::wstring_view section, std::wstring_view key,
                                std::wstring_view defaultText) {
    return getString(xfGetIniFileName(), section, key, defaultText, kStringBuffer);
}

bool xfGetProfileBool(std::wstring_view section, std::wstring_view key, bool defaultValue) {
    // The default travels as text, so a missing setting is written back as "TRUE" or "FALSE" by
    // the string getter.
    return isTrueText(xfGetProfileString(section, key, boolText(defaultValue)));
}

bool xfWriteProfileInt(std::wstring_view section, std::wstring_view key, long value) {
    return xfWritePrivateProfileString(section, key, std::to_wstring(value), xfGetIniFileName());
}

bool xfWriteProfileBool(std::wstring_view section, std::wstring_view key, bool value) {
    return xfWritePrivateProfileString(section, key, boolText(value), xfGetIniFileName());
}

bool xfWriteProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
    return xfWritePrivateProfileString(section, key, value, xfGetIniFileName());
}

int xfGetProfileIntFromFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                            int defaultValue) {
    return getInt(file, section, key, defaultValue, kIntFromFileBuffer);
}

std::wstring xfGetProfileStringFromFile(std::wstring_view file, std::wstring_view section,
                                        std::wstring_view key, std::wstring_view defaultText) {
    return getString(file, section, key, defaultText, kStringBuffer);
}

bool xfGetProfileBoolFromFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                              bool defaultValue) {
    return isTrueText(xfGetProfileStringFromFile(file, section, key, boolText(defaultValue)));
}

bool xfWriteProfileIntToFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                             long value) {
    return xfWritePrivateProfileString(section, key, std::to_wstring(value), file);
}

bool xfWriteProfileBoolToFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                              bool value) {
    return xfWritePrivateProfileString(section, key, boolText(value), file);
}

bool xfWriteProfileStringToFile(std::wstring_view file, std::wstring_view section, std::wstring_view key,
                                std::wstring_view value) {
    return xfWritePrivateProfileString(section, key, value, file);
}

xfRegistryRoot xfGetRegistryRootForKey(std::wstring_view keyName) {
    // The comparison is exact: "TraceEnabled" goes to the machine hive, "traceenabled" to the user
    // hive. Keep the array size equal to the number of names; spare entries would be empty and
    // would match an empty key name.
    static constexpr std::array<std::wstring_view, 12> kMachineKeys = {
        L"CurrentVersion", L"DirectoryInstallazione", L"InstallDirectory", L"NomeFile",
        L"FileName",       L"RegistryCopyCreated",    L"PrintLog",         L"PrintLogOnCGI",
        L"SaveLastUser",   L"ScannerIndex",           L"TraceEnabled",     L"DisableCmdSrvTimer"};
    const bool machine = std::find(kMachineKeys.begin(), kMachineKeys.end(), keyName) != kMachineKeys.end();
    const xfRegistryRoot root = machine ? xfRegistryRoot::LocalMachine : xfRegistryRoot::CurrentUser;
    xfPlatformTrace(xfRegistryRootName(root));
    return root;
}

int xfCopyIniToRegistry(bool machineKeys) {
    // Upper-cased because the section names of the file are too, and the two are compared below.
    // Any other application imports nothing and gets no marker.
    const std::wstring app = xfUpperName(application());
    if (app != L"KESTRAV400" && app != L"PELLUXOR") {
        return 0;
    }
    const std::optional<std::string> bytes = xfReadFileBytes(xfOldProfileFile());
    if (!bytes) {
        return 0;
    }
    const std::wstring otherProduct = app == L"KESTRAV400" ? L"PELLUXOR" : L"KESTRAV400";
    const std::wstring text = xfDecodeProfileText(*bytes);
    std::wstring section;
    std::wstring lastHost;
    int set = 0;
    // A value goes to its hive unless it is machine-wide and the machine part is done.
    auto store = [&](const std::wstring& path, const std::wstring& key, const std::wstring& value) {
        const xfRegistryRoot root = xfGetRegistryRootForKey(key);
        // A skipped machine key is not counted in the result.
        if (!machineKeys && root != xfRegistryRoot::CurrentUser) {
            return;
        }
        xfRegistryString(path, L"", false, root).Set(value);
        ++set;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(pos, end - pos);
        // For a last line without a line break this lands beyond the text's size, which ends the
        // loop.
        pos = end + 1;
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == L'[') {
            // "[SezioneUtente]" becomes "SEZIONEUTENTE"; every bracket in the line goes, not just
            // the outer pair.
            std::erase_if(line, [](wchar_t c) { return c == L'[' || c == L']'; });
            section = xfUpperName(line);
            continue;
        }
        // Only the first "=" separates, so "Path=a=b" gives key "Path" and value "a=b". Blanks
        // around it are kept, and a line without one is skipped.
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            continue;
        }
        std::wstring key = line.substr(0, eq);
        const std::wstring value = line.substr(eq + 1);
        // The own section gets no level of its own below the application, matching the path
        // registryPath builds for it.
        if (section == app) {
            store(std::wstring(kMakerKey) + app + L"\\" + key, key, value);
            continue;
        }
        // Drops lines before the first section header and the own section of the other product,
        // which may share the file.
        if (section.empty() || section == otherProduct) {
            continue;
        }
        // Order in the file matters: after "Hostname=srv1", a "Parametro1" line is stored as
        // "LastInformationSystem-srv1". The host is remembered across section headers until
        // another "Hostname" line replaces it, and a "Parametro1" before any host keeps its name.
        if (key == L"Hostname") {
            lastHost = value;
        } else if (key == L"Parametro1" && !lastHost.empty()) {
            key = L"LastInformationSystem-" + lastHost;
        }
        store(std::wstring(kMakerKey) + app + L"\\" + section + L"\\" + key, key, value);
    }
    // With nothing set no marker is written, so the import remains due at the next call.
    if (set > 0) {
        // The hives are named outright, since choosing by key name would send both markers to the
        // machine hive.
        xfRegistryString(markerPath(app), L"", false, xfRegistryRoot::LocalMachine).Set(L"TRUE");
        xfRegistryString(markerPath(app), L"", false, xfRegistryRoot::CurrentUser).Set(L"TRUE");
    }
    return set;
}

bool xfImportOldProfileIfNeeded() {
    const std::wstring app = application();
    const bool machineDone =
        xfRegistryString(markerPath(app), L"", false, xfRegistryRoot::LocalMachine).Get() == L"TRUE";
    const bool userDone =
        xfRegistryString(markerPath(app), L"", false, xfRegistryRoot::CurrentUser).Get() == L"TRUE";
    if (machineDone && userDone) {
        return false;
    }
    // Machine-wide values are taken once per machine, user values once per user: a second user,
    // who finds the machine marker but not their own, imports only the user keys.
    xfCopyIniToRegistry(!machineDone);
    return true;
}
