// Summary, column-function and group definitions as the host hands them back in a subfile's keyword
// entries, read against a row of the shape subfile records have (columns, two fields sharing a place, a
// hidden field). Each line of the input is one definition; every line goes to all three readers, the
// summaries and groups are bound to the row and the grouping cells are drawn.
#include "SubfileDefinitions.h"
#include "xfSubfileRow.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

std::unique_ptr<xfSubfileRow> MakeRow() {
    auto row = std::make_unique<xfSubfileRow>();
    struct Column {
        const wchar_t* name;
        wchar_t type;
        int x;
        bool alternative;
        bool hidden;
    };
    static constexpr Column kColumns[] = {
        {L"REGION", L'A', 2, false, false},  {L"AGENT", L'A', 14, false, false},
        {L"AMOUNT", L'N', 22, false, false}, {L"STATUSA", L'A', 36, true, false},
        {L"STATUSB", L'A', 36, true, false}, {L"RECKEY", L'A', 50, false, true}};
    for (const Column& c : kColumns) {
        auto* field = new xfFieldModel(c.name, c.type);
        field->SetPosX(c.x);
        field->SetPosY(1);
        field->SetSizeX(8);
        field->SetHiddenFlag(c.hidden ? 1 : 0);
        if (c.alternative) {
            field->AddAttribute(std::make_unique<xfAttribute>(2041, L"T(40);R(D);"));
        }
        field->SetValue(c.name, false);
        row->AddField(field);
    }
    return row;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text =
        xfDecode(std::string_view(reinterpret_cast<const char*>(data), size), xfCodePage::Latin1);
    std::vector<std::wstring> definitions;
    std::wstring_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L'\n');
        definitions.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::wstring_view::npos ? rest.size() : end + 1);
    }

    const auto row = MakeRow();
    xfSubfileSummaryFields summaries;
    xfColumnFunctionFields columnFunctions;
    for (const std::wstring& definition : definitions) {
        auto summary = std::make_unique<xfSubfileSummaryField>();
        if (summary->Parse(definition)) {
            summaries.Add(std::move(summary));
        }
        auto columnFunction = std::make_unique<xfColumnFunctionField>();
        if (columnFunction->Parse(definition)) {
            columnFunctions.Add(std::move(columnFunction));
        }
    }
    summaries.BindToRow(*row);
    (void)summaries.GetFieldIndex(summaries.GetSize());
    if (!columnFunctions.IsEmpty()) {
        columnFunctions.SetColumnIndex(columnFunctions.GetSize() - 1, summaries.GetFirstColumn());
    }

    xfSubfileGroupFieldList groups;
    xfBuildSubfileGroupFields(definitions, *row, groups);
    row->AttachGroupFields(groups);
    for (int c = 0; c < row->GetCellCount(); ++c) {
        (void)row->GetCell(c)->GetShownText();
    }
    return 0;
}
