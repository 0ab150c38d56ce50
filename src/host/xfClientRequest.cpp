/*
 * Serialises the held request document to a file or into a string, and swaps in a fresh one when a
 * request is begun.
 */
#include "xfClientRequest.h"

#include "xfRequestLog.h"
#include "za400EnvironmentControl.h"

long xfClientRequest::SaveToFile(const std::filesystem::path& path) {
    if (!m_doc) {
        return 0;
    }
    const int written = xfXmlSaveFile(path, m_doc.get());
    return written > 0 ? written : 0;
}

long xfClientRequest::SaveToBuffer(std::string& buffer) {
    buffer.clear();
    if (!m_doc) {
        return -1;
    }
    if (!xfXmlSaveToBuffer(m_doc.get(), buffer)) {
        // A failed serialisation can leave part of the text behind, and 0 promises an empty
        // buffer.
        buffer.clear();
        return 0;
    }
    xfGetEnvironment()->LogDocument(kLastRequestFile, std::string_view(buffer), kLastRequestFile);
    return static_cast<long>(buffer.size());
}

xmlDocPtr xfClientRequest::NewDocument() {
    m_doc.reset(xfXmlNewDocument());
    return m_doc.get();
}
