#include "xfField.h"

void xfField::SetName(const std::wstring& name) {
    m_name = name;
    m_alternativeName = name;
    SetXmlSafeName(name);
    m_externalName = name;
}

std::wstring xfField::MakeXmlSafeName(std::wstring_view text) {
    std::wstring safe(text);
    for (wchar_t& c : safe) {
        switch (c) {
        case L'$':
            c = L'd';
            break;
        case L'#':
        case L'\u00A3': // "£"
            c = L'p';
            break;
        case L'@':
        case L'\u00A7': // "§"
            c = L'r';
            break;
        default:
            break;
        }
    }
    return safe;
}

void xfField::SetXmlSafeName(std::wstring_view text) {
    m_xmlSafeName = MakeXmlSafeName(text);
}

bool xfField::MatchesName(std::wstring_view name) const {
    return name == m_name || name == m_externalName || name == m_alternativeName || name == m_xmlSafeName;
}
