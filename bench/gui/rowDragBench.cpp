// A drag of 10,000 selected records of the benchmarks' grid whose AGENT cells each take one drag command:
// the commands file written by the grid (the command tested on every record, its value put in, the file
// saved). Its floor, in the same run: libxml2 building and saving the same 10,000 "CMD" elements with their
// texts ready. Expected: the grid's drag at most 2x the floor.
#include "kvBenchGridScreen.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfSubfileControl.h"
#include "xfTempNames.h"

#include <QItemSelectionModel>

#include <libxml/tree.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kDraggedRows = 10000;

void LoadDragCommand(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "kvcmd-rowdrag.xml";
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XFCMDDOC><XFCMD><CMDKEY>AGTCPY</CMDKEY>"
                           "<TEXT>Copia</TEXT><KVCMD>CALL AGTCPY PARM('%1')</KVCMD><KVCMDPRE>PRE</KVCMDPRE>"
                           "<KVCMDPOST>POST</KVCMDPOST><KVCMDCATG>2</KVCMDCATG>"
                           "<V1 N=\"AGENT\" T=\"A\" LF=\"1\" LT=\"6\" D=\"0\" LO=\"6\"/></XFCMD></XFCMDDOC>";
    xfGetHostLink().GetCommands().RemoveAll();
    (void)xfGetHostLink().GetCommands().ParseFile(file.wstring());
}

void BM_GridRowDragCommandsFile(benchmark::State& state) {
    kvbench::SubfileScreen screen(L"KVDRAG", true, [](xfSubfileModelEx& made) {
        // Output fields, which offer commands.
        for (int c = 0; c < kvbench::kColumns; ++c) {
            made.GetColumnField(c)->SetComponentKind(2);
        }
    });
    LoadDragCommand(std::filesystem::temp_directory_path() / "kv-grid-bench");
    auto grid = std::make_unique<xfSubfileControl>();
    grid->CreateGridWindow(screen.subfile, &screen.view);
    kvbench::ShowAtGridSize(*grid);
    // The view takes its rows as it needs them: the dragged ones first.
    QAbstractItemModel* rows = grid->model();
    while (rows->rowCount() < kDraggedRows && rows->canFetchMore(QModelIndex())) {
        rows->fetchMore(QModelIndex());
    }
    const QModelIndex first = grid->IndexOfCell(grid->GetFirstDataRow(), 1);
    const QModelIndex last = grid->IndexOfCell(grid->GetFirstDataRow() + kDraggedRows - 1, 1);
    grid->selectionModel()->select(QItemSelection(first, last),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int column = grid->GetFieldColumn(1);
    int written = 0;
    for (auto _ : state) {
        written = grid->WriteDragCommands(column);
        benchmark::DoNotOptimize(written);
    }
    state.counters["records"] = static_cast<double>(grid->GetSelectedGridRows().size());
    if (written != kDraggedRows) {
        state.SkipWithError(("the drag wrote " + std::to_string(written) + " commands, not one per record").c_str());
    }
    grid->ClearDropText();
    grid.reset();
    xfGetHostLink().GetCommands().RemoveAll();
}
BENCHMARK(BM_GridRowDragCommandsFile)->Unit(benchmark::kMillisecond);

void BM_GridRowDragFloor(benchmark::State& state) {
    kvbench::SubfileScreen screen(L"KVDRAG", true);
    const std::filesystem::path path = xfGetTempFileName(L"KVC");
    for (auto _ : state) {
        xmlDocPtr document = xmlNewDoc(BAD_CAST "1.0");
        xmlNodePtr root = xmlNewDocNode(document, nullptr, BAD_CAST "CMDS", nullptr);
        xmlDocSetRootElement(document, root);
        for (int r = 0; r < kDraggedRows; ++r) {
            xmlNodePtr command = xmlNewChild(root, nullptr, BAD_CAST "CMD", nullptr);
            xmlNewTextChild(command, nullptr, BAD_CAST "KEY", BAD_CAST "AGTCPY");
            const std::string text = "CALL AGTCPY PARM('A" + std::to_string(r % 1000) + "')";
            xmlNewTextChild(command, nullptr, BAD_CAST "CMD", BAD_CAST text.c_str());
            if (r == 0) {
                xmlNewTextChild(command, nullptr, BAD_CAST "PRE", BAD_CAST "PRE");
                xmlNewTextChild(command, nullptr, BAD_CAST "POST", BAD_CAST "POST");
            }
        }
        benchmark::DoNotOptimize(xmlSaveFormatFileEnc(path.c_str(), document, "UTF-8", 0));
        xmlFreeDoc(document);
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_GridRowDragFloor)->Unit(benchmark::kMillisecond);

} // namespace
