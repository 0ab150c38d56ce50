// "Esporta in Excel" over the benchmarks' 100,000 records of six columns, every cell selected: the grid
// walks the selection, composes each value and writes the workbook through its driver, which writes it out
// at the end. The floor, in the same run: libxlsxwriter alone writing the same headings and values (texts
// already in UTF-8, numbers already read) in the same order into a workbook of its own. The counter
// ratio_to_floor is the export's time over the floor's (at most 2).
#include "kvBenchGridScreen.h"
#include "kvBenchRows.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfSubfileControl.h"
#include "xfSubfileExcelExport.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The workbook handed to the desktop is only noted.
class NotingDesktop final : public xfUiDesktop {
public:
    void OpenCommandWindow(const std::wstring&, bool) override {}
    int ShellExecute(const std::wstring&, const std::wstring& file, const std::wstring&, const std::wstring&,
                     int, std::function<void(int)>) override {
        last = xfToPath(file);
        return 42;
    }
    fs::path last;
};

struct FloorValues {
    std::vector<std::string> headings;
    std::vector<int> widths;
    std::vector<bool> numeric;
    std::vector<std::vector<std::string>> texts; // by column
    std::vector<std::vector<double>> numbers;    // by column
};

FloorValues MakeFloorValues() {
    FloorValues v;
    const std::vector<kvbench::RowValues>& rows = kvbench::BenchRows();
    for (int c = 0; c < kvbench::kColumns; ++c) {
        const kvbench::Column& column = kvbench::kRowColumns[c];
        v.headings.push_back(xfToUtf8(column.name));
        v.widths.push_back(column.length + 2);
        v.numeric.push_back(column.type == L'N');
        v.texts.emplace_back();
        v.numbers.emplace_back();
        for (const kvbench::RowValues& row : rows) {
            if (column.type == L'N') {
                v.numbers.back().push_back(xfWtof(row[c]));
            } else {
                v.texts.back().push_back(xfToUtf8(row[c]));
            }
        }
    }
    return v;
}

double FloorOnce(const FloorValues& v, const fs::path& file) {
    const auto start = std::chrono::steady_clock::now();
    lxw_workbook* book = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_num_format(bold, "@");
    for (lxw_col_t c = 0; c < v.headings.size(); ++c) {
        worksheet_set_column(sheet, c, c, v.widths[c], nullptr);
        worksheet_write_string(sheet, 0, c, v.headings[c].c_str(), bold);
        if (v.numeric[c]) {
            for (std::size_t r = 0; r < v.numbers[c].size(); ++r) {
                worksheet_write_number(sheet, static_cast<lxw_row_t>(r + 1), c, v.numbers[c][r], nullptr);
            }
        } else {
            for (std::size_t r = 0; r < v.texts[c].size(); ++r) {
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1), c, v.texts[c][r].c_str(), text);
            }
        }
    }
    workbook_close(book);
    return MillisecondsSince(start);
}

void BM_GridExcelExport(benchmark::State& state) {
    kvbench::SubfileScreen screen(L"KVEXPORT", true);
    // The export opens its workbook through the user interface's environment: its desktop only notes it.
    za400UIEnvironmentControl ui;
    NotingDesktop desktop;
    ui.SetDesktop(&desktop);
    xfSetEnvironment(&ui);
    auto grid = std::make_unique<xfSubfileControl>();
    grid->CreateGridWindow(screen.subfile, &screen.view);
    grid->selectAll();
    grid->OnStartSelecting();
    const FloorValues values = MakeFloorValues();
    const fs::path floorFile = xfGetProcessTempFolder() / "floor.xlsx";

    double exports = 0;
    double floor = 0;
    bool written = true;
    for (auto _ : state) {
        state.PauseTiming();
        floor += FloorOnce(values, floorFile);
        fs::remove(floorFile);
        desktop.last.clear();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        xfSubfileExcelExport::ExportToExcelAutomation(*grid);
        exports += MillisecondsSince(start);
        state.PauseTiming();
        written = written && !desktop.last.empty() && fs::file_size(desktop.last) > 100000;
        if (!desktop.last.empty()) {
            fs::remove(desktop.last);
        }
        state.ResumeTiming();
    }
    if (!written) {
        state.SkipWithError("no workbook was written");
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["export_ms"] = exports / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? exports / floor : 0;
    grid.reset();
    ui.SetDesktop(nullptr);
    xfSetEnvironment(&screen.environment);
}
BENCHMARK(BM_GridExcelExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
