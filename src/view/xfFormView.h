#pragma once
// The view of a session window: a scroll area around a canvas that is the format view of the job's root
// format. It sizes itself and its frame to the screen, runs the session's keep-alive and the 1000 ms view
// timer, opens the window formats of the session as popup forms over the canvas, prints the screen, and
// keeps three per-session stores of subfile state (settings, filter, filter-area height) that the subfile
// grids use so that a subfile finds its state again when its screen comes back.
//
// The main frame counts the open session views: each form view adds itself when made and takes itself
// off when destroyed; the last one to go ends the frame's session effects.
#include "xfChildFrame.h"
#include "xfFieldParentView.h"
#include "xfFormatController.h"
#include "xfFormatViewHost.h"
#include "xfFormatViewport.h"

#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDragMoveEvent;
class QKeyEvent;
class QDropEvent;
class QPrinter;
class xfDoc;
class xfFormView;
class xfPopupForm;

// Commands of the form view.
inline constexpr int kCommandNavigationBar = 9130;
inline constexpr int kCommandPrintScreen = 57607;
// The widest screen a session window shows without the navigation bar: the rest scrolls.
inline constexpr int kSessionColumns = 137;
// A screen of this many columns fills a 1024-pixel display exactly with the 1024 option.
inline constexpr int kColumns1024 = 133;
// What the frame may grow by to show a screen wider than the usable width beside the navigation bar.
inline constexpr int kWideScreenFrameCap = 215;

// What the sizing of a session window starts from, and what it decides.
struct xfFormViewSizingInput {
    QRect extent;         // the canvas's component extent
    int columns = 0;      // the format's width in columns
    double cellWidth = 0; // the root view's character cell
    QSize client;         // the main frame's client area
    QSize screen;         // the screen
    QSize frameBorders;   // what the frame adds around the view (borders and caption)
    int barWidth = 0;     // the navigation bar's width
    bool barVisible = false;
    bool maximised = false;
    bool fullWidth = false;
    bool option1024 = false;
    bool hiddenFrame = false;
};
struct xfFormViewSizing {
    QSize scroll; // the canvas (the scrolled size)
    QSize view;   // the view window; invalid with maximised sessions
    QSize frame;  // the child frame; invalid when the frame is left as it is
    int usableWidth = 0;
};
[[nodiscard]] xfFormViewSizing xfComputeFormViewSizing(const xfFormViewSizingInput& in);

// A drag moving over a format view's window, and a drop on it, at a point of that window: only drags this
// program started count; the component under the point decides.
void xfDragOverView(xfFormatViewport& view, QDragMoveEvent& event, QPoint point);
void xfDropOnView(xfFormatViewport& view, QDropEvent& event, QPoint point);

// The controller of the session's form view and of its popup forms: the keypad substitutions of the
// session windows come first (decimal point as comma, keypad plus as field exit), then the format
// controller's handling.
class xfSessionFormController : public xfFormatController {
public:
    using xfFormatController::xfFormatController;
    int PreTranslateMessage(QEvent* event, xfBaseViewport* component) override;

private:
    // The controller of the session's open window in front, when this one is the screen's behind it.
    [[nodiscard]] xfFormatController* WindowInFront() const;
    // A key the host reads from the screen in front: a function key, Enter or a roll key.
    [[nodiscard]] static bool IsScreenKey(const QKeyEvent& key);
};

// The key of a subfile's stored state: display file, format and subfile names, compared exactly.
struct xfSflKey {
    std::wstring displayFile;
    std::wstring format;
    std::wstring subfile;
    bool operator==(const xfSflKey&) const = default;
};
// The subfile settings of a grid: a value list, two texts and three numbers.
struct xfSflSettings {
    std::vector<std::wstring> values;
    std::wstring text1;
    std::wstring text2;
    int number1 = 0;
    int number2 = 0;
    int number3 = 0;
    bool operator==(const xfSflSettings&) const = default;
};
// The filter object of a grid; the grid derives its own.
class xfSflFilter {
public:
    virtual ~xfSflFilter() = default;
};
struct xfSflSettingsStackElement {
    xfSflKey key;
    xfSflSettings settings;
};
struct xfSflFilterStackElement {
    xfSflKey key;
    std::unique_ptr<xfSflFilter> filter;
};
struct xfSflFiltersHeightStackElement {
    xfSflKey key;
    int height = 0;
};

// The canvas: the window of the root format view, scrolled by the form view. It is the parent view of the
// screen's field controls: a full field moves the focus on to the next control of the screen.
class xfFormCanvas : public QWidget, public xfFormatViewport, public xfFieldParentView {
public:
    explicit xfFormCanvas(xfFormView& view);
    ~xfFormCanvas() override;

    int CreateController() override;
    int UpdateState() override;
    void CloseViewport() override;
    void FocusComponent(QWidget* window) override;
    void FocusWithoutField() override;
    [[nodiscard]] xfFieldParentView* GetFieldParentView() override { return this; }
    // A key no format of the screen took, and a push button's click, go to the form view.
    int OnUnhandledKey(int keyId, int shiftState) override;
    using xfFormatViewport::OnButtonClick;
    int OnButtonClick(xfFieldModel& field) override;
    [[nodiscard]] xfFormView& GetFormView() const { return m_view; }

    // xfFieldParentView
    void FocusNextControl(xfBaseViewport& from) override;
    void FocusPreviousControl(xfBaseViewport& from) override;
    void EnsureVisible(xfBaseViewport& control) override;
    // Runs the pending command of the format's job with that menu id (a field's commands menu or
    // default command).
    void ExecuteMenuCommand(int id) override;
    [[nodiscard]] QRect GetClientArea() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    xfFormView& m_view;
    std::unique_ptr<xfSessionFormController> m_controller;
    bool m_updating = false;
};

class xfFormView : public QScrollArea, public xfFormatViewHost, public xfDocView {
    Q_OBJECT
public:
    static constexpr int kViewTimerElapse = 1000;
    static constexpr int kKeepAlivePeriod = 600;

    // Made for the document of a session (the session template's view factory).
    explicit xfFormView(xfDoc& document);
    ~xfFormView() override;
    xfFormView(const xfFormView&) = delete;
    xfFormView& operator=(const xfFormView&) = delete;

    // The session template's view factory.
    [[nodiscard]] static xfViewFactory Factory();

    void OnInitialUpdate() override;
    // Activation: the other sessions' popups hidden, this job made the active one, its popups shown.
    void OnActivateView(bool activate);
    // Commands: 1 when the view took it.
    int OnCommand(int id);
    [[nodiscard]] bool IsNavigationBarChecked() const;

    // The screen's sizing to the main frame's client area (see xfComputeFormViewSizing).
    void SizeToScreen();
    // Print Screen: the client area grabbed from the origin and printed; the printer is the one given, else
    // the printer the hook makes (none: nothing is printed). true when printed.
    bool PrintScreen(QPrinter* printer = nullptr);
    [[nodiscard]] QPixmap CaptureClientArea();
    using PrinterHook = std::function<std::unique_ptr<QPrinter>()>;
    static void SetPrinterHook(PrinterHook hook);

    [[nodiscard]] xfDoc& GetDocument() const { return m_document; }
    [[nodiscard]] xfFormCanvas& GetCanvas() const { return *m_canvas; }
    [[nodiscard]] const std::vector<xfPopupForm*>& GetPopupForms() const { return m_popups; }
    [[nodiscard]] xfChildFrame* GetFrame() const;
    [[nodiscard]] bool IsInitialUpdateDone() const { return m_initialUpdateDone; }

    // The window formats of the session.
    void HideWindowFormats();
    void ShowWindowFormats();
    // The first paint after the initial update shows the screen (or its window format) and focuses it.
    void ShowFirstScreen();
    // A view of another kind handles some buttons and keys itself: a push button of a field clicked
    // (non-zero when handled here, so that nothing goes to the host) and a function key that no format
    // of the screen defines (key ids 5112 to 5123, shift state as the controller gives it).
    virtual int OnButtonClick(xfFieldModel& /*field*/) { return 0; }
    virtual int OnUnhandledKey(int /*keyId*/, int /*shiftState*/) { return 0; }

    // The subfile stores.
    void StoreSflSettings(const xfSflKey& key, const xfSflSettings& settings);
    [[nodiscard]] const xfSflSettings* FindSflSettings(const xfSflKey& key) const;
    void RemoveSflSettings(const xfSflKey& key);
    void StoreSflFilter(const xfSflKey& key, std::unique_ptr<xfSflFilter> filter);
    [[nodiscard]] xfSflFilter* FindSflFilter(const xfSflKey& key) const;
    void RemoveSflFilter(const xfSflKey& key);
    void StoreSflFiltersHeight(const xfSflKey& key, int height);
    [[nodiscard]] int FindSflFiltersHeight(const xfSflKey& key) const;

    // xfFormatViewHost
    xfFormatController* GetOwnerController() override { return nullptr; }
    xfFormatViewport* GetEnclosingView() override { return nullptr; }
    void CloseView() override;
    void ClosePopup(bool /*disableTopWindowFormat*/) override {}
    xfFormatViewport* CreatePopupForm(xfFormatModel& container,
                                      std::unique_ptr<xfFormatModel> ownModel) override;
    void EnableTopWindowFormat(int enable) override;
    void ApplyWindowGeometry() override;
    void ResetScrollPosition() override;
    [[nodiscard]] bool KeepsNoFocus() const override { return false; }
    // The focus goes into the session, unless it is there already: to the field (of the screen or of a
    // popup) that had it last, else to the canvas itself, whose controller then gets the keys.
    void TakeFocus() override;
    void ApplySavedDefaults() override;
    // The widget of the session that had the focus last, or nullptr.
    [[nodiscard]] QWidget* GetLastFocus() const { return m_lastFocus; }

    // A popup form of this view (or of one of its popups) goes: it is dropped from the list.
    void ForgetPopup(xfPopupForm* popup);
    // A popup of this view (or of one of its popups) comes: listed, and held whole by the session window.
    void AdoptPopup(xfPopupForm* popup);

protected:
    bool event(QEvent* event) override;
    // The session window's frame takes the focus on a click beside the fields (the form itself takes none
    // by click): the session takes it back, so that the keys reach the screen even when it has no field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EndLastSession();
    // The window that holds the session became active again: the focus comes back into the session when
    // it was there, or nowhere, before.
    void OnWindowActivated();
    [[nodiscard]] bool HoldsWidget(const QWidget* widget) const;
    // The canvas grows to hold the popup where it stands when it reaches past the canvas's edge.
    void HoldWindow(const xfPopupForm& popup);

    xfDoc& m_document;
    xfFormCanvas* m_canvas = nullptr;
    std::vector<xfPopupForm*> m_popups;
    QPointer<QWidget> m_lastFocus;
    std::vector<xfSflSettingsStackElement> m_sflSettings;
    std::vector<xfSflFilterStackElement> m_sflFilters;
    std::vector<xfSflFiltersHeightStackElement> m_sflFiltersHeights;
    QSizeF m_maxFrame;
    bool m_initialUpdateDone = false;
    bool m_firstPaintDone = false;
    bool m_activating = false;
    bool m_closing = false;
};

// Starts another client instance when the last session closes with the restart option: the program of the
// component folder of the environment's release, when it exists. The process id, or -1 when none started.
int xfRestartClientInstance();
