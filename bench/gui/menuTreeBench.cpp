// The workspace menu tree over a menu of 20,000 nodes (200 folders of 99 entries, under one top folder):
// - the rebuild (the menu file read again and the tree filled), against a QStandardItemModel filled with the
//   same captions in the same shape; ratio_to_floor at most 2;
// - a two-word search of the tree (every caption compared, the branches of the matches opened), against a
//   lower-case scan of the same captions for both words; ratio_to_floor at most 10.
// Both floors are measured in the same iterations as what they are compared with.
#include "kvBenchGridScreen.h"
#include "xfFileHelpers.h"
#include "xfMenuModel.h"
#include "xfText.h"
#include "xfWorkspaceWindow.h"
#include "za400EnvironmentControl.h"

#include <QLineEdit>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each folder adds itself and its 99 entries, so 200 folders give 200 * 100 = 20,000 nodes, the
// top one not counted. The menu file, the floor model and the scanned captions all loop over these
// two constants, which keeps their shapes equal.
constexpr int kFolders = 200;
constexpr int kEntries = 99;

// The order counts: the caption functions pick words by index, so moving, adding or removing one
// changes which captions hold both searched words, at indexes 0 and 1.
const wchar_t* const kWords[] = {L"Ordini", L"Clienti", L"Fornitori", L"Listini", L"Magazzino", L"Fatture",
                                 L"Vendite", L"Acquisti", L"Stampa", L"Contabilità", L"Bolle", L"Agenti"};
constexpr int kWordCount = static_cast<int>(sizeof(kWords) / sizeof(kWords[0]));

// Two words chosen by different steps through the list, then a number that is unique because an
// entry stays below 100. Folder 3, entry 7 takes words 10 and 27 % 12 = 3: "Bolle Listini 307".
std::wstring EntryCaption(int folder, int entry) {
    return std::wstring(kWords[(folder + entry) % kWordCount]) + L" " + kWords[(folder * 2 + entry * 3) % kWordCount] +
           L" " + std::to_wstring(folder * 100 + entry);
}

// Holds a single word of the list, so no folder matches the two-word search; folder 14 gives "Area
// Fornitori 14".
std::wstring FolderCaption(int folder) {
    return L"Area " + std::wstring(kWords[folder % kWordCount]) + L" " + std::to_wstring(folder);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The menu file, written once into the benchmarks' home.
const std::filesystem::path& MenuFile() {
    // The static's initializer runs once per process, so both benchmarks read the same file and
    // the writing stays out of their timed loops.
    static const std::filesystem::path file = [] {
        // Makes the folder first, since opening the stream does not create it.
        kvbench::UseGridBenchHome();
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "kv-grid-bench" / "TREE.xml";
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XFMDOC><XFMNODE TYPE=\"F\" TEXT=\"Menu\">";
        for (int f = 0; f < kFolders; ++f) {
            out << "<XFMNODE TYPE=\"F\" TEXT=\"" << xfToUtf8(FolderCaption(f)) << "\">";
            for (int e = 0; e < kEntries; ++e) {
                // The captions go in unescaped, which holds only while the words contain no XML
                // special characters. The key joins folder and entry, as in K3_7, and so is
                // unique.
                out << "<XFMNODE TYPE=\"P\" TEXT=\"" << xfToUtf8(EntryCaption(f, e)) << "\" KEY=\"K" << f << "_" << e
                    << "\">CALL PGM(KVDEMO/P" << e << ")</XFMNODE>";
            }
            out << "</XFMNODE>";
        }
        out << "</XFMNODE></XFMDOC>\n";
        return path;
    }();
    return file;
}

struct MenuScreen {
    MenuScreen() {
        // The menu path and the environment are set before the window is made from them.
        environment.SetMenuFile(xfFromPath(MenuFile()));
        xfSetEnvironment(&environment);
        window = std::make_unique<xfWorkspaceWindow>(&environment);
        window->resize(360, 700);
        window->show();
    }
    ~MenuScreen() {
        // The window goes while its environment is still registered and alive.
        window.reset();
        xfSetEnvironment(nullptr);
    }
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    za400EnvironmentControl environment;
    std::unique_ptr<xfWorkspaceWindow> window;
};

void FillFloor(QStandardItemModel& model) {
    // Frees the items of the previous iteration, so from the second one on the floor's time
    // includes that too.
    model.clear();
    auto* top = new QStandardItem(QStringLiteral("Menu"));
    for (int f = 0; f < kFolders; ++f) {
        auto* folder = new QStandardItem(QString::fromStdWString(FolderCaption(f)));
        for (int e = 0; e < kEntries; ++e) {
            folder->appendRow(new QStandardItem(QString::fromStdWString(EntryCaption(f, e))));
        }
        top->appendRow(folder);
    }
    // The finished tree joins the model in one insertion, and the model then owns the items.
    // Adding the top first would make the model announce every later row.
    model.appendRow(top);
}

void BM_MenuTreeRebuild(benchmark::State& state) {
    MenuScreen screen;
    QStandardItemModel floorModel;
    double rebuilds = 0;
    double floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        screen.window->RebuildTree();
        rebuilds += MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        FillFloor(floorModel);
        floor += MillisecondsSince(start);
    }
    // The null test comes first, as a tree without a top item has no child count to read.
    if (screen.window->GetMenuView()->topLevelItem(0) == nullptr ||
        screen.window->GetMenuView()->topLevelItem(0)->childCount() != kFolders) {
        state.SkipWithError("the rebuild did not show the menu");
    }
    // At least 1, so the divisions hold even when no iteration ran.
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["rebuild_ms"] = rebuilds / n;
    state.counters["floor_ms"] = floor / n;
    // The totals can be divided directly, because both sums cover the same iterations.
    state.counters["ratio_to_floor"] = floor > 0 ? rebuilds / floor : 0;
}
BENCHMARK(BM_MenuTreeRebuild)->Unit(benchmark::kMillisecond);

void BM_MenuTreeSearch(benchmark::State& state) {
    MenuScreen screen;
    std::vector<QString> captions;
    // The captions are converted before the loop, so the floor times only lower-casing and
    // comparing. The top caption "Menu" is left out, as it matches neither word.
    captions.reserve(static_cast<std::size_t>(kFolders * (kEntries + 1)));
    for (int f = 0; f < kFolders; ++f) {
        captions.push_back(QString::fromStdWString(FolderCaption(f)));
        for (int e = 0; e < kEntries; ++e) {
            captions.push_back(QString::fromStdWString(EntryCaption(f, e)));
        }
    }
    const QString first = QStringLiteral("ordini");
    const QString second = QStringLiteral("clienti");
    QLineEdit& field = *screen.window->GetSearchField();
    double searches = 0;
    double floor = 0;
    std::size_t found = 0;
    std::size_t scanned = 0;
    for (auto _ : state) {
        // A changed text each time, so that each search starts from the tree the last one left.
        field.setText(QStringLiteral("ordini clienti"));
        auto start = std::chrono::steady_clock::now();
        screen.window->Search();
        searches += MillisecondsSince(start);
        // Read between the two timed stretches, so it counts in neither.
        found = screen.window->GetResults().size();
        start = std::chrono::steady_clock::now();
        scanned = 0;
        for (const QString& caption : captions) {
            const QString lower = caption.toLower();
            if (lower.contains(first) && lower.contains(second)) {
                ++scanned;
            }
        }
        floor += MillisecondsSince(start);
        benchmark::DoNotOptimize(scanned);
    }
    // Both must find the same number, and not zero. The captions give 280: entries 1, 13 ... 97 of
    // folders 11, 23 ... 191 (9 * 16) and entries 10, 22 ... 94 of folders 3, 15 ... 195 (8 * 17).
    if (found != scanned || found == 0) {
        state.SkipWithError(("the search and the scan found different entries: " + std::to_string(found) + " " + std::to_string(scanned)).c_str());
    }
    const auto n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["matches"] = static_cast<double>(found);
    state.counters["search_ms"] = searches / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? searches / floor : 0;
}
BENCHMARK(BM_MenuTreeSearch)->Unit(benchmark::kMillisecond);

} // namespace
