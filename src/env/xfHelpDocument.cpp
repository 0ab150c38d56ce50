/*
 * Splits one attribute into its parts and fills a descriptor that leads to the help document,
 * either by key and title or by path.
 */
#include "xfHelpDocument.h"

xfHelpDocument::xfHelpDocument(const xfAttribute& entry) {
    xfValueParts parts = entry.SplitValue();
    condition = std::move(parts.condition);
    event = std::move(parts.event);
    value = std::move(parts.value);
    document.m_helpClass = entry.keywordId;
    document.m_attribute = entry;
    const std::size_t colon = value.find(L':');
    if (colon == std::wstring::npos) {
        document.m_path = value;
        return;
    }
    document.m_key = value.substr(0, colon);
    // The title starts at a fixed position, wherever the colon stands; exactly 20 characters leave
    // it empty.
    if (value.size() > 20) {
        document.m_title = value.substr(20);
    }
}
