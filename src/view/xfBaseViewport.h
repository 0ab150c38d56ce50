#pragma once
// The base of every view bound to a model: format views, field controls, grids, button views and bars. A
// view observes one model, may have a controller (an event filter on its window that sees keys, mouse and
// timer events first), draws into a window of its own or, when nested, into its parent viewport's, and
// answers a fixed protocol so that a format view can drive any component without knowing its class.
//
// Each view runs at most one timer, on its window: a QBasicTimer whose token is the view's own address.
// A request only ever shortens a running timer. What the timer fires is decided on the program's clock
// (xfClock), so tests move time on and send one tick without waiting.
#include "xfBaseModel.h"

#include <QBasicTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class xfPictureBudget;

class xfController;
class xfTimerEvent;

class xfBaseViewport : public xfModelObserver {
public:
    explicit xfBaseViewport(int formatViewportMark = 0);
    // Stops the timer and stops observing the model; the model is never deleted here.
    virtual ~xfBaseViewport();
    xfBaseViewport(const xfBaseViewport&) = delete;
    xfBaseViewport& operator=(const xfBaseViewport&) = delete;

    // The model: the view leaves the old model's observers and joins the new one's; the controller gets
    // the same model.
    virtual void SetModel(xfBaseModel* model);
    [[nodiscard]] xfBaseModel* GetModel() const { return m_model; }
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;

    // The window the view shows itself in (the owner window of its timer); not owned.
    void SetWindow(QWidget* window) { m_window = window; }
    [[nodiscard]] QWidget* GetWindow() const { return m_window; }
    // 1 without making anything here; format and field views make theirs.
    virtual int CreateController() { return 1; }
    [[nodiscard]] xfController* GetController() const { return m_controller; }
    virtual void OnInitialUpdate() {}

    // Tree links and states.
    [[nodiscard]] int IsFormatViewport() const { return m_formatViewport; }
    void SetParentViewport(xfBaseViewport* parent) { m_parent = parent; }
    [[nodiscard]] xfBaseViewport* GetParentViewport() const { return m_parent; }
    void SetRootViewport(xfBaseViewport* root) { m_root = root; }
    [[nodiscard]] xfBaseViewport* GetRootViewport() const { return m_root; }
    // What the picture fields of this viewport's screen hold decoded together: one budget for the whole
    // tree, kept by its root and made at the first picture.
    [[nodiscard]] std::shared_ptr<xfPictureBudget> GetPictureBudget();
    void SetNested(int nested) { m_nested = nested; }
    [[nodiscard]] int IsNested() const { return m_nested; }
    void SetShown(int shown) { m_shown = shown; }
    [[nodiscard]] int IsShown() const { return m_shown; }
    void SetSubfileContainer(int mark) { m_subfileContainer = mark; }
    [[nodiscard]] int IsSubfileContainer() const { return m_subfileContainer; }

    // The timer. SetViewportTimer answers 1 when a timer was (re)started, 0 when nothing changed: no
    // window, elapse 0, or a running timer that is not longer than the request.
    int SetViewportTimer(int elapse);
    void KillViewportTimer();
    [[nodiscard]] bool IsTimerRunning() const { return m_timer.isActive(); }
    [[nodiscard]] int GetTimerElapse() const { return m_timerElapse; }
    // The view's timer token: its own address.
    [[nodiscard]] std::uintptr_t GetTimerToken() const { return reinterpret_cast<std::uintptr_t>(this); }
    // The window's timer id of the running timer (0 when none): a timer event with it belongs here.
    [[nodiscard]] int GetTimerId() const { return m_timer.isActive() ? m_timer.timerId() : 0; }

    // The protocol every view answers.
    virtual int DoDataExchange(int /*save*/) { return 1; }
    virtual int ValidateInput() { return 1; }
    virtual void CloseViewport();
    virtual int UpdateState();
    virtual void Reposition() {}
    virtual void DetachModel() { SetModel(nullptr); }
    virtual void OnFieldFocus() {}
    // Given the focus as the screen's first field: the control selects its whole text.
    virtual void FocusAndSelectAll() {}
    // 1 when the event is finished (the list drops it), 0 to keep it.
    virtual int OnTimerEvent(xfTimerEvent& /*event*/) { return 1; }
    virtual int OnContextMenu(int /*x*/, int /*y*/) { return 0; }
    virtual int OnLButtonDown(int /*x*/, int /*y*/) { return 0; }
    virtual int OnLButtonUp(int /*x*/, int /*y*/) { return 0; }
    virtual int OnLButtonDblClk(int /*x*/, int /*y*/) { return 0; }
    virtual void OnMouseMove(int /*flags*/, int /*x*/, int /*y*/) {}
    virtual int OnButtonClick(int /*id*/) { return 0; }
    virtual int OnUnhandledKey(int /*a*/, int /*b*/) { return 0; }
    virtual void ShowProperties() {}
    virtual void ShowHelpProperties() {}
    virtual void ShowVideoCustomization() {}
    virtual void ManageDefaults() {}
    virtual void StartAutoEnterTimer() {}
    virtual void CopyValue() {}
    virtual void PasteValue() {}
    virtual void ChangeFontSize(int /*commandId*/) {}

    // A field's side of dragging its commands and of a drop on it (field controls fill them): the number
    // of commands written to the drag's document (whose path becomes the field's drop text), the drop
    // text, taking a dropped text (1 when taken), the menu of the commands a taken text offers at a point
    // of the format window (the id run, 0 for none), and the pointer leaving the field a drag started on.
    virtual int WriteDragCommandsFile() { return 0; }
    [[nodiscard]] virtual std::wstring RenderDragText() { return {}; }
    virtual void ClearDropText() {}
    virtual int AcceptDropText(const std::wstring& /*text*/) { return 0; }
    virtual int OpenCommandsMenu(int /*x*/, int /*y*/) { return 0; }
    virtual void OnDragLeftField() {}

    // The widget the view shows for itself (its control, or a container); nullptr for a view that draws
    // into its parent's window.
    [[nodiscard]] virtual QWidget* GetWidget() const { return nullptr; }
    // What a screen reader hears. The text a constant or output field shows (empty for every other
    // control): on a line of the format it names the input field to its right.
    [[nodiscard]] virtual QString GetLabelText() const { return {}; }
    // An input field's accessible name from the label before it on its line (empty when there is none);
    // other controls have names of their own and ignore it.
    virtual void SetLabelName(const QString& /*label*/) {}
    // Recurses into the components of format views; a single view fires nothing.
    virtual int FireTimerEvents(int /*timerId*/) { return 0; }

protected:
    void SetController(xfController* controller) { m_controller = controller; }
    // Shows or hides the window (not for nested views).
    void ShowViewWindow(bool show);

private:
    int m_formatViewport = 0;
    int m_nested = 0;
    int m_shown = 0;
    int m_subfileContainer = 0;
    QBasicTimer m_timer;
    int m_timerElapse = 0;
    xfBaseViewport* m_parent = nullptr;
    xfBaseViewport* m_root = nullptr;
    std::shared_ptr<xfPictureBudget> m_pictureBudget;
    QPointer<QWidget> m_window;
    xfBaseModel* m_model = nullptr;
    xfController* m_controller = nullptr;
};
