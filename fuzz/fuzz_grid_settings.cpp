// Saved grid settings as a damaged file may hold them: the first input line is the FieldsOrder text, the
// second the HiddenFields text, every further "id=value" line a subfile keyword. They go into the settings
// file of an extended subfile model with columns whose names hold one another, a name with "$", a hidden
// field and a button, and run through both column orders, the generated columns, hiding a column and
// the grouped export.
#include "SubfileColumnOrder.h"
#include "ZXMLWriter.h"
#include "kvFuzzScratch.h"
#include "xfFileHelpers.h"
#include "xfIniFile.h"
#include "xfNumberText.h"
#include "xfSubfileModelEx.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

za400EnvironmentControl& Environment() {
    static za400EnvironmentControl* env = [] {
        (void)kvfuzz::ScratchFolder();
        auto* made = new za400EnvironmentControl();
        xfSetEnvironment(made);
        made->SetHost(L"srv:4400");
        made->SetUser(L"FUZZ");
        return made;
    }();
    return *env;
}

void AddColumns(xfSubfileModelEx& model) {
    struct Column {
        const wchar_t* name;
        wchar_t type;
        int kind;
        bool hidden;
    };
    static constexpr Column kColumns[] = {{L"AB", L'A', 1, false},  {L"XAB", L'A', 1, false},
                                          {L"QT$", L'N', 1, false}, {L"LEVEL", L'N', 1, false},
                                          {L"KEY", L'A', 1, true},  {L"BTN", L'A', 52, false}};
    int x = 2;
    for (const Column& c : kColumns) {
        auto field = std::make_unique<xfFieldModel>(c.name, c.type);
        field->SetPosX(x);
        field->SetPosY(1);
        field->SetSizeX(6);
        field->SetLength(5);
        field->SetComponentKind(c.kind);
        field->SetHiddenFlag(c.hidden ? 1 : 0);
        model.AddFieldModel(std::move(field));
        x += 8;
    }
    model.RebuildColumnMap();
    const wchar_t* values[][3] = {{L"N", L"A1", L"5"}, {L"N", L"A2", L"-5"}, {L"S", L"A1", L"12"}};
    for (const auto& v : values) {
        xfSubfileRow* row = model.NewRow(model.GetAllRows().GetCount() + 1);
        row->FindField(L"AB")->SetValue(v[0], false);
        row->FindField(L"XAB")->SetValue(v[1], false);
        row->FindField(L"QT$")->SetValue(v[2], false);
    }
}

std::wstring_view NextLine(std::wstring_view& rest) {
    const std::size_t end = rest.find(L'\n');
    const std::wstring_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::wstring_view::npos ? rest.size() : end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Environment();
    const std::wstring text =
        xfDecode(std::string_view(reinterpret_cast<const char*>(data), size), xfCodePage::Latin1);
    std::wstring_view rest = text;
    const std::wstring order(NextLine(rest));
    const std::wstring hidden(NextLine(rest));

    xfFormatModel master;
    master.SetName(L"MST");
    master.GetHeader().displayFileLibrary = L"FUZZLIB";
    xfSubfileModelEx model;
    model.SetName(L"SFL");
    AddColumns(model);
    model.SetMasterFormat(&master);
    model.FormatSettingsPath();
    const std::filesystem::path file = xfToPath(model.GetSettingsPath());
    std::filesystem::remove(file);
    xfIniWriteValue(file, model.GetSettingsSection(), L"FieldsOrder", order);
    xfIniWriteValue(file, model.GetSettingsSection(), L"HiddenFields", hidden);
    while (!rest.empty()) {
        const std::wstring line(NextLine(rest));
        if (const std::size_t equals = line.find(L'='); equals != std::wstring::npos) {
            model.AddAttribute(std::make_unique<xfAttribute>(xfReadDecimal(line.substr(0, equals)),
                                                             line.substr(equals + 1)));
        }
    }

    model.LoadGridSettings();
    model.SetFlatColumnArrangement(0);
    model.ApplyFieldsOrder();
    model.HideColumn(0);
    model.SetFlatColumnArrangement(1);
    model.LoadGridSettings();
    model.ApplyFieldsOrder();
    model.RunGridPasses();
    std::wstring saved;
    model.LoadFieldsOrder(saved);
    std::vector<std::wstring> entries = xfSplitColumnOrder(saved);
    model.BuildSummaryColumns(entries);
    model.ReorderColumns(entries);
    model.HideColumn(model.GetColumnCount() - 1);
    ZXMLWriter writer; // not open: the walk runs, nothing is written
    model.ExportGroupedRows(writer);
    return 0;
}
