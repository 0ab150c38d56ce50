// Editing speed: every numeric cell of every subfile row is edited when the
// grid is drawn, and what the user types is read back.
#include "EditCodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Cell {
    std::string text; // the value as the host sends it
    xfDecimal value;
    int digits, decimals;
    wchar_t code;
};

// A subfile's worth of cells: amounts, quantities, codes and dates in the
// proportions a business screen has them.
const std::vector<Cell>& cells() {
    static const std::vector<Cell> all = [] {
        struct Kind {
            int digits, decimals;
            wchar_t code;
            int weight;
        };
        const Kind kinds[] = {
            {11, 2, L'1', 25}, {9, 2, L'J', 20}, {7, 0, L'2', 10}, {5, 0, L'Z', 10}, {9, 3, L'3', 8},
            {13, 2, L'K', 7},  {7, 2, L'N', 5},  {6, 0, L'Y', 5},  {8, 0, L'Y', 5},  {15, 0, L'X', 5},
        };
        std::vector<const Kind*> pick;
        for (const Kind& k : kinds) {
            pick.insert(pick.end(), static_cast<size_t>(k.weight), &k);
        }
        std::mt19937 rng(42);
        std::vector<Cell> v;
        for (int i = 0; i < 4096; ++i) {
            const Kind& k = *pick[rng() % pick.size()];
            std::string text;
            if (k.code == L'Y') {
                text = k.digits == 6
                           ? std::to_string(10000 * (1 + rng() % 28) + 100 * (1 + rng() % 12) + rng() % 100)
                           : std::to_string(20000000 + 10000 * (rng() % 100) + 100 * (1 + rng() % 12) + 1 +
                                            rng() % 28);
            } else if (rng() % 8 == 0) {
                text = "0";
            } else {
                const int intDigits =
                    1 + static_cast<int>(rng() % static_cast<unsigned>(k.digits - k.decimals));
                text = rng() % 5 == 0 ? "-" : "";
                for (int d = 0; d < intDigits; ++d) {
                    text += static_cast<char>('0' + (d == 0 ? 1 + rng() % 9 : rng() % 10));
                }
                if (k.decimals > 0) {
                    text += '.';
                    for (int d = 0; d < k.decimals; ++d) {
                        text += static_cast<char>('0' + rng() % 10);
                    }
                }
            }
            v.push_back({text, xfDecimal::FromText(std::string_view(text)), k.digits, k.decimals, k.code});
        }
        return v;
    }();
    return all;
}

const xfUserSeparators kSeparators{L',', L'.', L'/'};

// From the host's text to the edited text, separators read once per refresh.
void BM_EditHostTextByCode(benchmark::State& state) {
    const auto& all = cells();
    std::wstring out;
    for (auto _ : state) {
        for (const Cell& c : all) {
            xfEditNumberByEditCode(out, xfDecimal::FromText(std::string_view(c.text)), c.digits, c.decimals,
                                   c.code, kSeparators);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_EditHostTextByCode);

// The same, reading the user's separators on every call.
void BM_EditByCodeSeparatorsPerCall(benchmark::State& state) {
    const auto& all = cells();
    std::wstring out;
    for (auto _ : state) {
        for (const Cell& c : all) {
            xfEditNumberByEditCode(out, c.value, c.digits, c.decimals, c.code);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_EditByCodeSeparatorsPerCall);

// The floor: the same values formatted by snprintf("%.*f") into the same kind of text, no edit code and
// no separators. BM_EditHostTextByCode / BM_EditFloorSnprintf is the ratio to watch.
void BM_EditFloorSnprintf(benchmark::State& state) {
    const auto& all = cells();
    std::vector<double> values;
    for (const Cell& c : all) {
        values.push_back(c.value.ToDouble());
    }
    std::wstring out;
    char text[64];
    for (auto _ : state) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            const int n = std::snprintf(text, sizeof text, "%.*f", all[i].decimals, values[i]);
            out.assign(text, text + std::max(n, 0));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_EditFloorSnprintf);

void BM_EditByWord(benchmark::State& state) {
    const auto& all = cells();
    std::wstring out;
    for (auto _ : state) {
        for (const Cell& c : all) {
            xfApplyEditWord(out, c.value, 11, 2, L"   .   .  0,  -", L',', L'.');
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_EditByWord);

// Edited texts read back into numbers and written for the host.
void BM_ParseEditedBack(benchmark::State& state) {
    const auto& all = cells();
    std::vector<std::wstring> edited;
    for (const Cell& c : all) {
        std::wstring out;
        xfEditNumberByEditCode(out, c.value, c.digits, c.decimals, c.code, kSeparators);
        edited.push_back(out);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < all.size(); ++i) {
            const xfEditedNumber n = xfParseEditedNumber(edited[i], all[i].digits, all[i].decimals, L',');
            benchmark::DoNotOptimize(n.value.ToText(all[i].decimals));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_ParseEditedBack);

} // namespace
