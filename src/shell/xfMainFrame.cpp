#include "xfMainFrame.h"

#include "xfChildFrame.h"
#include "xfCmdSrvBar.h"
#include "xfCommandBarState.h"
#include "xfDoc.h"
#include "xfFKeysBar.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfMainFrameCommands.h"
#include "xfMainMenu.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"
#include "xfOptionsBar.h"
#include "xfOutputControlBar.h"
#include "xfResourceString.h"
#include "xfSflSettingsBar.h"
#include "xfStartQueryDialog.h"
#include "xfStatusBar.h"
#include "xfTimerEvent.h"
#include "xfToolBar.h"
#include "xfWorkbook.h"
#include "xfWorkspaceWindow.h"
#include "za400UIEnvironmentControl.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

constexpr const char* kControlId = "controlId";
// What the keep-alive of the frame's own session sends as the program key: it keeps the job, no program.
constexpr const wchar_t* kNoProgramKey = L"XXXXXXXXXXXXXXXXXX";
// A size beyond this is no bar's thickness; a damaged setting must not make a bar cover the screen.
constexpr int kMaxBarSize = 400;

xfMainFrame* g_frame = nullptr;

// The menu bar in the application's style, except that releasing Alt never activates it: Alt is the
// fields' modifier (Alt+X, Alt+D), and the toolkit's menu bar takes a release of Alt with no other key seen
// since as Alt pressed alone, and the keys away from the field; the other key's press may well come after
// the release (the accessibility bridge holds key presses back while it asks its listeners). The menus'
// own Alt+letter keys stay.
class AltReleaseKeepsTheKeys final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

Qt::ToolBarArea AreaOf(int dockBar) {
    switch (dockBar) {
    case kDockBarLeft:
        return Qt::LeftToolBarArea;
    case kDockBarRight:
        return Qt::RightToolBarArea;
    case kDockBarBottom:
        return Qt::BottomToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

int DockBarOf(Qt::ToolBarArea area) {
    switch (area) {
    case Qt::LeftToolBarArea:
        return kDockBarLeft;
    case Qt::RightToolBarArea:
        return kDockBarRight;
    case Qt::BottomToolBarArea:
        return kDockBarBottom;
    default:
        return kDockBarTop;
    }
}

bool IsHorizontal(Qt::ToolBarArea area) {
    return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
}

// Hidden by the program or the user; a child not yet shown with its window is not.
bool IsHiddenBar(const QWidget* bar) {
    return bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool IsPersistentJobMode(const za400UIEnvironmentControl& environment) {
    return environment.GetSessionConfig().KVMSM != 0;
}

} // namespace

xfCmdSrvBar* xfGetCmdSrvBar() {
    return g_frame != nullptr ? g_frame->GetCmdSrvBar() : nullptr;
}

xfServicesCommandsBar* xfMainFrame::GetServicesCommandsBar() {
    return m_cmdSrvBar != nullptr && m_cmdSrvBar->IsCreated() ? m_cmdSrvBar : nullptr;
}

xfMainFrame::xfMainFrame(za400UIEnvironmentControl* environment, xfMainFrameOptions options)
    : m_environment(environment), m_options(options) {
    setGeometry(0, 0, 800, 550);
    // Workbook frame: the session windows' area paints the host's background and shows tabs.
    m_area = new xfWorkbookClientWnd(this);
    setCentralWidget(m_area);
    m_timer.setInterval(kTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &xfMainFrame::OnTimer);
    // Company and application boxes: the company list of the user settings.
    ReadCompanyList();
}

xfMainFrame::~xfMainFrame() {
    m_timer.stop();
    if (m_observing && m_environment != nullptr) {
        m_environment->RemoveObserver(this);
    }
    if (xfGetMainFrameServices() == this) {
        xfSetMainFrameServices(nullptr);
    }
    if (g_frame == this) {
        g_frame = nullptr;
        // Subfile settings bar
        xfSetSflSettingsBarSource(nullptr);
    }
    // The session windows go before the frame's own members they report to.
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        delete window;
    }
}

QToolBar* xfMainFrame::MakeBar(const wchar_t* title, int controlId) {
    auto* bar = new QToolBar(QString::fromWCharArray(title), this);
    bar->setObjectName(QString::fromWCharArray(title));
    bar->setProperty(kControlId, controlId);
    return bar;
}

bool xfMainFrame::Create() {
    if (m_environment == nullptr || m_created) {
        return false;
    }
    m_created = true;
    xfSetMainFrameServices(this);
    g_frame = this;
    // Subfile settings bar: the grids reach it through the frame.
    xfSetSflSettingsBarSource([this] { return GetSflSettingsBar(); });
    m_environment->AddObserver(this);
    m_observing = true;
    m_environment->AddTimerEvent(
        std::make_unique<xfTimerEvent>(xfTimerEvent::kMessagePoll, 0, 0, nullptr, kMessagePollSeconds, 0, 0));

    if (!CreateStatusBar()) {
        return false;
    }

    m_menuBar = new QMenuBar(this);
    m_menuBar->setProperty(kControlId, kMenuBarId);
    auto* style = new AltReleaseKeepsTheKeys;
    style->setParent(m_menuBar);
    m_menuBar->setStyle(style);
    setMenuBar(m_menuBar);

    auto* tools = new xfToolBar(m_options.fullToolBar ? kFullToolBarId : kToolBarId,
                                m_environment->GetApplicationName(), this);
    connect(tools, &xfToolBar::Command, this, [this](int id) { (void)xfMainFrameOnCommand(*this, id); });
    m_bars[ToolBar] = tools;
    m_bars[ServicesCommandsBar] = MakeBar(L"Services Commands Bar", kServicesCommandsBarId);
    m_cmdSrvBar = new xfCmdSrvBar(m_environment, m_bars[ServicesCommandsBar]);
    m_cmdSrvBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bars[ServicesCommandsBar]->addWidget(m_cmdSrvBar);
    m_bars[FKeysBar] = MakeBar(L"Function Keys Bar", kFKeysBarId);
    m_fKeysBar = new xfFKeysBar(m_environment, m_bars[FKeysBar]);
    m_fKeysBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bars[FKeysBar]->addWidget(m_fKeysBar);
    m_bars[OptionsBar] = MakeBar(L"Options Bar", kOptionsBarId);
    m_optionsBar = new xfOptionsBar(m_environment, m_bars[OptionsBar]);
    m_optionsBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bars[OptionsBar]->addWidget(m_optionsBar);
    const std::pair<Bar, const wchar_t*> keys[] = {{ToolBar, kToolBarKey},
                                                   {ServicesCommandsBar, kServicesCommandsBarKey},
                                                   {FKeysBar, kFKeysBarKey},
                                                   {OptionsBar, kOptionsBarKey}};
    for (const auto& [bar, key] : keys) {
        m_docked[bar] = LoadBarPosition(key);
    }
    // The menu bar's key is read as the others; its place is always the top.
    (void)LoadBarPosition(kMenuBarKey);
    LayOutBars();
    m_bars[ServicesCommandsBar]->setVisible(m_environment->GetCommandsBar() != 0);

    m_workspace = new QDockWidget(tr("Workspace"), this);
    m_workspace->setObjectName(QStringLiteral("Workspace"));
    m_workspace->setProperty(kControlId, kWorkspaceId);
    // Workspace menu tree: the window with the user menu fills the dock.
    m_workspace->setWidget(new xfWorkspaceWindow(m_environment, m_workspace));
    m_workspace->setMinimumWidth(kWorkspaceWidth);
    addDockWidget(Qt::RightDockWidgetArea, m_workspace);
    m_workspace->setVisible(m_options.menuTree);

    m_output = new QDockWidget(QStringLiteral("Output Window"), this);
    m_output->setObjectName(QStringLiteral("Output Window"));
    m_output->setProperty(kControlId, kOutputBarId);
    m_output->setWidget(new xfOutputControlBar(m_environment, m_output));
    m_output->setMinimumHeight(kOutputHeight);
    addDockWidget(Qt::BottomDockWidgetArea, m_output);

    // Company and application boxes in the tool bar's slots; the menu tree's entries run through the frame.
    CreateToolBarBoxes();
    // main menu 128: its items, accelerators and update rules
    new xfMainMenu(*this, m_menuBar);

    if (m_options.hiddenFrame && !m_options.singleMenuEntry && m_environment->GetFirstCommand().empty()) {
        m_options.hiddenFrame = false;
    }
    if (m_options.hiddenFrame) {
        m_environment->SetMaximizeSessionFlag(1);
        m_environment->SetResetBarPositions(1);
        m_environment->SetWorkBookModeFlag(0);
        m_environment->SetOption(xfUiOption::OptimizeGridWidth, 0);
        for (QWidget* bar : std::initializer_list<QWidget*>{m_statusBar, m_menuBar, m_workspace, m_output}) {
            bar->hide();
        }
        for (QToolBar* bar : m_bars) {
            bar->hide();
        }
        hide();
    }
    // Workbook frame: the environment's workbook flag (cleared by a hidden start) switches the tabs on.
    if (m_environment->GetWorkBookMode() != 0) {
        static_cast<xfWorkbookClientWnd*>(m_area)->SetWorkbookMode(true);
        if (xfMainMenu* menu = xfGetMainMenu(*this)) {
            menu->SetWorkbookFrame(true);
        }
    }
    m_timer.start();
    FillSystemPane();
    RefreshStatus();
    return true;
}

void xfMainFrame::ActivateFrame() {
    if (IsHiddenStart()) {
        return;
    }
    if (m_environment != nullptr && m_environment->GetMaximizeSession() != 0) {
        showMaximized();
    } else {
        show();
    }
}

xfBarPosition xfMainFrame::LoadBarPosition(const wchar_t* key) const {
    const std::wstring section = m_environment != nullptr ? m_environment->GetApplicationName() : L"";
    return xfLoadBarPosition(section, key);
}

void xfMainFrame::DockBar(Bar bar, const xfBarPosition& position) {
    m_docked[bar] = position;
    LayOutBars();
}

// Qt places the bars of a side in lines, each line left to right (top to bottom on the sides); the bars
// are added again in the order of their rows and columns, a break before each new row.
void xfMainFrame::LayOutBars() {
    std::array<bool, KeptBars> visible{};
    for (int bar = 0; bar < KeptBars; ++bar) {
        if (m_bars[bar] == nullptr) {
            return;
        }
        visible[bar] = !IsHiddenBar(m_bars[bar]);
        removeToolBar(m_bars[bar]);
    }
    std::vector<int> order(KeptBars);
    for (int bar = 0; bar < KeptBars; ++bar) {
        order[bar] = bar;
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const xfBarPosition& pa = m_docked[a];
        const xfBarPosition& pb = m_docked[b];
        return std::tie(pa.dockBar, pa.row, pa.column) < std::tie(pb.dockBar, pb.row, pb.column);
    });
    const xfBarPosition* previous = nullptr;
    for (const int bar : order) {
        const xfBarPosition& position = m_docked[bar];
        const Qt::ToolBarArea area = AreaOf(position.dockBar);
        if (previous != nullptr && previous->dockBar == position.dockBar && previous->row != position.row) {
            addToolBarBreak(area);
        }
        QToolBar* widget = m_bars[bar];
        const int size = std::clamp(position.size, 0, kMaxBarSize);
        if (IsHorizontal(area)) {
            widget->setMinimumSize(0, size);
        } else {
            widget->setMinimumSize(size, 0);
        }
        addToolBar(area, widget);
        widget->setVisible(visible[bar]);
        previous = &position;
    }
}

xfBarPosition xfMainFrame::GetBarPosition(Bar bar) const {
    xfBarPosition position = m_docked[bar];
    QToolBar* widget = m_bars[bar];
    if (widget == nullptr) {
        return position;
    }
    const Qt::ToolBarArea area = toolBarArea(widget);
    if (widget->isFloating() || area == Qt::NoToolBarArea || !isVisible() || IsHiddenBar(widget)) {
        // Not laid out: the place it was docked at, its row in the numbering the close saves from.
        if (position.dockBar == kDockBarTop) {
            position.row = std::max(position.row - 1, 0);
        }
        return position;
    }
    // Laid out: the lines of its side as Qt arranged them (the user may have moved the bars).
    const bool horizontal = IsHorizontal(area);
    auto line = [horizontal](const QWidget* w) { return horizontal ? w->y() : w->x(); };
    auto along = [horizontal](const QWidget* w) { return horizontal ? w->x() : w->y(); };
    std::map<int, std::vector<int>> lines;
    for (const QToolBar* other : m_bars) {
        if (other != nullptr && !other->isHidden() && !other->isFloating() && toolBarArea(other) == area) {
            lines[line(other)].push_back(along(other));
        }
    }
    int row = 0;
    for (auto& [coordinate, positions] : lines) {
        if (coordinate == line(widget)) {
            std::sort(positions.begin(), positions.end());
            position.column = static_cast<int>(std::find(positions.begin(), positions.end(), along(widget)) -
                                               positions.begin());
            break;
        }
        ++row;
    }
    position.dockBar = DockBarOf(area);
    // The top side's first line lies below the menu bar: the close counts one more.
    position.row = position.dockBar == kDockBarTop ? row + 1 : row;
    return position;
}

QRect xfMainFrame::GetClientArea() const {
    // The area the docked bars leave free is the session windows' area itself (in workbook mode without its
    // tabs).
    const QWidget* inside = m_area->viewport();
    return QRect(inside->mapToGlobal(QPoint(0, 0)), inside->size());
}

void xfMainFrame::EndHiddenStart() {
    m_hiddenStart = false;
    hide();
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

void xfMainFrame::ShowCentred(QSize size) {
    if (!size.isValid()) {
        return;
    }
    // The bars stay hidden: the frame's inside is the session window's area.
    resize(size);
    if (const QScreen* shown = screen()) {
        QRect place(QPoint(0, 0), frameGeometry().size());
        place.moveCenter(shown->availableGeometry().center());
        move(place.topLeft());
    }
    show();
}

void xfMainFrame::CloseWithLastSession() {
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void xfMainFrame::ToggleWorkspace() {
    // Workspace menu tree: with one job of its own the client keeps the menu away while a session is open.
    if (m_environment != nullptr && IsPersistentJobMode(*m_environment) && m_openSessions > 0) {
        return;
    }
    if (m_workspace != nullptr && m_options.menuTree) {
        m_workspace->setVisible(IsHiddenBar(m_workspace));
    }
}

// ---------------------------------------------------------------------------
// Opening sessions

void xfMainFrame::OpenSessionWithCommand(const std::wstring& command) {
    if (m_environment == nullptr || m_sessions == nullptr) {
        return;
    }
    (void)m_sessions->OpenDocumentFile(command, true);
}

void xfMainFrame::StartHostCommand(const std::wstring& command) {
    if (m_environment == nullptr) {
        return;
    }
    if (xfActiveJob* job = m_environment->GetActiveJob()) {
        job->SubmitStartCommand(command);
    } else {
        OpenSessionWithCommand(command);
    }
}

// ---------------------------------------------------------------------------
// The 400 ms timer

bool xfMainFrame::SessionWindowsOpen() const {
    return m_openSessions > 0 || !m_area->subWindowList().isEmpty();
}

void xfMainFrame::OnTimer() {
    if (m_timerBusy != 0 || m_environment == nullptr) {
        return;
    }
    m_timerBusy = 1;
    const bool sessions = SessionWindowsOpen();
    if (m_options.companyBoxFollowsSessions && m_bars[ToolBar] != nullptr) {
        for (QWidget* box : m_bars[ToolBar]->findChildren<QWidget*>()) {
            if (box->property(kControlId).toInt() != kCompanyBoxId) {
                continue;
            }
            if (sessions && m_companyBoxEnabled) {
                box->setEnabled(false);
                m_companyBoxEnabled = false;
            } else if (!sessions && !m_companyBoxEnabled) {
                box->setEnabled(true);
                m_companyBoxEnabled = true;
            }
            break;
        }
    }
    if (m_options.menuTree && m_workspace != nullptr && IsHiddenBar(m_workspace) && !sessions &&
        IsPersistentJobMode(*m_environment)) {
        m_workspace->show();
    }
    m_environment->GetSQLThreadManager().StartPending();
    RefreshServicesCommands();

    // A command the host sent opens a window, which may change the event list (a session that opens ends
    // the keep-alive): it starts once the walk is over.
    m_pendingCommand.clear();
    xfFireDueTimerEvents(m_environment->GetTimerEvents(),
                         [this](xfTimerEvent& event) { return OnTimerEvent(event); });
    if (!m_pendingCommand.empty()) {
        const std::wstring command = std::move(m_pendingCommand);
        m_pendingCommand.clear();
        StartHostCommand(command);
    }
    // main menu: its items and the tool bar's buttons follow the commands' update rules
    if (xfMainMenu* menu = xfGetMainMenu(*this)) {
        menu->UpdateCommands();
    }
    m_timerBusy = 0;
}

void xfMainFrame::RefreshServicesCommands() {
    xfActiveJob* job = m_environment->GetActiveJob();
    if (m_environment->GetCommandsBar() == 0 || m_environment->IsLookupRunning() != 0 || job == nullptr ||
        m_cmdSrvBar == nullptr || m_environment->GetPendingLookups() != 0) {
        return;
    }
    const std::wstring owner = xfGetCommandsOwner(dynamic_cast<const void*>(job));
    if (owner == m_lastCommandsOwner) {
        return;
    }
    m_lastCommandsOwner = owner;
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    if (m_cmdSrvBar->HasCommands()) {
        m_cmdSrvBar->ShowCommands();
    }
}

bool xfMainFrame::OnTimerEvent(xfTimerEvent& event) {
    switch (event.GetKind()) {
    case xfTimerEvent::kMessagePoll:
        PollMessages();
        break;
    case xfTimerEvent::kKeepAlive:
        SendKeepAlive();
        break;
    default:
        break;
    }
    return false;
}

bool xfMainFrame::MakePollSession() {
    if (m_pollSession) {
        return true;
    }
    auto session = std::make_unique<xfKestrav400Session>(xfKestrav400Session::kAgentName);
    if (!session->SetURL(m_environment->GetCgiUrl())) {
        return false;
    }
    session->SetUserName(m_environment->GetUser());
    session->SetPassword(m_environment->GetPassword());
    if (!session->Connect()) {
        return false;
    }
    m_pollSession = std::move(session);
    return true;
}

void xfMainFrame::PollMessages() {
    if (!MakePollSession()) {
        return;
    }
    const std::wstring user = m_environment->GetUser();
    if (m_pollSession->RetrieveMessages(user) <= 0) {
        return;
    }
    xfKestrav400Response answer;
    if (answer.LoadBuffer(m_pollSession->GetAnswer()) != kActionProceed) {
        return;
    }
    const std::wstring& command = answer.GetAnswerValue("CMDRES");
    if (!command.empty() && command != user) {
        m_pendingCommand = command;
    }
}

void xfMainFrame::SendKeepAlive() {
    if (!m_pollSession) {
        return;
    }
    const std::wstring& shared = m_environment->GetSharedJobName();
    m_pollSession->Alive(shared.empty() ? m_environment->GetJobName() : shared,
                         m_environment->GetSharedJobKey(), kNoProgramKey);
}

void xfMainFrame::AddAliveTimerEvent() {
    if (m_environment != nullptr) {
        m_environment->AddTimerEvent(
            std::make_unique<xfTimerEvent>(xfTimerEvent::kKeepAlive, 0, 0, nullptr, kKeepAliveSeconds, 0, 0));
    }
}

void xfMainFrame::RemoveAliveTimerEvents() {
    if (m_environment == nullptr) {
        return;
    }
    xfTimerEventList& events = m_environment->GetTimerEvents();
    for (std::size_t i = 0; i < events.GetSize();) {
        if (events[i]->GetKind() == xfTimerEvent::kKeepAlive) {
            (void)events.RemoveAt(i);
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------------------
// Closing

void xfMainFrame::SaveBarLayout() {
    if (layout() != nullptr) {
        layout()->activate();
    }
    std::array<xfBarPosition, KeptBars> reported{};
    for (int bar = 0; bar < KeptBars; ++bar) {
        reported[bar] = GetBarPosition(static_cast<Bar>(bar));
    }
    const double weight = xfBottomWeight(reported.data(), KeptBars);
    const std::wstring section = m_environment->GetApplicationName();
    xfSaveBarPosition(section, kToolBarKey, xfClosingToolBarPosition(reported[ToolBar]));
    xfSaveBarPosition(section, kFKeysBarKey, xfClosingSideBarPosition(reported[FKeysBar], weight, false));
    xfSaveBarPosition(section, kOptionsBarKey, xfClosingSideBarPosition(reported[OptionsBar], weight, false));
    if (!IsHiddenBar(m_bars[ServicesCommandsBar])) {
        xfSaveBarPosition(section, kServicesCommandsBarKey,
                          xfClosingSideBarPosition(reported[ServicesCommandsBar], weight, true));
    }
}

void xfMainFrame::closeEvent(QCloseEvent* event) {
    if (m_environment == nullptr || !m_created) {
        QMainWindow::closeEvent(event);
        return;
    }
    if (SessionWindowsOpen() && !m_options.closeWithoutAsking) {
        if (xfStringMessageBox(kMsgForcedClose, kTextForcedClose, xfMsgIcon::Error, xfMsgButtons::OkCancel) !=
            IDOK) {
            event->ignore();
            return;
        }
    }
    m_timer.stop();
    SaveBarLayout();
    m_environment->ReleaseObservers();
    m_observing = false;
    // Every session window goes now, each document with its job (whose end the host hears of), before the
    // environment ends the run.
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        QPointer<QMdiSubWindow> guard(window);
        if (auto* frame = qobject_cast<xfChildFrame*>(window)) {
            frame->CloseDocument();
        } else {
            window->close();
        }
        delete guard.data();
    }
    m_pollSession.reset();
    m_environment->Shutdown();
    QMainWindow::closeEvent(event);
}
