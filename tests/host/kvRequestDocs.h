#pragma once
// Reading request documents back in tests.
#include "xfText.h"
#include "xfXml.h"

#include <string>
#include <utility>
#include <vector>

namespace kvtest {

using Values = std::vector<std::pair<std::string, std::string>>;

// The children of KVDOC/KVHEAD of a request document, in order (UTF-8 texts).
inline Values HeadValues(const std::string& document) {
    Values values;
    xfXmlDocument doc(xfXmlParseMemory(document));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!xfXmlIsElement(root, "KVDOC") || !xfXmlIsElement(xmlFirstElementChild(root), "KVHEAD")) {
        return {{"<not a request document>", document}};
    }
    for (xmlNodePtr n = xmlFirstElementChild(xmlFirstElementChild(root)); n; n = xmlNextElementSibling(n)) {
        values.emplace_back(reinterpret_cast<const char*>(n->name), xfToUtf8(xfXmlGetNodeTextW(n).value_or(L"")));
    }
    return values;
}

} // namespace kvtest
