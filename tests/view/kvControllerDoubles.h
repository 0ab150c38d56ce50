#pragma once
// Doubles of what the format controller works with: the window around the view (it records what it was
// asked to do), a view whose controller records the job logs and wait-box texts it showed, the dialogs
// that replace two host screens, and a subfile grid.
#include "../../src/view/xfSubfileGridView.h"
#include "xfFormatController.h"
#include "xfFormatViewHost.h"
#include "xfFormatViewport.h"
#include "xfKestrav400Response.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// The component of a field of the view's tree that has a control; nullptr when the field has none.
inline xfBaseViewport* FieldComponentOf(const xfFormatViewport& view, const std::wstring& name) {
    std::vector<const xfFormatViewport*> views{&view};
    while (!views.empty()) {
        const xfFormatViewport* current = views.back();
        views.pop_back();
        for (const auto& component : current->GetComponents()) {
            auto* field = dynamic_cast<xfFieldModel*>(component->GetModel());
            if (field != nullptr && field->GetName() == name && component->GetWidget() != nullptr) {
                return component.get();
            }
            if (auto* nested = dynamic_cast<const xfFormatViewport*>(component.get())) {
                views.push_back(nested);
            }
        }
    }
    return nullptr;
}

// The control of a field of the view's tree; nullptr when the field has none.
inline QWidget* FieldWidgetOf(const xfFormatViewport& view, const std::wstring& name) {
    xfBaseViewport* component = FieldComponentOf(view, name);
    return component != nullptr ? component->GetWidget() : nullptr;
}

class RecordingHost final : public xfFormatViewHost {
public:
    xfFormatController* GetOwnerController() override { return owner; }
    xfFormatViewport* GetEnclosingView() override { return enclosing; }
    void CloseView() override { ++closed; }
    void ClosePopup(bool disableTopWindowFormat) override {
        ++popupsClosed;
        lastPopupDisabled = disableTopWindowFormat;
    }
    xfFormatViewport* CreatePopupForm(xfFormatModel& container, std::unique_ptr<xfFormatModel> own) override {
        popups.push_back(container.GetName());
        ownModels.push_back(std::move(own));
        return nullptr;
    }
    void EnableTopWindowFormat(int /*enable*/) override {}
    void ApplyWindowGeometry() override {}
    void ResetScrollPosition() override { ++scrollResets; }
    [[nodiscard]] bool KeepsNoFocus() const override { return false; }
    void TakeFocus() override {}
    void ApplySavedDefaults() override { ++defaultsApplied; }

    xfFormatController* owner = nullptr;
    xfFormatViewport* enclosing = nullptr;
    int closed = 0;
    int popupsClosed = 0;
    bool lastPopupDisabled = false;
    int scrollResets = 0;
    int defaultsApplied = 0;
    std::vector<std::wstring> popups;
    std::vector<std::unique_ptr<xfFormatModel>> ownModels;
};

// A controller that records instead of showing a job log or a wait box.
class RecordingController : public xfFormatController {
public:
    using xfFormatController::xfFormatController;

    void ShowJobLog(xfFormatModel& /*format*/) override { ++jobLogs; }
    void ShowLoadingMessage(xfWaitMessage& /*wait*/, unsigned id) override { loadingTexts.push_back(id); }
    xfSubfileGridView* FindSubfileControl(xfFormatModel& subfile) override {
        return grid != nullptr && (gridModel == nullptr || gridModel == &subfile)
                   ? grid
                   : xfFormatController::FindSubfileControl(subfile);
    }

    int jobLogs = 0;
    std::vector<unsigned> loadingTexts;
    xfSubfileGridView* grid = nullptr;
    xfFormatModel* gridModel = nullptr;
};

// A format view whose controller is made by the test (a RecordingController unless told otherwise), with
// counts of the validations and data exchanges it was asked for.
template <class Controller = RecordingController> class ControllerView : public xfFormatViewport {
public:
    // The view lets its model go while its controller still lives.
    ~ControllerView() override {
        DetachModel();
        SetController(nullptr);
    }
    int CreateController() override {
        m_controller = std::make_unique<Controller>(*this);
        m_controller->SetModel(GetModel());
        m_controller->Attach(GetWindow());
        SetController(m_controller.get());
        return 1;
    }
    int ValidateInput() override {
        ++validations;
        return refuseValidation ? 0 : xfFormatViewport::ValidateInput();
    }
    int DoDataExchange(int save) override {
        ++(save != 0 ? saves : loads);
        return xfFormatViewport::DoDataExchange(save);
    }
    // The form's own window moves the focus.
    void FocusComponent(QWidget* window) override {
        if (window != nullptr) {
            window->setFocus(Qt::OtherFocusReason);
        }
    }
    int OnUnhandledKey(int key, int shiftState) override {
        unhandled.push_back({key, shiftState});
        return 1;
    }
    [[nodiscard]] Controller& Control() const { return *m_controller; }

    int validations = 0;
    int saves = 0;
    int loads = 0;
    bool refuseValidation = false;
    std::vector<std::pair<int, int>> unhandled;

private:
    std::unique_ptr<Controller> m_controller;
};

// The dialogs of the two host screens: they count, and the attachments one leaves its answer (by
// default the same screen again) in the response.
class RecordingServiceDialogs final : public xfHostScreenDialogs {
public:
    RecordingServiceDialogs() { xfSetHostScreenDialogs(this); }
    ~RecordingServiceDialogs() { xfSetHostScreenDialogs(nullptr); }
    RecordingServiceDialogs(const RecordingServiceDialogs&) = delete;
    RecordingServiceDialogs& operator=(const RecordingServiceDialogs&) = delete;

    void ShowSoftwareNotification(xfJobModel& /*job*/, xfKestrav400Session& /*session*/,
                                  xfKestrav400Response& /*response*/, QWidget* /*parent*/) override {
        ++notifications;
    }
    bool ShowAttachments(xfJobModel& /*job*/, xfKestrav400Session& /*session*/,
                         xfKestrav400Response& response, QWidget* /*parent*/) override {
        ++attachments;
        if (!nextAnswer.empty()) {
            response.LoadBuffer(nextAnswer);
        }
        return answers;
    }

    int notifications = 0;
    int attachments = 0;
    std::string nextAnswer;
    bool answers = true; // whether the dialog says it left an answer
};

// The subfile grid: rows as the test sets them, and what the controller asked of it.
class FakeSubfileGrid final : public xfSubfileGridView {
public:
    [[nodiscard]] int GetTopRow() const override { return top; }
    void SetTopRow(int row) override { top = row; }
    [[nodiscard]] int GetLastVisibleRow() const override { return lastVisible; }
    [[nodiscard]] int GetRowCount() const override { return rows; }
    [[nodiscard]] int GetRowsPerRecord() const override { return 1; }
    [[nodiscard]] int HasHeaderRow() const override { return header; }
    void RefreshCellStyles(int /*flag*/) override { ++styleRefreshes; }
    void AdvanceToNextInputCell() override {}
    void PositionCursor(int firstInputOnly) override { cursorPlacements.push_back(firstInputOnly); }
    void CancelPendingTips() override { ++tipsCancelled; }

    int top = 2;
    int lastVisible = 4;
    int rows = 4;
    int header = 1;
    int styleRefreshes = 0;
    int tipsCancelled = 0;
    std::vector<int> cursorPlacements;
};

} // namespace kvtest
