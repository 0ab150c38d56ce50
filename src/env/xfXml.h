#pragma once
// The thin layer over libxml2 that every document of the program goes
// through: building documents from wide text, reading content and
// properties back as wide text, parsing safely, saving in the session's
// document encoding.
#include <libxml/tree.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The document encoding of the session: UTF-8 once the server takes it,
// ISO-8859-1 before that. Documents declare it when saved.
void xfXmlSetUtf8(int flag);
[[nodiscard]] int xfXmlIsUtf8();
// Wide values always reach the library as UTF-8.
[[nodiscard]] inline int xfXmlUsesUtf8Values() { return 1; }

[[nodiscard]] xmlDocPtr xfXmlNewDocument();

// Parsing never touches the network, never loads external entities or DTDs,
// and stops at entity expansion that grows out of proportion. Blank text
// nodes are dropped. None when the input does not parse.
[[nodiscard]] xmlDocPtr xfXmlParseFile(const std::filesystem::path& path);
[[nodiscard]] xmlDocPtr xfXmlParseMemory(std::string_view bytes);

// Saves with the session's encoding declared ("UTF-8" or "ISO-8859-1");
// characters the encoding cannot hold are written as character references.
// The bytes written, or -1.
int xfXmlSaveFile(const std::filesystem::path& path, xmlDocPtr doc);
// The same bytes into memory; false when there is nothing to save.
bool xfXmlSaveToBuffer(xmlDocPtr doc, std::string& out);

// Elements. The plain and the "text" variants both escape their values:
// host and user data never become markup. W: wide name and wide value; no
// suffix on NewChild/NewTextChild with W: narrow name, wide value; WA: wide
// name, narrow value.
xmlNodePtr xfXmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const char* name, const char* content);
xmlNodePtr xfXmlNewChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, std::wstring_view value);
xmlNodePtr xfXmlNewChildW(xmlNodePtr parent, xmlNsPtr ns, const char* name, std::wstring_view value);
xmlNodePtr xfXmlNewChildWA(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, const char* value);
xmlNodePtr xfXmlNewTextChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, std::wstring_view value);
xmlNodePtr xfXmlNewTextChildW(xmlNodePtr parent, xmlNsPtr ns, const char* name, std::wstring_view value);
xmlNodePtr xfXmlNewTextChildWA(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, const char* value);
xmlNodePtr xfXmlNewTextChild(xmlNodePtr parent, xmlNsPtr ns, const char* name, const char* value);

// Replaces the node's content by the text (escaped).
void xfXmlSetContentW(xmlNodePtr node, std::wstring_view value);

xmlAttrPtr xfXmlSetProp(xmlNodePtr node, const char* name, const char* value);
xmlAttrPtr xfXmlSetPropW(xmlNodePtr node, const char* name, std::wstring_view value);
xmlAttrPtr xfXmlSetPropWA(xmlNodePtr node, std::wstring_view name, const char* value);

// Byte-wise: 0 when equal, -1 or 1 otherwise; a null name never equals.
[[nodiscard]] int xfXmlNameCompare(const xmlChar* name, const char* text);
[[nodiscard]] inline bool xfXmlIsElement(xmlNodePtr node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && xfXmlNameCompare(node->name, name) == 0;
}

// 1 for a text or CDATA node that has content.
[[nodiscard]] int xfXmlIsTextNode(xmlNodePtr node);
// The text of a text node; empty for any other node.
[[nodiscard]] std::wstring xfXmlGetTextW(xmlNodePtr node);
// The whole content of a node; none when it has none.
[[nodiscard]] std::optional<std::wstring> xfXmlGetNodeTextW(xmlNodePtr node);
// The first property of that name: empty when its value is empty, none when
// the node has no such property.
[[nodiscard]] std::optional<std::wstring> xfXmlGetPropW(xmlNodePtr node, const char* name);

// Owns a libxml2 document.
struct xfXmlDocDeleter {
    void operator()(xmlDocPtr doc) const {
        if (doc) {
            xmlFreeDoc(doc);
        }
    }
};
using xfXmlDocument = std::unique_ptr<xmlDoc, xfXmlDocDeleter>;
