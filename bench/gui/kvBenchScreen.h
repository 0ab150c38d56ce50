#pragma once
// The full screen the user-interface benchmarks draw: one entry format filling a 24 × 80 screen with nine
// 8-column input fields on each of the first 23 rows (200 fields), read into a master format model.
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <libxml/parser.h>

#include <memory>
#include <string>

namespace kvbench {

inline constexpr int kInputFields = 200;
inline constexpr int kFieldsPerRow = 9;

inline std::string ScreenDescription() {
    std::string s =
        "<DSPFILE XFFMTN=\"BENCHDSPF\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" XFPOSY=\"1\"><CHILDREN>"
        "<COMP XFSTYP=\"0\" XFFMTN=\"ENTRY\" XFTYPE=\"1\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" "
        "XFPOSY=\"1\"><CHILDREN>";
    for (int f = 0; f < kInputFields; ++f) {
        const std::string column = std::to_string(1 + (f % kFieldsPerRow) * 9);
        const std::string row = std::to_string(1 + f / kFieldsPerRow);
        s += "<COMP XFSTYP=\"1\" XFCTYP=\"1\" XFFLDT=\"A\" XFFLDN=\"F" + std::to_string(f) +
             "\" XFLEN=\"8\" XFSIZX=\"8\" XFSIZY=\"1\" XFPOSX=\"" + column + "\" XFPOSY=\"" + row + "\"/>";
    }
    return s + "</CHILDREN></COMP></CHILDREN></DSPFILE>";
}

// Reads a display file of one format into the master model; answers that format.
inline xfFormatModel* ReadFormat(xfFormatModel& master, const std::string& text) {
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    master.ReadDescription(root);
    xmlNodePtr comp = xmlFirstElementChild(xmlFirstElementChild(root));
    auto format = std::make_unique<xfFormatModel>();
    format->ReadDescription(comp);
    xfFormatModel* entry = format.get();
    master.AddFormatModel(std::move(format));
    for (xmlNodePtr f = xmlFirstElementChild(xmlFirstElementChild(comp)); f != nullptr;
         f = xmlNextElementSibling(f)) {
        entry->AddFieldModel(xfFieldModel::CreateFromElement(f, entry));
    }
    xmlFreeDoc(doc);
    return entry;
}

// Reads the screen into the master model; answers its entry format.
inline xfFormatModel* ReadScreen(xfFormatModel& master) { return ReadFormat(master, ScreenDescription()); }

} // namespace kvbench
