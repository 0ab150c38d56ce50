/*
 * Keeps a record format's names and the indicator element names built from them in step: SetName
 * resets them all, while SetTagName alone leaves those built from the plain name unchanged.
 */
#include "xfFormat.h"

#include "xfField.h"

void xfFormat::SetName(const std::wstring& name) {
    m_name = name;
    m_initialName = name;
    SetTagName(name);
    m_indicatorTagByName = name + L"IND99";
    m_changedTagByName = name + L"OUT99";
    m_alternativeName = name;
}

// Fields and formats make their XML-safe names by the same rule.
void xfFormat::SetTagName(std::wstring_view text) {
    m_tagName = xfField::MakeXmlSafeName(text);
    m_indicatorTagByTag = m_tagName + L"IND99";
    m_changedTagByTag = m_tagName + L"OUT99";
}

bool xfFormat::MatchesName(std::wstring_view text) const {
    return text == m_name || text == m_initialName || text == m_alternativeName || text == m_tagName;
}
