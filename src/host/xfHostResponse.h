#pragma once
// A host answer taken as an XML document, from the session's buffer or from a file.
#include "xfXml.h"

#include <filesystem>
#include <string_view>

class xfHostResponse {
public:
    enum ParseState : int {
        kNothingLoaded = 0,
        kXml = 1,    // taken as XML: the document is there when it parsed
        kNotXml = 2, // the buffer was not XML
    };

    xfHostResponse() = default;
    virtual ~xfHostResponse() = default;
    xfHostResponse(const xfHostResponse&) = delete;
    xfHostResponse& operator=(const xfHostResponse&) = delete;

    // Frees the previous document and parses the file (safely, see xfXmlParseFile). 1 when a document came
    // out, else 0.
    virtual int LoadFile(const std::filesystem::path& path);
    // Frees the previous document. Bytes that do not begin with "<?xml" (after a UTF-8 byte-order mark, which
    // is allowed) are not XML: state kNotXml, result 0. Otherwise whatever follows the last ">" is ignored
    // and the rest is parsed: 1 when a document came out, else 0 (bytes without any ">" are not parsed).
    virtual int LoadBuffer(std::string_view bytes);

    [[nodiscard]] int GetParseState() const { return m_parseState; }
    [[nodiscard]] xmlDocPtr GetDocument() const { return m_doc.get(); }

private:
    int m_parseState = kNothingLoaded;
    xfXmlDocument m_doc;
};
