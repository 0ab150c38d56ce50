#pragma once
// The subfile record of data/subfileRecord.xml and rows built over copies of its fields, as the subfile
// models build them.
#include "xfFieldModel.h"
#include "xfSflFilterList.h"
#include "xfSubfileRow.h"
#include "xfXml.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Field positions in the record, and cell positions in a row built over it.
inline constexpr int kRegion = 0;
inline constexpr int kAgent = 1;
inline constexpr int kAmount = 2;
inline constexpr int kStatusA = 3;
inline constexpr int kStatusB = 4;
inline constexpr int kRecordKey = 5;
inline constexpr int kLevelField = 6;
inline constexpr int kTreeState = 7;
inline constexpr int kStatusCell = 3;

class SubfileRecord {
public:
    SubfileRecord() {
        std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/subfileRecord.xml", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        xfXmlDocument doc(xfXmlParseMemory(bytes.str()));
        if (!doc) {
            return;
        }
        for (xmlNodePtr n = xmlDocGetRootElement(doc.get())->children; n != nullptr; n = n->next) {
            if (xfXmlIsElement(n, "COMP")) {
                fields.push_back(xfFieldModel::CreateFromElement(n, nullptr));
            }
        }
    }

    // A row owning copies of the record's fields; values are given by field name.
    [[nodiscard]] std::unique_ptr<xfSubfileRow>
    MakeRow(const std::vector<std::pair<std::wstring, std::wstring>>& values = {},
            int recordNumber = 0) const {
        auto row = std::make_unique<xfSubfileRow>();
        for (const auto& field : fields) {
            row->AddField(new xfFieldModel(*field));
        }
        for (const auto& [name, value] : values) {
            row->FindField(name)->SetValue(value, false);
        }
        row->SetRecordNumber(recordNumber);
        return row;
    }

    std::vector<std::unique_ptr<xfFieldModel>> fields;
};

// A filter of one condition on one field.
inline std::unique_ptr<xfSflFilterList> MakeFilter(const std::wstring& field, const std::wstring& rule) {
    auto alternative = std::make_unique<xfSflFilterFieldOrRules>();
    alternative->GetAndRules().Add(rule);
    auto filterField = std::make_unique<xfSflFilterField>(field, L"");
    filterField->GetOrRules().Add(std::move(alternative));
    auto filterRow = std::make_unique<xfSflFilterRow>();
    filterRow->GetFields().Add(std::move(filterField));
    auto filter = std::make_unique<xfSflFilterList>();
    filter->GetRows().Add(std::move(filterRow));
    return filter;
}

} // namespace kv
