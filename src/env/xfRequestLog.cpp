// The request log of za400EnvironmentControl and its password masking.
#include "xfRequestLog.h"

#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfLockedFile.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <cctype>
#include <cerrno>
#include <ctime>
#include <libxml/xmlsave.h>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

const xmlChar* maskText() {
    return reinterpret_cast<const xmlChar*>(kRequestLogMask);
}

// Replaces whatever a password element holds (text, sections, comments, instructions, elements) by the
// mask, and every password attribute's value likewise; an empty one stays empty. Text right after an empty
// password element is masked too: a writer that closed the element too early leaves the secret there.
void maskElement(xmlNodePtr element) {
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        if (xfIsPasswordName(a->name) && a->children) {
            xmlNodeSetContent(reinterpret_cast<xmlNodePtr>(a), maskText());
        }
    }
    if (!xfIsPasswordName(element->name)) {
        return;
    }
    if (element->children) {
        xmlNodeSetContent(element, maskText());
        return;
    }
    xmlNodePtr next = element->next;
    if (next && (next->type == XML_TEXT_NODE || next->type == XML_CDATA_SECTION_NODE) &&
        !xmlIsBlankNode(next)) {
        xmlNodeSetContent(next, maskText());
    }
}

// Every element of the document, without recursion: the tree may be as deep as the parser allows.
void maskTree(xmlDocPtr doc) {
    xmlNodePtr node = doc->children;
    while (node) {
        bool descend = true;
        if (node->type == XML_ELEMENT_NODE) {
            maskElement(node);
            descend = !xfIsPasswordName(node->name);
        }
        if (descend && node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent == reinterpret_cast<xmlNodePtr>(doc) ? nullptr : node->parent;
        }
        if (node) {
            node = node->next;
        }
    }
}

// Not markup at all (a query, a plain answer): nothing in it is an element, so nothing is a password.
bool isMarkup(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

// The masked document as text: with its declaration when the original had one, else its top-level nodes
// alone. The two encodings of request documents are kept; anything else is written as UTF-8.
std::string serialise(xmlDocPtr doc, std::string_view original) {
    const bool declared = doc->standalone != -1; // the library's mark of a document without a declaration
    const char* encoding = "UTF-8";
    if (doc->encoding && strcasecmp(reinterpret_cast<const char*>(doc->encoding), "ISO-8859-1") == 0) {
        encoding = "ISO-8859-1";
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) {
        return {};
    }
    std::string out;
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding, declared ? 0 : XML_SAVE_NO_DECL)) {
        const long saved = xmlSaveDoc(save, doc);
        xmlSaveClose(save);
        if (saved >= 0) {
            out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                       static_cast<std::size_t>(xmlBufferLength(buffer)));
        }
    }
    xmlBufferFree(buffer);
    // The library ends the document with a line break; a copy of one that had none keeps none.
    if (!original.ends_with('\n') && out.ends_with('\n')) {
        out.pop_back();
    }
    return out;
}

} // namespace

bool xfIsPasswordName(const xmlChar* qualified) {
    if (!qualified) {
        return false;
    }
    // The local name (after any prefix) is what counts: "x:P" is a password as much as "P".
    std::string_view name(reinterpret_cast<const char*>(qualified));
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        name.remove_prefix(colon + 1);
    }
    std::string upper(name);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper == "P" || upper == "P2" || upper == "P3" || upper == "PWD" || upper == "PASSWD" ||
           upper == "PASSWORD";
}

std::string xfMaskRequestPasswords(std::string_view document) {
    if (!isMarkup(document)) {
        return std::string(document);
    }
    // Parsed as every host document is (no entities, nothing from outside); blanks are kept so the copy
    // reads like the original.
    xfXmlDocument doc(xfXmlParseMemory(document, true));
    if (!doc) {
        return kRequestLogUnreadable;
    }
    maskTree(doc.get());
    std::string masked = serialise(doc.get(), document);
    return masked.empty() ? std::string(kRequestLogUnreadable) : masked;
}

std::string xfMaskedDocumentHead(std::string_view document, std::size_t limit) {
    if (document.size() <= limit) {
        return xfMaskRequestPasswords(document);
    }
    const std::string_view head = document.substr(0, limit);
    if (!isMarkup(head)) {
        return std::string(head);
    }
    // Only what parsed is shown: a password cut at the end is never shown half masked.
    xfXmlDocument doc(xfXmlParseMemory(head, true, true));
    if (!doc) {
        return kRequestLogUnreadable;
    }
    maskTree(doc.get());
    std::string masked = serialise(doc.get(), head);
    return masked.empty() ? std::string(kRequestLogUnreadable) : masked;
}

namespace {

// The masked document into the file (replaced whole, mode 0600). A failed write leaves the log as it was;
// nothing else depends on it.
void writeMasked(const fs::path& file, const std::string& masked) {
    (void)xfReplaceFile(file, 0600, [&masked](int fd) -> std::error_code {
        if (!xfWriteAll(fd, masked)) {
            return {errno, std::generic_category()};
        }
        return {};
    });
}

// The time-stamped copy "<Log>/<%Y%m%d-%H%M%S><suffix>" and the last copy "<Log>/<lastName>", each when
// its name is a file name; the document is masked at most once, and only when a copy is written.
void writeCopies(za400EnvironmentControl& env, std::wstring_view suffix, std::wstring_view lastName,
                 std::string_view bytes) {
    if (!env.IsRequestLogEnabled()) {
        return;
    }
    const std::wstring log = env.GetLogDirectory();
    if (log.empty()) {
        return;
    }
    const std::wstring stamped = xfConfineName(suffix);
    const std::wstring last = xfConfineName(lastName);
    if (stamped.empty() && last.empty()) {
        return;
    }
    const std::string masked = xfMaskRequestPasswords(bytes);
    if (!stamped.empty()) {
        const std::time_t now = xfNowTime();
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        writeMasked(xfToPath(log) / (stamp + xfToUtf8(stamped)), masked);
    }
    if (!last.empty()) {
        writeMasked(xfToPath(log) / xfToPath(last), masked);
    }
}

} // namespace

void za400EnvironmentControl::LogDocument(std::wstring_view suffix, std::string_view bytes,
                                          std::wstring_view keepAs) {
    writeCopies(*this, suffix, keepAs, bytes);
}

void za400EnvironmentControl::KeepLastDocument(std::wstring_view name, std::string_view bytes) {
    writeCopies(*this, {}, name, bytes);
}

void za400EnvironmentControl::LogDocument(std::wstring_view suffix, std::wstring_view text) {
    if (IsRequestLogEnabled()) {
        LogDocument(suffix, std::string_view(xfToUtf8(text)));
    }
}
