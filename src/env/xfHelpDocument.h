#pragma once
// One help entry of a model (keywords 6000 to 6199): the parts of the keyword and the descriptor of its
// help document, found by the help class and then a key and title, or a path.
#include "xfAttribute.h"
#include "xfKVHDC.h"

#include <string>

class xfHelpDocument {
public:
    // The entry's parts split out; the descriptor's help class is the keyword id. A value part with ":"
    // gives the key (before the first ":") and the title (from its 21st character on, empty when it is
    // shorter); any other value part is the path. The descriptor keeps a copy of the entry.
    explicit xfHelpDocument(const xfAttribute& entry);

    std::wstring condition; // T part
    std::wstring event;     // E part
    std::wstring value;     // R part
    xfKVHDC document;
};
