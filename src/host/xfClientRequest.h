#pragma once
// A request document that the client sends to the host gateway: one libxml2 document (version "1.0"), or
// none, saved in the session's document encoding ("UTF-8" once the server takes it, "ISO-8859-1" before).
#include "xfXml.h"

#include <filesystem>
#include <string>

class xfClientRequest {
public:
    xfClientRequest() = default;
    virtual ~xfClientRequest() = default;
    xfClientRequest(const xfClientRequest&) = delete;
    xfClientRequest& operator=(const xfClientRequest&) = delete;

    // Writes the document to the file; the bytes written, 0 without a document or when the write failed.
    virtual long SaveToFile(const std::filesystem::path& path);
    // Serialises the document into `buffer` (replacing what it held) and copies it to the request log as
    // "clntreq.xml" (passwords masked there). The size, -1 without a document; 0 when nothing came out
    // (the buffer is then empty). Callers test the size, never the buffer's previous content.
    virtual long SaveToBuffer(std::string& buffer);

    [[nodiscard]] xmlDocPtr GetDocument() const { return m_doc.get(); }
    [[nodiscard]] bool HasDocument() const { return m_doc != nullptr; }

protected:
    // Discards the document held and makes a new, empty one; null when none could be made.
    xmlDocPtr NewDocument();
    void FreeDocument() { m_doc.reset(); }

private:
    xfXmlDocument m_doc;
};
