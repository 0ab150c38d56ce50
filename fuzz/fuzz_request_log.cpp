// Documents copied to the request log pass through the password masker; whatever comes in, no password
// element or attribute of what comes out holds anything but the mask.
#include "xfRequestLog.h"
#include "xfXml.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

bool isMasked(xmlNodePtr node) {
    if (!node->children) {
        return true;
    }
    return node->children == node->last && node->children->type == XML_TEXT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->children->content), kRequestLogMask) == 0;
}

void check(xmlNodePtr node) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            if (xfIsPasswordName(a->name) && !isMasked(reinterpret_cast<xmlNodePtr>(a))) {
                __builtin_trap();
            }
        }
        if (xfIsPasswordName(node->name)) {
            if (!isMasked(node)) {
                __builtin_trap();
            }
        } else {
            check(node->children);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string masked = xfMaskRequestPasswords(bytes);
    if (masked == kRequestLogUnreadable) {
        return 0;
    }
    // A copy that is markup parses again (it is the library's own output) and holds only masks.
    xfXmlDocument doc(xfXmlParseMemory(masked, true));
    if (doc) {
        check(doc->children);
        // Masking is settled after one pass.
        if (xfMaskRequestPasswords(masked) != masked) {
            __builtin_trap();
        }
    } else if (masked != bytes) {
        __builtin_trap(); // only text that is no markup is copied as it came
    }
    return 0;
}
