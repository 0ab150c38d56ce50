/*
 * Loads a library's image texts from an XML file the host supplies and looks them up by name.
 * LoadFromHost works out the local path, has the file fetched if the copy is not current, and
 * hands it to ParseFile, which passes each entry to Add. Add normalises the name and puts the
 * entry in both the list and the map. Nothing is cleared between loads, so the entries add up.
 */
#include "xfImgText.h"

#include "xfCatalogueFiles.h"
#include "xfXml.h"

#include <cwctype>

namespace {

// Upper case of the letters the host's code pages carry.
std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return text;
}

// A name that begins with "%" (or "£") has every one of them written "#", as the host names its images.
std::wstring imageName(std::wstring name) {
    // "%LOGO%1" becomes "#LOGO#1", while "A%B" keeps its sign because it does not begin with one.
    if (!name.empty() && (name.front() == L'%' || name.front() == L'\u00A3')) {
        const wchar_t marker = name.front();
        for (wchar_t& c : name) {
            if (c == marker) {
                c = L'#';
            }
        }
    }
    return upper(std::move(name));
}

} // namespace

int xfImgTextMap::LoadFromHost(xfImageTextSource& session, std::wstring_view library, std::wstring_view user,
                               std::wstring_view application) {
    m_library = library;
    m_localPath = xfCatalogueFile(library, "imgtext.xml");
    if (m_localPath.empty()) {
        return 0;
    }
    if (!IsCacheCurrent()) {
        // A failed request leaves the copy there was, which is read all the same.
        session.GetImageTexts(library, user, application, m_localPath);
    }
    return ParseFile(m_localPath);
}

bool xfImgTextMap::IsCacheCurrent() const {
    return xfIsCatalogueFileCurrent(m_localPath);
}

int xfImgTextMap::ParseFile(const std::filesystem::path& path) {
    xfXmlDocument doc(path.empty() ? nullptr : xfXmlParseFile(path));
    if (!doc) {
        return 0;
    }
    xfForEachCatalogueEntry(doc.get(), "XFIMGDOC", "XFIMG", [this](xmlNodePtr entry) {
        xmlNodePtr first = entry->children;
        Add(xfXmlGetPropW(entry, "NAME").value_or(L""), xfXmlGetPropW(entry, "EXT").value_or(L""),
            xfXmlIsTextNode(first) ? xfXmlGetTextW(first) : std::wstring());
    });
    return 1;
}

void xfImgTextMap::Add(std::wstring name, std::wstring extension, std::wstring text) {
    auto entry = std::make_unique<xfImgText>();
    entry->m_name = imageName(std::move(name));
    entry->m_extension = upper(std::move(extension));
    entry->m_text = std::move(text);
    // The raw pointer is taken before the move empties entry; the map only borrows the object that
    // goes to the list.
    xfImgText* kept = entry.get();
    m_list.Add(std::move(entry));
    m_map[kept->m_name] = kept;
}

bool xfImgTextMap::Lookup(std::wstring_view name, std::wstring& text) const {
    // The name is compared as given, so callers must pass the stored form: upper case, with "#" in
    // place of the marker.
    const auto it = m_map.find(name);
    if (it == m_map.end()) {
        return false;
    }
    text = it->second->m_text;
    return true;
}
