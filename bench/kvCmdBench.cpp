// Loading a commands catalogue of 5,000 commands (each with parameters, display files and drill-down
// values) into the map, beside plain libxml2 parsing of the same file with the same options. The ratio of
// the two times is what reading the commands adds on top of the parser.
#include "xfKvCmd.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kCommands = 5000;

const std::filesystem::path& CatalogueFile() {
    static const std::filesystem::path file = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XFCMDDOC>\n";
        for (int i = 0; i < kCommands; ++i) {
            const std::string n = std::to_string(i);
            s += "<XFCMD><CMDKEY>CMD" + n + "</CMDKEY><TEXT>Comando numero " + n +
                 " del catalogo</TEXT><KVCMD>CALL PGM(KVDEMO/P" + n +
                 ") PARM('%1' '&amp;2' '%3')</KVCMD><KVCMDCATG>" + std::to_string(1 + i % 9) +
                 "</KVCMDCATG><DSPF>FMTA;FMTB;FMTC</DSPF><DSPFLIB>KVDEMO</DSPFLIB><DRILLCOL>COL" + n +
                 "</DRILLCOL><DRILLFUN>sum</DRILLFUN><KVCA1>Y</KVCA1><EXSYS>1</EXSYS>"
                 "<V1 N=\"CUST;ORD\" T=\"S\" LF=\"1\" LT=\"6\" D=\"0\" M=\"Y\" R=\"A OR B\"/>"
                 "<V2 N=\"DATE\" T=\"L\" DT=\".\"/><V3 N=\"QTY\" T=\"P\" LF=\"1\" LT=\"9\" "
                 "D=\"2\"/></XFCMD>\n";
        }
        s += "</XFCMDDOC>\n";
        std::filesystem::path path = std::filesystem::temp_directory_path() / "kvCmdBench-kvcmd.xml";
        std::ofstream(path, std::ios::binary) << s;
        return path;
    }();
    return file;
}

void KvCmdParseFile(benchmark::State& state) {
    const std::wstring path = CatalogueFile().wstring();
    for (auto _ : state) {
        xfKvCmdMap map;
        if (map.ParseFile(path) != 1 ||
            map.GetAllCommands().GetSize() != static_cast<std::size_t>(kCommands)) {
            state.SkipWithError("the catalogue was not read whole");
            break;
        }
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(CatalogueFile()));
}
BENCHMARK(KvCmdParseFile)->Unit(benchmark::kMillisecond);

void KvCmdPlainLibxml2Parse(benchmark::State& state) {
    for (auto _ : state) {
        // Read from disk each time, as the map reads its file. (The program's external-entity loader refuses
        // every load, so the file is read here and handed to the parser as memory.)
        std::ifstream file(CatalogueFile(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        xmlDocPtr doc =
            xmlReadMemory(content.data(), static_cast<int>(content.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
        if (!doc) {
            state.SkipWithError("the catalogue did not parse");
            break;
        }
        xmlFreeDoc(doc);
    }
}
BENCHMARK(KvCmdPlainLibxml2Parse)->Unit(benchmark::kMillisecond);

} // namespace
