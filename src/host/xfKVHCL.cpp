// The help classes list read from the host's query result.
#include "xfKVHCL.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfQQueryFile.h"
#include "xfSubfileModel.h"
#include "xfSubfileRow.h"

long xfKVHCLList::LoadFromQueryFile(const std::filesystem::path& path) {
    xfFormatModel model;
    xfQQueryFile result;
    result.Load(path, &model, true, L"RECORDS");
    RemoveAndDeleteAll();
    auto* subfile = dynamic_cast<xfSubfileModel*>(model.FindContainedModel(L"RECORDS"));
    if (subfile == nullptr) {
        return 0;
    }
    for (int r = 0; r < subfile->GetRowCount(); ++r) {
        const xfSubfileRow* row = subfile->GetRow(r);
        if (row == nullptr) {
            continue;
        }
        auto helpClass = std::make_unique<xfKVHCL>();
        for (xfFieldModel* field : row->GetFields()) {
            if (field->GetHiddenFlag() != 0 || field->IsHidden() != 0) {
                continue;
            }
            if (field->GetName() == L"XHLPCL") {
                helpClass->m_id = xfReadDecimal(field->GetValue());
            } else if (field->GetName() == L"XHLPCD") {
                helpClass->m_code = field->GetValue();
            } else if (field->GetName() == L"XPATHA") {
                helpClass->m_path = field->GetValue();
            }
        }
        Add(std::move(helpClass));
    }
    return static_cast<long>(GetSize());
}
