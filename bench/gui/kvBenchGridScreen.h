#pragma once
// The form the grid benchmarks bind their grids to: an environment of the benchmark's own (its grid settings
// in a scratch folder), a master format holding the shared rows' subfile, and the form's view at the floor's
// size.
#include "kvBenchGrid.h"
#include "kvBenchSubfile.h"
#include "xfFormatViewport.h"
#include "za400EnvironmentControl.h"

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace kvbench {

// The grid settings live in the Xml folder of the benchmark's environment.
inline void UseGridBenchHome() {
    static const bool made = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv-grid-bench";
        std::filesystem::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        return true;
    }();
    (void)made;
}

struct SubfileScreen {
    // `describe` shapes the subfile (fields, keywords) before it joins the format and takes the rows.
    SubfileScreen(const wchar_t* name, bool flat, const std::function<void(xfSubfileModelEx&)>& describe = {}) {
        UseGridBenchHome();
        environment.SetHost(L"bench:4400");
        environment.SetUser(L"BENCH");
        xfSetEnvironment(&environment);
        master.SetName(L"BENCHFMT");
        master.GetHeader().displayFileLibrary = L"KVBENCH";
        std::unique_ptr<xfSubfileModelEx> made = MakeBenchSubfile();
        subfile = made.get();
        subfile->SetName(name);
        subfile->SetRecordType(2);
        if (describe) {
            describe(*subfile);
        }
        master.AddFormatModel(std::move(made));
        subfile->FormatSettingsPath();
        subfile->SetFlatColumnArrangement(flat ? 1 : 0);
        subfile->SetZoomFactor(100);
        LoadBenchRows(*subfile);
        subfile->SetPixelRect({0, 0, kGridViewSize.width(), kGridViewSize.height()});
        window.resize(kGridViewSize);
        view.SetWindow(&window);
        view.SetModel(&master);
        view.MeasureCellSize();
    }
    ~SubfileScreen() { xfSetEnvironment(nullptr); }
    SubfileScreen(const SubfileScreen&) = delete;
    SubfileScreen& operator=(const SubfileScreen&) = delete;

    za400EnvironmentControl environment;
    xfFormatModel master;
    xfSubfileModelEx* subfile = nullptr;
    QWidget window;
    xfFormatViewport view;
};

} // namespace kvbench
