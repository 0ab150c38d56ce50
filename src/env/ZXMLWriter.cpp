/*
 * Streams XML text straight into a libxml2 output buffer, so no element is held in memory once
 * written. Open prepares the converter and the declaration, the element writers append markup in
 * call order, and Close finishes the file. Nesting is not tracked: the caller must match each
 * start tag or unclosed element with WriteEndElement. Values are cleaned first, then escaped, and
 * every byte reaches the buffer through Raw.
 */
#include "ZXMLWriter.h"

#include "ZXMLParser.h"
#include "xfText.h"
#include "xfXml.h"

#include <libxml/encoding.h>
#include <libxml/xmlIO.h>
#include <strings.h>

namespace {
std::string name8(std::wstring_view w) {
    return xfEncode(w, xfCodePage::Latin1);
}
} // namespace

int ZXMLWriter::Open(const std::filesystem::path& file, const std::string& encoding) {
    // Lets one writer be reused: the earlier file is finished before its pointers are overwritten.
    Close();
    xfXmlInitLibrary();
    std::string kept = encoding;
    xmlCharEncodingHandlerPtr encoder = nullptr;
    // UTF-8, in any letter case, needs no converter because the buffer already takes UTF-8. The
    // name is still kept, so the declaration shows it.
    if (!kept.empty() && strcasecmp(kept.c_str(), "UTF-8") != 0) {
        encoder = xmlFindCharEncodingHandler(kept.c_str());
        if (!encoder) {
            kept.clear();
        }
    }
    m_document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (m_document && !kept.empty()) {
        m_document->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(kept.c_str()));
    }
    m_output = xmlOutputBufferCreateFilename(file.c_str(), encoder, 0);
    if (!m_output) {
        if (encoder) {
            xmlCharEncCloseFunc(encoder);
        }
        // Frees the document made above and leaves both pointers null, so IsOpen answers false.
        Close();
        return 0;
    }
    Raw("<?xml version=\"");
    Raw(m_document && m_document->version ? reinterpret_cast<const char*>(m_document->version) : "1.0");
    Raw("\"");
    if (!kept.empty()) {
        Raw(" encoding=\"");
        Raw(kept);
        Raw("\"");
    }
    Raw("?>\n");
    return 1;
}

// Closing the buffer flushes what is still pending, so the file is complete only after this. The
// null pointers make a repeated call do nothing, as when the destructor follows an explicit Close.
void ZXMLWriter::Close() {
    if (m_output) {
        xmlOutputBufferClose(m_output);
        m_output = nullptr;
    }
    if (m_document) {
        xmlFreeDoc(m_document);
        m_document = nullptr;
    }
}

void ZXMLWriter::Raw(std::string_view bytes) {
    if (m_output && !bytes.empty()) {
        xmlOutputBufferWrite(m_output, static_cast<int>(bytes.size()), bytes.data());
    }
}

// Copies unescaped runs whole: "a<b" goes out as "a", "&lt;", "b". Scanning bytes suits UTF-8,
// whose multibyte characters contain no ASCII bytes.
void ZXMLWriter::Escaped(std::string_view utf8) {
    size_t start = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char* entity = nullptr;
        switch (utf8[i]) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        Raw(utf8.substr(start, i - start));
        Raw(entity);
        start = i + 1;
    }
    // After a trailing entity start equals the size, and Raw ignores the empty rest.
    Raw(utf8.substr(start));
}

void ZXMLWriter::WriteAttribute(std::wstring_view name, std::string_view utf8Value) {
    if (!m_output || name.empty()) {
        return;
    }
    const std::string n = name8(name);
    WriteCleanAttribute(n, xfXmlCleanValue(utf8Value, n));
}

void ZXMLWriter::WriteCleanAttribute(const std::string& name, const std::string& value) {
    Raw(" ");
    Raw(name);
    Raw("=\"");
    Escaped(value);
    Raw("\"");
}

void ZXMLWriter::WriteAttributes(const xfXmlAttributeList& attributes) {
    for (const auto& a : attributes) {
        if (!a.name.empty()) {
            const std::string n = name8(a.name);
            WriteCleanAttribute(n, xfXmlCleanValue(a.value, n));
        }
    }
}

// The line feed after the tag becomes element content, so this fits elements that hold children
// rather than text.
void ZXMLWriter::WriteStartElement(std::wstring_view name, const xfXmlAttributeList& attributes) {
    if (!m_output) {
        return;
    }
    Raw("<");
    Raw(name8(name));
    WriteAttributes(attributes);
    Raw(">\n");
}

void ZXMLWriter::WriteEndElement(std::wstring_view name) {
    if (!m_output) {
        return;
    }
    Raw("</");
    Raw(name8(name));
    Raw(">\n");
}

void ZXMLWriter::WriteElement(std::wstring_view name, std::wstring_view text,
                              const xfXmlAttributeList& attributes, bool close) {
    if (text.empty() || !m_output) {
        return;
    }
    WriteCleanElement(name, xfXmlCleanValue(text, name8(name)), attributes, close);
}

void ZXMLWriter::WriteElementUtf8(std::wstring_view name, std::string_view text,
                                  const xfXmlAttributeList& attributes, bool close) {
    if (!m_output) {
        return;
    }
    WriteCleanElement(name, xfXmlCleanValue(text, name8(name)), attributes, close);
}

// With text "x<y" and close set, an element "a" becomes "<a>x&lt;y</a>". Without close the caller
// must write the end tag later.
void ZXMLWriter::WriteCleanElement(std::wstring_view name, const std::string& text,
                                   const xfXmlAttributeList& attributes, bool close) {
    Raw("<");
    Raw(name8(name));
    WriteAttributes(attributes);
    if (!text.empty()) {
        Raw(">");
        Escaped(text);
        if (close) {
            WriteEndElement(name);
        }
    } else {
        Raw(close ? "/>\n" : ">");
    }
}
