#include "xfXml.h"

#include "ZXMLParser.h"
#include "xfText.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libxml/parser.h>

namespace {

std::atomic<int> g_utf8{0};

// Host documents never refer to anything outside themselves: every external
// entity, DTD or schema load is refused, so parsing cannot reach the network
// or read local files.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void quiet(void*, const char*, ...) {}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

std::string utf8(std::wstring_view w) { return xfToUtf8(w); }
// Names are plain ASCII in every document of the program.
std::string name8(std::wstring_view w) { return xfEncode(w, xfCodePage::Latin1); }

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::wstring wide(const xmlChar* s) {
    return s ? xfFromUtf8(reinterpret_cast<const char*>(s)) : std::wstring();
}

const char* documentEncoding() { return g_utf8.load() ? "UTF-8" : "ISO-8859-1"; }

xmlNodePtr newEscapedChild(xmlNodePtr parent, xmlNsPtr ns, const std::string& name, const std::string& value) {
    if (!parent) {
        return nullptr;
    }
    // xmlNewTextChild takes the value as text: it is escaped on output.
    return xmlNewTextChild(parent, ns, X(name), X(value));
}

} // namespace

void xfXmlInitLibrary() {
    static const bool once = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        // The library's complaints go nowhere: callers report failures themselves.
        xmlSetGenericErrorFunc(nullptr, quiet);
        return true;
    }();
    (void)once;
}

void xfXmlSetUtf8(int flag) { g_utf8.store(flag ? 1 : 0); }
int xfXmlIsUtf8() { return g_utf8.load(); }

xmlDocPtr xfXmlNewDocument() {
    xfXmlInitLibrary();
    return xmlNewDoc(X("1.0"));
}

xmlDocPtr xfXmlParseFile(const std::filesystem::path& path) {
    // The file is read here and parsed from memory: the library's own loader
    // is closed to every outside resource, the document itself included.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return xfXmlParseMemory(bytes);
}

xmlDocPtr xfXmlParseMemory(std::string_view bytes) {
    xfXmlInitLibrary();
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kParseOptions);
}

int xfXmlSaveFile(const std::filesystem::path& path, xmlDocPtr doc) {
    if (!doc) {
        return -1;
    }
    return xmlSaveFormatFileEnc(path.c_str(), doc, documentEncoding(), 1);
}

bool xfXmlSaveToBuffer(xmlDocPtr doc, std::string& out) {
    if (!doc) {
        return false;
    }
    xmlChar* buf = nullptr;
    int len = 0;
    xmlDocDumpFormatMemoryEnc(doc, &buf, &len, documentEncoding(), 1);
    if (!buf || len <= 0) {
        xmlFree(buf);
        return false;
    }
    out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    xmlFree(buf);
    return true;
}

xmlNodePtr xfXmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const char* name, const char* content) {
    if (!doc || !name) {
        return nullptr;
    }
    xmlNodePtr node = xmlNewDocNode(doc, ns, X(name), nullptr);
    if (node && content && *content) {
        xmlNodeAddContent(node, X(content));
    }
    return node;
}

xmlNodePtr xfXmlNewChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, std::wstring_view value) {
    return newEscapedChild(parent, ns, name8(name), utf8(value));
}
xmlNodePtr xfXmlNewChildW(xmlNodePtr parent, xmlNsPtr ns, const char* name, std::wstring_view value) {
    return name ? newEscapedChild(parent, ns, name, utf8(value)) : nullptr;
}
xmlNodePtr xfXmlNewChildWA(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, const char* value) {
    return newEscapedChild(parent, ns, name8(name), value ? value : "");
}
xmlNodePtr xfXmlNewTextChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, std::wstring_view value) {
    return newEscapedChild(parent, ns, name8(name), utf8(value));
}
xmlNodePtr xfXmlNewTextChildW(xmlNodePtr parent, xmlNsPtr ns, const char* name, std::wstring_view value) {
    return name ? newEscapedChild(parent, ns, name, utf8(value)) : nullptr;
}
xmlNodePtr xfXmlNewTextChildWA(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, const char* value) {
    return newEscapedChild(parent, ns, name8(name), value ? value : "");
}
xmlNodePtr xfXmlNewTextChild(xmlNodePtr parent, xmlNsPtr ns, const char* name, const char* value) {
    return name ? newEscapedChild(parent, ns, name, value ? value : "") : nullptr;
}

void xfXmlSetContentW(xmlNodePtr node, std::wstring_view value) {
    if (!node) {
        return;
    }
    xmlNodeSetContent(node, nullptr);
    const std::string v = utf8(value);
    if (!v.empty()) {
        xmlNodeAddContent(node, X(v)); // added as text, never parsed as markup
    }
}

xmlAttrPtr xfXmlSetProp(xmlNodePtr node, const char* name, const char* value) {
    if (!node || !name) {
        return nullptr;
    }
    return xmlSetProp(node, X(name), X(value ? value : ""));
}
xmlAttrPtr xfXmlSetPropW(xmlNodePtr node, const char* name, std::wstring_view value) {
    return xfXmlSetProp(node, name, utf8(value).c_str());
}
xmlAttrPtr xfXmlSetPropWA(xmlNodePtr node, std::wstring_view name, const char* value) {
    return xfXmlSetProp(node, name8(name).c_str(), value);
}

int xfXmlNameCompare(const xmlChar* name, const char* text) {
    if (!name || !text) {
        return -1;
    }
    const int c = std::strcmp(reinterpret_cast<const char*>(name), text);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

int xfXmlIsTextNode(xmlNodePtr node) {
    return node && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content ? 1
                                                                                                           : 0;
}

std::wstring xfXmlGetTextW(xmlNodePtr node) { return xfXmlIsTextNode(node) ? wide(node->content) : std::wstring(); }

std::optional<std::wstring> xfXmlGetNodeTextW(xmlNodePtr node) {
    if (!node) {
        return std::nullopt;
    }
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) {
        return std::nullopt;
    }
    std::wstring w = wide(content);
    xmlFree(content);
    return w;
}

std::optional<std::wstring> xfXmlGetPropW(xmlNodePtr node, const char* name) {
    if (!node || !name) {
        return std::nullopt;
    }
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        if (xfXmlNameCompare(a->name, name) == 0) {
            return xfXmlIsTextNode(a->children) ? wide(a->children->content) : std::wstring();
        }
    }
    return std::nullopt;
}
