// A full screen answer (a control record of 40 fields and a subfile of 1,000 rows of 12 fields) read into a
// response and decoded into its formats, beside plain libxml2 parsing of the same bytes. The ratio of the
// two times is what reading and decoding add on top of the parser.
#include "kvPlainParse.h"
#include "xfKestrav400Response.h"
#include "xfSubfileModel.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <memory>
#include <string>

namespace {

constexpr int kControlFields = 40;
constexpr int kRows = 1000;
constexpr int kRowFields = 12;

const std::string& ScreenAnswer() {
    static const std::string answer = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC>\n<KVHEAD>"
                        "<ACTION>NEWFORMAT</ACTION><JOBNAME>QPADEV0001</JOBNAME><MSTFMTN>KVCTL</MSTFMTN>"
                        "<KVFMTS><KVCTL O=\"KVCTL\"/><KVSFL O=\"KVSFL\"/></KVFMTS></KVHEAD>\n<KVFMTS>\n"
                        "<KVCTL O=\"KVCTL\"><KVCTLIND99>0000000000000000000000000</KVCTLIND99>";
        for (int f = 0; f < kControlFields; ++f) {
            const std::string name = "C" + std::to_string(f);
            s += "<" + name + " O=\"" + name + "\">Valore " + std::to_string(f) + "</" + name + ">";
        }
        s += "</KVCTL>\n<KVSFL O=\"KVSFL\">\n";
        for (int r = 1; r <= kRows; ++r) {
            s += "<KVROW><KVSFLRRN>" + std::to_string(r) +
                 "</KVSFLRRN><KVSFLIND99>0000000000000000000000000</KVSFLIND99><KVSFLREADC>N</KVSFLREADC>";
            for (int f = 0; f < kRowFields; ++f) {
                const std::string name = "S" + std::to_string(f);
                s += "<" + name + " O=\"" + name + "\">Cliente " + std::to_string(r * kRowFields + f) +
                     " &amp; C.</" + name + ">";
            }
            s += "</KVROW>\n";
        }
        s += "<SFLPAG>12</SFLPAG><SFLTOPRRN>1</SFLTOPRRN><SFLLASTRRN>" + std::to_string(kRows) +
             "</SFLLASTRRN><KVSFLEOF>Y</KVSFLEOF></KVSFL>\n</KVFMTS>\n</KVDOC>\n";
        return s;
    }();
    return answer;
}

std::unique_ptr<xfFieldModel> Field(const std::string& name) {
    auto field = std::make_unique<xfFieldModel>(std::wstring(name.begin(), name.end()), L'A');
    field->SetLength(30);
    return field;
}

// The screen's formats: the outermost one holding the control record and the subfile record.
struct Screen {
    Screen() {
        master.SetName(L"CUSTDSPF");
        auto ctl = std::make_unique<xfFormatModel>();
        ctl->SetName(L"KVCTL");
        ctl->SetRecordType(kRecordTypeSubfileControl);
        for (int f = 0; f < kControlFields; ++f) {
            ctl->AddFieldModel(Field("C" + std::to_string(f)));
        }
        control = ctl.get();
        master.AddFormatModel(std::move(ctl));
        auto sfl = std::make_unique<xfSubfileModel>();
        sfl->SetName(L"KVSFL");
        sfl->SetRecordType(kRecordTypeSubfile);
        for (int f = 0; f < kRowFields; ++f) {
            sfl->AddFieldModel(Field("S" + std::to_string(f)));
        }
        subfile = sfl.get();
        master.AddFormatModel(std::move(sfl));
        subfile->RebuildColumnMap();
    }
    xfFormatModel master;
    xfFormatModel* control = nullptr;
    xfSubfileModel* subfile = nullptr;
};

void FormatDataDecode(benchmark::State& state) {
    const std::string& answer = ScreenAnswer();
    Screen screen;
    xfKestrav400Response response;
    for (auto _ : state) {
        response.LoadBuffer(answer);
        long handled = 0;
        for (xmlNodePtr e = xmlFirstElementChild(response.GetFormatsNode()); e != nullptr;
             e = xmlNextElementSibling(e)) {
            handled += response.DecodeFormatData(
                e, screen.master.FindFormat(e->name[2] == 'C' ? L"KVCTL" : L"KVSFL"));
        }
        if (screen.subfile->GetAllRows().GetCount() != kRows || handled != kControlFields + 1 + kRows + 4) {
            state.SkipWithError("the answer was not decoded whole");
            break;
        }
        benchmark::DoNotOptimize(handled);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(FormatDataDecode)->Unit(benchmark::kMillisecond);

// What the subfile model itself costs in the decode: the answer's record 1 empties the subfile, and every
// record makes a new row with copies of the record's fields.
void FormatDataRowRebuild(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.subfile->DeleteAllRows();
        for (int r = 1; r <= kRows; ++r) {
            benchmark::DoNotOptimize(screen.subfile->NewRow(r));
        }
    }
}
BENCHMARK(FormatDataRowRebuild)->Unit(benchmark::kMillisecond);

void FormatDataPlainLibxml2Parse(benchmark::State& state) {
    kvbench::ParsePlain(state, ScreenAnswer());
}
BENCHMARK(FormatDataPlainLibxml2Parse)->Unit(benchmark::kMillisecond);

} // namespace
