#pragma once
// One format of a test display file shown with the registered field controls, for the button tests: the
// format tree with a recording job whose master is the format, the format active and shown in an
// 800 x 600 window, a hook to change the models before the controls are made, and the commands the
// controls post to the window recorded (and kept from it).
#include "../model/kvFormatTree.h"
#include "kvRegisteredControls.h"
#include "xfController.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kvtest {

class PostedCommands final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == xfPostedWindowMessage::EventType()) {
            commands.push_back(static_cast<xfPostedWindowMessage*>(event)->GetWParam());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    std::vector<int> commands;
};

struct FormScreen {
    FormScreen(const std::string& file, const wchar_t* formatName,
               const std::function<void(xfFormatModel&)>& prepare) {
        DisplayFileFixture fixture(file);
        master.SetJobLink(&job);
        ReadDisplayFile(fixture.Root(), master);
        format = master.FindContainedModel(formatName);
        job.master = format;
        master.GetActiveFormats() = {formatName};
        format->SetDisplayed(1);
        window.resize(800, 600);
        view.SetWindow(&window);
        view.SetModel(format);
        view.MeasureCellSize();
        if (prepare) {
            prepare(master);
        }
        view.CreateComponents();
        (void)view.UpdateState();
        window.show();
        window.installEventFilter(&posted);
    }
    ~FormScreen() { view.DestroyComponents(); }
    FormScreen(const FormScreen&) = delete;
    FormScreen& operator=(const FormScreen&) = delete;

    // The control of the named field; nullptr when it has none of that class.
    template <class Control> Control* ControlOf(const wchar_t* name) {
        for (const auto& component : view.GetComponents()) {
            if (component->GetModel() == master.FindField(name, true)) {
                return dynamic_cast<Control*>(component.get());
            }
        }
        return nullptr;
    }
    std::wstring Value(const wchar_t* name) { return master.FindField(name, true)->GetValue(); }

    RegisteredControls registered;
    FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* format = nullptr;
    QWidget window;
    FixedCellViewport view;
    PostedCommands posted;
};

} // namespace kvtest
