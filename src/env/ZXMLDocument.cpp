/*
 * Wraps a libxml2 tree for readers that step through it node by node. ZXMLDocument owns the tree
 * and releases it in Free, which the next Load and the destructor also call; ZXMLNode is a bare
 * pointer into it and must not be used after that.
 */
#include "ZXMLDocument.h"

#include "xfText.h"

namespace {

bool isBlankText(xmlNodePtr n) {
    if (!n || n->type != XML_TEXT_NODE) {
        return false;
    }
    for (const xmlChar* c = n->content; c && *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
            return false;
        }
    }
    return true;
}

// An entity reference is no element: its "children" is the entity's declaration, which has a different
// layout. Parsed documents never hold one, but a walker must not read one as an element either.
bool isSkipped(xmlNodePtr n) {
    return isBlankText(n) || n->type == XML_ENTITY_REF_NODE;
}

xmlNodePtr skipBlanks(xmlNodePtr n) {
    while (n && isSkipped(n)) {
        n = n->next;
    }
    return n;
}

} // namespace

bool ZXMLNode::GetFirstChild(ZXMLNode& out) const {
    out.m_node = m_node && m_node->type != XML_ENTITY_REF_NODE ? skipBlanks(m_node->children) : nullptr;
    return out.m_node != nullptr;
}

bool ZXMLNode::GetNextSibling(ZXMLNode& out) const {
    // The old pointer is read before out is written, so a node may be passed as its own out.
    out.m_node = m_node ? skipBlanks(m_node->next) : nullptr;
    return out.m_node != nullptr;
}

void ZXMLNode::GetName(std::wstring& out) const {
    out = m_node && m_node->name ? xfFromUtf8(reinterpret_cast<const char*>(m_node->name)) : std::wstring();
}

std::wstring ZXMLNode::GetText() const {
    return xfXmlGetTextW(m_node);
}

std::optional<std::wstring> ZXMLNode::GetAttribute(const std::wstring& name) const {
    return xfXmlGetPropW(m_node, xfToUtf8(name).c_str());
}

int ZXMLNode::GetAttributeString(const std::wstring& name, std::wstring& out) const {
    if (auto v = GetAttribute(name)) {
        out = *v;
    }
    // Tests out, not the attribute: a missing attribute still gives 0 when the caller supplied a
    // non-empty default.
    return out.empty() ? 1 : 0;
}

int ZXMLDocument::Load(const std::filesystem::path& path) {
    // The old tree goes first, so a failed load leaves the document empty.
    Free();
    m_doc = xfXmlParseFile(path);
    return m_doc ? 0 : -1;
}

void ZXMLDocument::Free() {
    if (m_doc) {
        xmlFreeDoc(m_doc);
        m_doc = nullptr;
    }
}

ZXMLNode ZXMLDocument::GetRootElement() const {
    return ZXMLNode(m_doc ? xmlDocGetRootElement(m_doc) : nullptr);
}
