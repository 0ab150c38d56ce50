// Reading a large host answer (about 4 MB: thousands of header values, format values and messages) into a
// response, beside plain libxml2 parsing of the same bytes with the same options. The ratio of the two
// times is what the response adds on top of the parser.
#include "kvPlainParse.h"
#include "xfKestrav400Response.h"

#include <benchmark/benchmark.h>


#include <string>

namespace {

// Builds one synthetic answer in memory and times two readers over it: the response class, and the
// bare parser loop in ParsePlain. Both fetch the text from the same function-local static before
// their loops, so it is generated once and outside the timed part. kMessages sets how many
// messages are written and is also the count the response must report back.
constexpr int kFormats = 2000;
constexpr int kFieldsPerFormat = 24;
constexpr int kMessages = 5000;
constexpr int kStackEntries = 1000;

const std::string& LargeAnswer() {
    static const std::string answer = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<KVDOC>\n<KVHEAD>\n"
                        "<ACTION>NEWFORMAT</ACTION><SVRDATE>240115</SVRDATE><SVRTIME>093000</SVRTIME>"
                        "<SVRSYSNAME>KVTEST</SVRSYSNAME><SVRUSER>DEMO</SVRUSER><JOBNAME>QPADEV0001</JOBNAME>"
                        "<JOBNUMBER>123456</JOBNUMBER><K18>A1B2C3D4E5F6G7H8I9</K18>"
                        "<KPGM18>123456CUSTPGM00001</KPGM18><DSPFNAME>CUSTDSPF</DSPFNAME>"
                        "<KVDSPFLIB>KVDEMO</KVDSPFLIB><DSPFCCSID>280</DSPFCCSID><DSPFDATE>240115</DSPFDATE>"
                        "<DSPFTIME>093000</DSPFTIME><MSTFMTN>KVLISTCTL</MSTFMTN><FMTISWIN>N</FMTISWIN>"
                        "<DSPHAVESFL>Y</DSPHAVESFL><KVIND24>000000000000000000000000</KVIND24>\n<KVFMTS>";
        // The header names each format in an O attribute, F0 carrying FMT0, and the body below
        // uses that name for its element; both loops run to kFormats to keep the two in step.
        for (int f = 0; f < kFormats; ++f) {
            s += "<F" + std::to_string(f) + " O=\"FMT" + std::to_string(f) + "\"/>";
        }
        s += "</KVFMTS>\n<STACK>";
        for (int i = 0; i < kStackEntries; ++i) {
            s += "<ENTRY>123456CUSTPGM" + std::to_string(100000 + i) + ",CUSTDSPF,KVLIST,KVDEMO,N</ENTRY>";
        }
        s += "</STACK>\n</KVHEAD>\n<KVFMTS>\n";
        for (int f = 0; f < kFormats; ++f) {
            const std::string name = "FMT" + std::to_string(f);
            s += "<" + name + " O=\"" + name + "\"><" + name + "IND99>0000000000000000000000000</" + name +
                 "IND99>";
            // The bytes EC and E8 are accented letters in the ISO-8859-1 encoding declared at the
            // top, and the blank after each ends the hex escape. The running number differs for
            // each of the 48,000 values, up to 1999 * 24 + 23 = 47999.
            for (int v = 0; v < kFieldsPerFormat; ++v) {
                s += "<FLD" + std::to_string(v) + " O=\"FLD" + std::to_string(v) + "\">Cliente " +
                     std::to_string(f * kFieldsPerFormat + v) + " di Forl\xEC &amp; C. s.n.c.</FLD" +
                     std::to_string(v) + ">";
            }
            s += "</" + name + ">\n";
        }
        s += "</KVFMTS>\n";
        for (int m = 0; m < kMessages; ++m) {
            s += "<KVMSG msgtype=\"" + std::to_string(m % 7) + "\" msgsev=\"" + (m % 10 == 0 ? "99" : "30") +
                 "\">Messaggio " + std::to_string(m) +
                 ": il record \xE8 bloccato da un altro lavoro</KVMSG>\n";
        }
        s += "</KVDOC>\n";
        return s;
    }();
    return answer;
}

void ResponseLoadBuffer(benchmark::State& state) {
    const std::string& answer = LargeAnswer();
    for (auto _ : state) {
        // A new response each round, so building and destroying it count in the time.
        xfKestrav400Response response;
        const int code = response.LoadBuffer(answer);
        // Messages may land in either list, so the sum is compared. Without this check a partial
        // read would pass for a fast one.
        if (code != kActionNewFormat ||
            response.GetMessages().GetSize() + response.GetSevereMessages().GetSize() !=
                static_cast<std::size_t>(kMessages)) {
            state.SkipWithError("the answer was not read whole");
            break;
        }
        benchmark::DoNotOptimize(code);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(ResponseLoadBuffer)->Unit(benchmark::kMillisecond);

void PlainLibxml2Parse(benchmark::State& state) {
    kvbench::ParsePlain(state, LargeAnswer());
}
BENCHMARK(PlainLibxml2Parse)->Unit(benchmark::kMillisecond);

} // namespace
