/*
 * Reads, builds and saves XML documents through libxml2. xfXmlParseMemory gives a tree and
 * xfXmlParseStream calls a handler; both put refusing callbacks into the parser's table, so a
 * document that declares entities of its own stops the parse and fails. The functions that add
 * elements and attributes first replace characters XML cannot hold (xfXmlCleanValue) and check the
 * name, then hand the value over as plain text. Creating or parsing a document runs
 * xfXmlInitLibrary first, which sets the library's process-wide hooks. The UTF-8 flag is shared by
 * the whole process.
 */
#include "xfXml.h"
#include "xfXmlStream.h"

#include "ZXMLParser.h"
#include "xfText.h"
#include "xfTrace.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <libxml/parser.h>

namespace {

// Looked at when a document is saved; parsing does not depend on it.
std::atomic<int> g_utf8{0};

// Host documents never refer to anything outside themselves: every external
// entity, DTD or schema load is refused, so parsing cannot reach the network
// or read local files.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

void quiet(void*, const char*, ...) {}

// XML_PARSE_NOENT is absent, so the parser leaves references unreplaced; refuseReference and the
// "&#38;" handling in streamStart rely on that.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// Set by the handlers below when a document tries to use entities; the parse stops there.
struct EntityGuard {
    bool refused = false;
};

// `_private` must have been set from an EntityGuard pointer, since the cast back from void* is
// valid only for the type that went in. The flag outlives the stopped parse and tells the caller
// why it ended.
void refuse(void* context) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    static_cast<EntityGuard*>(ctxt->_private)->refused = true;
    xmlStopParser(ctxt);
}
// Called at the declaration, so a document that declares an entity and never uses it is refused
// too.
void refuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    refuse(context);
}
void refuseUnparsedEntity(void* context, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
    refuse(context);
}
// Reached for a reference the library keeps as a node: an entity that is declared nowhere it can see.
void refuseReference(void* context, const xmlChar*) {
    refuse(context);
}

// XML 1.0 characters: tab, line feed, carriage return and U+0020..U+10FFFF without the surrogates,
// U+FFFE and U+FFFF.
bool isXmlChar(std::uint32_t c) {
    if (c < 0x20) {
        return c == 0x09 || c == 0x0A || c == 0x0D;
    }
    return (c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Names are plain ASCII in every document of the program.
std::string name8(std::wstring_view w) {
    // A character such as U+00E9 becomes a byte above 0x7F, which xfXmlIsValidName then refuses.
    return xfEncode(w, xfCodePage::Latin1);
}

// The result points into `s` and is valid only as long as it, so it suits library calls that copy
// their text.
const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}
const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

std::wstring wide(const xmlChar* s) {
    return s ? xfFromUtf8(reinterpret_cast<const char*>(s)) : std::wstring();
}

// Characters outside ISO-8859-1 are not lost under that encoding: the library writes them as
// character references.
const char* documentEncoding() {
    return g_utf8.load() ? "UTF-8" : "ISO-8859-1";
}

// `value` is already clean (xfXmlCleanValue).
xmlNodePtr newEscapedChild(xmlNodePtr parent, xmlNsPtr ns, const std::string& name,
                           const std::string& value) {
    // A null parent fails silently, a bad name with a trace line. With a null `ns` the library
    // gives the new element its parent's namespace.
    if (!parent || !xfXmlIsValidName(name)) {
        if (parent) {
            xfTraceFormat(L"XML: element name \"%s\" refused", name);
        }
        return nullptr;
    }
    // xmlNewTextChild takes the value as text: it is escaped on output.
    return xmlNewTextChild(parent, ns, X(name), X(value));
}

xmlAttrPtr setCleanProp(xmlNodePtr node, const char* name, const std::string& value) {
    if (!node || !name) {
        return nullptr;
    }
    if (!xfXmlIsValidName(name)) {
        xfTraceFormat(L"XML: attribute name \"%s\" refused", name);
        return nullptr;
    }
    // If the node already has an attribute of this name, its value is replaced; no second one is
    // added.
    return xmlSetProp(node, X(name), X(value));
}

} // namespace

void xfXmlInitLibrary() {
    // The initializer of a local static runs once even when several threads arrive together, and
    // later callers wait until it is done.
    static const bool once = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        // The library's complaints go nowhere: callers report failures themselves.
        xmlSetGenericErrorFunc(nullptr, quiet);
        return true;
    }();
    (void)once;
}

void xfXmlSetUtf8(int flag) {
    // Stored as 0 or 1, whatever nonzero flag comes in.
    g_utf8.store(flag ? 1 : 0);
}
int xfXmlIsUtf8() {
    return g_utf8.load();
}

// The caller owns the new document and releases it with xmlFreeDoc.
xmlDocPtr xfXmlNewDocument() {
    xfXmlInitLibrary();
    return xmlNewDoc(X("1.0"));
}

xmlDocPtr xfXmlParseFile(const std::filesystem::path& path) {
    // The file is read here and parsed from memory: the library's own loader
    // is closed to every outside resource, the document itself included.
    const std::string bytes = xfXmlReadFileBytes(path);
    // A missing, unreadable, empty or too large file reads as no bytes, so all of these give
    // nullptr.
    return bytes.empty() ? nullptr : xfXmlParseMemory(bytes);
}

std::string xfXmlReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    // The file was opened at its end, so this position is its size; a failed tellg gives -1 and is
    // turned away with the empty file.
    const std::streamoff size = in.tellg();
    // Past what the parser takes, nothing is read.
    if (size <= 0 || size > static_cast<std::streamoff>(INT32_MAX)) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // If the file has become shorter since it was measured, the read fails and nothing is returned
    // instead of a part.
    if (!in.read(bytes.data(), size)) {
        return {};
    }
    return bytes;
}

namespace {

// What the streaming callbacks reach through the parser's private pointer.
struct StreamState : EntityGuard {
    xfXmlStreamHandler* handler = nullptr;
    std::vector<xfXmlStreamAttribute> attributes;
    std::string values; // attribute values whose "&#38;" needed resolving, back to back
};

StreamState& streamState(void* context) {
    // Casts in two steps: first to EntityGuard, the type stored in `_private`, then down to the
    // StreamState around it. Valid only in a parse that xfXmlParseStream started.
    return static_cast<StreamState&>(*static_cast<EntityGuard*>(static_cast<xmlParserCtxtPtr>(context)->_private));
}

std::string_view view(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// The parser passes five pointers for each attribute: local name, prefix, namespace, and the start
// and end of the value. The value has no terminating zero, so its length is the distance between
// the last two.
void streamStart(void* context, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                 int count, int, const xmlChar** attributes) {
    StreamState& state = streamState(context);
    if (state.refused) {
        return;
    }
    // Without entity replacement the parser hands an "&" of a value over as "&#38;": the
    // only reference left in a value, since every other one is refused or already a character.
    std::size_t needed = 0;
    for (int i = 0; i < count; ++i) {
        needed += static_cast<std::size_t>(attributes[i * 5 + 4] - attributes[i * 5 + 3]);
    }
    state.values.clear();
    // Resolving only shortens a value, so the summed raw lengths are room enough for all of them.
    // Without the reserve, a later value could make the string move, and the views already stored
    // in `attributes` would point at freed memory.
    state.values.reserve(needed);
    state.attributes.clear();
    for (int i = 0; i < count; ++i) {
        const xmlChar* const* a = attributes + i * 5;
        std::string_view value(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
        // Only a value with this reference is copied: the 7 characters "a&#38;b" are added to
        // `values` as "a&b". Other values stay views into the parser's own memory.
        if (value.find("&#38;") != std::string_view::npos) {
            const std::size_t at = state.values.size();
            for (std::size_t k = 0; k < value.size();) {
                if (value.compare(k, 5, "&#38;") == 0) {
                    state.values += '&';
                    k += 5;
                } else {
                    state.values += value[k++];
                }
            }
            value = std::string_view(state.values).substr(at);
        }
        state.attributes.push_back({view(a[0]), value});
    }
    // The attribute array and its texts hold only during this call, since the next element clears
    // and refills them; a handler that wants to keep them must copy.
    state.handler->StartElement(view(localname), state.attributes.data(), count);
}

void streamEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    StreamState& state = streamState(context);
    if (!state.refused) {
        state.handler->EndElement();
    }
}

// The parser may split one run of text over several calls; each piece is passed on as it comes.
void streamCharacters(void* context, const xmlChar* text, int length) {
    StreamState& state = streamState(context);
    if (!state.refused && length > 0) {
        state.handler->Characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)),
                                  false);
    }
}

void streamCdata(void* context, const xmlChar* text, int length) {
    StreamState& state = streamState(context);
    if (!state.refused && length > 0) {
        state.handler->Characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)),
                                  true);
    }
}

void streamComment(void* context, const xmlChar*) {
    StreamState& state = streamState(context);
    if (!state.refused) {
        // Tells the handler only that something stood here; the content of a comment or
        // instruction is not passed on.
        state.handler->Break();
    }
}

void streamInstruction(void* context, const xmlChar*, const xmlChar*) {
    streamComment(context, nullptr);
}

} // namespace

// Returns 1 for a well-formed document that was not refused, otherwise 0. Elements reach the
// handler while the parse runs, so it may hold part of a document when 0 comes back; its results
// count only after a 1.
int xfXmlParseStream(std::string_view bytes, xfXmlStreamHandler& handler) {
    xfXmlInitLibrary();
    // The library takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        return 0;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt || !ctxt->sax) {
        // xmlFreeParserCtxt accepts null, so both failures can share this exit.
        xmlFreeParserCtxt(ctxt);
        return 0;
    }
    StreamState state;
    state.handler = &handler;
    // The refusing handlers find their guard where they look for it.
    ctxt->_private = static_cast<EntityGuard*>(&state);
    // Starts with no callbacks at all, so the library's own tree-building ones do not run.
    // XML_SAX2_MAGIC makes the parser use the namespace-aware start and end callbacks.
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = streamStart;
    sax.endElementNs = streamEnd;
    sax.characters = streamCharacters;
    // Whitespace the parser holds to be ignorable still reaches the handler as text.
    sax.ignorableWhitespace = streamCharacters;
    sax.cdataBlock = streamCdata;
    sax.comment = streamComment;
    sax.processingInstruction = streamInstruction;
    sax.entityDecl = refuseEntityDeclaration;
    sax.unparsedEntityDecl = refuseUnparsedEntity;
    sax.reference = refuseReference;
    *ctxt->sax = sax;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kParseOptions);
    // Read before the context is freed. The guard is asked as well, because a refused document
    // must fail whatever wellFormed says.
    const bool parsed = ctxt->wellFormed != 0 && !state.refused;
    if (doc != nullptr) {
        xmlFreeDoc(doc);
    }
    xmlFreeParserCtxt(ctxt);
    if (state.refused) {
        xfTrace(L"XML: a document that uses entities is refused");
    }
    return parsed ? 1 : 0;
}

// Returns a tree the caller frees with xmlFreeDoc, or nullptr. Without `keepBlanks` the parser
// drops blank text nodes; with `recover` a malformed document may still give the part that could
// be read. A refusal over entities wins over `recover`.
xmlDocPtr xfXmlParseMemory(std::string_view bytes, bool keepBlanks, bool recover) {
    xfXmlInitLibrary();
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt || !ctxt->sax) {
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    // Entities are refused where they are declared, so no replacement text is ever read, let alone
    // expanded: an expansion bomb costs no more than its declaration.
    EntityGuard guard;
    ctxt->_private = &guard;
    // Replaces three callbacks in the context's default table; the others stay and build the tree.
    // This has to happen before the read starts.
    ctxt->sax->entityDecl = refuseEntityDeclaration;
    ctxt->sax->unparsedEntityDecl = refuseUnparsedEntity;
    ctxt->sax->reference = refuseReference;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                      kParseOptions | (keepBlanks ? 0 : XML_PARSE_NOBLANKS) |
                                          (recover ? XML_PARSE_RECOVER : 0));
    xmlFreeParserCtxt(ctxt);
    if (guard.refused) {
        // The stopped parse can leave a partial tree, which would leak if it were not freed here.
        if (doc) {
            xmlFreeDoc(doc);
        }
        xfTrace(L"XML: a document that uses entities is refused");
        return nullptr;
    }
    return doc;
}

int xfXmlSaveFile(const std::filesystem::path& path, xmlDocPtr doc) {
    if (!doc) {
        return -1;
    }
    // Gives the number of bytes written, or -1 on failure; the last argument asks for indented
    // output.
    return xmlSaveFormatFileEnc(path.c_str(), doc, documentEncoding(), 1);
}

bool xfXmlSaveToBuffer(xmlDocPtr doc, std::string& out) {
    if (!doc) {
        return false;
    }
    // The library allocates this buffer, so it is released with xmlFree on both ways out. `out`
    // changes only on success.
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

std::string xfXmlCleanValue(std::wstring_view value, std::string_view where) {
    std::size_t replaced = 0;
    std::wstring clean;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (isXmlChar(static_cast<std::uint32_t>(value[i]))) {
            continue;
        }
        // The copy is made at the first bad character, so a value without one costs no copy. One
        // character is swapped for one, so positions in `value` and `clean` stay the same.
        if (!replaced++) {
            clean.assign(value);
        }
        clean[i] = static_cast<wchar_t>(kSubstituteAscii);
    }
    if (!replaced) {
        return xfToUtf8(value);
    }
    xfTraceFormat(L"XML: %u characters a document cannot hold written as '%c' in a value of \"%s\"",
                  static_cast<unsigned>(replaced), static_cast<wchar_t>(kSubstituteAscii),
                  std::string(where));
    return xfToUtf8(clean);
}

std::string xfXmlCleanValue(std::string_view utf8, std::string_view where) {
    // Most values are printable ASCII and go through as they are; anything else is read as UTF-8 and checked.
    bool plain = true;
    for (char c : utf8) {
        // Tab, line feed and carriage return are the control characters XML allows. A byte from
        // 0x80 up is part of a longer character, possibly a forbidden one such as U+FFFF, so the
        // wide version has to judge it.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D)) {
            plain = false;
            break;
        }
    }
    return plain ? std::string(utf8) : xfXmlCleanValue(std::wstring_view(xfFromUtf8(utf8)), where);
}

namespace {
// The plain ASCII name characters: a name begins with a letter or "_" and goes on with those, digits, "-"
// and ".".
template <class C> bool IsNameStart(C c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
template <class C> bool IsNameChar(C c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
} // namespace

// A colon is not accepted, so a prefixed name such as "a:b" is refused; a namespace is given
// through the `ns` arguments instead.
bool xfXmlIsValidName(std::string_view name) {
    return !name.empty() && IsNameStart(name.front()) &&
           std::all_of(name.begin() + 1, name.end(), IsNameChar<char>);
}

// The result passes xfXmlIsValidName. "1st place" first becomes "1st_place" and then, as a name
// cannot begin with a digit, "_1st_place"; an empty text gives "_". Different texts can end up
// alike: "a b" and "a_b" both give "a_b".
std::wstring xfXmlMakeValidName(std::wstring_view text) {
    std::wstring name;
    name.reserve(text.size() + 1);
    for (const wchar_t c : text) {
        name.push_back(IsNameChar(c) ? c : L'_');
    }
    if (name.empty() || !IsNameStart(name.front())) {
        name.insert(0, 1, L'_');
    }
    return name;
}

xmlNodePtr xfXmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const char* name, const char* content) {
    if (!doc || !name) {
        return nullptr;
    }
    if (!xfXmlIsValidName(name)) {
        xfTraceFormat(L"XML: element name \"%s\" refused", name);
        return nullptr;
    }
    // Made without content because xmlNewDocNode would read "&" in it as the start of a reference;
    // xmlNodeAddContent below takes plain text. The node is not yet linked into the document, so
    // the caller must attach or free it.
    xmlNodePtr node = xmlNewDocNode(doc, ns, X(name), nullptr);
    if (node && content && *content) {
        xmlNodeAddContent(node, X(xfXmlCleanValue(std::string_view(content), name)));
    }
    return node;
}

// In these endings WW takes name and value as wide text, W a narrow name and a wide value, and WA
// a wide name and a UTF-8 value.
xmlNodePtr xfXmlNewChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, std::wstring_view value) {
    const std::string n = name8(name);
    return newEscapedChild(parent, ns, n, xfXmlCleanValue(value, n));
}
xmlNodePtr xfXmlNewChildW(xmlNodePtr parent, xmlNsPtr ns, const char* name, std::wstring_view value) {
    return name ? newEscapedChild(parent, ns, name, xfXmlCleanValue(value, name)) : nullptr;
}
xmlNodePtr xfXmlNewChildWA(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, const char* value) {
    const std::string n = name8(name);
    // A null value counts as empty: the element is still made.
    return newEscapedChild(parent, ns, n, xfXmlCleanValue(std::string_view(value ? value : ""), n));
}
// The TextChild functions do the same work as the NewChild ones, which already treat the value as
// text and not as markup.
xmlNodePtr xfXmlNewTextChildWW(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name,
                               std::wstring_view value) {
    return xfXmlNewChildWW(parent, ns, name, value);
}
xmlNodePtr xfXmlNewTextChildW(xmlNodePtr parent, xmlNsPtr ns, const char* name, std::wstring_view value) {
    return xfXmlNewChildW(parent, ns, name, value);
}
xmlNodePtr xfXmlNewTextChildWA(xmlNodePtr parent, xmlNsPtr ns, std::wstring_view name, const char* value) {
    return xfXmlNewChildWA(parent, ns, name, value);
}
xmlNodePtr xfXmlNewTextChild(xmlNodePtr parent, xmlNsPtr ns, const char* name, const char* value) {
    return name ? newEscapedChild(parent, ns, name,
                                  xfXmlCleanValue(std::string_view(value ? value : ""), name))
                : nullptr;
}

void xfXmlSetContentW(xmlNodePtr node, std::wstring_view value) {
    if (!node) {
        return;
    }
    // Used only to remove the old content, child elements included, because xmlNodeSetContent
    // would interpret references in a value. An empty value therefore leaves the node empty.
    xmlNodeSetContent(node, nullptr);
    const std::string v = xfXmlCleanValue(value, node->name ? reinterpret_cast<const char*>(node->name) : "");
    if (!v.empty()) {
        xmlNodeAddContent(node, X(v)); // added as text, never parsed as markup
    }
}

xmlAttrPtr xfXmlSetProp(xmlNodePtr node, const char* name, const char* value) {
    // A null value sets an empty attribute; it does not remove one.
    return name ? setCleanProp(node, name, xfXmlCleanValue(std::string_view(value ? value : ""), name))
                : nullptr;
}
xmlAttrPtr xfXmlSetPropW(xmlNodePtr node, const char* name, std::wstring_view value) {
    return name ? setCleanProp(node, name, xfXmlCleanValue(value, name)) : nullptr;
}
xmlAttrPtr xfXmlSetPropWA(xmlNodePtr node, std::wstring_view name, const char* value) {
    return xfXmlSetProp(node, name8(name).c_str(), value);
}

// Gives exactly -1, 0 or 1. A null on either side gives -1, so two nulls do not count as equal.
int xfXmlNameCompare(const xmlChar* name, const char* text) {
    if (!name || !text) {
        return -1;
    }
    const int c = std::strcmp(reinterpret_cast<const char*>(name), text);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// A 1 also promises that `content` is not null, which xfXmlGetTextW and xfXmlGetPropW rely on.
int xfXmlIsTextNode(xmlNodePtr node) {
    return node && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content ? 1
                                                                                                          : 0;
}

std::wstring xfXmlGetTextW(xmlNodePtr node) {
    return xfXmlIsTextNode(node) ? wide(node->content) : std::wstring();
}

std::optional<std::wstring> xfXmlGetNodeTextW(xmlNodePtr node) {
    if (!node) {
        return std::nullopt;
    }
    // Joins the text of all descendants, not just the first text node. The returned string belongs
    // to the caller, so it is freed once converted.
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) {
        return std::nullopt;
    }
    std::wstring w = wide(content);
    xmlFree(content);
    return w;
}

// Tells a missing attribute (nullopt) from an empty one (empty text). Only the local name is
// compared, so the first match wins whatever its namespace.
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
