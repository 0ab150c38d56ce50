// The subfile grid's two one-shot timers (the commands-bar lookup 50 ms after the current cell last moved,
// the re-run of the form's dependent queries 1 s after the current record changed), its part of the
// window's timer, the model's notifications and the grid's state on the form.
#include "xfSubfileControl.h"

#include "xf3DTabControl.h"
#include "xfFieldModel.h"
#include "xfFormatJob.h"
#include "xfFormatViewport.h"
#include "xfJobModel.h"
#include "xfMainFrameServices.h"
#include "xfObjectURL.h"
#include "xfSubfileCellControls.h"
#include "xfSubfileModelEx.h"
#include "xfTimerEvent.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace {

constexpr int kLookupDelayMs = 50;
constexpr int kRefreshDelayMs = 1000;
constexpr int kNoCellKind = 805;
// Each display row the grid gains or loses moves its edge by this many pixels.
constexpr int kPixelsPerRow = 12;

xfGridLookupWork& TheLookupWork() {
    static xfGridLookupWork work;
    return work;
}

std::function<void()>& TheBarRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

xfGridThreadStarter& TheThreadStarter() {
    static xfGridThreadStarter starter;
    return starter;
}

// The lookup workers of every grid. A worker works on its own copy and may outlive the grid it was started
// for, so the process keeps the threads and joins them: finished ones when the next starts, all of them at
// the end.
class LookupWorkers {
public:
    ~LookupWorkers() { JoinAll(); }
    void Add(std::thread thread, std::shared_ptr<std::atomic<bool>> done) {
        JoinFinished();
        std::lock_guard lock(m_mutex);
        m_workers.push_back({std::move(thread), std::move(done)});
    }
    void JoinFinished() { Join(false); }
    void JoinAll() { Join(true); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Join(bool all) {
        std::vector<Worker> joined;
        {
            std::lock_guard lock(m_mutex);
            auto keep = std::partition(m_workers.begin(), m_workers.end(),
                                       [all](const Worker& w) { return !all && !w.done->load(); });
            std::move(keep, m_workers.end(), std::back_inserter(joined));
            m_workers.erase(keep, m_workers.end());
        }
        for (Worker& worker : joined) {
            if (worker.thread.joinable()) {
                worker.thread.join();
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Worker> m_workers;
};

LookupWorkers& Workers() {
    static LookupWorkers workers;
    return workers;
}

// One lookup inside the commands lock. Whatever happens inside, failure included, the pending-lookup count
// goes down and the busy flag is cleared before the lock is let go; a lock that could not be taken still
// takes the count back.
class LookupSection {
public:
    explicit LookupSection(za400EnvironmentControl& environment)
        : m_environment(environment), m_lock(za400EnvironmentControl::GetCommandsLock(), std::defer_lock) {}
    ~LookupSection() {
        m_environment.DecrementPendingLookups();
        m_environment.SetLookupRunning(0);
        if (m_lock.owns_lock()) {
            m_lock.unlock();
        }
    }
    LookupSection(const LookupSection&) = delete;
    LookupSection& operator=(const LookupSection&) = delete;
    void Enter() {
        m_lock.lock();
        m_environment.SetLookupRunning(1);
    }
    // Only the newest of several quickly following lookups does the work.
    [[nodiscard]] bool IsNewest() const { return m_environment.GetPendingLookups() == 1; }

private:
    za400EnvironmentControl& m_environment;
    std::unique_lock<std::mutex> m_lock;
};

void TraceDropped(const char* what) {
    xfTraceFormat(L"xfSubfileControl::LookupWorker: the lookup failed (%s)", QString::fromUtf8(what).toStdWString());
}

// One lookup inside the commands lock (after `inside`, when given): the commands found, or nothing when the
// lookup did not run (a newer one is pending, no records) or failed.
std::optional<std::vector<xfFieldCommand>> LookUp(za400EnvironmentControl& environment, const xfGridLookupCopy& copy,
                                                  const std::function<void()>& inside = {}) {
    LookupSection section(environment);
    try {
        section.Enter();
        if (inside) {
            inside();
        }
        if (section.IsNewest() && copy.recordCount > 0) {
            return xfSubfileControl::FindToolbarCommand(copy);
        }
    } catch (const std::exception& e) {
        TraceDropped(e.what());
    } catch (...) {
        TraceDropped("unknown");
    }
    return std::nullopt;
}

// The worker: the lookup on the copy; its commands go back through the queue to the grid, which takes them
// only while it still exists and has begun no lookup since this one (the ticket): an answer for a record
// the user has left, arriving after the lookup of the record moved to, would put back the commands of the
// record left, and a bar button would run them with that record's key.
void LookupWorker(za400EnvironmentControl* environment, const xfGridLookupCopy& copy, std::weak_ptr<int> alive,
                  int ticket, xfSubfileControl* grid) {
    std::optional<std::vector<xfFieldCommand>> pending = LookUp(*environment, copy);
    QCoreApplication* application = QCoreApplication::instance();
    if (!pending || application == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [alive = std::move(alive), ticket, grid, pending = std::move(*pending)]() mutable {
            if (const std::shared_ptr<int> lookups = alive.lock(); lookups != nullptr && *lookups == ticket) {
                grid->TakePendingCommands(std::move(pending));
            }
        },
        Qt::QueuedConnection);
}

xfServicesCommandsBar* ServicesBar() {
    xfMainFrameServices* services = xfGetMainFrameServices();
    return services != nullptr ? services->GetServicesCommandsBar() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Commands-bar lookup

void xfSubfileControl::SetGridLookupWork(xfGridLookupWork work) {
    TheLookupWork() = std::move(work);
}

void xfSubfileControl::SetServicesBarRefresh(std::function<void()> refresh) {
    TheBarRefresh() = std::move(refresh);
}

void xfSubfileControl::SetLookupThreadStarter(xfGridThreadStarter starter) {
    TheThreadStarter() = std::move(starter);
}

void xfSubfileControl::JoinLookupWorkers() {
    Workers().JoinAll();
}

std::vector<xfFieldCommand> xfSubfileControl::FindToolbarCommand(const xfGridLookupCopy& copy) {
    if (const xfGridLookupWork& work = TheLookupWork()) {
        return work(copy);
    }
    return LookUpToolbarCommands(copy);
}

void xfSubfileControl::RefreshServicesBar() {
    if (const std::function<void()>& refresh = TheBarRefresh()) {
        refresh();
    }
}

std::optional<std::wstring> xfSubfileControl::OpenEditorText(int row, int column) const {
    for (const xfSubfileEditControl* editor : viewport()->findChildren<xfSubfileEditControl*>()) {
        if (editor->GetRow() == row && editor->GetColumn() == column && editor->isVisible()) {
            return editor->CellText();
        }
    }
    return std::nullopt;
}

xfGridLookupCopy xfSubfileControl::TakeLookupCopy() {
    xfGridLookupCopy copy;
    if (m_subfile == nullptr) {
        return copy;
    }
    copy.recordCount = m_subfile->GetRowCount();
    const auto [row, column] = GetCurrentCell();
    if (row < 0) {
        return copy;
    }
    copy.record = GetRecordIndex(row, column);
    copy.fieldIndex = GetCellFieldIndex(row, column);
    xfFieldModel* rules = GetColumnFieldAt(copy.fieldIndex);
    xfFieldModel* cell = GetCellField(row, column);
    if (rules == nullptr) {
        rules = cell;
    }
    if (rules == nullptr) {
        return copy;
    }
    xfFieldSnapshot& snapshot = copy.field;
    const xfFormatHeader& header = xfScreenHeader(*m_subfile);
    snapshot.displayFile = header.displayFileName;
    snapshot.library = header.displayFileLibrary;
    snapshot.format = m_subfile->GetName();
    snapshot.field = rules->GetName();
    // An editor open on the cell holds what the user typed before it reaches the record: the screen shows it.
    const std::optional<std::wstring> typed = OpenEditorText(row, column);
    snapshot.shownText = typed ? *typed : xfScreenText(cell != nullptr ? *cell : *rules);
    snapshot.type = rules->GetDataType();
    snapshot.length = rules->GetLength();
    snapshot.decimals = rules->GetDecimals();
    if (const za400EnvironmentControl* environment = xfGetEnvironment()) {
        snapshot.commandsService = environment->GetSessionConfig().KVSCMD != 0;
        snapshot.linksService = environment->GetSessionConfig().KVDBLNKS != 0;
    }
    snapshot.hasCommands = rules->AllowsCommands() && rules->GetCommandFlag(1) > 0;
    snapshot.hasLinks = rules->AllowsCommands() && rules->GetCommandFlag(2) > 0;
    // The record's fields offer their values to a command's parameters.
    if (const xfSubfileRow* record = m_subfile->GetRow(copy.record)) {
        for (int f = 0; f < record->GetFieldCount(); ++f) {
            if (xfFieldModel* field = record->GetField(f)) {
                snapshot.screenFields.push_back({field->GetName(),
                                                 typed && field == cell ? *typed : xfScreenText(*field),
                                                 field->GetDataType(),
                                                 field->GetLength(), field->GetDecimals()});
            }
        }
    }
    TakeHiddenButtons(copy, row);
    return copy;
}

bool xfSubfileControl::ReadScreenValues(int id, const std::wstring& key, std::vector<std::wstring>& values) {
    const xfGridLookupCopy copy = TakeLookupCopy();
    if (copy.record < -1 || copy.record >= copy.recordCount || copy.field.field.empty()) {
        return false;
    }
    if (const std::optional<xfToolbarCommand> command = FindCatalogueCommand(id, key)) {
        std::vector<std::wstring> found;
        if (xfIsToolbarCommandApplicable(*command, copy.field) && xfCanRunCommand(*command, copy.field, found)) {
            values = std::move(found);
            return true;
        }
    }
    for (const std::vector<xfFieldCommand>* hidden : {&copy.hiddenCommandValues, &copy.hiddenLinkValues}) {
        for (const xfFieldCommand& command : *hidden) {
            if (command.id == id && command.key == key) {
                values = command.values;
                return true;
            }
        }
    }
    return false;
}

void xfSubfileControl::ScheduleCommandsLookup() {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment != nullptr && environment->GetOption(xfUiOption::DisableCmdSrvTimer) != 0) {
        RunLookupNow();
        return;
    }
    // A move within the delay starts the wait again: only the last of quick moves looks up.
    m_commandsTimer.Start(kLookupDelayMs, this);
}

void xfSubfileControl::StopCommandsTimer() {
    m_commandsTimer.Stop();
}

void xfSubfileControl::RunLookupNow() {
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr) {
        return;
    }
    const xfGridLookupCopy copy = TakeLookupCopy();
    // Whatever an earlier worker still has queued is for a record the user has left.
    ++*m_lookupAlive;
    environment->IncrementPendingLookups();
    std::optional<std::vector<xfFieldCommand>> pending = LookUp(*environment, copy, [this] {
        if (xfFormatJob* job = m_subfile != nullptr ? m_subfile->GetJob() : nullptr) {
            job->ClearPendingCommands();
        }
        RefreshServicesBar();
    });
    if (pending) {
        TakePendingCommands(std::move(*pending));
    }
}

void xfSubfileControl::OnTimer() {
    StopCommandsTimer();
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (GetWindow() == nullptr || m_subfile == nullptr || ServicesBar() == nullptr || environment == nullptr) {
        return;
    }
    environment->IncrementPendingLookups();
    if (xfFormatJob* job = m_subfile->GetJob()) {
        job->ClearPendingCommands();
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    const int ticket = ++*m_lookupAlive;
    std::function<void()> body = [environment, copy = TakeLookupCopy(), alive = std::weak_ptr<int>(m_lookupAlive),
                                  ticket, grid = this, done] {
        try {
            LookupWorker(environment, copy, alive, ticket, grid);
        } catch (...) {
            // Nothing leaves the worker: the section has restored what it took.
        }
        done->store(true);
    };
    try {
        RefreshServicesBar();
        const xfGridThreadStarter& starter = TheThreadStarter();
        std::thread thread = starter ? starter(std::move(body)) : std::thread(std::move(body));
        Workers().Add(std::move(thread), std::move(done));
    } catch (const std::exception& e) {
        // No worker will count this lookup down.
        environment->DecrementPendingLookups();
        xfTraceFormat(L"xfSubfileControl::OnTimer: no lookup worker (%s)", QString::fromUtf8(e.what()).toStdWString());
    } catch (...) {
        environment->DecrementPendingLookups();
        xfTrace(L"xfSubfileControl::OnTimer: no lookup worker");
    }
}

// ---------------------------------------------------------------------------
// Requery timer

void xfSubfileControl::StartRefreshTimer() {
    m_refreshTimer.Start(kRefreshDelayMs, this);
}

void xfSubfileControl::StopRefreshTimer() {
    m_refreshTimer.Stop();
}

void xfSubfileControl::OnRefreshTimer() {
    StopRefreshTimer();
    xfFormatViewport* view = GetOwner();
    if (!m_dependentQueries || m_subfile == nullptr || view == nullptr) {
        return;
    }
    // The queries name a subfile by its data structure, "KV" and the subfile's name.
    std::wstring name = m_subfile->GetName();
    if (!name.starts_with(L"KV")) {
        name = L"KV" + name;
    }
    // The visible query of every tab container of the form whose query refers to the subfile.
    view->RequeryDependentQueries(name);
}

// ---------------------------------------------------------------------------
// The window's timers

void xfSubfileControl::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id != 0 && (id == GetCommandsTimerId() || id == GetRefreshTimerId())) {
        OnWndTimer(id);
        return;
    }
    xfGridWnd::timerEvent(event);
}

int xfSubfileControl::FireTimerEvents(int timerId) {
    // The grid's own 1000 ms timer runs on the form's window.
    if (timerId == 0 || timerId != GetTimerId()) {
        return 0;
    }
    OnWndTimer(timerId);
    return 1;
}

void xfSubfileControl::OnWndTimer(int timerId) {
    if (m_subfile != nullptr) {
        (void)xfFireDueTimerEventsOnce(m_subfile->GetTimerEvents(),
                                       [this](xfTimerEvent& event) { return OnTimerEvent(event) != 0; });
    }
    // The program's clock decides whether a tick is the one the timer waited for.
    if (timerId == GetCommandsTimerId() && m_commandsTimer.IsDue()) {
        OnTimer();
    } else if (timerId == GetRefreshTimerId() && m_refreshTimer.IsDue()) {
        OnRefreshTimer();
    }
}

int xfSubfileControl::OnTimerEvent(xfTimerEvent& event) {
    if (event.GetKind() != xfTimerEvent::kPoll) {
        return 1;
    }
    // A cell's object on its way from the host: the event keeps the field, the grid row and column.
    auto* field = event.GetTarget<xfFieldModel>();
    if (field == nullptr || m_subfile == nullptr) {
        return 0;
    }
    const std::wstring reference = field->GetShownText();
    xfObjectURL object(reference, xfScreenHeader(*m_subfile).displayFileLibrary);
    std::wstring local;
    int kind = 0;
    // A copy already in the cache is taken as it is; otherwise the reference is resolved again.
    if (!xfCellObjectArrived(reference, xfScreenHeader(*m_subfile).displayFileLibrary, local) &&
        (object.Resolve(reference, local, kind) != xfObjectURL::kReady || local.empty())) {
        return 0;
    }
    field->SetObjectFile(local);
    const QModelIndex index = IndexOfCell(event.GetParam1(), static_cast<int>(event.GetParam2()));
    if (index.isValid()) {
        viewport()->update(visualRect(index));
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Model notifications and state

void xfSubfileControl::OnModelEvent(const xfModelMessage* message) {
    if (message == nullptr) {
        (void)DoDataExchange(0);
    } else if (message->GetMessageType() == xfMessageType::Subfile) {
        const auto* text = dynamic_cast<const xfSubfileTextMessage*>(message);
        if (text != nullptr && text->code == xfSubfileTextMessage::kOptionValue) {
            SetOptionOnSelectedRows(text->text);
        }
    }
    // Cells are composed at every paint: a changed value shows at the next one.
    viewport()->update();
}

int xfSubfileControl::UpdateState() {
    const bool shown = m_subfile != nullptr && m_subfile->IsDisplayed() != 0;
    if (shown) {
        xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
        facts.pendingScroll = false;
        setVisible(true);
        viewport()->update();
        if (facts.recordToShow > 1) {
            if (!facts.formAdjustment && m_subfile->GetGroupFieldCount() == 0) {
                for (int i = 0; i < m_subfile->GetRowCount(); ++i) {
                    const xfSubfileRow* row = m_subfile->GetRow(i);
                    if (row != nullptr && row->GetRecordNumber() == facts.recordToShow) {
                        SetTopRow(m_flat ? i + kFlatFirstDataRow : (i + 1) * m_rowsPerRecord);
                        break;
                    }
                }
            }
            AdjustFormAroundGrid();
        }
    } else {
        setVisible(false);
    }
    m_readOnly = m_subfile != nullptr && m_subfile->IsProtected() != 0;
    // A window's list waits while another window of the screen is the current one.
    bool enabled = true;
    if (const xfFormatModel* master = m_subfile != nullptr ? m_subfile->GetMasterFormat() : nullptr) {
        const xfFormatModel* current = master->GetJob() != nullptr ? master->GetCurrentFormat() : nullptr;
        enabled = master->IsWindow() == 0 || current == nullptr || current == master;
    }
    setEnabled(enabled);
    return 1;
}

void xfSubfileControl::AdjustFormAroundGrid() {
    xfSubfileGridFacts& facts = m_subfile->GetGridFacts();
    if (facts.firstRecordValue < 0 && facts.lastRecordValue < 0) {
        return;
    }
    xfFormatModel* master = m_subfile->GetMasterFormat();
    const auto find = [master](const std::wstring& name) -> xfFieldModel* {
        const std::size_t dot = name.find(L'.');
        if (master == nullptr || dot == std::wstring::npos) {
            return nullptr;
        }
        return master->FindFormatField(std::wstring_view(name).substr(0, dot),
                                       std::wstring_view(name).substr(dot + 1));
    };
    const int first = m_subfile->GetPosY();
    const int own = first + std::max(m_subfile->GetSizeY(), 1) - 1;
    int bottom = own;
    const auto consider = [&](const std::wstring& name, int below) {
        const xfFieldModel* field = find(name);
        if (field == nullptr || field->GetHiddenFlag() != 0 || field->GetComponentKind() == kNoCellKind ||
            field->GetPosY() < first || (below >= 0 && field->GetPosY() <= below)) {
            return;
        }
        const int last = field->GetPosY() + std::max(field->GetSizeY(), 1) - 1;
        if (bottom == own || last > bottom) {
            bottom = last;
        }
    };
    for (auto it = facts.overlapNames.rbegin(); it != facts.overlapNames.rend(); ++it) {
        consider(*it, -1);
    }
    if (facts.lastRecordValue == facts.firstRecordValue + 1) {
        for (auto it = facts.secondNames.rbegin(); it != facts.secondNames.rend(); ++it) {
            consider(*it, facts.firstRecordValue);
        }
    }
    if (xfFormatViewport* view = GetOwner()) {
        for (const std::wstring& name : facts.hideNames) {
            const xfFieldModel* field = find(name);
            for (const auto& component : view->GetComponents()) {
                if (field != nullptr && component->GetModel() == field && component->GetWidget() != nullptr) {
                    component->GetWidget()->hide();
                }
            }
        }
    }
    facts.overlapNames.clear();
    if (bottom == own) {
        return;
    }
    // The grid follows the rows it gains or loses: down when it grows, up with its top when it shrinks.
    const int moved = (bottom - own) * kPixelsPerRow;
    xfPixelRect rect = m_subfile->GetPixelRect();
    rect.bottom += moved;
    if (moved < 0) {
        rect.top += moved;
    }
    facts.overrideRect = rect;
    facts.hasOverrideRect = true;
    if (const xfFormatViewport* view = GetOwner(); view != nullptr && view->GetWindow() != nullptr &&
                                                   view->GetWindow()->isVisible()) {
        Reposition();
    }
}
