/*
 * Fills a help document descriptor from the host's XML answer, and copies one descriptor over
 * another without disturbing the target's place in a help tree. Parse assigns members only after
 * it has found the KVDOC root and its KVHEAD.
 */
#include "xfKVHDC.h"

#include "xfNumberText.h"
#include "xfXml.h"

void xfKVHDC::Copy(const xfKVHDC& other) {
    // The whole-object assignment below overwrites these three as well, so they are saved here and
    // put back after it.
    const xfHelpTreeItem treeItem = m_treeItem;
    const bool isNew = m_new;
    const bool deleted = m_deleted;
    *this = other;
    m_treeItem = treeItem;
    m_new = isNew;
    m_deleted = deleted;
}

bool xfKVHDC::Parse(const char* buffer, std::size_t length) {
    if (!buffer) {
        return false;
    }
    xfXmlDocument doc(xfXmlParseMemory(std::string_view(buffer, length)));
    if (!doc) {
        return false;
    }
    xmlNodePtr root = nullptr;
    for (xmlNodePtr node = doc->children; node && !root; node = node->next) {
        if (xfXmlIsElement(node, "KVDOC")) {
            root = node;
        }
    }
    xmlNodePtr head = root ? root->children : nullptr;
    while (head && head->type != XML_ELEMENT_NODE) {
        head = head->next;
    }
    if (!xfXmlIsElement(head, "KVHEAD")) {
        return false;
    }
    for (xmlNodePtr child = head->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        // Unreadable text becomes empty and is still assigned, while an element that is absent
        // leaves its member as it was.
        const std::wstring text = xfXmlGetNodeTextW(child).value_or(L"");
        if (xfXmlIsElement(child, "XKEYUN")) {
            m_key = text;
        } else if (xfXmlIsElement(child, "XPATHD")) {
            m_path = text;
        } else if (xfXmlIsElement(child, "XHLPCL")) {
            m_helpClass = xfReadInt(text);
        } else if (xfXmlIsElement(child, "XTITLE")) {
            m_title = text;
        }
    }
    return true;
}
