#pragma once
// A form holding a small subfile a benchmark describes field by field and fills record by record, and the
// grid over it: an environment of the benchmark's own (its grid settings in a scratch folder), the master
// format, the form's view at the floor's size.
#include "kvBenchGrid.h"
#include "kvBenchGridScreen.h"
#include "xfFormatViewport.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "za400EnvironmentControl.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace kvbench {

struct HandGridScreen {
    // `prepare` runs once the environment is in place, before anything is described; `describe` adds the
    // subfile's fields; `fill` gives record r (from 0) its values.
    HandGridScreen(const wchar_t* name, int width, int records,
                   const std::function<void(xfSubfileModelEx&)>& describe,
                   const std::function<void(xfSubfileRow&, int)>& fill,
                   const std::function<void(za400EnvironmentControl&)>& prepare = {}) {
        UseGridBenchHome();
        environment.SetHost(L"bench:4400");
        environment.SetUser(L"BENCH");
        xfSetEnvironment(&environment);
        if (prepare) {
            prepare(environment);
        }
        master.SetName(L"BENCHFMT");
        master.GetHeader().displayFileLibrary = L"KVBENCH";
        auto made = std::make_unique<xfSubfileModelEx>();
        subfile = made.get();
        subfile->SetName(name);
        subfile->SetRecordType(2);
        subfile->SetSizeX(width);
        subfile->SetSizeY(records);
        describe(*subfile);
        subfile->RebuildColumnMap();
        master.AddFormatModel(std::move(made));
        subfile->SetMasterFormat(&master);
        for (int r = 0; r < records; ++r) {
            fill(*subfile->NewRow(r + 1), r);
        }
        subfile->SetPixelRect({0, 0, kGridViewSize.width(), kGridViewSize.height()});
        window.resize(kGridViewSize);
        view.SetWindow(&window);
        view.SetModel(&master);
        view.MeasureCellSize();
        grid = std::make_unique<xfSubfileControlEx>();
        (void)grid->CreateGridWindow(subfile, &view);
    }
    ~HandGridScreen() {
        grid.reset();
        xfSetEnvironment(nullptr);
    }
    HandGridScreen(const HandGridScreen&) = delete;
    HandGridScreen& operator=(const HandGridScreen&) = delete;

    za400EnvironmentControl environment;
    xfFormatModel master;
    xfSubfileModelEx* subfile = nullptr;
    QWidget window;
    xfFormatViewport view;
    std::unique_ptr<xfSubfileControlEx> grid;
};

} // namespace kvbench
