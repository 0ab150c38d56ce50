// Host texts the field commands and the SQL field parse: function-key legends (split into key fields),
// field-assignment texts and query texts with their option blocks. None may crash, and what they give
// must fit the text they came from.
#include "kvFuzzCheck.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using kvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::wstring text =
        xfDecode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), xfCodePage::Latin1);

    // Legend: every key field's text is a piece of the legend, and a split hides the legend.
    xfFormatModel format;
    auto owned = std::make_unique<xfFieldModel>(L"LEG", L'A');
    owned->SetValue(text, false);
    xfFieldModel* legend = owned.get();
    format.AddFieldModel(std::move(owned));
    const bool split = legend->SplitKeyLegend(format);
    Check(split == (format.GetFields().GetSize() > 0));
    for (const auto& key : format.GetFields()) {
        Check(key->GetValue().size() <= text.size());
    }
    if (split) {
        Check(legend->GetHiddenFlag() == 1);
    }
    int prefix = 0;
    const int at = xfFieldModel::ParseCommandKey(text, data[0] % 8, prefix, data[0] % 3);
    Check(at >= -1 && at < static_cast<int>(text.size() + 1) && (prefix == 0 || prefix == 1 || prefix == 3));

    // Assignment text.
    std::wstring whole, formatName, field, value;
    int key = -1;
    xfFieldModel::ParseEditSpec(text, whole, formatName, field, value, key);
    Check(whole.size() + formatName.size() + field.size() + value.size() <= text.size());
    Check(key >= 0 && key <= 99);

    // Query text.
    xfFieldModel query(L"QUERY", L'A');
    query.SetValue(text, false);
    xfDynamicSQLModel model;
    model.SetQueryField(&query);
    Check(model.ParseQueryText().size() <= text.size());
    model.Clear();
    Check(model.GetColumnCount() == 1);
    return 0;
}
