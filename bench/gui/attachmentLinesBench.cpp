// The attachment check's lines for the host's list program over the benchmarks' 100,000 records: the
// command tested on every record, its AGENT value put into the command text and the text cut as the list
// program wants it. Its floor, in the same iterations and so in the same heap: xfSubstituteParameters alone
// putting the same 100,000 values into the same command text. Expected: ratio_to_floor at most 3.
#include "kvBenchGridScreen.h"
#include "kvBenchRows.h"
#include "xfCommandValues.h"
#include "xfEnvironmentServices.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfSubfileControl.h"
#include "xfToolbarCommands.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr const wchar_t* kAttachmentCommand = L"CALL KVALLEG PARM('KVDEMO' 'CUSTDSPF' 'X' 'Y' '%1')";

xfToolbarCommand LoadAttachmentCommand() {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kv-grid-bench" / "kvcmd-attach.xml";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XFCMDDOC><XFCMD><CMDKEY>ALLAGT</CMDKEY>"
                           "<TEXT>Allegati</TEXT><KVCMD>CALL KVALLEG PARM('KVDEMO' 'CUSTDSPF' 'X' 'Y' '%1')</KVCMD>"
                           "<KVCMDCATG>5</KVCMDCATG>"
                           "<V1 N=\"AGENT\" T=\"A\" LF=\"1\" LT=\"6\" D=\"0\" LO=\"6\"/></XFCMD></XFCMDDOC>";
    xfGetHostLink().GetCommands().RemoveAll();
    (void)xfGetHostLink().GetCommands().ParseFile(file.wstring());
    const xfToolbarCatalogue catalogue = xfCopyToolbarCatalogue(xfGetHostLink().GetCommands());
    return catalogue.all.empty() ? xfToolbarCommand{} : catalogue.all.front();
}

// The floor's lines: the values put into the command text, nothing tested.
std::vector<std::wstring> FloorLines(const std::vector<kvbench::RowValues>& rows) {
    xfCommandValues filled;
    filled.m_texts.resize(1);
    filled.m_parameterTexts[0] = L"A";
    filled.m_parameterValues[0] = 6;
    std::vector<std::wstring> lines;
    lines.reserve(rows.size());
    for (const kvbench::RowValues& row : rows) {
        filled.m_texts[0] = row.agent;
        std::wstring line;
        xfSubstituteParameters(filled, kAttachmentCommand, line, 0);
        lines.push_back(std::move(line));
    }
    return lines;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_GridAttachmentLines(benchmark::State& state) {
    kvbench::SubfileScreen screen(L"KVATTACH", true);
    const xfToolbarCommand command = LoadAttachmentCommand();
    const std::vector<kvbench::RowValues>& rows = kvbench::BenchRows();
    auto grid = std::make_unique<xfSubfileControl>();
    grid->CreateGridWindow(screen.subfile, &screen.view);
    double made = 0;
    double floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            const std::vector<std::wstring> lines = grid->MakeAttachmentLines(command, L"AGENT");
            benchmark::DoNotOptimize(lines.data());
        }
        made += MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        {
            const std::vector<std::wstring> lines = FloorLines(rows);
            benchmark::DoNotOptimize(lines.data());
        }
        floor += MillisecondsSince(start);
    }
    // Checked once more, outside the time measured: the floor makes the lines alone.
    const std::vector<std::wstring> lines = grid->MakeAttachmentLines(command, L"AGENT");
    const auto valid = static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) { return line != L"INVALID"; }));
    state.counters["records"] = static_cast<double>(valid);
    if (valid != static_cast<std::size_t>(kvbench::kRows)) {
        state.SkipWithError(("only " + std::to_string(valid) + " records had a line").c_str());
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["lines_ms"] = made / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? made / floor : 0;
    grid.reset();
    xfGetHostLink().GetCommands().RemoveAll();
}
BENCHMARK(BM_GridAttachmentLines)->Unit(benchmark::kMillisecond);

} // namespace
