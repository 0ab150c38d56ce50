// A field's bar commands over 200 fields and 1,000 catalogue commands: read from the per-field cache in
// the settings file (the cache current), against the same lookups with the cache rebuilt every time (every
// command tested against the field and the lists written back). The cached lookup should cost at most a
// fifth of the rebuilt one.
#include "xfToolbarCommands.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFields = 200;
constexpr int kCommands = 1000;

struct ToolbarBench {
    fs::path folder;
    xfToolbarCatalogue catalogue;
    std::vector<xfFieldSnapshot> fields;
    xfToolbarLookup lookup;

    ToolbarBench() {
        folder = fs::temp_directory_path() / ("kvToolbarCommandsBench" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        catalogue.file = folder / "kvcmd.xml";
        std::ofstream(catalogue.file) << "<XFCMDDOC/>";
        const wchar_t* categories[] = {L"1", L"1", L"1", L"5", L"3"};
        for (int i = 0; i < kCommands; ++i) {
            xfToolbarCommand command;
            command.key = L"CMD" + std::to_wstring(i);
            command.category = categories[(i / 40) % 5]; // every name group has commands, links and topics
            command.caption = L"Comandi/Comando " + std::to_wstring(i);
            command.id = 15000 + i;
            xfCommandParameterRule parameter;
            // Each command applies to the fields of one of 40 name groups.
            parameter.names = {L"F" + std::to_wstring(i % 40) + L"X*"};
            parameter.lengthTo = 20;
            command.rule.parameters.push_back(parameter);
            command.kinds = {0};
            catalogue.Add(std::move(command));
        }
        for (int i = 0; i < kFields; ++i) {
            xfFieldSnapshot field;
            field.displayFile = L"KVENTRY";
            field.library = L"KVDEMO";
            field.format = L"ENTRY";
            field.field = L"F" + std::to_wstring(i % 40) + L"X" + std::to_wstring(i);
            field.shownText = L"12345";
            field.type = L'A';
            field.length = 10;
            fields.push_back(field);
        }
        lookup.settings.file = (folder / "KvCmdSettings.ini").wstring();
        lookup.settings.section = L"KVENTRYENTRY";
        lookup.settings.displayFileCopy = folder / "KVENTRY.wdf";
        lookup.settings.catalogueFile = catalogue.file;
        Run(false); // every field's cache and its time written once: from here on the caches are current
    }
    ~ToolbarBench() { fs::remove_all(folder); }

    std::size_t Run(bool reload) {
        std::size_t buttons = 0;
        lookup.forceReload = reload;
        for (const xfFieldSnapshot& field : fields) {
            lookup.settings.field = field.field;
            buttons += xfFindToolbarCommand(lookup, catalogue, field).buttons.size();
        }
        return buttons;
    }
};

ToolbarBench& Bench() {
    static ToolbarBench bench;
    return bench;
}

void BM_FindToolbarCommandCached(benchmark::State& state) {
    ToolbarBench& bench = Bench();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.Run(false));
    }
}
BENCHMARK(BM_FindToolbarCommandCached)->Unit(benchmark::kMillisecond);

// The floor the cached lookup is measured against: the cache rebuilt for every field.
void BM_FindToolbarCommandReload(benchmark::State& state) {
    ToolbarBench& bench = Bench();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.Run(true));
    }
}
BENCHMARK(BM_FindToolbarCommandReload)->Unit(benchmark::kMillisecond);

} // namespace
