/*
 * Shows one host session as a scrollable screen inside a child window, together with the popup
 * windows opened over it. The view is the scroll area and its canvas holds the controls; the
 * canvas passes focus, unhandled keys and button clicks to the view, which keeps the list of
 * popups in opening order. A posted event or the first paint, whichever comes first, shows the
 * first screen, and later screen updates measure the content, compute the sizes and resize canvas
 * and frame. Closing sets a flag that focus, activation and sizing code tests, and the windows are
 * destroyed later. The destructor removes popups and canvas before it reports the session as gone,
 * since the last one may end or restart the program.
 */
#include "xfFormView.h"

#include "xfCommandBarState.h"

#include "xfSubfileGridView.h"
#include "xfAttribute.h"
#include "xfDoc.h"
#include "xfDrawingAndFormatting.h"
#include "xfFileHelpers.h"
#include "xfFormatJob.h"
#include "xfJobModel.h"
#include "xfMainFrameServices.h"
#include "xfMessages.h"
#include "xfNavigationBarHook.h"
#include "xfPathConfinement.h"
#include "xfPopupForm.h"
#include "xfProcess.h"
#include "xfSignOnSwitches.h"
#include "xfTimerEvent.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// These margins come on top of the measured frame borders. On a screen wider than kWideScreenWidth
// the side margin is added a second time.
constexpr int kFrameMargin = 10;
constexpr int kFrameBottomMargin = 35;
constexpr int kWideScreenWidth = 1024;
// The test is "less than", so a screen 768 pixels high still counts as low.
constexpr int kLowScreenHeight = 769;
constexpr int kLowScreenCorrection = 12;

// Built on first use, so a hook can be set at any time without depending on the order of static
// initialisation. It starts empty, and PrintScreen tests it before calling it.
xfFormView::PrinterHook& PrinterHookSlot() {
    static xfFormView::PrinterHook hook;
    return hook;
}

// Posted to the view after its initial update: the screen shows once the window can show it.
class xfFirstScreenEvent final : public QEvent {
public:
    xfFirstScreenEvent() : QEvent(Type()) {}
    // Held back while a request waits, it is posted again as a copy.
    [[nodiscard]] xfFirstScreenEvent* clone() const override { return new xfFirstScreenEvent(*this); }
    // Registered once per run: the constructor and the view's event handler must see the same
    // number, and a second registration would give another.
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
};

// Tells the observers of the environment that the active job has changed or must be read again.
// Without an environment nothing happens.
void NotifyActiveJob(xfModelObserver* sender) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr) {
        return;
    }
    environment->UpdateAllObservers(sender, xfJobMessage(1, 0, 0, 0));
}

} // namespace

// ---------------------------------------------------------------------------
// Sizing

xfFormViewSizing xfComputeFormViewSizing(const xfFormViewSizingInput& in) {
    xfFormViewSizing out;
    // A maximised session never counts as having the bar beside it, even when the bar is visible,
    // so its width is capped below like that of a session without a bar.
    const bool barBeside = in.barVisible && !in.maximised;
    int usable = in.client.width();
    if (!barBeside && !in.fullWidth) {
        usable = std::min(usable, static_cast<int>(kSessionColumns * in.cellWidth));
    }
    out.usableWidth = usable;
    QSize extent = in.extent.size();
    // The width is then counted from the columns and not from the measured content, so controls
    // that end short of the last column do not make the screen narrower.
    if (!in.barVisible && in.option1024 && in.screen.width() == kWideScreenWidth &&
        in.columns == kColumns1024) {
        extent.setWidth(static_cast<int>(kColumns1024 * in.cellWidth));
    }
    out.scroll = extent;
    // A maximised session needs only the scroll size. The frame size keeps its initial value, and
    // SizeToScreen resizes the frame only when that size is valid.
    if (in.maximised && !in.hiddenFrame) {
        return out;
    }
    if (barBeside && in.screen.height() < kLowScreenHeight) {
        // Only the scroll height is corrected; the view below still uses the full extent. On a
        // screen 768 high, content of 600 scrolls over 588 while up to 600 may be shown.
        out.scroll.setHeight(extent.height() - kLowScreenCorrection);
    }
    out.view = QSize(std::min(extent.width(), usable), std::min(extent.height(), in.client.height()));
    // For example, content of 900 x 500 in a client area of 1000 x 700, borders of 10 x 30, a
    // visible bar of 40 and a screen 1280 wide give a width of 900 + 10 + 10 + 10 + 40 = 970 and a
    // height of 500 + 30 + 35 = 565.
    int width = out.view.width() + in.frameBorders.width() + kFrameMargin;
    if (in.screen.width() > kWideScreenWidth) {
        width += kFrameMargin;
    }
    if (in.barVisible) {
        width += in.barWidth;
        // Content wider than the usable width widens the frame by what is cut off, but by no more
        // than the cap; the rest is reached by scrolling.
        if (extent.width() > usable) {
            width += std::min(extent.width() - usable, kWideScreenFrameCap);
        }
    }
    out.frame = QSize(width, out.view.height() + in.frameBorders.height() + kFrameBottomMargin);
    return out;
}

// ---------------------------------------------------------------------------
// Keys of the session windows

xfFormatController* xfSessionFormController::WindowInFront() const {
    // A host that is not a session view has no list of popups, so there is no window in front to
    // ask for.
    auto* session = dynamic_cast<xfFormView*>(GetHost());
    if (session == nullptr) {
        return nullptr;
    }
    const std::vector<xfPopupForm*>& popups = session->GetPopupForms();
    // Popups are listed in opening order, so the search runs from the back: the first one that is
    // open and shown is the one on top.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if (!(*it)->IsClosed() && (*it)->isVisible()) {
            auto* controller = dynamic_cast<xfFormatController*>((*it)->GetController());
            // When the top window's own controller asks, the answer is null. Otherwise
            // PreTranslateMessage would route the key to itself without end.
            return controller != this ? controller : nullptr;
        }
    }
    return nullptr;
}

// Keys that ask something of the host or page the screen. Modifiers are not looked at, so Shift+F1
// counts as well; letters, Tab and the arrows stay with the focused control.
bool xfSessionFormController::IsScreenKey(const QKeyEvent& key) {
    const int code = key.key();
    return (code >= Qt::Key_F1 && code <= Qt::Key_F24) || code == Qt::Key_Return || code == Qt::Key_Enter ||
           code == Qt::Key_PageUp || code == Qt::Key_PageDown;
}

// A non-zero answer means the key is used up. The order of the tests matters: the close key is
// dropped first, then screen keys go to a window in front, and only what is left gets the keypad
// rules. Releases are taken along with their presses, so that no control sees half a keystroke.
int xfSessionFormController::PreTranslateMessage(QEvent* event, xfBaseViewport* component) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt sets this modifier for keys of the numeric keypad, which keeps the period and plus of
        // the main keyboard out of the rules below.
        const bool keypad = (key->modifiers() & Qt::KeypadModifier) != 0;
        // A popup form closes only when the host or its owner closes it: the window system's close key is
        // taken and dropped here, so that it neither closes the popup nor reaches the host as F4.
        if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier) != 0 && GetHost() != nullptr &&
            GetHost()->GetOwnerController() != nullptr) {
            return 1;
        }
        if (xfFormatController* front = WindowInFront(); front != nullptr && IsScreenKey(*key)) {
            // A click on the screen behind an open window leaves the keys to the window: the host reads the
            // window, and a key must never go nowhere.
            return front->RouteViewMessage(event, nullptr) != 0 ? 1 : 0;
        }
        // The control that got the key is preferred over the focused widget. Both can be missing,
        // so each use below tests for null.
        QWidget* target = component != nullptr && component->GetWidget() != nullptr
                              ? component->GetWidget()
                              : QApplication::focusWidget();
        za400EnvironmentControl* environment = xfGetEnvironment();
        // Depending on the keyboard layout the keypad's decimal key arrives as a period or as a
        // comma, so both are recognised.
        const bool decimalKey = key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma;
        if (keypad && decimalKey && environment != nullptr &&
            environment->GetOption(xfUiOption::Point2Comma) != 0) {
            // The keypad's decimal point types the comma the user's numbers are written with.
            if (key->type() == QEvent::KeyPress && target != nullptr) {
                // The new event carries no keypad modifier; if it comes through this method again,
                // it is not translated a second time. sendEvent delivers it at once and does not
                // take ownership, so it can live on the stack.
                QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
                QApplication::sendEvent(target, &comma);
            }
            // The release is swallowed without sending anything, so one press types one comma.
            return 1;
        }
        // With the option set, the keypad plus leaves the field in place of typing a plus sign.
        if (keypad && key->key() == Qt::Key_Plus && xfGetSessionWindowOptions().keypadPlusFieldExit) {
            if (key->type() == QEvent::KeyPress) {
                xfFormatModel* format = GetFormat();
                xfFormatModel* current = format != nullptr ? format->GetCurrentFormat() : nullptr;
                // In a subfile the next stop is a cell within the grid, so the grid moves itself;
                // a Tab is sent only outside subfiles.
                if (current != nullptr && current->GetRecordType() == kRecordTypeSubfile) {
                    if (xfSubfileGridView* grid = FindSubfileControl(*current)) {
                        grid->AdvanceToNextInputCell();
                    }
                } else if (target != nullptr) {
                    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                    QApplication::sendEvent(target, &tab);
                }
            }
            return 1;
        }
    }
    return xfFormatController::PreTranslateMessage(event, component);
}

// ---------------------------------------------------------------------------
// The canvas

xfFormCanvas::xfFormCanvas(xfFormView& view) : m_view(view) {
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
}

xfFormCanvas::~xfFormCanvas() {
    // The timer is stopped first, so that it cannot fire into a canvas that is half taken down.
    KillViewportTimer();
    // The controls go before the controller that they route their events to.
    DetachModel();
    DestroyComponents();
    // The controller is a member and dies after this body but before the base classes, so the base
    // must no longer hold its address by then.
    SetController(nullptr);
}

// Reads the canvas's model and window, so both have to be set before the call, as the view's
// constructor does. The canvas owns the controller; the base is given a plain pointer.
int xfFormCanvas::CreateController() {
    m_controller = std::make_unique<xfSessionFormController>(*this);
    m_controller->SetModel(GetModel());
    m_controller->Attach(GetWindow());
    // The view is the host, which is how WindowInFront gets from a controller to the session's
    // popups.
    m_controller->SetHost(&m_view);
    // The display file of the first screen was loaded by the document, before the view was made.
    m_controller->SetLoadedDisplayFileTime(m_view.GetDocument().GetLoadedDisplayFileTime());
    SetController(m_controller.get());
    return 1;
}

// Brings the canvas in line with its format. Sizing comes before the base update and the scroll
// position is reset last, so a new screen starts at its top left corner. Answers 0 without a
// format or when called from within itself.
int xfFormCanvas::UpdateState() {
    if (m_updating || GetFormat() == nullptr) {
        return 0;
    }
    // Sizing and updating can lead back here through resizes and notifications; the flag turns
    // such a nested call into nothing.
    m_updating = true;
    m_view.SizeToScreen();
    const int answer = xfFormatViewport::UpdateState();
    RefreshLinkedFields();
    StartAutoEnterTimer();
    m_view.GetDocument().SetTitle();
    m_view.ResetScrollPosition();
    m_updating = false;
    return answer;
}

void xfFormCanvas::CloseViewport() {
    xfTrace(L"xfFormView::CloseViewport()");
    // The active job is cleared before the observers are told, so that those who ask the
    // environment in answer no longer find the closing one.
    if (auto* ui = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
        ui->SetActiveJob(nullptr);
    }
    NotifyActiveJob(nullptr);
    // The popups go first, the last opened first.
    while (!m_view.GetPopupForms().empty()) {
        // The loop ends only when the list is empty, so closing a popup has to take it off the
        // list, as ForgetPopup does.
        m_view.GetPopupForms().back()->CloseViewport();
    }
    DetachModel();
    DestroyAllComponentsWindow();
    xfFormatViewport::CloseViewport();
}

void xfFormCanvas::FocusComponent(QWidget* window) {
    if (window != nullptr) {
        window->setFocus(Qt::OtherFocusReason);
        m_view.ensureWidgetVisible(window);
    }
}

// Used when a screen has no field to focus. The view leaves the focus alone if a widget of this
// session already holds it.
void xfFormCanvas::FocusWithoutField() {
    m_view.TakeFocus();
}

int xfFormCanvas::OnUnhandledKey(int keyId, int shiftState) {
    return m_view.OnUnhandledKey(keyId, shiftState);
}

int xfFormCanvas::OnButtonClick(xfFieldModel& field) {
    return m_view.OnButtonClick(field);
}

void xfFormCanvas::FocusNextControl(xfBaseViewport& from) {
    xfMoveFocus(from.GetWidget(), false, this);
}

void xfFormCanvas::FocusPreviousControl(xfBaseViewport& from) {
    xfMoveFocus(from.GetWidget(), true, this);
}

void xfFormCanvas::EnsureVisible(xfBaseViewport& control) {
    if (QWidget* widget = control.GetWidget()) {
        m_view.ensureWidgetVisible(widget);
    }
}

// A paint may come before the posted first-screen event. Both call the same method, which does its
// work once.
void xfFormCanvas::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    m_view.ShowFirstScreen();
}

void xfFormCanvas::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that this program started are taken: text from other programs never reaches a field.
    if (!xfIsOwnDrop(*event)) {
        event->ignore();
        return;
    }
    // A drag that enters a session lying behind another brings that session to the front, so the
    // user sees where the drop will land.
    if (xfChildFrame* frame = m_view.GetFrame();
        frame != nullptr && frame->mdiArea() != nullptr && frame->mdiArea()->activeSubWindow() != frame) {
        frame->mdiArea()->setActiveSubWindow(frame);
    }
    // Entering is accepted wherever the pointer is; each later move asks the viewport about the
    // exact point.
    event->acceptProposedAction();
}

void xfFormCanvas::dragMoveEvent(QDragMoveEvent* event) {
    xfDragOverView(*this, *event, event->position().toPoint());
}

void xfFormCanvas::dropEvent(QDropEvent* event) {
    xfDropOnView(*this, *event, event->position().toPoint());
}

// Accepts a move only over a point where the viewport can take the drop. Ignoring the event makes
// Qt show that a drop is not possible there.
void xfDragOverView(xfFormatViewport& view, QDragMoveEvent& event, QPoint point) {
    if (xfIsOwnDrop(event) && view.OnDragOverPoint(point.x(), point.y()) != 0) {
        event.acceptProposedAction();
    } else {
        event.ignore();
    }
}

void xfDropOnView(xfFormatViewport& view, QDropEvent& event, QPoint point) {
    // The tests run left to right: the origin is checked and the data is known to exist before any
    // text is read from it, and the viewport acts on the drop only in the last one.
    if (xfIsOwnDrop(event) && event.mimeData() != nullptr &&
        view.OnDropAtPoint(xfDropCommandsText(*event.mimeData()), point.x(), point.y()) != 0) {
        event.acceptProposedAction();
    } else {
        event.ignore();
    }
}

// The session is sized to the room the main frame offers and not to the canvas's present size,
// which is itself a result of that sizing.
QRect xfFormCanvas::GetClientArea() const {
    if (const xfMainFrameServices* main = xfGetMainFrameServices()) {
        return main->GetClientArea();
    }
    return xfFormatViewport::GetClientArea();
}

// ---------------------------------------------------------------------------
// The view

xfFormView::xfFormView(xfDoc& document) : m_document(document) {
    // Paired with RemoveOpenSession in the destructor; the count between them tells which session
    // is the last.
    if (xfMainFrameServices* main = xfGetMainFrameServices()) {
        main->AddOpenSession();
    }
    m_canvas = new xfFormCanvas(*this);
    setWidget(m_canvas);
    // The canvas keeps the size that SizeToScreen gives it, and scroll bars appear when the
    // viewport is smaller. A resizable widget would be stretched to the viewport.
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    // Window and model go in first because CreateController hands both to the new controller.
    m_canvas->SetWindow(m_canvas);
    m_canvas->SetModel(document.GetRootFormat());
    m_canvas->CreateController();
    // Remembers the last focused control of the session for TakeFocus. The canvas is left out, as
    // it is only the last resort and would overwrite the field the user was in. With the view as
    // context, the connection ends with the view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
        if (now != nullptr && now != m_canvas && HoldsWidget(now)) {
            m_lastFocus = now;
        }
    });
}

xfFormView::~xfFormView() {
    // The popups observe models of the session: they go while everything they point at still lives.
    while (!m_popups.empty()) {
        delete m_popups.back();
    }
    m_sflSettings.clear();
    m_sflFilters.clear();
    m_sflFiltersHeights.clear();
    // Deleted here and not by the base class, because the canvas and its controller refer to this
    // view and must go while its members still exist.
    delete m_canvas;
    // HoldsWidget and ApplySavedDefaults test for null and so stay usable after this point.
    m_canvas = nullptr;
    if (xfMainFrameServices* main = xfGetMainFrameServices()) {
        // A commands drag of this session cannot outlive it.
        xfSetCommandsBarLock(false);
        // This session is taken off the count before the count is read; otherwise zero would not
        // be reached for the last one.
        main->RemoveOpenSession();
        main->RefreshStatus();
        if (main->GetOpenSessionCount() == 0) {
            EndLastSession();
        }
    }
}

// Either closes the program, starting a new instance first if asked to, or leaves it running
// without sessions. The destructor calls it only when the main frame services exist, so they are
// not tested again.
void xfFormView::EndLastSession() {
    xfMainFrameServices* main = xfGetMainFrameServices();
    const xfSessionWindowOptions& options = xfGetSessionWindowOptions();
    if (options.closeWithLastSession) {
        if (options.restartOnClose) {
            xfRestartClientInstance();
        }
        main->CloseWithLastSession();
        return;
    }
    // The call flips the workspace, so it is made only when the workspace is on.
    if (main->IsWorkspaceEnabled()) {
        main->ToggleWorkspace();
    }
    if (const za400EnvironmentControl* environment = xfGetEnvironment();
        environment != nullptr && environment->GetSessionConfig().KVMSM != 0) {
        main->AddKeepAliveEvent();
    }
}

// Starts the client program again from the installation folder or from the release folder below
// it. Answers -1 when no folder or program is found, otherwise what starting the process answers.
int xfRestartClientInstance() {
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr) {
        return -1;
    }
    std::wstring folder = environment->GetInstallDirectory();
    // The release name comes from the host: it names one folder below the installation, nothing else.
    const std::wstring release = environment->GetServerReleaseName();
    // An empty name, or the one compared here, stands for the installation folder itself.
    if (!release.empty() && release != L"KESTRAV400") {
        const std::wstring confined = xfConfineName(release);
        // A name that cannot be confined to a single folder comes back empty, and the restart is
        // given up; there is no fallback to another folder.
        if (confined.empty()) {
            return -1;
        }
        folder = xfFromPath(xfToPath(folder) / xfToPath(confined));
    }
    if (folder.empty()) {
        return -1;
    }
    // The order is the preference: the first program file that exists is started and the second is
    // not tried after it.
    for (const wchar_t* application : {L"PELLUXOR", L"KESTRAV400"}) {
        const std::filesystem::path path = xfToPath(folder) / xfToPath(xfClientProgramFile(application));
        // With an error code the check does not throw, which matters because this runs from the
        // view's destructor. A path that cannot be read counts as missing.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            xfProcessRequest request;
            request.argv.push_back(xfFromPath(path));
            return xfStartProcess(request);
        }
    }
    return -1;
}

xfViewFactory xfFormView::Factory() {
    return [](xfDoc& document) -> QWidget* { return new xfFormView(document); };
}

// Other widgets may lie between the view and its frame, so the search climbs through all parents.
// It gives null for a view that stands in no child frame, and callers have to expect that.
xfChildFrame* xfFormView::GetFrame() const {
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* frame = qobject_cast<xfChildFrame*>(up)) {
            return frame;
        }
    }
    return nullptr;
}

void xfFormView::OnInitialUpdate() {
    xfFormatModel* format = m_canvas->GetFormat();
    if (format != nullptr) {
        (void)format->GetFontSize();
        format->SetEnabled(1);
        // The cell size is measured before the base update because sizes are counted in cells.
        m_canvas->MeasureCellSize();
        m_canvas->OnInitialUpdate();
        if (xfChildFrame* frame = GetFrame()) {
            frame->SetCurrentViewport(m_canvas);
            // Lets eventFilter see when the frame itself gets the focus.
            frame->installEventFilter(this);
            connect(frame, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates before, Qt::WindowStates now) {
                        // The signal also comes when an active window is maximised or restored;
                        // only the step from inactive to active counts as an activation.
                        if ((before & Qt::WindowActive) == 0 && (now & Qt::WindowActive) != 0) {
                            OnActivateView(true);
                        }
                    });
        }
        format->AddTimerEvent(
            std::make_unique<xfTimerEvent>(xfTimerEvent::kKeepAlive, 0, 0, nullptr, kKeepAlivePeriod, 1, 0));
        m_canvas->SetViewportTimer(kViewTimerElapse);
    }
    // Set even without a format. Until then a paint must not show the first screen, as fonts and
    // cells may not be measured yet.
    m_initialUpdateDone = true;
    // The event queue takes ownership of the event and deletes it once it is delivered.
    QCoreApplication::postEvent(this, new xfFirstScreenEvent);
    xfFormatJob* job = format != nullptr ? format->GetJob() : nullptr;
    xfFormatModel* master = job != nullptr ? job->GetMasterFormat() : nullptr;
    // A screen with this value is entered without waiting for the user. It happens directly here,
    // while the first-screen event above is only queued.
    if (master != nullptr && master->GetKeyword605Value() == kAutoEnterAtOnce) {
        master->AddAttribute(std::make_unique<xfAttribute>(kKeyword605, L"T();R(0);E()"));
        if (auto* controller = dynamic_cast<xfFormatController*>(m_canvas->GetController())) {
            controller->OnEnter();
        }
    }
}

bool xfFormView::event(QEvent* event) {
    if (event->type() == xfFirstScreenEvent::Type()) {
        ShowFirstScreen();
        return true;
    }
    // The scroll area handles the event first. Qt sends WindowActivate to the widgets within a
    // window, so several sessions can get it, and OnWindowActivated sorts out which one is meant.
    const bool answer = QScrollArea::event(event);
    if (event->type() == QEvent::WindowActivate) {
        OnWindowActivated();
    }
    return answer;
}

// Passes the focus from the bare frame on to the session. The event itself is not held back, and
// the answer is the base class's.
bool xfFormView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == GetFrame() && !m_closing) {
        // Once the frame's own focus handling is done.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Looked up again when the queued call runs: by then the focus may have moved to a
                // control, which must keep it.
                xfChildFrame* frame = GetFrame();
                if (frame != nullptr && QApplication::focusWidget() == frame) {
                    TakeFocus();
                }
            },
            Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

// Shows either the plain screen or, when the display starts with a window, a popup over an empty
// screen. It waits for the initial update and does nothing once the view is closing.
void xfFormView::ShowFirstScreen() {
    if (m_firstPaintDone || !m_initialUpdateDone || m_closing) {
        return;
    }
    // Set before the work, because showing and resizing can cause a paint that calls this method
    // again.
    m_firstPaintDone = true;
    xfFormatModel* format = m_canvas->GetFormat();
    if (format == nullptr) {
        return;
    }
    // The record is looked up only when the format is a window; null therefore means a plain
    // screen, or a window whose record is not found.
    xfFormatModel* record =
        format->IsWindow() != 0 ? format->FindFormat(format->GetHeader().masterFormatName) : nullptr;
    if (record != nullptr) {
        ApplyWindowGeometry();
        xfFormatModel* container = xfWindowContainerOf(*record);
        // The window's requests name the job, the program and the display file as the screen's would.
        container->CopyFieldValues(*format);
        format->GetActiveFormats().push_back(container->GetName());
        container->SetEnabled(1);
        container->SetDisplayed(1);
        if (CreatePopupForm(*container, nullptr) != nullptr) {
            // Nothing of the screen lies under the window: the session is sized to hold the window where
            // it stands.
            const xfPixelRect& placed = container->GetWindowRect();
            // The rectangle starts at the origin, not at the window's corner: a window from 100,50
            // to 500,300 needs a session of 500 x 300, although the window itself is only 400 x
            // 250.
            format->SetWindowRect({0, 0, placed.right, placed.bottom});
            ApplyWindowGeometry();
        }
        if (xfFormatJob* job = format->GetJob()) {
            // The job is given the record as its window format but the container as its current
            // format, as the container is what the popup shows.
            job->SetWindowFormat(record);
            job->SetCurrentFormat(container);
        }
        // The bars show the window's keys now that the job has it: a window of output fields only gives
        // no field the focus that would tell them.
        NotifyActiveJob(nullptr);
    } else {
        m_canvas->UpdateState();
    }
    m_canvas->FocusFirstInputField();
}

// Collects the measurements, lets xfComputeFormViewSizing decide, and applies the result to
// canvas, frame and, in a hidden-frame start, the main frame. It also shows or hides the
// navigation bar as the format says.
void xfFormView::SizeToScreen() {
    xfFormatModel* format = m_canvas->GetFormat();
    if (format == nullptr) {
        return;
    }
    xfChildFrame* frame = GetFrame();
    const bool barVisible = format->GetNavigationBarVisible();
    if (frame != nullptr && frame->GetNavigationBar() != nullptr) {
        xfSetNavigationModel(*frame, format, m_canvas);
        frame->GetNavigationBar()->setVisible(barVisible);
    }
    // The old extent is cleared first, so that a smaller screen does not inherit the size of a
    // larger one.
    m_canvas->ResetContentExtent();
    m_canvas->ComputeContentExtent();
    const QRect extent = m_canvas->GetContentExtent();
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const xfSessionWindowOptions& options = xfGetSessionWindowOptions();
    xfMainFrameServices* main = xfGetMainFrameServices();

    xfFormViewSizingInput in;
    // Counted from the origin, so the space left of and above the content is included: content at
    // x 8 with a width of 640 needs 648.
    in.extent = QRect(0, 0, extent.x() + extent.width(), extent.y() + extent.height());
    in.columns = format->GetSizeX() > 0 ? format->GetSizeX() : xfFormatViewport::kDefaultColumns;
    in.cellWidth = m_canvas->GetCellWidth();
    in.client = m_canvas->GetClientArea().size();
    if (const xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
        in.screen = QSize(drawing->GetScreenWidth(), drawing->GetScreenHeight());
    }
    if (frame != nullptr) {
        if (frame->isVisible() && frame->widget() != nullptr) {
            // What the frame and its caption take around its inner window, and the scroll area's own frame.
            in.frameBorders =
                frame->size() - frame->widget()->size() + QSize(2 * frameWidth(), 2 * frameWidth());
        } else {
            // A frame not yet shown has no laid-out sizes to subtract, so the style is asked. A
            // border of 4, a caption of 24 and a scroll frame of 1 give 2*4 + 2 = 10 across and 8
            // + 24 + 2 = 34 down.
            const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
            const int caption = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
            in.frameBorders = QSize(2 * border + 2 * frameWidth(), 2 * border + caption + 2 * frameWidth());
        }
        in.barWidth = frame->GetNavigationBar() != nullptr ? xfChildFrame::kNavigationBarSize : 0;
    }
    in.barVisible = barVisible;
    in.maximised = environment != nullptr && environment->GetMaximizeSession() != 0;
    in.fullWidth = options.fullWidthSessions;
    in.option1024 = options.sizing1024;
    in.hiddenFrame = main != nullptr && main->IsHiddenFrame();
    const xfFormViewSizing sizing = xfComputeFormViewSizing(in);
    m_canvas->resize(sizing.scroll);
    m_maxFrame = QSizeF(sizing.frame);
    // A maximised frame keeps its size; resizing it would take it out of step with its state.
    if (frame != nullptr && sizing.frame.isValid() && !frame->isMaximized()) {
        frame->resize(sizing.frame);
        frame->KeepInWorkArea();
    }
    // A hidden-frame start shows the main frame now, around this window and centred.
    if (in.hiddenFrame && sizing.frame.isValid()) {
        // The flag is set only when the main frame services exist, so the pointer needs no test of
        // its own.
        main->ShowCentred(sizing.frame);
    }
}

// Sizes the session from the format's window rectangle and not from its content. Sessions set to
// open maximised are left as they are.
void xfFormView::ApplyWindowGeometry() {
    xfFormatModel* format = m_canvas->GetFormat();
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (format == nullptr || (environment != nullptr && environment->GetMaximizeSession() != 0)) {
        return;
    }
    const xfPixelRect& rect = format->GetWindowRect();
    // A reversed rectangle is cut to zero, which makes the size empty and skips the resize; the
    // update and the title below still follow.
    const QSize size(std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
    if (!size.isEmpty()) {
        m_canvas->resize(size);
        if (xfChildFrame* frame = GetFrame(); frame != nullptr && !frame->isMaximized()) {
            // Fixed room for the frame around the canvas: a canvas of 500 x 300 gets a frame of
            // 520 x 330.
            frame->resize(size + QSize(20, 30));
            frame->KeepInWorkArea();
        }
    }
    // Calls the base version on purpose: the canvas's own update would run SizeToScreen and
    // replace the size just set.
    m_canvas->xfFormatViewport::UpdateState();
    m_document.SetTitle();
}

void xfFormView::ResetScrollPosition() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

bool xfFormView::HoldsWidget(const QWidget* widget) const {
    return widget != nullptr && m_canvas != nullptr && (widget == m_canvas || m_canvas->isAncestorOf(widget));
}

// Tries the window's own focus widget, then the last focused control of the session, then the
// canvas. Nothing moves when the session already holds the focus or is closing.
void xfFormView::TakeFocus() {
    if (m_closing || HoldsWidget(QApplication::focusWidget())) {
        return;
    }
    // The window's own focus widget is kept while the window is inactive; the last focused widget of the
    // session is the one the user left it from.
    const auto usable = [this](QWidget* widget) {
        // The null test lies in HoldsWidget and so has to come first. isVisible is also false when
        // a parent is hidden, which rules out fields in hidden containers.
        return HoldsWidget(widget) && widget->isVisible() && widget->isEnabled();
    };
    QWidget* target = window()->focusWidget();
    if (!usable(target)) {
        target = m_lastFocus;
    }
    if (!usable(target)) {
        // The canvas takes no focus by click or Tab, but it holds the focus given to it.
        target = m_canvas;
    }
    target->setFocus(Qt::OtherFocusReason);
}

void xfFormView::OnWindowActivated() {
    xfChildFrame* frame = GetFrame();
    // All sessions of a main window hear of its activation; only the current one may act, or they
    // would take the focus from each other. The current sub-window is asked for because it is
    // still known while the program is inactive.
    if (m_closing || !isVisible() ||
        (frame != nullptr && frame->mdiArea() != nullptr && frame->mdiArea()->currentSubWindow() != frame)) {
        return;
    }
    // The window gives the focus back to the widget that had it; when that one is gone, hidden or was
    // never set, the session takes it. A widget of the main window outside the session keeps it.
    const QWidget* remembered = window()->focusWidget();
    const QWidget* holder = frame != nullptr ? static_cast<const QWidget*>(frame) : this;
    if (remembered != nullptr && remembered->isVisible() && remembered != holder &&
        !holder->isAncestorOf(remembered)) {
        return;
    }
    // What remains is a missing or hidden widget, or one within the frame but outside the canvas,
    // such as the frame itself.
    if (remembered == nullptr || !remembered->isVisible() || !HoldsWidget(remembered)) {
        TakeFocus();
    }
}

void xfFormView::CloseView() {
    if (m_closing) {
        return;
    }
    // Set first: the steps below can hide, disable and destroy controls, and the focus and sizing
    // code must not react to that.
    m_closing = true;
    // The host closes a view only when its program has ended: the job is over, and the document that
    // goes with the view has no QUIT left to send.
    if (xfFormatModel* root = m_canvas->GetFormat()) {
        root->SetStarted(0);
    }
    m_canvas->CloseViewport();
    // The answer that closes the view may be handled inside a key event of one of its controls: the
    // windows go once that handler has returned.
    if (xfChildFrame* frame = GetFrame()) {
        frame->CloseDocument();
    } else {
        hide();
        deleteLater();
    }
}

// Opens a popup for the container and gives it the focus. When it cannot be created, the popup is
// deleted, null is returned and the windows already open are left untouched.
xfFormatViewport* xfFormView::CreatePopupForm(xfFormatModel& container,
                                              std::unique_ptr<xfFormatModel> ownModel) {
    auto* popup = new xfPopupForm(*this, *m_canvas, this);
    if (!popup->Create(container, std::move(ownModel))) {
        delete popup;
        return nullptr;
    }
    // With 0 every listed window loses its input, the last one included. This comes before the new
    // popup is adopted, so that it reaches the older windows.
    EnableTopWindowFormat(0);
    AdoptPopup(popup);
    popup->FocusFirstInputField();
    return popup;
}

// Adopting a popup twice keeps one entry. The position in the list is the stacking order that the
// key routing, the enabling and the showing of windows rely on.
void xfFormView::AdoptPopup(xfPopupForm* popup) {
    if (std::find(m_popups.begin(), m_popups.end(), popup) == m_popups.end()) {
        m_popups.push_back(popup);
    }
    HoldWindow(*popup);
}

void xfFormView::HoldWindow(const xfPopupForm& popup) {
    xfFormatModel* format = m_canvas->GetFormat();
    const QRect place = popup.geometry();
    if (format == nullptr || m_closing || m_canvas->rect().contains(place)) {
        return;
    }
    // A window that reaches past the canvas (one opened over nothing but a smaller window) grows the
    // session window to hold it where it stands, as the first window of such a program sized it.
    const xfPixelRect& held = format->GetWindowRect();
    // The session only grows, as each side is the largest of the old rectangle, the canvas and the
    // popup's edge. A canvas of 500 x 300 with a popup of 200 x 150 at 400,200 becomes 600 x 350.
    // The edge is added up by hand because QRect::right() is one less.
    format->SetWindowRect({0, 0, std::max({held.right, m_canvas->width(), place.x() + place.width()}),
                           std::max({held.bottom, m_canvas->height(), place.y() + place.height()})});
    ApplyWindowGeometry();
}

// Only takes the pointer off the list; the popup itself is not deleted here.
void xfFormView::ForgetPopup(xfPopupForm* popup) {
    std::erase(m_popups, popup);
}

void xfFormView::EnableTopWindowFormat(int enable) {
    // The window on top takes the input; the ones below it and the screen wait.
    for (std::size_t i = 0; i < m_popups.size(); ++i) {
        if (!m_popups[i]->IsClosed()) {
            m_popups[i]->GetBody()->setEnabled(i + 1 == m_popups.size() && enable != 0);
        }
    }
}

// The popups stay in the list, so that ShowWindowFormats can bring them back when the session
// becomes active again.
void xfFormView::HideWindowFormats() {
    for (xfPopupForm* popup : m_popups) {
        popup->hide();
    }
}

void xfFormView::ShowWindowFormats() {
    // Shown and raised from first to last, so the last opened ends up on top, as it was before
    // hiding.
    for (xfPopupForm* popup : m_popups) {
        if (!popup->IsClosed()) {
            popup->show();
            popup->raise();
        }
    }
}

// Makes this session the active one: popups of the other sessions are hidden, the job is announced
// and its own popups come back. Deactivation needs no work, as the next session does the hiding.
void xfFormView::OnActivateView(bool activate) {
    if (m_activating || !activate || m_closing) {
        return;
    }
    // Raising the frame and resizing it can activate it again; the flag stops that from starting a
    // second round.
    m_activating = true;
    xfMainFrameServices* main = xfGetMainFrameServices();
    if (main != nullptr) {
        main->HideSubfileSettingsBar();
        if (QMdiArea* area = main->GetMdiArea()) {
            for (QMdiSubWindow* window : area->subWindowList()) {
                xfFormView* other = window != nullptr ? window->findChild<xfFormView*>() : nullptr;
                if (other != nullptr && other != this) {
                    other->HideWindowFormats();
                }
            }
        }
    }
    if (xfChildFrame* frame = GetFrame()) {
        frame->raise();
    }
    if (auto* ui = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
        // The job is set before the observers are told, so that they find the new one when they
        // ask.
        ui->SetActiveJob(&m_document.GetJob());
        ui->UpdateAllObservers(m_canvas, xfJobMessage(1, 0, 0, 0));
        ui->UpdateAllObservers(m_canvas, xfErrorMessage(3, 0, 0, 0));
    }
    ShowWindowFormats();
    if (main != nullptr && main->IsHiddenFrame()) {
        // In a hidden-frame start the main frame takes its size from the active session, so it is
        // fitted again on each change.
        SizeToScreen();
    }
    m_activating = false;
    // The session window gives the focus back to the widget it had once its own activation is done: the
    // canvas takes none by itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested when the queued call runs: if another window has become active meanwhile, it
            // keeps the keyboard.
            if (QApplication::activeWindow() == window()) {
                TakeFocus();
            }
        },
        Qt::QueuedConnection);
}

bool xfFormView::IsNavigationBarChecked() const {
    const xfChildFrame* frame = GetFrame();
    return frame != nullptr && frame->GetNavigationBar() != nullptr && frame->GetNavigationBar()->isVisible();
}

// Answers 1 for a command of this view and 0 for any other, so that the caller can offer it
// elsewhere.
int xfFormView::OnCommand(int id) {
    switch (id) {
    case kCommandNavigationBar: {
        xfFormatModel* format = m_canvas->GetFormat();
        xfChildFrame* frame = GetFrame();
        if (format == nullptr || frame == nullptr || frame->GetNavigationBar() == nullptr) {
            return 0;
        }
        // The new state goes into the format and not to the bar, because SizeToScreen sets the bar
        // from the format and would undo a direct change.
        format->SetNavigationBarVisible(!frame->GetNavigationBar()->isVisible());
        SizeToScreen();
        return 1;
    }
    case kCommandPrintScreen:
        PrintScreen();
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Print Screen

void xfFormView::SetPrinterHook(PrinterHook hook) {
    PrinterHookSlot() = std::move(hook);
}

// Takes the picture from the top left corner of the screen and then puts the user's scroll
// position back. Only what fits into the viewport is in it.
QPixmap xfFormView::CaptureClientArea() {
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    ResetScrollPosition();
    const QPixmap shot = viewport()->grab();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    return shot;
}

bool xfFormView::PrintScreen(QPrinter* printer) {
    // Taken before the hook runs, so nothing the hook does to the windows can change the picture.
    const QPixmap shot = CaptureClientArea();
    // Owns a printer made by the hook until the method ends. It is declared before the painter, so
    // the painter is destroyed first.
    std::unique_ptr<QPrinter> made;
    if (printer == nullptr && PrinterHookSlot()) {
        made = PrinterHookSlot()();
        printer = made.get();
    }
    if (printer == nullptr || shot.isNull()) {
        return false;
    }
    printer->setCopyCount(1);
    QPainter painter;
    if (!painter.begin(printer)) {
        return false;
    }
    // Screen pixels become printer pixels at the same physical size.
    const double scaleX = static_cast<double>(printer->logicalDpiX()) / std::max(1, logicalDpiX());
    const double scaleY = static_cast<double>(printer->logicalDpiY()) / std::max(1, logicalDpiY());
    // The printable area in printer pixels. Only its size is used below, as the painter's origin
    // is already the corner of that area.
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Picture and target are cut by the same amount, so a large screen is clipped and not
    // squeezed. From 96 to 600 dpi the scale is 6.25: a shot 800 wide needs 5000, and on a page of
    // 4800 the target is cut to 4800 and the source to 4800 / 6.25 = 768.
    painter.drawPixmap(
        QRect(0, 0, static_cast<int>(shot.width() * scaleX), static_cast<int>(shot.height() * scaleY))
            .intersected(QRect(QPoint(0, 0), page.size())),
        shot,
        QRect(0, 0, static_cast<int>(std::min<double>(shot.width(), page.width() / scaleX)),
              static_cast<int>(std::min<double>(shot.height(), page.height() / scaleY))));
    return painter.end();
}

// ---------------------------------------------------------------------------
// Subfile stores

namespace {

// The search is linear and gives end() when no entry has the key. The second version serves the
// const methods.
template <class Element> auto FindElement(std::vector<Element>& list, const xfSflKey& key) {
    return std::find_if(list.begin(), list.end(), [&key](const Element& e) { return e.key == key; });
}
template <class Element> auto FindElement(const std::vector<Element>& list, const xfSflKey& key) {
    return std::find_if(list.begin(), list.end(), [&key](const Element& e) { return e.key == key; });
}

} // namespace

// Replaces the settings under a known key, so that a key has one entry at most.
void xfFormView::StoreSflSettings(const xfSflKey& key, const xfSflSettings& settings) {
    if (auto it = FindElement(m_sflSettings, key); it != m_sflSettings.end()) {
        it->settings = settings;
    } else {
        m_sflSettings.push_back({key, settings});
    }
}

// The pointer leads into the vector: storing under a new key or removing an entry can make it
// invalid, so it must not be kept. Null means nothing is stored.
const xfSflSettings* xfFormView::FindSflSettings(const xfSflKey& key) const {
    const auto it = FindElement(m_sflSettings, key);
    return it != m_sflSettings.end() ? &it->settings : nullptr;
}

void xfFormView::RemoveSflSettings(const xfSflKey& key) {
    if (auto it = FindElement(m_sflSettings, key); it != m_sflSettings.end()) {
        m_sflSettings.erase(it);
    }
}

// Takes ownership of the filter. The old filter under the key is destroyed first, so pointers to
// it obtained from FindSflFilter end here.
void xfFormView::StoreSflFilter(const xfSflKey& key, std::unique_ptr<xfSflFilter> filter) {
    RemoveSflFilter(key);
    m_sflFilters.push_back({key, std::move(filter)});
}

void xfFormView::RemoveSflFilter(const xfSflKey& key) {
    if (auto it = FindElement(m_sflFilters, key); it != m_sflFilters.end()) {
        m_sflFilters.erase(it);
    }
}

// The filter lives outside the vector, so the pointer survives changes to other keys. The view
// keeps ownership.
xfSflFilter* xfFormView::FindSflFilter(const xfSflKey& key) const {
    const auto it = FindElement(m_sflFilters, key);
    return it != m_sflFilters.end() ? it->filter.get() : nullptr;
}

void xfFormView::StoreSflFiltersHeight(const xfSflKey& key, int height) {
    if (auto it = FindElement(m_sflFiltersHeights, key); it != m_sflFiltersHeights.end()) {
        it->height = height;
    } else {
        m_sflFiltersHeights.push_back({key, height});
    }
}

// Answers 0 when no height is stored, which a caller cannot tell from a stored 0.
int xfFormView::FindSflFiltersHeight(const xfSflKey& key) const {
    const auto it = FindElement(m_sflFiltersHeights, key);
    return it != m_sflFiltersHeights.end() ? it->height : 0;
}

void xfFormCanvas::ExecuteMenuCommand(int id) {
    xfFormatViewport::ExecuteMenuCommand(id);
}

// Goes straight to the base version, past any override in the canvas.
void xfFormView::ApplySavedDefaults() {
    if (m_canvas != nullptr) {
        m_canvas->xfFormatViewport::ApplySavedDefaults();
    }
}
