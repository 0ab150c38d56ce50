// A saved-values file is read back into the formats of the screen shown: the file lies in the user's
// folder, where anything may have changed it. It names formats and fields, gives values and date types;
// whatever it holds, the load must neither crash nor touch a format that is not active.
#include "kvFuzzCheck.h"
#include "kvFuzzContainer.h"
#include "kvFuzzMemoryFile.h"
#include "xfDisplayFile.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Formats and fields of the kinds a saved file may reach: input, output, numeric, dates, a subfile, and a
// format that stays inactive.
constexpr const char* kDescription = R"(<?xml version="1.0" encoding="UTF-8"?>
<DSPFILE XFFMTN="VALUESF" XFTYPE="1" XFSIZX="80" XFSIZY="24">
  <CHILDREN>
    <FORMAT XFSTYP="0" XFFMTN="ENTRY" XFTYPE="1" XFPOSX="1" XFPOSY="1" XFSIZX="80" XFSIZY="6">
      <CHILDREN>
        <FIELD XFSTYP="1" XFFLDN="CODE" XFFLDT="A" XFLEN="10" XFCTYP="1" XFPOSX="2" XFPOSY="1" XFSIZX="10" XFSIZY="1"/>
        <FIELD XFSTYP="1" XFFLDN="AMOUNT" XFFLDT="S" XFLEN="9" XFDEC="2" XFCTYP="1" XFPOSX="2" XFPOSY="2" XFSIZX="12" XFSIZY="1"/>
        <FIELD XFSTYP="1" XFFLDN="DATA" XFFLDT="N" XFLEN="6" XFCTYP="1" XFPOSX="2" XFPOSY="3" XFSIZX="8" XFSIZY="1"/>
        <FIELD XFSTYP="1" XFFLDN="DATE8" XFFLDT="L" XFLEN="10" XFCTYP="1" XFPOSX="2" XFPOSY="4" XFSIZX="10" XFSIZY="1"/>
        <FIELD XFSTYP="1" XFFLDN="SHOWN" XFFLDT="A" XFLEN="20" XFCTYP="2" XFPOSX="20" XFPOSY="1" XFSIZX="20" XFSIZY="1"/>
        <FIELD XFSTYP="1" XFFLDN="BOTH" XFFLDT="A" XFLEN="5" XFCTYP="3" XFPOSX="20" XFPOSY="2" XFSIZX="5" XFSIZY="1"/>
        <FIELD XFSTYP="1" XFFLDN="CHECK" XFFLDT="A" XFLEN="1" XFCTYP="37" XFPOSX="20" XFPOSY="3" XFSIZX="1" XFSIZY="1"/>
      </CHILDREN>
    </FORMAT>
    <FORMAT XFSTYP="0" XFFMTN="SFL" XFTYPE="2" XFPOSX="1" XFPOSY="8" XFSIZX="80" XFSIZY="1">
      <CHILDREN>
        <FIELD XFSTYP="1" XFFLDN="OPTION" XFFLDT="A" XFLEN="1" XFCTYP="1" XFPOSX="2" XFPOSY="1" XFSIZX="1" XFSIZY="1"/>
      </CHILDREN>
    </FORMAT>
    <FORMAT XFSTYP="0" XFFMTN="IDLE" XFTYPE="1" XFPOSX="1" XFPOSY="20" XFSIZX="80" XFSIZY="1">
      <CHILDREN>
        <FIELD XFSTYP="1" XFFLDN="KEEPCODE" XFFLDT="A" XFLEN="10" XFCTYP="1" XFPOSX="2" XFPOSY="1" XFSIZX="10" XFSIZY="1"/>
      </CHILDREN>
    </FORMAT>
  </CHILDREN>
</DSPFILE>)";

xfFormatModel& Master() {
    static xfFormatModel* master = [] {
        const fs::path container = kvfuzz::CacheFolder() / "VALUESF.wdf";
        kvfuzz::PackContainer(reinterpret_cast<const uint8_t*>(kDescription), std::strlen(kDescription),
                              container);
        auto* made = new xfFormatModel;
        xfDisplayFile file;
        kvfuzz::Check(file.ParseLocalFile(container, *made) == 1);
        made->GetActiveFormats() = {L"ENTRY", L"SFL"};
        return made;
    }();
    return *master;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xfFormatModel& master = Master();
    xfFieldModel* idle = master.FindFormat(L"IDLE")->FindField(L"KEEPCODE", false);
    kvfuzz::Check(idle != nullptr);
    idle->SetValue(L"kept", false);
    master.LoadFieldValuesFromFile(kvfuzz::MemoryFilePath(data, size));
    // A format the screen does not show keeps its values.
    kvfuzz::Check(idle->GetValue() == L"kept");
    return 0;
}
