// The help classes list read from the host's query result.
#include "xfKVHCL.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfQQueryFile.h"
#include "xfSubfileModel.h"
#include "xfSubfileRow.h"

namespace {

// The text of a record's column; empty when the record has no such column.
const std::wstring& Column(const std::map<std::wstring, std::wstring>& record, const wchar_t* name) {
    // Static, so the reference handed back for a missing column stays valid after the call
    // returns.
    static const std::wstring none;
    const auto found = record.find(name);
    return found != record.end() ? found->second : none;
}

} // namespace

// Each row of the loaded subfile becomes one map. A row whose fields are all hidden still adds a
// record, an empty one, so the number of records matches the number of non-null rows.
std::vector<std::map<std::wstring, std::wstring>> xfReadQueryRecords(const std::filesystem::path& path) {
    std::vector<std::map<std::wstring, std::wstring>> records;
    xfFormatModel model;
    xfQQueryFile result;
    result.Load(path, &model, true, L"RECORDS");
    // The cast gives null both when the model holds no "RECORDS" and when that model is not a
    // subfile; either way the caller gets an empty vector.
    auto* subfile = dynamic_cast<xfSubfileModel*>(model.FindContainedModel(L"RECORDS"));
    if (subfile == nullptr) {
        return records;
    }
    for (int r = 0; r < subfile->GetRowCount(); ++r) {
        const xfSubfileRow* row = subfile->GetRow(r);
        if (row == nullptr) {
            continue;
        }
        auto& record = records.emplace_back();
        for (xfFieldModel* field : row->GetFields()) {
            if (field->GetHiddenFlag() == 0 && field->IsHidden() == 0) {
                // When two shown fields of a row share a name, the later one replaces the earlier.
                record[field->GetName()] = field->GetValue();
            }
        }
    }
    return records;
}

long xfKVHCLList::LoadFromQueryFile(const std::filesystem::path& path) {
    RemoveAndDeleteAll();
    // The temporary vector lives until the loop ends, so the references that Column returns into a
    // record stay valid while they are copied.
    for (const auto& record : xfReadQueryRecords(path)) {
        auto helpClass = std::make_unique<xfKVHCL>();
        helpClass->m_id = xfReadDecimal(Column(record, L"XHLPCL"));
        helpClass->m_code = Column(record, L"XHLPCD");
        helpClass->m_path = Column(record, L"XPATHA");
        Add(std::move(helpClass));
    }
    return static_cast<long>(GetSize());
}

long xfLoadHelpDocumentsFromQueryFile(const std::filesystem::path& path, xfKVHDCList& list) {
    for (const auto& record : xfReadQueryRecords(path)) {
        auto document = std::make_unique<xfKVHDC>();
        document->m_key = Column(record, L"XKEYUN");
        document->m_title = Column(record, L"XTITLE");
        document->m_path = Column(record, L"XPATHD");
        document->m_helpClass = xfReadDecimal(Column(record, L"XHLPCL"));
        list.Add(std::move(document));
    }
    return static_cast<long>(list.GetSize());
}
