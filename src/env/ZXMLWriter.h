#pragma once
// A streaming writer for large local XML files: elements go to the file as
// they are written, in the encoding chosen at Open. Characters the encoding
// cannot hold are written as character references; characters no document
// can hold are replaced as xfXmlCleanValue does.
#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct xfXmlAttribute {
    std::wstring name;
    std::wstring value;
};
using xfXmlAttributeList = std::vector<xfXmlAttribute>;

class ZXMLWriter {
public:
    ZXMLWriter() = default;
    ~ZXMLWriter() { Close(); }
    ZXMLWriter(const ZXMLWriter&) = delete;
    ZXMLWriter& operator=(const ZXMLWriter&) = delete;

    // Opens the file and writes the declaration. An encoding the library
    // has no converter for is dropped: the file is then UTF-8 and declares
    // none. 1 when the output is open, else 0.
    int Open(const std::filesystem::path& file, const std::string& encoding);
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_output != nullptr; }

    void WriteStartElement(std::wstring_view name, const xfXmlAttributeList& attributes = {});
    void WriteEndElement(std::wstring_view name);
    // An element with an empty text is not written at all.
    void WriteElement(std::wstring_view name, std::wstring_view text,
                      const xfXmlAttributeList& attributes = {}, bool close = true);
    // With an empty text: an empty element when closed, else an open start tag.
    void WriteElementUtf8(std::wstring_view name, std::string_view text,
                          const xfXmlAttributeList& attributes = {}, bool close = true);
    void WriteAttribute(std::wstring_view name, std::string_view utf8Value);

private:
    void Raw(std::string_view bytes);
    void Escaped(std::string_view utf8);
    // The values given to these are clean already (xfXmlCleanValue).
    void WriteCleanAttribute(const std::string& name, const std::string& value);
    void WriteAttributes(const xfXmlAttributeList& attributes);
    void WriteCleanElement(std::wstring_view name, const std::string& text,
                           const xfXmlAttributeList& attributes, bool close);

    xmlDocPtr m_document = nullptr;
    xmlOutputBufferPtr m_output = nullptr;
};
