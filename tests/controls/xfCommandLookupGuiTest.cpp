// The commands lookup of fields: the 250 ms timer on the program's clock, focus moves faster than that
// giving one lookup, an older lookup still waiting for the commands lock skipping for a newer one, the
// worker reading a copy of the field, and the option that looks up at once without a thread.
#include "FieldCommands.h"
#include "kvEditScreen.h"
#include "kvEveryFieldCatalogue.h"
#include "kvRecordingBar.h"
#include "kvRegisteredControls.h"
#include "xfClock.h"
#include "xfCommandLookup.h"
#include "xfEditControl.h"
#include "za400EnvironmentControl.h"
#include "../view/kvSessionHost.h"
#include "kvTestSupport.h"
#include "xfButtonInfo.h"
#include "xfHostEnvironmentLink.h"
#include "xfFileHelpers.h"
#include "xfKvCmd.h"
#include "xfProfile.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using kvtest::EveryFieldCatalogue;

struct Recorded {
    std::mutex mutex;
    std::vector<std::wstring> fields;
    std::vector<std::thread::id> threads;
    void Add(const xfFieldSnapshot& snapshot) {
        std::lock_guard lock(mutex);
        fields.push_back(snapshot.field);
        threads.push_back(std::this_thread::get_id());
    }
};

struct LookupScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    LookupScreen() {
        xfSetEnvironment(&environment);
        xfSetClock(&clock);
        xfSetCommandCatalogue(&catalogue);
        for (const wchar_t* name : {L"CODE", L"NOTE", L"OPT"}) {
            master.FindField(name, true)->UpdateCommonActionFlags();
        }
        view.CreateComponents();
        xfFieldViewport::SetLookupWork([this](const xfFieldSnapshot& snapshot) { recorded.Add(snapshot); });
    }
    ~LookupScreen() {
        for (const auto& component : view.GetComponents()) {
            if (auto* field = dynamic_cast<xfFieldViewport*>(component.get())) {
                field->JoinLookups();
            }
        }
        xfFieldViewport::SetLookupWork(nullptr);
        view.DestroyComponents();
        xfSetCommandCatalogue(nullptr);
        xfSetClock(nullptr);
        xfSetEnvironment(nullptr);
    }
    void Focus(const wchar_t* name) {
        if (focused != nullptr) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(focused, &out);
        }
        focused = Edit(name);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(focused, &in);
    }
    // One tick of the views' timers: every field looks whether its lookup is due.
    int Tick() {
        int started = 0;
        for (const auto& component : view.GetComponents()) {
            if (auto* field = dynamic_cast<xfFieldViewport*>(component.get())) {
                started += field->OnLookupTimer();
                field->JoinLookups();
            }
        }
        return started;
    }

    za400EnvironmentControl environment;
    xfManualClock clock;
    EveryFieldCatalogue catalogue;
    kvtest::RegisteredControls registered;
    Recorded recorded;
    xfEditControl* focused = nullptr;
};

TEST(xfCommandLookup, FocusMovesWithinTheDelayGiveOneLookupForTheLastField) {
    LookupScreen screen;
    screen.Focus(L"CODE");
    screen.clock.Advance(100ms);
    EXPECT_EQ(screen.Tick(), 0);
    screen.Focus(L"NOTE");
    screen.clock.Advance(100ms);
    screen.Focus(L"OPT");
    screen.clock.Advance(249ms);
    EXPECT_EQ(screen.Tick(), 0);
    screen.clock.Advance(1ms);
    EXPECT_EQ(screen.Tick(), 1);
    EXPECT_EQ(screen.recorded.fields, std::vector<std::wstring>{L"OPT"});
    EXPECT_NE(screen.recorded.threads.front(), std::this_thread::get_id());
    EXPECT_EQ(screen.environment.GetPendingLookups(), 0);
    EXPECT_EQ(screen.Tick(), 0);
}

TEST(xfCommandLookup, AnOlderLookupStillWaitingForTheLockSkipsForTheNewerOne) {
    LookupScreen screen;
    xfEditControl* code = screen.Edit(L"CODE");
    xfEditControl* note = screen.Edit(L"NOTE");
    {
        std::lock_guard busy(za400EnvironmentControl::GetCommandsLock());
        EXPECT_EQ(code->StartTimer(), 1);
        EXPECT_EQ(note->StartTimer(), 1);
        screen.clock.Advance(250ms);
        EXPECT_EQ(code->OnLookupTimer(), 1);
        // The field changes while its worker waits: the worker reads the copy taken when the timer fired.
        screen.master.FindField(L"CODE", true)->SetValue(L"LATER", true);
        EXPECT_EQ(note->OnLookupTimer(), 1);
        EXPECT_EQ(screen.environment.GetPendingLookups(), 2);
    }
    code->JoinLookups();
    note->JoinLookups();
    EXPECT_EQ(screen.recorded.fields, std::vector<std::wstring>{L"NOTE"});
    EXPECT_EQ(screen.environment.GetPendingLookups(), 0);
    EXPECT_EQ(screen.environment.IsLookupRunning(), 0);
}

TEST(xfCommandLookup, TheWorkerSeesTheFieldAsItWasWhenTheTimerFired) {
    LookupScreen screen;
    std::wstring seen;
    xfFieldViewport::SetLookupWork([&](const xfFieldSnapshot& snapshot) { seen = snapshot.shownText; });
    xfEditControl* code = screen.Edit(L"CODE");
    screen.master.FindField(L"CODE", true)->SetValue(L"FIRST", true);
    {
        std::lock_guard busy(za400EnvironmentControl::GetCommandsLock());
        (void)code->StartTimer();
        screen.clock.Advance(250ms);
        EXPECT_EQ(code->OnLookupTimer(), 1);
        screen.master.FindField(L"CODE", true)->SetValue(L"SECOND", true);
    }
    code->JoinLookups();
    EXPECT_EQ(seen.substr(0, 5), L"FIRST");
}

TEST(xfCommandLookup, WithTheTimerTurnedOffTheLookupRunsAtOnceWithoutAThread) {
    LookupScreen screen;
    screen.environment.SetOption(xfUiOption::DisableCmdSrvTimer, 1);
    screen.Focus(L"NOTE");
    EXPECT_EQ(screen.recorded.fields, std::vector<std::wstring>{L"NOTE"});
    EXPECT_EQ(screen.recorded.threads.front(), std::this_thread::get_id());
    EXPECT_FALSE(screen.focused->IsLookupTimerRunning());

    // A field the catalogue offers nothing for starts no lookup.
    xfSetCommandCatalogue(nullptr);
    screen.master.FindField(L"AMOUNT", true)->UpdateCommonActionFlags();
    EXPECT_EQ(screen.Edit(L"AMOUNT")->StartTimer(), 0);
}

using kvtest::FrameWithBar;

std::unique_ptr<xfKvCmd> CatalogueCommand(const wchar_t* key, const wchar_t* category, const wchar_t* text,
                                          int id) {
    auto command = std::make_unique<xfKvCmd>();
    command->m_commandKey = key;
    command->m_category = category;
    command->m_text = text;
    command->m_menuId = id;
    command->m_parameterCount = 1;
    command->m_parameters[0].m_names = {L"CODE"};
    command->m_parameters[0].m_dtFlag = 1;
    return command;
}

TEST(xfCommandLookup, FocusOnAFieldPutsItsCatalogueCommandsOnTheServicesBarInRankOrder) {
    kvtest::ScratchFolder scratch;
    LookupScreen screen;
    screen.environment.SetHost(L"srv:4400");
    screen.environment.SetUser(L"ROSSI");
    screen.environment.GetSessionConfig().KVSCMD = 1;
    screen.master.GetHeader().displayFileName = L"KVENTRY";
    screen.master.GetHeader().displayFileLibrary = L"KVDEMO";
    xfKvCmdMap& map = xfGetHostLink().GetCommands();
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        map.AddCommand(CatalogueCommand(L"DSPCUST", L"1", L"Clienti/Visualizza cliente", 15001));
        map.AddCommand(CatalogueCommand(L"ORDERS", L"1", L"Ordini", 15002));
        map.AddCommand(CatalogueCommand(L"ABOUT", L"3", L"Aiuto/Scheda cliente", 15003));
    }
    xfFieldViewport::SetLookupWork(nullptr); // the program's own lookup
    FrameWithBar frame;

    screen.Focus(L"CODE");
    screen.clock.Advance(250ms);
    EXPECT_EQ(screen.Tick(), 1);
    EXPECT_EQ(frame.bar.captions,
              (std::vector<std::wstring>{L"Scheda cliente", L"Visualizza cliente", L"Ordini"}));

    // The use ranks kept in the field's cache decide the order of the next lookup.
    const std::wstring settings =
        (xfToPath(screen.environment.GetXmlDirectory()) / "KVDEMO" / "Settings" / "KvCmdSettings.ini").wstring();
    ASSERT_TRUE(xfWritePrivateProfileString(L"KVENTRY" + screen.Edit(L"CODE")->TakeSnapshot().format,
                                            L"CODEcmd", L"DSPCUST:1;ORDERS:4;", settings));
    screen.Focus(L"NOTE");
    screen.Focus(L"CODE");
    screen.clock.Advance(250ms);
    EXPECT_EQ(screen.Tick(), 1);
    EXPECT_EQ(frame.bar.captions,
              (std::vector<std::wstring>{L"Scheda cliente", L"Ordini", L"Visualizza cliente"}));
    map.RemoveAll(); // takes the commands lock itself
}

// The demo's commands on the screen's CODE field, the lookup as the program runs it, and a bar.
struct CatalogueScreen {
    CatalogueScreen() {
        screen.environment.SetHost(L"srv:4400");
        screen.environment.SetUser(L"ROSSI");
        screen.environment.GetSessionConfig().KVSCMD = 1;
        screen.master.GetHeader().displayFileName = L"KVENTRY";
        screen.master.GetHeader().displayFileLibrary = L"KVDEMO";
        {
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            map.AddCommand(CatalogueCommand(L"DSPCUST", L"1", L"Clienti/Visualizza cliente", 15001));
        }
        xfFieldViewport::SetLookupWork(nullptr);
    }
    ~CatalogueScreen() { map.RemoveAll(); }
    kvtest::ScratchFolder scratch;
    LookupScreen screen;
    xfKvCmdMap& map = xfGetHostLink().GetCommands();
    FrameWithBar frame;
};

TEST(xfCommandLookup, TheTimerClearsTheBarAndTheLookupHandsItsCommandsToTheJob) {
    CatalogueScreen demo;
    LookupScreen& screen = demo.screen;
    screen.job.GetPendingCommands().push_back(xfFieldCommand{.key = L"OLD"});
    screen.Focus(L"CODE");
    screen.clock.Advance(250ms);
    EXPECT_EQ(screen.Tick(), 1);
    // The timer cleared the bar before the worker showed this field's commands; the field's commands
    // reach the job once the user-interface thread takes the queued hand-over.
    EXPECT_EQ(demo.frame.bar.events, (std::vector<std::string>{"clear", "show"}));
    EXPECT_TRUE(screen.job.GetPendingCommands().empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(screen.job.GetPendingCommands().size(), 1u);
    const xfFieldCommand& pending = screen.job.GetPendingCommands().front();
    EXPECT_EQ(pending.key, L"DSPCUST");
    EXPECT_EQ(pending.id, 15001);
    EXPECT_EQ(pending.field, L"CODE");
    EXPECT_EQ(screen.job.FindPendingCommand(15001), &pending);
}

TEST(xfCommandLookup, ALookupFinishingAfterItsControlHasGoneHandsNothingOver) {
    CatalogueScreen demo;
    LookupScreen& screen = demo.screen;
    screen.Focus(L"CODE");
    screen.clock.Advance(250ms);
    EXPECT_EQ(screen.Tick(), 1); // the worker has finished: its result waits in the queue
    screen.focused = nullptr;
    screen.view.DestroyComponents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.job.GetPendingCommands().empty());
}

TEST(xfCommandLookup, TheBarFollowsThePointerOverFieldsThatAreNotEditable) {
    LookupScreen screen;
    FrameWithBar frame;
    kvtest::RecordingBar& bar = frame.bar;
    xfEditControl* code = screen.Edit(L"CODE");
    xfEditControl* note = screen.Edit(L"NOTE");
    xfEditControl* option = screen.Edit(L"OPT");
    note->setEnabled(false);
    option->setEnabled(false);
    screen.environment.SetSameField(0);

    // An editable field keeps the bar where it is.
    code->OnMouseMove(0, 1, 1);
    EXPECT_EQ(screen.job.GetCursorFieldName(), L"");
    EXPECT_FALSE(code->IsLookupTimerRunning());

    // The pointer entering a protected field makes it the cursor field and looks its commands up.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(note, &enter);
    EXPECT_EQ(screen.job.GetCursorFieldName(), L"ENTRYNOTE");
    EXPECT_TRUE(note->IsLookupTimerRunning());
    EXPECT_EQ(screen.environment.IsLookupRunning(), 1);
    EXPECT_EQ(bar.events, std::vector<std::string>{"clear"});
    // Moving on over the same field changes nothing.
    note->OnMouseMove(0, 2, 1);
    EXPECT_EQ(bar.events.size(), 1u);

    // With the bar kept for the focused field, the pointer does not take it away.
    screen.environment.SetSameField(1);
    option->OnMouseMove(0, 1, 1);
    EXPECT_EQ(screen.job.GetCursorFieldName(), L"ENTRYNOTE");
    EXPECT_FALSE(option->IsLookupTimerRunning());
    // A click on another field lets the bar follow it; a click on the field it shows keeps it there.
    EXPECT_EQ(option->OnLButtonUp(3, 3), 0);
    EXPECT_EQ(screen.environment.GetSameField(), 0);
    EXPECT_EQ(screen.job.GetCursorFieldName(), L"ENTRYOPT");
    EXPECT_TRUE(option->IsLookupTimerRunning());
    (void)option->OnLButtonUp(4, 3);
    EXPECT_EQ(screen.environment.GetSameField(), 1);
    // The release that ends a drag is no click.
    screen.environment.SetSameField(0);
    screen.environment.SetLastMousePoint(4, 3);
    (void)option->OnLButtonUp(4, 3);
    EXPECT_EQ(screen.environment.GetSameField(), 0);

    // The focused input field that offers nothing takes the commands of another field off the bar.
    xfSetCommandCatalogue(nullptr);
    screen.master.FindField(L"AMOUNT", true)->UpdateCommonActionFlags();
    screen.Focus(L"AMOUNT");
    bar.captions = {L"Visualizza cliente"};
    screen.Edit(L"AMOUNT")->OnMouseMove(0, 1, 1);
    EXPECT_TRUE(bar.captions.empty());
    EXPECT_EQ(bar.events.back(), "clear");

    // A field taking the focus takes the services of dragged commands off the bar.
    bar.captions = {L"Elimina"};
    bar.dragged = true;
    screen.Focus(L"CODE");
    EXPECT_TRUE(bar.captions.empty());
}

} // namespace
