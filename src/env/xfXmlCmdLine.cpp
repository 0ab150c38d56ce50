/*
 * Builds the argument document in memory: the constructor lays down the root and its list element,
 * AddArg and AddArgA append to that list, and Save writes what has been gathered so far.
 */
#include "xfXmlCmdLine.h"

#include "xfText.h"
#include "xfXml.h"

xfXmlCmdLine::xfXmlCmdLine() {
    m_doc = xfXmlNewDocument();
    if (!m_doc) {
        return;
    }
    xmlNodePtr root = xfXmlNewDocNode(m_doc, nullptr, "KVCMDLINE", nullptr);
    xmlDocSetRootElement(m_doc, root);
    m_args = xmlNewChild(root, nullptr, BAD_CAST "KVARGS", nullptr);
}

xfXmlCmdLine::~xfXmlCmdLine() {
    if (m_doc) {
        xmlFreeDoc(m_doc);
    }
}

void xfXmlCmdLine::AddArg(std::wstring_view name, std::wstring_view value) {
    AddArgA(xfToUtf8(name).c_str(), value);
}

void xfXmlCmdLine::AddArgA(const char* name, std::wstring_view value) {
    // Null when the constructor got no document; the argument is then dropped silently.
    if (!m_args) {
        return;
    }
    xmlNodePtr arg = xfXmlNewTextChildW(m_args, nullptr, "KVARG", value);
    xfXmlSetPropW(arg, "N", xfFromUtf8(name));
}

bool xfXmlCmdLine::Save(const std::filesystem::path& path) const {
    return m_doc && xfXmlSaveFile(path, m_doc) > 0;
}
