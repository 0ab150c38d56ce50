#include "xfField.h"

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
    WritableTexts().xmlSafeName = MakeXmlSafeName(text);
}

bool xfField::MatchesName(std::wstring_view name) const {
    const DescriptionTexts& texts = Texts();
    return name == texts.name || name == texts.externalName || name == texts.alternativeName ||
           name == texts.xmlSafeName;
}
