#pragma once
// One string value of the settings registry, read on demand and cached.
#include "xfRegistry.h"

#include <string>
#include <string_view>

class xfRegistryString {
public:
    // Empty texts, the user hive, nothing read.
    xfRegistryString() = default;
    // `path` is the key path and the value name joined by a backslash
    // ("Software\\ZOL Srl\\KESTRAV400\\RegistryCopyCreated"); a path that ends
    // with a backslash names the key's default value. The value is read at once.
    xfRegistryString(std::wstring_view path, std::wstring_view defaultText, bool reRead = false,
                     xfRegistryRoot root = xfRegistryRoot::CurrentUser);

    // Reads the value; the default text when it cannot be read (the cached
    // text is then left as it was and the value counts as missing).
    std::wstring Read();
    // The cached text, read first when it never was or when every get reads again.
    std::wstring Get();
    // Stores and writes the text unless it equals the cached one (and gets do
    // not read again); false only when a needed write failed.
    bool Set(std::wstring_view text);
    // Writes the cached text, creating the key; false when it cannot be written.
    bool Write();

    [[nodiscard]] bool IsMissing() const { return m_missing; }
    [[nodiscard]] bool WasRead() const { return m_read; }
    [[nodiscard]] xfRegistryRoot Root() const { return m_root; }
    [[nodiscard]] const std::wstring& KeyPath() const { return m_keyPath; }
    [[nodiscard]] const std::wstring& ValueName() const { return m_valueName; }

private:
    xfRegistryRoot m_root = xfRegistryRoot::CurrentUser;
    std::wstring m_valueName;
    std::wstring m_keyPath;
    bool m_missing = false;
    std::wstring m_text;
    std::wstring m_defaultText;
    bool m_read = false;
    bool m_reRead = false;
};
