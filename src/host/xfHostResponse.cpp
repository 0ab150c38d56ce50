#include "xfHostResponse.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

int xfHostResponse::LoadFile(const std::filesystem::path& path) {
    m_doc.reset();
    m_doc.reset(xfXmlParseFile(path));
    m_parseState = kXml;
    return m_doc ? 1 : 0;
}

int xfHostResponse::LoadBuffer(std::string_view bytes) {
    m_doc.reset();
    // A byte-order mark is legal in front of an XML declaration, and the parser reads it as one: an answer
    // that carries one is XML like any other.
    std::string_view text = bytes;
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    if (text.substr(0, 5) != "<?xml") {
        m_parseState = kNotXml;
        return 0;
    }
    m_parseState = kXml;
    // Gateways may pad an answer after its last tag; only the document itself is parsed.
    const std::size_t last = bytes.rfind('>');
    if (last == std::string_view::npos) {
        return 0;
    }
    m_doc.reset(xfXmlParseMemory(bytes.substr(0, last + 1)));
    return m_doc ? 1 : 0;
}
