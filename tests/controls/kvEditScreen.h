#pragma once
// The entry screen of data/editScreen.xml in a form view of the given class: the format tree with a
// recording job, the ENTRY format shown in an 800 x 600 window, the cell measured.
#include "../model/kvFormatTree.h"
#include "xfClock.h"
#include "xfEditControl.h"
#include "xfFormatViewport.h"
#include "xfMessages.h"

#include <QWidget>

#include <ctime>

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

// Counts the Enter keys a format's controls send to its model.
class EnterRecorder final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Window &&
            static_cast<const xfWindowMessage&>(message).code == kMsgKeyDown) {
            ++enters;
        }
    }
    int enters = 0;
};

// The program's clock held at noon of the given day for the test's scope ("today" of the calendars).
class ClockAtNoon {
public:
    ClockAtNoon(int year, int month, int day) {
        std::tm noon{};
        noon.tm_year = year - 1900;
        noon.tm_mon = month - 1;
        noon.tm_mday = day;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        clock.SetTime(std::mktime(&noon));
    }

private:
    xfManualClock clock;
    xfScopedClock scoped{clock};
};

} // namespace kvtest
