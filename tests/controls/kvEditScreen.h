#pragma once
// The entry screen of data/editScreen.xml in a form view of the given class: the format tree with a
// recording job, the ENTRY format shown in an 800 x 600 window, the cell measured.
#include "../model/kvFormatTree.h"
#include "xfEditControl.h"
#include "xfFormatViewport.h"

#include <QWidget>

namespace kvtest {

template <class View> struct EditScreenOf {
    explicit EditScreenOf(const char* file = "controls/data/editScreen.xml") {
        DisplayFileFixture fixture(file);
        master.SetJobLink(&job);
        ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        entry = master.FindContainedModel(L"ENTRY");
        entry->SetDisplayed(1);
        window.resize(800, 600);
        view.SetWindow(&window);
        view.SetModel(entry);
        view.MeasureCellSize();
    }
    ~EditScreenOf() { view.DestroyComponents(); }
    EditScreenOf(const EditScreenOf&) = delete;
    // The edit control of the named field; nullptr when the field has none.
    xfEditControl* Edit(const wchar_t* name) {
        for (const auto& component : view.GetComponents()) {
            if (component->GetModel() == master.FindField(name, true)) {
                return dynamic_cast<xfEditControl*>(component.get());
            }
        }
        return nullptr;
    }
    EditScreenOf& operator=(const EditScreenOf&) = delete;

    FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* entry = nullptr;
    QWidget window;
    View view;
};

} // namespace kvtest
