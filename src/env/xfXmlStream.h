#pragma once
// Reading a document as the parser goes, for documents too large to hold as a tree as well.
#include <filesystem>
#include <string>
#include <string_view>

// A document read as the parser goes, without a tree: for documents too large to hold twice (a menu of
// many thousand entries). The guards of xfXmlParseMemory hold: no network, no external loads, and a
// document that declares or uses an entity is refused. Elements are named without their prefix, as the
// tree's nodes are. Names and values are the document's UTF-8, attribute values with
// their references resolved; character data comes in pieces, CDATA sections included (`cdata` set), and
// a comment or processing instruction is reported as a break between pieces. The views live for the call
// only. Returns 1 when the whole document parsed, else 0 (what the handler built is then the caller's to
// drop).
struct xfXmlStreamAttribute {
    std::string_view name;
    std::string_view value;
};
class xfXmlStreamHandler {
public:
    virtual ~xfXmlStreamHandler() = default;
    virtual void StartElement(std::string_view name, const xfXmlStreamAttribute* attributes, int count) = 0;
    virtual void EndElement() = 0;
    virtual void Characters(std::string_view text, bool cdata) = 0;
    virtual void Break() {}
};
[[nodiscard]] int xfXmlParseStream(std::string_view bytes, xfXmlStreamHandler& handler);
// The file's bytes, read whole; empty when it cannot be read.
[[nodiscard]] std::string xfXmlReadFileBytes(const std::filesystem::path& path);
