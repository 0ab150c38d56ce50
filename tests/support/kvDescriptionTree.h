#pragma once
// A display-file description read into a format tree the way the display-file loader places its
// components: the shared reader of the model and host tests.
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfSubfileModel.h"
#include "xfXml.h"

#include <memory>
#include <string>

namespace kvtest {

// The components of a CHILDREN element (XFSTYP 0 a format, 1 a field) and the entries of an ATTRS element
// go into `format`; formats are placed before their own components are read, so they are linked first.
// With `subfileModels`, a format of XFTYPE 2 becomes a subfile model with its column map built.
inline void ReadComponents(xmlNodePtr parent, xfFormatModel& format, bool subfileModels = false) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (xfXmlIsElement(child, "ATTRS")) {
            for (xmlNodePtr attr = child->children; attr != nullptr; attr = attr->next) {
                if (xfXmlIsElement(attr, "ATTR")) {
                    format.AddAttribute(xfReadAttributeElement(attr));
                }
            }
        } else if (xfXmlIsElement(child, "CHILDREN")) {
            for (xmlNodePtr comp = child->children; comp != nullptr; comp = comp->next) {
                if (comp->type != XML_ELEMENT_NODE) {
                    continue;
                }
                const std::wstring kind = xfXmlGetPropW(comp, "XFSTYP").value_or(L"");
                if (kind == L"0") {
                    const bool subfile = subfileModels && xfXmlGetPropW(comp, "XFTYPE").value_or(L"") == L"2";
                    std::unique_ptr<xfFormatModel> nested =
                        subfile ? std::make_unique<xfSubfileModel>() : std::make_unique<xfFormatModel>();
                    nested->ReadDescription(comp);
                    xfFormatModel* placed = nested.get();
                    format.AddFormatModel(std::move(nested));
                    ReadComponents(comp, *placed, subfileModels);
                    if (subfile) {
                        static_cast<xfSubfileModel*>(placed)->RebuildColumnMap();
                    }
                } else if (kind == L"1") {
                    format.AddFieldModel(xfFieldModel::CreateFromElement(comp, &format));
                }
            }
        }
    }
}

} // namespace kvtest
