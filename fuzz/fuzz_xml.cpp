// Host documents reach the XML layer first; Base64 payloads ride inside them.
#include "CBase64Coder.h"
#include "xfXml.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses the input as XML, reads and saves what parses, then decodes the same raw bytes as Base64.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xfXmlDocument doc(xfXmlParseMemory(bytes));
    if (doc) {
        // Follows first children only, so siblings are never read.
        for (xmlNodePtr n = xmlDocGetRootElement(doc.get()); n; n = n->children) {
            (void)xfXmlGetNodeTextW(n);
            (void)xfXmlGetPropW(n, "N");
        }
        std::string saved;
        xfXmlSaveToBuffer(doc.get(), saved);
    }
    // Outside the branch, so input that is not XML still reaches the decoder.
    CBase64Coder coder;
    coder.DecodeBytes(bytes.data(), bytes.size());
    return 0;
}
