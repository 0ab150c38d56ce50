// A query field's grid showing a result of 40,000 rows of six columns (the reader's 250,000 cells): the
// query program's process has ended and written its file; the grid's poll loads it into the model and the
// first screen is painted. The floor, in the same run, is libxml2 parsing the same file plus a
// QStandardItemModel of its texts shown in a QTableView of the same size and painted. The counter
// ratio_to_floor is the grid's time over the floor's (at most 2).
#include "kvBenchGrid.h"
#include "kvBenchGridScreen.h"
#include "kvQueryJobDouble.h"
#include "xfClock.h"
#include "xfDynamicSQLControl.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfGridControls.h"
#include "xfInstallation.h"
#include "xfProcess.h"
#include "xfSQLThread.h"
#include "za400UIEnvironmentControl.h"

#include <QCoreApplication>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The result text also carries this count as the literal 40000 in SQLRECCNT, so the two have to
// change together.
constexpr int kResultRows = 40000;
constexpr int kResultColumns = 6;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Built on the first call and kept, so the floor and the grid's file get the same bytes. No white
// space stands between the elements, and the floor's walk relies on that.
const std::string& ResultText() {
    static const std::string text = [] {
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DOCUMENT><QUERY><TEXT>SELECT</TEXT>"
            "<DIAGNOSTICS><SQLCODE>0</SQLCODE><SQLRECCNT>40000</SQLRECCNT></DIAGNOSTICS><DDS><RECORD>";
        for (int c = 0; c < kResultColumns; ++c) {
            out += "<FIELD n=\"COL" + std::to_string(c) + "\" t=\"char\" db=\"12\"/>";
        }
        out += "</RECORD></DDS><RECORDS>";
        for (int r = 0; r < kResultRows; ++r) {
            out += "<RECORD>";
            for (int c = 0; c < kResultColumns; ++c) {
                // Each column's element is named by one letter, A to F for six columns: row 2,
                // column 1 becomes <B>R2C1</B>. Past 26 columns the names would stop being
                // letters.
                const std::string tag(1, static_cast<char>('A' + c));
                out += "<" + tag + ">R" + std::to_string(r) + "C" + std::to_string(c) + "</" + tag + ">";
            }
            out += "</RECORD>";
        }
        out += "</RECORDS></QUERY></DOCUMENT>";
        return out;
    }();
    return text;
}

// The floor: the file parsed, its texts in an item model, the first screen painted.
double FloorOnce(QTableView& view, QImage& image) {
    const auto start = std::chrono::steady_clock::now();
    const std::string& text = ResultText();
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    auto model = std::make_unique<QStandardItemModel>(kResultRows, kResultColumns);
    int r = 0;
    // The first child of the root is taken to be QUERY and every child node below counts as a row
    // or a cell, which holds because the text has no white space nodes.
    xmlNodePtr query = xmlDocGetRootElement(doc)->children;
    for (xmlNodePtr part = query->children; part != nullptr; part = part->next) {
        // DDS holds a RECORD too, the column descriptions, so only the children of RECORDS are
        // read as rows.
        if (xmlStrcmp(part->name, BAD_CAST "RECORDS") != 0) {
            continue;
        }
        for (xmlNodePtr record = part->children; record != nullptr; record = record->next, ++r) {
            int c = 0;
            for (xmlNodePtr value = record->children; value != nullptr; value = value->next, ++c) {
                // xmlNodeGetContent returns a copy that the caller must free; fromUtf8 has taken
                // its own copy by then.
                xmlChar* content = xmlNodeGetContent(value);
                model->setItem(r, c,
                               new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(content))));
                xmlFree(content);
            }
        }
    }
    view.setModel(model.get());
    kvbench::PaintFirstScreen(view, image);
    // The time is taken before the teardown, so freeing the model and the document is not part of
    // the floor.
    const double spent = MillisecondsSince(start);
    // The view lets go of the model before it is destroyed, and the next turn can set a new one on
    // the same view.
    view.setModel(nullptr);
    model.reset();
    xmlFreeDoc(doc);
    return spent;
}

// Looks exactly one level down, in the viewports nested in this one, and returns the first query
// grid or null. The viewport's component keeps ownership.
xfDynamicSQLControl* GridOf(xfFormatViewport& view) {
    for (const auto& component : view.GetComponents()) {
        if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
            for (const auto& inner : nested->GetComponents()) {
                if (auto* grid = dynamic_cast<xfDynamicSQLControl*>(inner.get())) {
                    return grid;
                }
            }
        }
    }
    return nullptr;
}

void BM_DynamicSqlResultShow(benchmark::State& state) {
    kvbench::UseGridBenchHome();
    za400EnvironmentControl environment;
    environment.SetHost(L"bench:4400");
    environment.SetUser(L"BENCH");
    // The environment is a local registered by pointer, so each way out of this function clears it
    // again.
    xfSetEnvironment(&environment);
    const std::filesystem::path program =
        std::filesystem::temp_directory_path() / "kv-grid-bench" / "kestrav400-query";
    std::ofstream(program) << "x";
    xfRegisterProgram(L"ROVIRIVUZID", xfFromPath(program.parent_path()), L"kestrav400-query");
    xfRecordingLauncher launcher(9000, 0, 1);
    xfScopedProcessLauncher scopedLauncher(launcher);
    xfManualClock clock;
    xfScopedClock scopedClock(clock);
    xfRegisterGridControls();

    kvtest::QueryJob job;
    xfFormatModel master;
    master.SetName(L"BENCHFMT");
    master.GetHeader().displayFileLibrary = L"KVBENCH";
    master.SetJobLink(&job);
    master.SetDisplayed(1);
    auto made = std::make_unique<xfFieldModel>(L"QRYBENCH", L'A');
    // The model takes ownership of the field below; this pointer stays for changing its value on
    // each turn.
    xfFieldModel* field = made.get();
    field->SetComponentKind(47);
    field->SetPosX(1);
    field->SetPosY(1);
    field->SetSizeX(120);
    field->SetSizeY(40);
    field->SetDisplayed(1);
    master.AddFieldModel(std::move(made));
    QWidget window;
    window.resize(kvbench::kGridViewSize);
    auto view = std::make_unique<xfFormatViewport>();
    view->SetWindow(&window);
    view->SetModel(&master);
    view->CreateController();
    view->MeasureCellSize();
    field->SetValue(L"SELECT * FROM BENCH WHERE 0 = 0", false);
    view->OnInitialUpdate();
    window.show();
    QCoreApplication::processEvents();
    xfDynamicSQLControl* grid = GridOf(*view);
    if (grid == nullptr) {
        state.SkipWithError("no query grid");
        xfSetEnvironment(nullptr);
        return;
    }
    grid->resize(kvbench::kGridViewSize);
    QImage image = kvbench::GridScreenImage();
    QTableView floorView;
    kvbench::ShowAtGridSize(floorView);

    double shows = 0;
    double floor = 0;
    int turn = 0;
    bool loaded = true;
    for (auto _ : state) {
        // The floor and the staging of the query run with the library's timer stopped. The
        // counters use their own stopwatch readings.
        state.PauseTiming();
        floor += FloorOnce(floorView, image);
        // A new statement, its job started and its program ended with the result written.
        grid->DoDataExchange(1);
        // The rising number makes each statement differ from the one before: 1 = 1, then 2 = 1.
        // The rows do not depend on it, since the result written below is fixed.
        field->SetValue(L"SELECT * FROM BENCH WHERE " + std::to_wstring(++turn) + L" = 1", false);
        grid->DoDataExchange(0);
        environment.GetSQLThreadManager().StartPending();
        xfSQLThread* query = grid->GetQueryJob();
        if (query == nullptr) {
            state.SkipWithError("no query job");
            // Leaves the loop instead of returning, so the teardown at the end still runs.
            break;
        }
        // The temporary stream closes at the end of this statement, so the whole result is in the
        // file before the process is reported as ended.
        std::ofstream(query->m_outputFile, std::ios::trunc) << ResultText();
        launcher.End(query->GetProcessId());
        // Time on the manual clock moves only when told to, so two seconds pass here without any
        // waiting.
        clock.AdvanceSeconds(2);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // The poll is fired by hand, so no wait for a real timer gets into the time; layout and
        // painting then follow at once instead of on later events.
        grid->FireTimerEvents(grid->GetTimerId());
        grid->doItemsLayout();
        grid->render(&image);
        shows += MillisecondsSince(start);
        // One turn with a wrong row count keeps this false to the end. The check comes after the
        // time is taken.
        loaded = loaded && grid->GetQueryModel()->GetRowCount() == kResultRows;
    }
    if (!loaded) {
        state.SkipWithError("the result was not loaded whole");
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["show_ms"] = shows / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? shows / floor : 0;
    // The view goes first, while the model, the job and the environment it was set up with still
    // exist; the environment is unregistered last.
    view->DetachModel();
    view->DestroyComponents();
    view.reset();
    environment.GetSQLThreadManager().RemoveAll();
    xfSetEnvironment(nullptr);
}
// The count is fixed at three because each turn does much untimed work, which the library would
// otherwise repeat until the timed part alone was long enough.
BENCHMARK(BM_DynamicSqlResultShow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
