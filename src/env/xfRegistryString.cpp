/*
 * Splits a path into key and value name, reads the value at once and keeps its text for later
 * gets. Set changes the cached text and passes it to Write; a successful read or write marks the
 * value as read and present.
 */
#include "xfRegistryString.h"

xfRegistryString::xfRegistryString(std::wstring_view path, std::wstring_view defaultText, bool reRead,
                                   xfRegistryRoot root)
    : m_root(root), m_defaultText(defaultText), m_reRead(reRead) {
    while (!path.empty() && path.front() == L'\\') {
        path.remove_prefix(1);
    }
    // "\\A\\B\\C" gives key path "A\\B" and value name "C"; without a backslash the key path stays
    // empty.
    const size_t last = path.rfind(L'\\');
    if (last == std::wstring_view::npos) {
        m_valueName = std::wstring(path);
    } else {
        std::wstring_view key = path.substr(0, last);
        while (!key.empty() && key.back() == L'\\') {
            key.remove_suffix(1);
        }
        m_keyPath = std::wstring(key);
        m_valueName = std::wstring(path.substr(last + 1));
    }
    Read();
}

std::wstring xfRegistryString::Read() {
    if (std::optional<std::wstring> v = xfRegistryGetString(m_root, m_keyPath, m_valueName)) {
        m_text = std::move(*v);
        m_missing = false;
        m_read = true;
        return m_text;
    }
    // m_read is left alone, so until a read or write succeeds each Get tries the registry again.
    m_missing = true;
    return m_defaultText;
}

std::wstring xfRegistryString::Get() {
    if (!m_read || m_reRead) {
        return Read();
    }
    return m_text;
}

bool xfRegistryString::Set(std::wstring_view text) {
    if (text == m_text && !m_reRead) {
        return true;
    }
    m_text = std::wstring(text);
    return Write();
}

bool xfRegistryString::Write() {
    if (!xfRegistrySetString(m_root, m_keyPath, m_valueName, m_text)) {
        return false;
    }
    m_read = true;
    m_missing = false;
    return true;
}
