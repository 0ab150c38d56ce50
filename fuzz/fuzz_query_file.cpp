// Query result files as the host and the query program write them, read into a fresh model that becomes
// the result's container, and into a form's model that already holds its grid and statement field. The
// result never holds more than the format can: columns within their bounds, every row with one cell per
// column; a file that does not parse leaves the model as it was.
#include "kvFuzzCheck.h"
#include "kvFuzzMemoryFile.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfQQueryFile.h"
#include "xfServiceResultSheet.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void CheckResult(const xfFormatModel& model, const wchar_t* name) {
    const auto* subfile = dynamic_cast<xfSubfileModelEx*>(model.FindContainedModel(name));
    if (subfile == nullptr) {
        return;
    }
    const int columns = subfile->GetColumnCount();
    kvfuzz::Check(columns <= kQueryColumnLimit);
    for (int c = 0; c < columns; ++c) {
        const xfFieldModel* field = subfile->GetColumnField(c);
        kvfuzz::Check(field != nullptr && field->GetLength() >= 0 && field->GetLength() <= 32767 &&
                      field->GetSizeX() == field->GetLength() + 1);
    }
    kvfuzz::Check(static_cast<long long>(subfile->GetRowCount()) * std::max(columns, 1) <= kQueryCellLimit);
    for (int r = 0; r < subfile->GetRowCount(); ++r) {
        kvfuzz::Check(subfile->GetRow(r)->GetCellCount() == columns);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kvfuzz::MemoryFilePath(data, size);

    {
        xfFormatModel model;
        xfQQueryFile file;
        const bool loaded = file.Load(path, &model, true, L"RECORDS");
        kvfuzz::Check(loaded || model.GetContainedModels().IsEmpty());
        CheckResult(model, L"RECORDS");
        (void)xfServiceResultNote(file);
    }
    {
        xfFormatModel model;
        auto control = std::make_unique<xfFormatModel>();
        control->SetName(L"QUERYCTL");
        control->AddFieldModel(std::make_unique<xfFieldModel>(L"QUERYTEXT", L'A'));
        model.AddFormatModel(std::move(control));
        auto subfile = std::make_unique<xfSubfileModelEx>();
        subfile->SetName(L"SQL01");
        model.AddFormatModel(std::move(subfile));
        xfQQueryFile file;
        file.Load(path, &model, false, L"SQL01");
        kvfuzz::Check(model.GetContainedModels().GetSize() == 2);
        CheckResult(model, L"SQL01");
    }
    return 0;
}
