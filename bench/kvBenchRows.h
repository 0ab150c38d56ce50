#pragma once
// The rows the subfile and grid benchmarks share: 100,000 rows of six texts (region, agent, amount,
// quantity, code, note) from a fixed seed, and the subfile columns they belong to, so that a subfile, a grid
// and the plain floors they are measured against always hold the same texts.
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kvbench {

inline constexpr int kRows = 100000;
inline constexpr int kColumns = 6;

struct RowValues {
    std::wstring region, agent, amount, quantity, code, note;

    // The texts in column order.
    [[nodiscard]] const std::wstring& operator[](int column) const {
        const std::wstring* texts[kColumns] = {&region, &agent, &amount, &quantity, &code, &note};
        return *texts[column];
    }
};

// A subfile column the texts belong to: field name, data type, length and decimals.
struct Column {
    const wchar_t* name;
    wchar_t type;
    int length, decimals;
};

inline constexpr Column kRowColumns[kColumns] = {{L"REGION", L'A', 4, 0},  {L"AGENT", L'A', 6, 0},
                                                 {L"AMOUNT", L'N', 11, 2}, {L"QUANTITY", L'N', 7, 0},
                                                 {L"CODE", L'A', 4, 0},    {L"NOTE", L'A', 20, 0}};

// The 100,000 rows, made once.
inline const std::vector<RowValues>& BenchRows() {
    static const std::vector<RowValues> all = [] {
        std::mt19937 rng(7);
        std::vector<RowValues> v;
        v.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            // One statement per text: the draws come in column order.
            RowValues row;
            row.region = L"R" + std::to_wstring(rng() % 20);
            row.agent = L"AG" + std::to_wstring(rng() % 500);
            row.amount = std::to_wstring(rng() % 100000);
            row.amount += L"." + std::to_wstring(10 + rng() % 90);
            row.quantity = std::to_wstring(rng() % 1000);
            row.code = L"C" + std::to_wstring(rng() % 50);
            row.note = L"nota";
            v.push_back(std::move(row));
        }
        return v;
    }();
    return all;
}

} // namespace kvbench
