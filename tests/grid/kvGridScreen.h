#pragma once
// A subfile on a form of its own: an environment in a scratch folder (so the grid settings file lands in its
// Xml folder), a master format of library KVLIB holding one subfile record, the form's view in a window,
// and the grid that the view's subfile creator makes for the record.
#include "xfDynamicSQLFieldHook.h"
#include "kvTestSupport.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatViewport.h"
#include "xfGridControls.h"
#include "xfIniFile.h"
#include "xfSplitterControl.h"
#include "xfSubfileControl.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "za400EnvironmentControl.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// A keyword of the field, held while its condition holds.
inline void Add(xfFieldModel& field, int id, const wchar_t* value, const wchar_t* condition = L"") {
    auto entry = std::make_unique<xfAttribute>(id, value);
    entry->value = value;
    entry->condition = condition;
    field.AddAttribute(std::move(entry));
}

// What the form's format hears from the grid and its fields: the keys they press.
class KeyRecorder final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Window) {
            keys.push_back(static_cast<const xfParamMessage&>(message).param1);
        }
    }
    std::vector<int> keys;
};

// How many key-down messages the form's format hears (the grid's Enter goes to the form through its model).
class KeyDownCounter final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) override {
        if (const auto* window = dynamic_cast<const xfWindowMessage*>(&message);
            window != nullptr && window->code == kMsgKeyDown) {
            ++enters;
        }
    }
    int enters = 0;
};

struct GridField {
    std::wstring name;
    wchar_t type = L'A';
    int kind = 1;
    int width = 5;
    int line = 1;
    int column = 2;
};

class GridScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        xfSetEnvironment(&env);
        env.SetHost(L"srv:4400");
        env.SetUser(L"ROSSI");
        ASSERT_FALSE(env.GetXmlDirectory().empty());
        master.SetName(L"MSTFMT");
        master.GetHeader().displayFileLibrary = L"KVLIB";
        xfRegisterGridControls();
    }
    void TearDown() override {
        if (view) {
            view->DestroyComponents();
        }
        view.reset();
        window.reset();
        // A commands lookup a test's last move started works inside the environment: it ends first.
        xfSubfileControl::JoinLookupWorkers();
        xfSetSubfileCreator(nullptr);
        xfSetDynamicSQLCreator(nullptr);
        xfSetEnvironment(nullptr);
    }

    // The subfile record with its fields; rows are added with AddRecords.
    xfSubfileModelEx& MakeSubfile(const std::vector<GridField>& fields, const wchar_t* name = L"KVLIST") {
        auto made = std::make_unique<xfSubfileModelEx>();
        subfile = made.get();
        subfile->SetName(name);
        subfile->SetRecordType(2);
        subfile->SetSizeX(80);
        subfile->SetSizeY(12);
        subfile->SetPosY(5);
        for (const GridField& f : fields) {
            auto field = std::make_unique<xfFieldModel>(f.name, f.type);
            field->SetComponentKind(f.kind);
            field->SetSizeX(f.width);
            field->SetSizeY(1);
            field->SetPosX(f.column);
            field->SetPosY(f.line);
            subfile->AddFieldModel(std::move(field));
        }
        subfile->RebuildColumnMap();
        master.AddFormatModel(std::move(made));
        subfile->SetMasterFormat(&master);
        return *subfile;
    }
    // Records 1 to count, each field's value its name and the record number ("CODE3").
    void AddRecords(int count) {
        const int first = subfile->GetRowCount();
        for (int r = first; r < first + count; ++r) {
            xfSubfileRow* row = subfile->NewRow(r + 1);
            for (int f = 0; f < row->GetFieldCount(); ++f) {
                xfFieldModel* field = row->GetField(f);
                row->SetFieldValue(field, field->GetName() + std::to_wstring(r + 1), false);
            }
        }
    }
    // The form's view over the master format, and the grid its subfile creator made.
    xfSubfileControl* Show() {
        if (view) {
            view->DestroyComponents();
        }
        view.reset();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        view = std::make_unique<xfFormatViewport>();
        view->SetWindow(window.get());
        view->SetModel(&master);
        view->CreateController();
        view->MeasureCellSize();
        xfBaseViewport* made = view->CreateSubfileView(*subfile);
        grid = xfSubfileGridOf(made);
        window->show();
        QCoreApplication::processEvents();
        return grid;
    }
    // A key of the subfile's section in the grid settings file.
    [[nodiscard]] std::wstring Setting(const wchar_t* key) const {
        return xfIniReadValue(xfToPath(subfile->GetSettingsPath()), subfile->GetSettingsSection(), key)
            .value_or(L"?");
    }
    void Store(const wchar_t* key, const std::wstring& value) {
        subfile->FormatSettingsPath();
        xfIniWriteValue(xfToPath(subfile->GetSettingsPath()), subfile->GetSettingsSection(), key, value);
    }

    ScratchFolder scratch;
    za400EnvironmentControl env;
    xfFormatModel master;
    xfSubfileModelEx* subfile = nullptr;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<xfFormatViewport> view;
    xfSubfileControl* grid = nullptr;
};

} // namespace kvtest
