#include "xfField.h"

#include "xfXml.h"

const xfField::DescriptionTexts& xfField::Texts() const {
    static const DescriptionTexts none;
    return m_texts ? *m_texts : none;
}

xfField::DescriptionTexts& xfField::WritableTexts() {
    if (!m_texts) {
        m_texts = std::make_shared<DescriptionTexts>();
    } else if (m_texts.use_count() > 1) {
        m_texts = std::make_shared<DescriptionTexts>(*m_texts);
    }
    return *m_texts;
}

void xfField::SetName(const std::wstring& name) {
    DescriptionTexts& texts = WritableTexts();
    texts.name = name;
    texts.alternativeName = name;
    texts.xmlSafeName = MakeXmlSafeName(name);
    texts.externalName = name;
}

// The host's own name characters keep the letters stored files and host programs already know them by;
// any other character a name cannot hold (a query column's blank, "<", an accented letter) follows the
// general rule, so every document written under the name stays well formed. A field without a name has no
// element to name.
std::wstring xfField::MakeXmlSafeName(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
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
    return xfXmlMakeValidName(safe);
}

void xfField::SetXmlSafeName(std::wstring_view text) {
    WritableTexts().xmlSafeName = MakeXmlSafeName(text);
}

bool xfField::MatchesName(std::wstring_view name) const {
    const DescriptionTexts& texts = Texts();
    return name == texts.name || name == texts.externalName || name == texts.alternativeName ||
           name == texts.xmlSafeName;
}
