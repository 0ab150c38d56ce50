// Subfile speed: a 100,000-row subfile of six columns loaded through NewRow beside the same values kept as
// plain strings, sorted on two keys and grouped by one with SUM and COUNT totals, beside std::sort of the
// same keys in the same run (the floor a grid sort is measured against); and the grouped export of that
// subfile beside writing the same elements straight through the XML writer.
#include "ZXMLWriter.h"
#include "kvBenchSubfile.h"
#include "za400EnvironmentControl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvbench::BenchRows;
using kvbench::LoadBenchRows;
using kvbench::MakeBenchSubfile;
using Values = kvbench::RowValues;

void BM_SubfileLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto model = MakeBenchSubfile();
        LoadBenchRows(*model);
        benchmark::DoNotOptimize(model->GetRowCount());
    }
}
BENCHMARK(BM_SubfileLoad)->Unit(benchmark::kMillisecond);

// The same rows filled through their field models: what a row costs once its field models and cells exist.
void BM_SubfileLoadFieldModels(benchmark::State& state) {
    for (auto _ : state) {
        auto model = MakeBenchSubfile();
        kvbench::LoadBenchRowsThroughFieldModels(*model);
        benchmark::DoNotOptimize(model->GetRowCount());
    }
}
BENCHMARK(BM_SubfileLoadFieldModels)->Unit(benchmark::kMillisecond);

// The floor of the load: the same values kept as plain strings, a vector of rows of six texts.
void BM_SubfileLoadFloor(benchmark::State& state) {
    struct PlainRow {
        std::wstring values[6];
    };
    for (auto _ : state) {
        std::vector<PlainRow> rows;
        for (const Values& v : BenchRows()) {
            PlainRow& row = rows.emplace_back();
            row.values[0] = v.region;
            row.values[1] = v.agent;
            row.values[2] = v.amount;
            row.values[3] = v.quantity;
            row.values[4] = v.code;
            row.values[5] = v.note;
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SubfileLoadFloor)->Unit(benchmark::kMillisecond);

void BM_SubfileSortTwoKeys(benchmark::State& state) {
    auto model = MakeBenchSubfile();
    LoadBenchRows(*model);
    const std::vector<std::wstring> keys{L"REGION", L"AMOUNT"};
    for (auto _ : state) {
        state.PauseTiming();
        model->GetRows().SortByRecordNumber();
        state.ResumeTiming();
        model->GetRows().Sort(keys);
    }
}
BENCHMARK(BM_SubfileSortTwoKeys)->Unit(benchmark::kMillisecond);

// The same two keys (a text and a number) with std::sort over plain records.
void BM_SubfileStdSortTwoKeys(benchmark::State& state) {
    struct Record {
        std::wstring region;
        double amount;
        int number;
    };
    std::vector<Record> base;
    int n = 0;
    for (const Values& v : BenchRows()) {
        base.push_back({v.region, std::stod(v.amount), ++n});
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Record> records = base;
        state.ResumeTiming();
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return a.region != b.region ? a.region < b.region : a.amount < b.amount;
        });
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_SubfileStdSortTwoKeys)->Unit(benchmark::kMillisecond);

void BM_SubfileGroupWithTotals(benchmark::State& state) {
    auto model = MakeBenchSubfile();
    LoadBenchRows(*model);
    model->GetRows().SetGroupingMode(0);
    model->AddAttribute(std::make_unique<xfAttribute>(602, L"REGION;AMOUNT;"));
    model->AddAttribute(std::make_unique<xfAttribute>(603, L"REGION;"));
    model->AddAttribute(std::make_unique<xfAttribute>(607, L"AMOUNT<SUM>;QUANTITY<COUNT>;"));
    model->GetSummaryDefinitions().SetLabel(L"NOTE");
    for (auto _ : state) {
        model->RunGridPasses();
        benchmark::DoNotOptimize(model->GetRowCount());
    }
}
BENCHMARK(BM_SubfileGroupWithTotals)->Unit(benchmark::kMillisecond);

// An environment of its own in a scratch folder, so the grid settings file never touches real settings;
// the folder goes when the program ends.
const std::filesystem::path& ExportFolder() {
    struct Folder {
        std::filesystem::path path;
        za400EnvironmentControl env;
        Folder() : path(Make()) {
            xfSetEnvironment(&env);
            env.SetHost(L"bench:4400");
            env.SetUser(L"BENCH");
        }
        ~Folder() {
            xfSetEnvironment(nullptr);
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        static std::filesystem::path Make() {
            std::string templ = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
            if (::mkdtemp(templ.data()) == nullptr) {
                std::abort();
            }
            const std::filesystem::path made = templ;
            for (const char* name :
                 {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "KV_MACHINE_DIR", "HOME"}) {
                std::filesystem::create_directories(made / name);
                ::setenv(name, (made / name).c_str(), 1);
            }
            return made;
        }
    };
    static const Folder folder;
    return folder.path;
}

void BM_SubfileExportGrouped(benchmark::State& state) {
    const std::filesystem::path out = ExportFolder() / "grouped.xml";
    xfFormatModel master;
    master.SetName(L"MST");
    master.GetHeader().displayFileLibrary = L"BENCHLIB";
    auto model = MakeBenchSubfile();
    model->SetName(L"SFL");
    model->SetMasterFormat(&master);
    model->LoadGridSettings();
    model->ApplyFieldsOrder();
    LoadBenchRows(*model);
    model->AddAttribute(std::make_unique<xfAttribute>(602, L"REGION;AMOUNT;"));
    model->AddAttribute(std::make_unique<xfAttribute>(603, L"REGION;"));
    model->AddAttribute(std::make_unique<xfAttribute>(607, L"AMOUNT<SUM>;QUANTITY<COUNT>;"));
    model->RunGridPasses();
    for (auto _ : state) {
        ZXMLWriter writer;
        writer.Open(out, "UTF-8");
        model->ExportGroupedRows(writer);
    }
    model->SetMasterFormat(nullptr);
}
BENCHMARK(BM_SubfileExportGrouped)->Unit(benchmark::kMillisecond);

// The same folders and rows from plain records: one folder per region, the five other columns per row.
void BM_SubfileExportStraightWriter(benchmark::State& state) {
    const std::filesystem::path out = ExportFolder() / "straight.xml";
    std::vector<Values> rows = BenchRows();
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Values& a, const Values& b) { return a.region < b.region; });
    for (auto _ : state) {
        ZXMLWriter writer;
        writer.Open(out, "UTF-8");
        writer.WriteStartElement(L"SFL", {{L"O", L"SFL"}});
        const std::wstring* folder = nullptr;
        for (const Values& v : rows) {
            if (folder == nullptr || *folder != v.region) {
                if (folder != nullptr) {
                    writer.WriteEndElement(L"KVROWS");
                }
                writer.WriteStartElement(L"KVROWS", {{L"XFFOLDER", v.region}, {L"XFFIELDNAME", L"REGION"}});
                folder = &v.region;
            }
            writer.WriteStartElement(L"KVROW");
            writer.WriteElement(L"AGENT", v.agent, {{L"O", L"AGENT"}});
            writer.WriteElement(L"AMOUNT", v.amount, {{L"O", L"AMOUNT"}});
            writer.WriteElement(L"QUANTITY", v.quantity, {{L"O", L"QUANTITY"}});
            writer.WriteElement(L"CODE", v.code, {{L"O", L"CODE"}});
            writer.WriteElement(L"NOTE", v.note, {{L"O", L"NOTE"}});
            writer.WriteEndElement(L"KVROW");
        }
        writer.WriteEndElement(L"KVROWS");
        writer.WriteEndElement(L"SFL");
    }
}
BENCHMARK(BM_SubfileExportStraightWriter)->Unit(benchmark::kMillisecond);

} // namespace
