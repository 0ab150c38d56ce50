// Subfile keyword values and settings texts as the host sends them, filed into an extended subfile model
// of the shape subfile records have (columns, two fields sharing a place, a hidden field, a level field,
// rows in several groups), with the grid's passes run after each. Each input line is one entry: "id=value"
// files a keyword, "*" followed by text applies it as a settings text.
#include "xfSubfileModelEx.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

void AddColumns(xfSubfileModelEx& model) {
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
        {L"STATUSB", L'A', 36, true, false}, {L"RECKEY", L'A', 50, false, true},
        {L"LEVEL", L'N', 60, false, false}};
    for (const Column& c : kColumns) {
        auto field = std::make_unique<xfFieldModel>(c.name, c.type);
        field->SetPosX(c.x);
        field->SetPosY(1);
        field->SetSizeX(8);
        field->SetLength(9);
        field->SetDecimals(c.type == L'N' ? 2 : 0);
        field->SetHiddenFlag(c.hidden ? 1 : 0);
        if (c.alternative) {
            field->AddAttribute(std::make_unique<xfAttribute>(2041, L"T(40);R(D);"));
        }
        model.AddFieldModel(std::move(field));
    }
    model.RebuildColumnMap();
    const wchar_t* values[][4] = {{L"N", L"A1", L"1.50", L"0"}, {L"N", L"A2", L"-2", L"1"},
                                  {L"S", L"A1", L"7.25", L"2"}, {L"S", L"B", L"99999", L"1"},
                                  {L"C", L"B", L"", L"10"},     {L"N", L"A1", L"0.01", L"9"}};
    for (const auto& v : values) {
        xfSubfileRow* row = model.NewRow(model.GetAllRows().GetCount() + 1);
        row->FindField(L"REGION")->SetValue(v[0], false);
        row->FindField(L"AGENT")->SetValue(v[1], false);
        row->FindField(L"AMOUNT")->SetValue(v[2], false);
        row->FindField(L"LEVEL")->SetValue(v[3], false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text =
        xfDecode(std::string_view(reinterpret_cast<const char*>(data), size), xfCodePage::Latin1);
    xfSubfileModelEx model;
    AddColumns(model);
    std::wstring_view rest = text;
    int mode = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L'\n');
        const std::wstring line(rest.substr(0, end));
        rest.remove_prefix(end == std::wstring_view::npos ? rest.size() : end + 1);
        if (line.starts_with(L"*")) {
            model.ApplySettings(line.substr(1));
        } else if (const std::size_t equals = line.find(L'='); equals != std::wstring::npos) {
            model.AddAttribute(std::make_unique<xfAttribute>(xfReadDecimal(line.substr(0, equals)),
                                                             line.substr(equals + 1)));
        }
        // The grid sets the grouping mode and the tree names before its passes.
        xfSubfileRows& view = model.GetRows();
        view.SetGroupingMode(!model.GetTreeLevelFieldName().empty() ? 1 : (mode++ % 2 == 0 ? 0 : -1));
        view.SetTreeLevelField(model.GetTreeLevelFieldName());
        view.SetTreeStateField(model.GetTreeStateFieldName());
        model.GetSummaryDefinitions().SetLabel(L"AGENT");
        model.RunGridPasses();
        model.BuildGroupFields();
        if (xfSubfileRow* row = model.GetRow(0)) {
            if (xfFieldModel* field = row->FindField(L"AGENT")) {
                model.PropagateGroupValue(*row, *field, 0);
            }
        }
        (void)model.EvaluateKeywords2052();
    }
    model.ApplyFilter(nullptr);
    model.RunGridPasses();
    return 0;
}
