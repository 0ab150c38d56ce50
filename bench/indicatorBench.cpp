// Speed of the indicator-condition evaluator: it runs for every keyword of every field each time a screen
// is drawn or validated.
#include "xfInd99Model.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Conditions as display files carry them: most keywords have none or one indicator, some an AND of two or
// three, a few OR groups (cursor keywords collect theirs that way).
const std::vector<std::wstring>& ConditionMix() {
    static const std::vector<std::wstring> mix = {
        L"",          L"",           L"",      L"",        L"30",        L"N30",     L"31",
        L"N45",       L"30 N31",     L"01 02", L"N90 N91", L"40 41 N42", L"0102N03", L"30O31",
        L"30ON31O32", L"01 02 O 03", L"N99",   L"12",      L"N50 51",    L"25A26",   L"60 N61 62 O 63 N64",
    };
    return mix;
}

xfInd99Model SampleIndicators() {
    xfInd99Model m;
    for (int n : {1, 3, 12, 30, 40, 41, 50, 51, 62, 90}) {
        m.SetIndicator(n, true);
    }
    return m;
}

void BM_TestConditionMix(benchmark::State& state) {
    const xfInd99Model indicators = SampleIndicators();
    const auto& mix = ConditionMix();
    for (auto _ : state) {
        int holding = 0;
        for (const auto& condition : mix) {
            holding += indicators.TestCondition(condition) ? 1 : 0;
        }
        benchmark::DoNotOptimize(holding);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
}
BENCHMARK(BM_TestConditionMix);

// One refresh of a busy screen: 300 fields with 6 conditioned keywords each.
void BM_TestConditionScreenRefresh(benchmark::State& state) {
    const xfInd99Model indicators = SampleIndicators();
    const auto& mix = ConditionMix();
    std::vector<const std::wstring*> screen;
    for (std::size_t i = 0; i < 300 * 6; ++i) {
        screen.push_back(&mix[(i * 7) % mix.size()]);
    }
    for (auto _ : state) {
        int holding = 0;
        for (const std::wstring* condition : screen) {
            holding += indicators.TestCondition(*condition) ? 1 : 0;
        }
        benchmark::DoNotOptimize(holding);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(BM_TestConditionScreenRefresh);

// The longest group the evaluator takes, for the worst case.
void BM_TestConditionLongestGroup(benchmark::State& state) {
    const xfInd99Model indicators = SampleIndicators();
    std::wstring condition = L"01";
    while (condition.size() + 3 <= xfInd99Model::kMaxGroupLength) {
        condition += L"A01";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(indicators.TestCondition(condition));
    }
}
BENCHMARK(BM_TestConditionLongestGroup);

} // namespace
