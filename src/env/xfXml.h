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
[[nodiscard]] inline int xfXmlUsesUtf8Values() {
    return 1;
}

[[nodiscard]] xmlDocPtr xfXmlNewDocument();

// Parsing never touches the network and never loads external entities or
// DTDs. Host documents have no use for entities, so a document that declares
// one (general or parameter, in its internal subset) or refers to one the
// library does not define itself is refused outright: the parse stops at the
// first declaration, before any replacement text is read or expanded, and
// no tree that still holds an entity reference is ever handed out. Numeric
// character references and the five predefined entities are plain text and
// read as usual. Blank text nodes are dropped unless `keepBlanks` is set.
// None when the input does not parse or is refused (traced).
[[nodiscard]] xmlDocPtr xfXmlParseFile(const std::filesystem::path& path);
[[nodiscard]] xmlDocPtr xfXmlParseMemory(std::string_view bytes, bool keepBlanks = false, bool recover = false);

// A value as a document can carry it, in UTF-8: every character XML 1.0
// does not allow (the C0 controls other than tab, line feed and carriage
// return, U+FFFE, U+FFFF, surrogates, anything beyond U+10FFFF) becomes the
// code pages' substitution character '?'. A value that needed it is traced
// once, with `where` (the element or attribute it belongs to) and never with
// the value itself, which may be a password. The narrow form takes UTF-8;
// bytes that are not UTF-8 read as U+FFFD. Every writer of values (the
// helpers below, ZXMLWriter) passes through here.
[[nodiscard]] std::string xfXmlCleanValue(std::wstring_view value, std::string_view where = {});
[[nodiscard]] std::string xfXmlCleanValue(std::string_view utf8, std::string_view where = {});

// True for a name a document can use as an element or attribute name without
// a namespace, in the plain ASCII every name of the program uses: a letter
// or "_" first, then letters, digits, ".", "-", "_".
[[nodiscard]] bool xfXmlIsValidName(std::string_view name);
// The text made such a name: every other character becomes "_", and a text that is empty or cannot begin
// a name as it does gets "_" in front, so a name made from host or user text (a query's column, a value)
// never breaks a document. Writers keep the text as it was in the element's "O" attribute.
[[nodiscard]] std::wstring xfXmlMakeValidName(std::wstring_view text);

// Saves with the session's encoding declared ("UTF-8" or "ISO-8859-1");
// characters the encoding cannot hold are written as character references.
// The bytes written, or -1.
int xfXmlSaveFile(const std::filesystem::path& path, xmlDocPtr doc);
// The same bytes into memory; false when there is nothing to save.
bool xfXmlSaveToBuffer(xmlDocPtr doc, std::string& out);

// Elements. The plain and the "text" variants both escape their values:
// host and user data never become markup, and characters a document cannot
// carry are replaced (xfXmlCleanValue). A name that is not a valid element or
// attribute name (xfXmlIsValidName) makes nothing: null is returned and the
// refusal traced. W: wide name and wide value; no suffix on
// NewChild/NewTextChild with W: narrow name, wide value; WA: wide name,
// narrow value.
xmlNodePtr xfXmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const char* name, const char* content);
xmlNodePtr xfXmlNewChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, std::wstring_view value);
xmlNodePtr xfXmlNewChildW(xmlNodePtr parent, xmlNsPtr ns, const char* name, std::wstring_view value);
xmlNodePtr xfXmlNewChildWA(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, const char* value);
xmlNodePtr xfXmlNewTextChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name,
                               std::wstring_view value);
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
// The whole content of a node; none when it has none. Parsed documents hold
// no entity references, so nothing is expanded here.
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
