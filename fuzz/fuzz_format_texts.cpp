// Host texts the format model reads: settings texts, indicator texts of key actions and field references.
// Any text must end, leave the formats whole and keep the indicator strings at their sizes.
#include "xfFormatModel.h"
#include "xfSubfileModel.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Runs one text through the settings, indicator and field-reference readers of a small screen and
// checks that its structure survives. The calls build on one another: the later readers see the
// formats as the settings left them. The screen is made anew for each input, so a failure depends
// on that input alone. This helper turns a failed check into a trap, which stops the process at
// that spot.
void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// The master owns the three records; the two pointers are borrowed, and each is taken before its
// record is moved into the master.
struct Screen {
    Screen() {
        master.SetName(L"DSPF01");
        auto entry = std::make_unique<xfFormatModel>();
        entry->SetName(L"KVENTRY");
        format = entry.get();
        master.AddFormatModel(std::move(entry));
        format->AddFieldModel(std::make_unique<xfFieldModel>(L"AMOUNT", L'A'));
        auto control = std::make_unique<xfFormatModel>();
        control->SetName(L"KVCTL");
        control->SetRecordType(kRecordTypeSubfileControl);
        control->AddAttribute(std::make_unique<xfAttribute>(kKeywordRelatedFormat, L"R(SFL);"));
        controlRecord = control.get();
        master.AddFormatModel(std::move(control));
        auto subfile = std::make_unique<xfSubfileModel>();
        subfile->SetName(L"KVSFL");
        subfile->SetRecordType(kRecordTypeSubfile);
        master.AddFormatModel(std::move(subfile));
    }
    xfFormatModel master;
    xfFormatModel* format = nullptr;
    xfFormatModel* controlRecord = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = xfFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    Screen screen;
    screen.format->ApplySettings(text);
    // The same text goes to the control record as well, since its record type and related format
    // set it apart from the plain one.
    screen.controlRecord->ApplySettings(text);
    (void)screen.format->ApplyIndicatorText(text);
    // Both the format and the master must keep 24 key indicators, whatever the text set or
    // cleared.
    check(screen.format->GetCommandKeyIndicators().size() == 24);
    check(screen.master.GetCommandKeyIndicators().size() == 24);
    check(screen.format->GetIndicators().PackIndicators(false).size() == 99);
    // Expansion works on its argument in place, so it gets a copy.
    std::wstring expanded = text;
    int isSubfile = 0;
    int row = 0;
    (void)screen.master.ExpandFieldReferences(expanded, isSubfile, row);
    // Row starts at 0, so -1 shows that the call itself set it; here no text may yield a row.
    check(row == -1);
    // The search starts at the master although the field belongs to KVENTRY, so it fails if either
    // the record or its field was lost.
    check(screen.master.FindField(L"AMOUNT", true) != nullptr);
    return 0;
}
