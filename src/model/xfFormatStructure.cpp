// The structure of a record format as the report editor reads it: the format's fields and nested formats
// by name, without values.
#include "ZXMLWriter.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfXml.h"

void xfFormatModel::WriteStructure(ZXMLWriter& writer) const {
    const std::wstring element = xfXmlMakeValidName(GetTagName().empty() ? GetName() : GetTagName());
    if (element.empty()) {
        return;
    }
    writer.WriteStartElement(element, {{L"O", GetName()}});
    for (const auto& model : m_contained) {
        if (const auto* format = dynamic_cast<const xfFormatModel*>(model.get())) {
            format->WriteStructure(writer);
            continue;
        }
        const auto* field = dynamic_cast<const xfFieldModel*>(model.get());
        if (field == nullptr || field->GetName().empty()) {
            continue;
        }
        const std::wstring name = xfXmlMakeValidName(field->GetXmlSafeName());
        if (!name.empty()) {
            writer.WriteElementUtf8(name, "", {{L"O", field->GetName()}});
        }
    }
    writer.WriteEndElement(element);
}
