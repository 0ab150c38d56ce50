// Subfile grouping speed: a 100,000-row subfile of six columns loaded through NewRow, sorted on two keys
// and grouped by one with SUM and COUNT totals, beside std::sort of the same keys in the same run (the
// floor a grid sort is measured against).
#include "xfSubfileModelEx.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

struct Values {
    std::wstring region, agent, amount, quantity, code, note;
};

const std::vector<Values>& RowValues() {
    static const std::vector<Values> all = [] {
        std::mt19937 rng(7);
        std::vector<Values> v;
        v.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            v.push_back({L"R" + std::to_wstring(rng() % 20), L"AG" + std::to_wstring(rng() % 500),
                         std::to_wstring(rng() % 100000) + L"." + std::to_wstring(10 + rng() % 90),
                         std::to_wstring(rng() % 1000), L"C" + std::to_wstring(rng() % 50), L"nota"});
        }
        return v;
    }();
    return all;
}

std::unique_ptr<xfSubfileModelEx> MakeModel() {
    auto model = std::make_unique<xfSubfileModelEx>();
    struct Column {
        const wchar_t* name;
        wchar_t type;
        int length, decimals;
    };
    static constexpr Column kColumns[] = {{L"REGION", L'A', 4, 0},  {L"AGENT", L'A', 6, 0},
                                          {L"AMOUNT", L'N', 11, 2}, {L"QUANTITY", L'N', 7, 0},
                                          {L"CODE", L'A', 4, 0},    {L"NOTE", L'A', 20, 0}};
    int x = 2;
    for (const Column& c : kColumns) {
        auto field = std::make_unique<xfFieldModel>(c.name, c.type);
        field->SetLength(c.length);
        field->SetDecimals(c.decimals);
        field->SetPosX(x);
        field->SetPosY(1);
        field->SetSizeX(c.length);
        x += c.length + 2;
        model->AddFieldModel(std::move(field));
    }
    model->RebuildColumnMap();
    return model;
}

void Load(xfSubfileModelEx& model) {
    int n = 0;
    for (const Values& v : RowValues()) {
        xfSubfileRow* row = model.NewRow(++n);
        row->GetField(0)->SetValue(v.region, false);
        row->GetField(1)->SetValue(v.agent, false);
        row->GetField(2)->SetValue(v.amount, false);
        row->GetField(3)->SetValue(v.quantity, false);
        row->GetField(4)->SetValue(v.code, false);
        row->GetField(5)->SetValue(v.note, false);
    }
}

void BM_SubfileLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto model = MakeModel();
        Load(*model);
        benchmark::DoNotOptimize(model->GetRowCount());
    }
}
BENCHMARK(BM_SubfileLoad)->Unit(benchmark::kMillisecond);

void BM_SubfileSortTwoKeys(benchmark::State& state) {
    auto model = MakeModel();
    Load(*model);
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
    for (const Values& v : RowValues()) {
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
    auto model = MakeModel();
    Load(*model);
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

} // namespace
