// The subfile grid's timers and hooks on a form of its own: the 50 ms commands lookup and its worker, the
// 1000 ms re-run of dependent queries, the model's timer events, the form adjustment around the grid, the
// selection-edge hit test and the drops it takes. Time is the program's clock, moved by the tests; ticks
// are sent as the window's timer events.
#include "../controls/kvRecordingBar.h"
#include "FieldCommands.h"
#include "kvGridScreen.h"
#include "xfClock.h"
#include "xfFormatJob.h"
#include "xfJobModel.h"
#include "xfTimerEvent.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace {

using namespace std::chrono_literals;
using kvtest::GridField;

// In the grid these are columns 1 to 3 in this order, and the first record is on row 2. Cell (3,
// 2) is therefore the second record's NAME, with the text NAME2, and (4, 3) is AMOUNT3.
const std::vector<GridField> kFields = {
    {L"CODE", L'A', 1, 6, 1, 2},
    {L"NAME", L'A', 1, 20, 1, 10},
    {L"AMOUNT", L'N', 2, 9, 1, 32},
};

// A form view that records the names its dependent queries are re-run for.
class RecordingView final : public xfFormatViewport {
public:
    // Only notes the name and does not call the base class, so no query is run in these tests.
    void RequeryDependentQueries(const std::wstring& name) override { names.push_back(name); }
    std::vector<std::wstring> names;
};

// A catalogue whose drag-and-drop list has a command for every field.
class DragCatalogue final : public xfCommandCatalogue {
public:
    // The object registers itself as the program's catalogue for as long as it lives. The
    // destructor sets none rather than an earlier one, so two of these must not be nested.
    DragCatalogue() { xfSetCommandCatalogue(this); }
    ~DragCatalogue() { xfSetCommandCatalogue(nullptr); }
    // A copy would unregister the catalogue in its destructor while the first object is still in
    // use.
    DragCatalogue(const DragCatalogue&) = delete;
    DragCatalogue& operator=(const DragCatalogue&) = delete;
    // Decides by the category alone and never calls the predicate, so with this catalogue every
    // field has a drag command.
    bool AnyCommand(std::wstring_view category,
                    const std::function<bool(const xfCommandRule&)>&) const override {
        return category == L"2";
    }
    bool HasCommandKey(std::wstring_view) const override { return false; }
};

// Builds the grid on a plain window with a recording view, under a clock that moves only when a
// test advances it. Timers do nothing by themselves here: a test moves the clock, then sends the
// tick with Tick.
class GridTimers : public kvtest::GridScreenTest {
protected:
    void TearDown() override {
        // Joined first, because a worker may still be inside the lookup function that the next
        // line removes. The hooks are static and would otherwise reach into the next test. Answers
        // still queued are then delivered before the base class takes the screen down.
        xfSubfileControl::JoinLookupWorkers();
        xfSubfileControl::SetGridLookupWork(nullptr);
        xfSubfileControl::SetLookupThreadStarter(nullptr);
        xfSubfileControl::SetKeyStateQuery(nullptr);
        QCoreApplication::processEvents();
        kvtest::GridScreenTest::TearDown();
    }
    // The list of three records on a form whose view records the queries it re-runs.
    xfSubfileControl* ShowList(int records = 3) {
        MakeSubfile(kFields);
        AddRecords(records);
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        auto made = std::make_unique<RecordingView>();
        // The view takes ownership under its base type, so the raw pointer is kept here to read
        // the recorded names; it is good only while this view lives.
        recording = made.get();
        view = std::move(made);
        view->SetWindow(window.get());
        view->SetModel(&master);
        view->CreateController();
        view->MeasureCellSize();
        grid = xfSubfileGridOf(view->CreateSubfileView(*subfile));
        window->show();
        QCoreApplication::processEvents();
        return grid;
    }
    // One tick of a timer of the grid's window, as the window gets it.
    void Tick(QObject* receiver, int id) {
        // An id of 0 is a timer that does not exist. A failure here leaves only Tick, not the test
        // that called it.
        ASSERT_NE(id, 0);
        QTimerEvent event(id);
        // Delivered directly, without waiting for real time; whether anything is due is decided by
        // the manual clock.
        QCoreApplication::sendEvent(receiver, &event);
    }
    // The commands lock is free again.
    static bool LockFree() {
        std::mutex& lock = za400EnvironmentControl::GetCommandsLock();
        // try_lock on a std::mutex that the calling thread already holds is undefined, so this may
        // be asked only where the test's thread does not hold the lock.
        if (!lock.try_lock()) {
            return false;
        }
        lock.unlock();
        return true;
    }

    // Must stand before scopedClock, which is built on it and has to be destroyed before it.
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    kvtest::FrameWithBar frame;
    RecordingView* recording = nullptr;
};

TEST_F(GridTimers, QuickMovesLookUpOnceAndTheOptionLooksUpAtEveryMove) {
    ASSERT_NE(ShowList(), nullptr);
    // Atomic because the lookup function runs on a worker thread. The plain string beside it is
    // read only after the workers are joined.
    std::atomic<int> lookups{0};
    std::wstring looked;
    xfSubfileControl::SetGridLookupWork([&](const xfGridLookupCopy& copy) {
        ++lookups;
        looked = copy.field.field + L"/" + copy.field.shownText;
        return std::vector<xfFieldCommand>{};
    });
    // Each move of the current cell schedules the lookup.
    grid->SetCurrentCell(2, 1);
    clock.Advance(30ms);
    grid->SetCurrentCell(3, 2);
    clock.Advance(30ms);
    // 60 ms after the first move, 30 after the second: the wait started again.
    Tick(grid, grid->GetCommandsTimerId());
    // Joining before the count is read makes sure that a lookup started too early would be seen.
    xfSubfileControl::JoinLookupWorkers();
    EXPECT_EQ(lookups.load(), 0);
    EXPECT_TRUE(grid->IsCommandsTimerRunning());
    // Now 80 ms after the first move and 50 ms after the second, which is exactly the wait, so
    // this tick starts the one lookup, and it is for the last cell.
    clock.Advance(20ms);
    Tick(grid, grid->GetCommandsTimerId());
    xfSubfileControl::JoinLookupWorkers();
    EXPECT_EQ(lookups.load(), 1);
    EXPECT_EQ(looked, L"NAME/NAME2");
    EXPECT_FALSE(grid->IsCommandsTimerRunning()) << "one-shot";

    env.SetOption(xfUiOption::DisableCmdSrvTimer, 1);
    // With the timer off, this call looks up inside itself and so does the move below: one lookup
    // from before and two now make 3. No join is needed because no worker takes part.
    grid->ScheduleCommandsLookup();
    grid->SetCurrentCell(4, 3);
    EXPECT_EQ(lookups.load(), 3) << "each move looks up at once";
    EXPECT_EQ(looked, L"AMOUNT/AMOUNT3");
    EXPECT_FALSE(grid->IsCommandsTimerRunning());
    EXPECT_EQ(env.GetPendingLookups(), 0);
    EXPECT_EQ(env.IsLookupRunning(), 0);
}

TEST_F(GridTimers, EveryLookupPathGivesBackTheCountTheBusyFlagAndTheLock) {
    ASSERT_NE(ShowList(), nullptr);
    grid->SetCurrentCell(2, 2);
    enum class Work { Returns, ThrowsStd, ThrowsOther };
    // Each case picks the way the lookup is started and the way it ends. runs tells whether the
    // lookup function is expected to be reached at all.
    struct Case {
        const char* what;
        bool immediate;
        Work work;
        int otherPending; // lookups of other fields still pending
        bool startFails;
        bool runs;
    };
    const Case cases[] = {
        {"worker", false, Work::Returns, 0, false, true},
        {"worker, throwing lookup", false, Work::ThrowsStd, 0, false, true},
        {"worker, lookup throwing anything", false, Work::ThrowsOther, 0, false, true},
        {"worker, a newer lookup pending", false, Work::Returns, 1, false, false},
        {"worker that cannot start", false, Work::Returns, 0, true, false},
        {"at once", true, Work::Returns, 0, false, true},
        {"at once, throwing lookup", true, Work::ThrowsStd, 0, false, true},
        {"at once, lookup throwing anything", true, Work::ThrowsOther, 0, false, true},
        {"at once, a newer lookup pending", true, Work::Returns, 1, false, false},
    };
    // Gives the flag a known start, so that a 0 at the end of the first case is a result of that
    // case.
    env.SetLookupRunning(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> runs{0};
        // -1 stands for a function that was never called, which a plain 0 could not be told from
        // "called while not busy".
        std::atomic<int> busyInside{-1};
        // The function refers to variables of this pass of the loop, so its worker has to be
        // joined before the pass ends, and each pass sets a new one.
        xfSubfileControl::SetGridLookupWork([&](const xfGridLookupCopy&) -> std::vector<xfFieldCommand> {
            ++runs;
            busyInside = env.IsLookupRunning();
            if (c.work == Work::ThrowsStd) {
                throw std::runtime_error("catalogue gone");
            }
            if (c.work == Work::ThrowsOther) {
                // An int is not a std::exception, so a handler for that type alone would miss it,
                // and an exception that leaves a thread's function ends the whole process.
                throw 42;
            }
            return {};
        });
        // Both branches are given the same type because the conditional operator cannot combine a
        // lambda with an empty starter. The empty one leaves the usual way of starting a thread in
        // force.
        xfSubfileControl::SetLookupThreadStarter(
            c.startFails ? xfGridThreadStarter([](std::function<void()>) -> std::thread {
                // The same kind of error std::thread raises when the system has no thread to give.
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            })
                         : xfGridThreadStarter());
        // A count left by another field makes the lookup of this case outdated: it ends without
        // calling the function, on the worker as well as at once.
        for (int i = 0; i < c.otherPending; ++i) {
            env.IncrementPendingLookups();
        }
        env.SetOption(xfUiOption::DisableCmdSrvTimer, c.immediate ? 1 : 0);
        grid->ScheduleCommandsLookup();
        if (!c.immediate) {
            clock.Advance(50ms);
            Tick(grid, grid->GetCommandsTimerId());
            xfSubfileControl::JoinLookupWorkers();
        }
        EXPECT_EQ(runs.load(), c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(busyInside.load(), 1) << "busy while looking up";
        }
        // Only the lookup's own count may go: with one other pending the result must be 1, neither
        // 0 nor 2.
        EXPECT_EQ(env.GetPendingLookups(), c.otherPending);
        EXPECT_EQ(env.IsLookupRunning(), 0);
        EXPECT_TRUE(LockFree());
        // Takes off what this case added, so the next one starts from zero again.
        for (int i = 0; i < c.otherPending; ++i) {
            env.DecrementPendingLookups();
        }
    }
}

// Two promises fix the order of the threads: entered tells the test that the worker is inside the
// lookup, release lets the worker go on once the grid is gone.
TEST_F(GridTimers, TheGridGoesWhileASlowLookupRunsOnItsCopy) {
    ASSERT_NE(ShowList(), nullptr);
    std::promise<void> entered;
    std::future<void> enteredFuture = entered.get_future();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    xfGridLookupCopy seen;
    xfSubfileControl::SetGridLookupWork([&](const xfGridLookupCopy& copy) {
        // A promise can be set only once, so this also relies on the move and the explicit
        // schedule below leading to a single lookup.
        entered.set_value();
        released.wait();
        // Read only after the wait, when rows, grid and subfile are already deleted; the values
        // can be right only if the copy holds its own data.
        seen = copy;
        xfFieldCommand command;
        command.caption = L"Copia cliente";
        return std::vector<xfFieldCommand>{command};
    });
    grid->SetCurrentCell(3, 2);
    grid->ScheduleCommandsLookup();
    clock.Advance(50ms);
    Tick(grid, grid->GetCommandsTimerId());
    // Without this wait the deletions could come before the lookup begins, and the test would no
    // longer show what it is for.
    enteredFuture.wait();
    // An answer rebuilds the screen meanwhile: the records are replaced, then the grid and its subfile go.
    subfile->DeleteAllRows();
    AddRecords(5);
    view->DestroyComponents();
    // The fixture's pointers are cleared along with the objects they point to, so nothing later
    // follows them.
    grid = nullptr;
    master.DeleteContainedModels();
    subfile = nullptr;
    // Must come before the join, which would otherwise wait forever for a worker that is itself
    // waiting.
    release.set_value();
    xfSubfileControl::JoinLookupWorkers();
    // The lookup's answer comes through the queue and finds no grid to take it.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.record, 1);
    // Three is the number of records when the lookup began, not the five added while it ran.
    EXPECT_EQ(seen.recordCount, 3);
    EXPECT_EQ(seen.field.field, L"NAME");
    EXPECT_EQ(seen.field.shownText, L"NAME2");
    ASSERT_EQ(seen.field.screenFields.size(), 3U);
    EXPECT_EQ(seen.field.screenFields[0].shownText, L"CODE2");
    EXPECT_EQ(env.GetPendingLookups(), 0);
    EXPECT_EQ(env.IsLookupRunning(), 0);
    EXPECT_TRUE(LockFree());
}

// A worker's answer for a record the user has left comes through the queue after the lookup of the record
// moved to has begun: the job keeps the newest record's commands, and the older answer offers nothing
// meanwhile, so a bar button never runs a command with the key of the record left.
TEST_F(GridTimers, AnOlderLookupsAnswerNeverReplacesTheNewestRecordsCommands) {
    ASSERT_NE(ShowList(), nullptr);
    xfJobModel job;
    master.SetJobLink(&job);
    subfile->SetJobLink(&job);
    // The job is a local of this test, while master and the subfile hold a pointer to it. Being
    // declared after the job, this object is destroyed first and takes the links off, also when an
    // ASSERT leaves the test early.
    struct Unlink {
        xfFormatModel& master;
        xfSubfileModelEx*& subfile;
        ~Unlink() {
            subfile->SetJobLink(nullptr);
            master.SetJobLink(nullptr);
        }
    } unlink{master, subfile};
    // Each lookup offers one command with the looked-up cell's text; the workers wait to be run by the test.
    xfSubfileControl::SetGridLookupWork([](const xfGridLookupCopy& copy) {
        xfFieldCommand command;
        command.id = 15005;
        command.values = {copy.field.shownText};
        return std::vector<xfFieldCommand>{command};
    });
    std::vector<std::function<void()>> held;
    // Keeps the worker's body and returns a thread that runs nothing, so there is nothing to join.
    // The test calls the body itself, which lets it choose the moment a lookup ends.
    xfSubfileControl::SetLookupThreadStarter([&held](std::function<void()> body) {
        held.push_back(std::move(body));
        return std::thread();
    });
    // All values of the commands the job now holds, in order; as each command carries the text of
    // its cell, they tell whose answer was taken.
    const auto offered = [&job] {
        std::vector<std::wstring> values;
        for (const xfFieldCommand& command : job.GetPendingCommands()) {
            values.insert(values.end(), command.values.begin(), command.values.end());
        }
        return values;
    };
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "the newer lookup at once" : "the newer lookup on a worker");
        // Both passes share the job and the list of bodies, so what the first pass left has to go.
        held.clear();
        job.ClearPendingCommands();
        env.SetOption(xfUiOption::DisableCmdSrvTimer, 0);
        // The user is on record 2: its lookup's worker ends, its answer still queued.
        grid->SetCurrentCell(3, 2);
        clock.Advance(50ms);
        Tick(grid, grid->GetCommandsTimerId());
        ASSERT_EQ(held.size(), 1U);
        // Runs the lookup for NAME2 to its end, but its answer is only queued and stays so until
        // processEvents.
        held[0]();
        // Then on record 3.
        env.SetOption(xfUiOption::DisableCmdSrvTimer, atOnce ? 1 : 0);
        // With the timer off, NAME3 is looked up inside this call, so its commands are already in
        // place when the older answer is delivered. Otherwise the move only starts the wait.
        grid->SetCurrentCell(4, 2);
        if (!atOnce) {
            clock.Advance(50ms);
            Tick(grid, grid->GetCommandsTimerId());
            ASSERT_EQ(held.size(), 2U);
        }
        // Record 2's answer arrives here. It must neither replace NAME3 nor be offered while
        // record 3's lookup is still held back.
        QCoreApplication::processEvents();
        if (!atOnce) {
            EXPECT_EQ(offered(), std::vector<std::wstring>{}) << "record 2's answer came while record 3's ran";
            held[1]();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(offered(), std::vector<std::wstring>{L"NAME3"});
    }
}

TEST_F(GridTimers, TheRequeryTimerReRunsTheQueriesNamedAfterTheSubfile) {
    ASSERT_NE(ShowList(), nullptr);
    struct Case {
        const char* what;
        const wchar_t* subfileName;
        bool dependent;
        std::vector<std::wstring> requeried;
    };
    const Case cases[] = {
        {"KV put in front", L"CUSTSFL", true, {L"KVCUSTSFL"}},
        {"KV already there", L"KVORDSFL", true, {L"KVORDSFL"}},
        {"no dependent queries", L"CUSTSFL", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recording view is shared by the cases, so names from the case before are dropped.
        recording->names.clear();
        subfile->SetName(c.subfileName);
        grid->SetDependentQueries(c.dependent);
        grid->StartRefreshTimer();
        clock.Advance(600ms);
        // The current record changed again: the second starts the wait anew.
        grid->StartRefreshTimer();
        // 1200 ms after the first start but only 600 ms after the second, so this tick must not
        // fire; the 400 ms that follow complete the 1000.
        clock.Advance(600ms);
        Tick(grid, grid->GetRefreshTimerId());
        EXPECT_TRUE(recording->names.empty());
        clock.Advance(400ms);
        Tick(grid, grid->GetRefreshTimerId());
        // Without dependent queries the list stays empty, yet the timer still stops.
        EXPECT_EQ(recording->names, c.requeried);
        EXPECT_FALSE(grid->IsRefreshTimerRunning()) << "one-shot";
    }
}

TEST_F(GridTimers, TheFormsTimerFiresTheSubfilesDueEventsThroughTheGrid) {
    ASSERT_NE(ShowList(), nullptr);
    xfTimerEventList& events = subfile->GetTimerEvents();
    // A message poll counts as done; a cell's object is done once its local file is there, and stays
    // while it is still on its way.
    xfFieldModel* arrived = subfile->GetRow(0)->GetField(1);
    xfFieldModel* waiting = subfile->GetRow(1)->GetField(1);
    // Only this field gets a link to an object. The field of the second record has no local file,
    // so its poll cannot be finished.
    subfile->GetRow(0)->SetFieldValue(arrived, L"NOTES://archive/doc1", false);
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kMessagePoll, 0, 0, nullptr, 1, 0, 0));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kPoll, 2, 2, arrived, 1, 0, 0));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kPoll, 3, 2, waiting, 1, 0, 0));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kPoll, 3, 2, nullptr, 1, 0, 0));
    // Enough for all four events to be due, so those that stay do so because their object is not
    // there and not because of their time.
    clock.Advance(2s);
    // The grid's own 1000 ms timer runs on the form's window, whose controller hands it to the grid.
    Tick(window.get(), grid->GetTimerId());
    // The message poll and the arrived cell's poll are gone; the two that remain keep the order
    // they were added in. The size is asserted because the lines below index the list.
    ASSERT_EQ(events.GetSize(), 2U);
    EXPECT_EQ(events[0]->GetTarget<xfFieldModel>(), waiting);
    EXPECT_EQ(events[1]->GetTarget<xfFieldModel>(), nullptr);
    EXPECT_FALSE(arrived->GetObjectFile().empty());
    EXPECT_TRUE(waiting->GetObjectFile().empty());
}

// A new load of the rows while a cell's object is on its way: the poll for the old row's field goes with
// the rows, and the grid's timer never reaches the field.
TEST_F(GridTimers, APollForACellGoesWithTheRowsWhenTheyLoadAgain) {
    ASSERT_NE(ShowList(), nullptr);
    xfTimerEventList& events = subfile->GetTimerEvents();
    // Belongs to a row, so the pointer must not be used after DeleteAllRows below.
    xfFieldModel* waiting = subfile->GetRow(1)->GetField(1);
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kMessagePoll, 0, 0, nullptr, 1, 0, 0));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kPoll, 1, 1, waiting, 1, 0, 0));
    subfile->DeleteAllRows();
    // The poll that pointed to a field of the deleted rows has gone with them; the message poll
    // has no target and stays until the tick finishes it.
    ASSERT_EQ(events.GetSize(), 1U);
    EXPECT_EQ(events[0]->GetKind(), xfTimerEvent::kMessagePoll);
    clock.Advance(2s);
    Tick(window.get(), grid->GetTimerId());
    EXPECT_TRUE(events.IsEmpty());
}

TEST_F(GridTimers, AModelNotificationWithoutAMessageLoadsTheRowsAgain) {
    ASSERT_NE(ShowList(), nullptr);
    const int before = grid->GetRowCount();
    AddRecords(2);
    // The new records are so far only in the subfile; a null message is what makes the grid load
    // its rows again.
    grid->OnModelEvent(nullptr);
    EXPECT_EQ(grid->GetRowCount(), before + 2);
}

TEST_F(GridTimers, TheFormAroundTheGridMovesItsEdgeOverTheOverlappingFields) {
    // Forty records leave enough rows below record 20 for it to be scrolled to the top.
    ASSERT_NE(ShowList(40), nullptr);
    // The control record's fields around the subfile, rows 5 to 16.
    auto control = std::make_unique<xfFormatModel>();
    control->SetName(L"KVCTL");
    struct Placed {
        const wchar_t* name;
        int row;
        int hidden;
        int kind;
    };
    for (const Placed& p :
         {Placed{L"BELOW", 18, 0, 1}, Placed{L"INSIDE", 14, 0, 1}, Placed{L"HIDDEN", 19, 1, 1},
          Placed{L"NOCELL", 19, 0, 805}, Placed{L"ABOVE", 3, 0, 1}, Placed{L"FAR", 20, 0, 1}}) {
        auto field = std::make_unique<xfFieldModel>(p.name, L'A');
        field->SetPosY(p.row);
        field->SetSizeY(1);
        field->SetHiddenFlag(p.hidden);
        field->SetComponentKind(p.kind);
        control->AddFieldModel(std::move(field));
    }
    master.AddFormatModel(std::move(control));
    // Taken before any override, as the base for all the expected rectangles.
    const xfPixelRect own = subfile->GetPixelRect();
    subfile->SetDisplayed(1);
    struct Case {
        const char* what;
        std::vector<std::wstring> overlap;
        std::vector<std::wstring> second;
        int first;
        int last;
        int rows; // display rows gained (lost when negative); 0 for no override
    };
    // The expected rows are the field's row less 16, the subfile's last row: BELOW at 18 gives 2,
    // INSIDE at 14 gives -2, FAR at 20 gives 4. With several names the lowest field decides. The
    // second list counts for the values 10 and 11, but not for 10 and 15, nor for 20 and 21.
    const Case cases[] = {
        {"a field below grows the grid", {L"KVCTL.BELOW"}, {}, 0, 5, 2},
        {"a field inside moves it up", {L"KVCTL.INSIDE"}, {}, 0, 5, -2},
        {"the lowest of several", {L"KVCTL.BELOW", L"KVCTL.INSIDE"}, {}, 0, 5, 2},
        {"hidden field", {L"KVCTL.HIDDEN"}, {}, 0, 5, 0},
        {"field of no cell", {L"KVCTL.NOCELL"}, {}, 0, 5, 0},
        {"field above the subfile", {L"KVCTL.ABOVE"}, {}, 0, 5, 0},
        {"name without its format", {L"BELOW"}, {}, 0, 5, 0},
        {"second list when the last record follows the first", {}, {L"KVCTL.FAR"}, 10, 11, 4},
        {"second list only below the first record value", {}, {L"KVCTL.FAR"}, 20, 21, 0},
        {"second list otherwise ignored", {}, {L"KVCTL.FAR"}, 10, 15, 0},
        {"no record values", {L"KVCTL.BELOW"}, {}, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xfSubfileGridFacts& facts = subfile->GetGridFacts();
        // The facts live in the subfile and last from case to case, so the override and the scroll
        // request are set anew each time.
        facts.hasOverrideRect = false;
        facts.recordToShow = 20;
        facts.pendingScroll = true;
        facts.overlapNames = c.overlap;
        facts.secondNames = c.second;
        facts.firstRecordValue = c.first;
        facts.lastRecordValue = c.last;
        EXPECT_EQ(grid->UpdateState(), 1);
        EXPECT_FALSE(facts.pendingScroll);
        EXPECT_TRUE(grid->isVisible());
        // Record numbers count from 1, so record 20 stands 19 rows below the first data row.
        EXPECT_EQ(grid->GetTopRow(), 19 + kFlatFirstDataRow) << "record 20 at the top";
        // The names are used up by the update when there are record values. Without them, in the
        // last case, nothing is placed.
        if (c.first >= 0 || c.last >= 0) {
            EXPECT_TRUE(facts.overlapNames.empty());
        }
        EXPECT_EQ(facts.hasOverrideRect, c.rows != 0);
        if (c.rows != 0) {
            EXPECT_EQ(facts.overrideRect.left, own.left);
            EXPECT_EQ(facts.overrideRect.right, own.right);
            EXPECT_EQ(facts.overrideRect.bottom, own.bottom + 12 * c.rows);
            // A display row is 12 pixels high. Two rows gained lower the bottom by 24 and leave
            // the top alone, so the grid grows; two rows lost raise both edges by 24, so it moves
            // up at the same height.
            EXPECT_EQ(facts.overrideRect.top, c.rows < 0 ? own.top + 12 * c.rows : own.top);
            // The splitter that holds the grid.
            EXPECT_EQ(grid->parentWidget()->geometry().bottom() + 1, facts.overrideRect.bottom)
                << "placed there at once";
        }
    }
    // A subfile that left the screen leaves with its grid.
    subfile->SetDisplayed(0);
    // The flag alone does not hide the grid; it takes effect with the next update.
    grid->UpdateState();
    EXPECT_FALSE(grid->isVisible());
}

TEST_F(GridTimers, TheSelectionEdgeAnswersOnlyWhereADragCanStart) {
    ASSERT_NE(ShowList(), nullptr);
    {
        // The catalogue is needed only while the flags are worked out. The field keeps them after
        // the block, which makes column 2 the one with a drag setting and leaves column 1 without.
        DragCatalogue catalogue;
        grid->GetColumnFieldAt(grid->GetCellFieldIndex(2, 2))->UpdateCommonActionFlags();
    }
    struct Case {
        const char* what;
        bool frame;
        bool fill;
        int row;
        int column;
        int current; // the current cell's column, on row 2
        enum Where { Left, BottomRight, Centre } where;
        int expected;
    };
    const Case cases[] = {
        {"options off", false, false, 2, 2, 2, Case::Left, 0},
        {"a column heading", true, false, 0, 2, 2, Case::Centre, 5},
        {"the edge of a field with a drag setting", true, false, 2, 2, 2, Case::Left, 5},
        {"the fill handle", true, true, 2, 2, 2, Case::BottomRight, 6},
        {"the corner without the fill handle", true, false, 2, 2, 2, Case::BottomRight, 5},
        {"inside the cell", true, true, 2, 2, 2, Case::Centre, 0},
        {"the edge of a field without one", true, true, 2, 1, 1, Case::Left, 0},
        {"a cell outside the selection", true, false, 3, 2, 2, Case::Left, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves just this one cell selected, so the case on row 3 asks about a cell outside the
        // selection.
        grid->SetCurrentCell(2, c.current);
        grid->SetSelectionEdgeOptions(c.frame, c.fill);
        // Heading rows lie above the first data row and are not asked for through visualRect here,
        // so the heading case gets a rectangle of its own.
        const QRect cell = c.row >= grid->GetFirstDataRow()
                               ? grid->visualRect(grid->IndexOfCell(c.row, c.column))
                               : QRect(0, 0, 60, 16);
        // The edge points lie one pixel inside the cell. At the bottom right corner the fill
        // handle comes first, with 6; when it is off, the same point counts as the edge and gives
        // 5.
        const QPoint point = c.where == Case::Left          ? QPoint(cell.left() + 1, cell.center().y())
                             : c.where == Case::BottomRight ? cell.bottomRight() - QPoint(1, 1)
                                                            : cell.center();
        EXPECT_EQ(grid->HitTestSelectionEdge(c.row, c.column, point, cell), c.expected);
    }
}

TEST_F(GridTimers, OnlyThisProgramsDragsOfCommandsDropOnTheGrid) {
    struct Case {
        bool own;
        bool commands;
        bool accepted;
    };
    // All four combinations: the drag must be the program's own and must also carry the commands
    // format.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                          Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.own) + std::to_string(c.commands));
        QMimeData data;
        // The file name is there as plain text in every case, so text alone is shown not to be
        // enough.
        data.setText(QStringLiteral("/tmp/KVC1234.tmp"));
        if (c.commands) {
            data.setData(QString::fromLatin1(kDropCommandsMimeType), QByteArray("/tmp/KVC1234.tmp"));
        }
        EXPECT_EQ(xfSubfileControl::AcceptsDrop(c.own, &data), c.accepted);
    }

    ASSERT_NE(ShowList(), nullptr);
    // Without this the refusals below would prove nothing, as a viewport that takes no drops
    // refuses them all.
    ASSERT_TRUE(grid->viewport()->acceptDrops());
    int asked = 0;
    // Counts the questions about the keys; the count must stay 0, so a foreign drag is turned away
    // before the keys are even looked at.
    xfSubfileControl::SetKeyStateQuery([&] {
        ++asked;
        return false;
    });
    // Another program drops the name of a commands file on a cell: refused at every step, nothing runs.
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(kDropCommandsMimeType), QByteArray("/tmp/KVC1234.tmp"));
    foreign.setText(QStringLiteral("/tmp/KVC1234.tmp"));
    const QPoint cell = grid->visualRect(grid->IndexOfCell(2, 2)).center();
    // The program has started no drag of its own, so these events count as coming from outside.
    // Enter, move and drop are each sent, because each has to refuse by itself.
    QDragEnterEvent enter(cell, Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(cell, Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(cell), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(asked, 0);
}

TEST_F(GridTimers, TabAndCtrlOverTheGridBringTheNextSessionForward) {
    ASSERT_NE(ShowList(), nullptr);
    {
        DragCatalogue catalogue;
        grid->GetColumnFieldAt(grid->GetCellFieldIndex(2, 2))->UpdateCommonActionFlags();
    }
    QMdiSubWindow* first = frame.area->addSubWindow(new QWidget);
    QMdiSubWindow* second = frame.area->addSubWindow(new QWidget);
    frame.window.show();
    first->show();
    second->show();
    // Set by hand after both windows are shown, so the starting session does not depend on the
    // order of showing.
    frame.area->setActiveSubWindow(first);
    bool held = false;
    // The function reads held at each call, so changing the variable below is enough to press the
    // keys.
    xfSubfileControl::SetKeyStateQuery([&] { return held; });
    struct Case {
        const char* what;
        int row;
        int column;
        int answer;
    };
    for (const Case& c :
         {Case{"a column with a drag setting", 2, 2, 1}, Case{"a column without one", 2, 1, 0},
          Case{"outside the grid", 9999, 2, 0}, Case{"no cell", -1, -1, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid->OnDragQueryKey(c.row, c.column), c.answer);
    }
    // With the keys up, the four questions only give answers and no session changes.
    EXPECT_EQ(frame.area->activeSubWindow(), first);
    held = true;
    // Column 1 has no drag setting and answered 0 before; with the keys held the answer is 1 and
    // the next session comes forward.
    EXPECT_EQ(grid->OnDragQueryKey(2, 1), 1);
    EXPECT_EQ(frame.area->activeSubWindow(), second);
}

TEST_F(GridTimers, TheGridsOwnDragEndsWithItsDropText) {
    ASSERT_NE(ShowList(), nullptr);
    grid->SetCurrentCell(2, 2);
    frame.bar.dragged = true;
    // Gives the drop a running timer to stop; without it the check below would pass on its own.
    grid->ScheduleCommandsLookup();
    ASSERT_EQ(grid->AcceptDropText(L"/tmp/KVC0001.tmp"), 1);
    QMimeData data;
    // OnDrop fills the data it is given with the accepted text and then forgets that text, so a
    // second call answers 0 and adds no format.
    EXPECT_EQ(grid->OnDrop(data), 1);
    EXPECT_EQ(xfDropCommandsText(data), L"/tmp/KVC0001.tmp");
    EXPECT_FALSE(frame.bar.dragged) << "the commands drag ended";
    EXPECT_FALSE(grid->IsCommandsTimerRunning());
    EXPECT_TRUE(grid->RenderDragText().empty());
    QMimeData nothing;
    EXPECT_EQ(grid->OnDrop(nothing), 0);
    EXPECT_FALSE(nothing.hasFormat(QString::fromLatin1(kDropCommandsMimeType)));
}

TEST_F(GridTimers, RangeSelectionAndDeactivationMarkTheGrid) {
    ASSERT_NE(ShowList(), nullptr);
    const QPoint cell = grid->visualRect(grid->IndexOfCell(2, 2)).center();
    // The last button argument is the state after the event: the left button on the press, none on
    // the release.
    QMouseEvent press(QEvent::MouseButtonPress, cell, grid->viewport()->mapToGlobal(cell), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    EXPECT_TRUE(grid->IsSelecting());
    QMouseEvent release(QEvent::MouseButtonRelease, cell, grid->viewport()->mapToGlobal(cell), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    EXPECT_FALSE(grid->IsSelecting());

    grid->ScheduleCommandsLookup();
    ASSERT_TRUE(grid->IsCommandsTimerRunning());
    // Losing the activation drops the lookup still waiting, so it does not run for a grid the user
    // has left.
    grid->OnActivateGrid(false);
    EXPECT_FALSE(grid->IsCommandsTimerRunning());
    EXPECT_FALSE(grid->HasPendingTip());

    grid->SetCurrentCell(3, 1);
    grid->OnCopy();
    // One cell is copied as its text followed by a line end; row 3 holds the second record, hence
    // CODE2.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("CODE2\n"));
}

} // namespace

namespace {

TEST_F(GridTimers, ClearingTheHeadingSpansReadsTheSavedLayoutAgainAndKeepsTheLeftColumn) {
    ASSERT_NE(ShowList(), nullptr);
    // Scrolled as far right as it goes, so a reload that jumps back to the start would be noticed.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    const int left = grid->horizontalScrollBar()->value();
    Store(L"FieldsOrder", L"NAME:W20;CODE:W6;AMOUNT:W9;");
    // Besides clearing the headings, this reads the layout stored just before; the order checked
    // below can come only from there.
    grid->ClearCoveredHeaders();
    EXPECT_EQ(subfile->GetColumnOrder(), L"NAME:W20;CODE:W6;AMOUNT:W9;");
    EXPECT_TRUE(grid->GetGroupHeadings().empty());
    EXPECT_EQ(grid->horizontalScrollBar()->value(), left);
}

} // namespace

namespace {

TEST_F(GridTimers, AltBackspaceTakesBackWhatWasTypedIntoTheCell) {
    ASSERT_NE(ShowList(), nullptr);
    // The editor is found through the focus widget below, so the grid needs the focus before
    // editing starts.
    grid->setFocus();
    grid->SetCurrentCell(2, 2);
    grid->edit(grid->IndexOfCell(2, 2));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Makes sure the line edit found is the cell's editor and not one from elsewhere in the
    // window.
    ASSERT_TRUE(grid->isAncestorOf(editor));
    const QString before = editor->text();
    // insert can be undone in a QLineEdit, while setText would clear the undo history and leave
    // nothing to take back.
    editor->insert(QStringLiteral("XY"));
    ASSERT_NE(editor->text(), before);
    // A move with no button down leaves a tip waiting, so the key has one to cancel.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), grid->viewport()->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    ASSERT_TRUE(grid->HasPendingTip());
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::AltModifier);
    // The key goes straight to the grid's handler, and true means that it was used. One call takes
    // back the whole "XY", not just one letter.
    EXPECT_TRUE(grid->OnGridSysKeyDown(key));
    EXPECT_EQ(editor->text(), before);
    EXPECT_FALSE(grid->HasPendingTip());
}

} // namespace
