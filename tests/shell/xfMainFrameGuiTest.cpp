// The main frame without a host: its bars placed from the saved positions, the close that asks while
// sessions are open and saves the layout (the same texts at every run), the environment shut down on the
// way out, and the keep-alive events of persistent-job mode.
#include "kvMainFrameFixture.h"
#include "xfTimerEvent.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Adds only a count of timer events to the shared fixture. The tests drive env, frame and boxes
// from there, and read the layout back through the profile keys.
class MainFrame : public kvtest::MainFrameTest {
protected:
    // Gives an exact count rather than a yes or no, so a duplicate or a leftover event fails a
    // test just as a lacking one does.
    int Events(int kind) {
        int count = 0;
        xfTimerEventList& events = env->GetTimerEvents();
        for (std::size_t i = 0; i < events.GetSize(); ++i) {
            count += events[i]->GetKind() == kind ? 1 : 0;
        }
        return count;
    }
};

TEST_F(MainFrame, BarsAreDockedWhereTheSettingsSay) {
    // The third number of a text picks the side: 59419 is the top, 59421 the right, 59422 the
    // bottom. A text that cannot be read, such as "x;0", gives the same place as an empty one,
    // which for the function-keys bar is the left side.
    const struct {
        const wchar_t* toolBar;
        const wchar_t* fkeysBar;
        Qt::ToolBarArea toolArea;
        Qt::ToolBarArea fkeysArea;
        xfBarPosition fkeysReported; // not shown: as docked, top rows counted below the menu bar
    } cases[] = {
        {L"", L"", Qt::TopToolBarArea, Qt::LeftToolBarArea, {0, 0, kDockBarLeft, 1.0, 76}},
        {L"3;1;59419;0.7;63", L"x;0", Qt::TopToolBarArea, Qt::LeftToolBarArea, {0, 0, kDockBarLeft, 1.0, 76}},
        {L"0;0;59422;0.5;40",
         L"1;0;59422;1.000000;76",
         Qt::BottomToolBarArea,
         Qt::BottomToolBarArea,
         {1, 0, kDockBarBottom, 1.0, 76}},
        {L"", L"2;0;59419;0.5;30", Qt::TopToolBarArea, Qt::TopToolBarArea, {1, 0, kDockBarTop, 0.5, 30}},
        {L"", L"0;0;59421;1.0;76", Qt::TopToolBarArea, Qt::RightToolBarArea, {0, 0, kDockBarRight, 1.0, 76}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.toolBar) + " / " + xfToUtf8(c.fkeysBar));
        // Both texts must be in the profile before StartFrame, since the frame takes its bar
        // positions from there when it starts.
        xfWriteProfileString(L"KESTRAV400", kToolBarKey, c.toolBar);
        xfWriteProfileString(L"KESTRAV400", kFKeysBarKey, c.fkeysBar);
        xfMainFrame& main = StartFrame(false);
        EXPECT_EQ(main.toolBarArea(main.GetBar(xfMainFrame::ToolBar)), c.toolArea);
        EXPECT_EQ(main.toolBarArea(main.GetBar(xfMainFrame::FKeysBar)), c.fkeysArea);
        // In the fourth case the saved row 2 is reported as 1, because the menu bar takes a line
        // at the top. At the bottom there is nothing to take off: row 1 of the third case stays 1.
        EXPECT_EQ(main.GetBarPosition(xfMainFrame::FKeysBar), c.fkeysReported);
    }
    // The bars keep their ids; the services commands bar follows the environment's setting.
    EXPECT_EQ(frame->GetBar(xfMainFrame::ServicesCommandsBar)->property("controlId").toInt(), 59392);
    EXPECT_EQ(frame->GetBar(xfMainFrame::FKeysBar)->property("controlId").toInt(), 59139);
    EXPECT_EQ(frame->GetBar(xfMainFrame::OptionsBar)->property("controlId").toInt(), 59140);
    EXPECT_EQ(frame->GetWorkspaceWindow()->property("controlId").toInt(), 2081);
    EXPECT_EQ(frame->GetOutputBar()->property("controlId").toInt(), 9027);
    EXPECT_EQ(frame->menuBar()->property("controlId").toInt(), 59647);
    EXPECT_EQ(frame->dockWidgetArea(frame->GetWorkspaceWindow()), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->GetOutputBar()), Qt::BottomDockWidgetArea);
    // isHidden looks at the bar's own state, so the check does not depend on whether the frame
    // around it is on the screen.
    EXPECT_EQ(frame->GetBar(xfMainFrame::ServicesCommandsBar)->isHidden(), env->GetCommandsBar() == 0);
    // The loop started one frame per case, so this also shows that the newest frame is the one
    // registered.
    EXPECT_EQ(xfGetMainFrameServices(), frame.get());
}

TEST_F(MainFrame, CloseWithSessionsOpenAsksAndCancelKeepsEverything) {
    xfMainFrame& main = StartFrame();
    main.AddOpenSession();
    // The answer is queued before the close, because the question comes up and is answered inside
    // CloseFrame.
    boxes.Script({IDCANCEL});
    EXPECT_FALSE(CloseFrame());
    // Has to stop the test on failure, as the next lines index the first box.
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgForcedClose});
    EXPECT_EQ(boxes.Shown()[0].buttons, xfMsgButtons::OkCancel);
    EXPECT_NE(boxes.Shown()[0].text.find(L"Premere OK per forzare la chiusura"), std::wstring::npos);
    EXPECT_TRUE(main.isVisible());
    // A cancelled close must leave no trace, so the question has to come before the layout is
    // written and before the environment is shut down.
    EXPECT_EQ(Saved(kToolBarKey), L"<none>");
    EXPECT_FALSE(env->IsShutDown());

    // Without sessions the frame closes without asking.
    main.RemoveOpenSession();
    EXPECT_TRUE(CloseFrame());
    // Still the one box of the cancelled close: the second close added none.
    EXPECT_EQ(boxes.ShownIds().size(), 1u);
}

TEST_F(MainFrame, CloseWithoutAskingWhenTheOptionSaysSo) {
    xfMainFrameOptions options;
    options.closeWithoutAsking = true;
    StartFrame(true, options).AddOpenSession();
    EXPECT_TRUE(CloseFrame());
    EXPECT_TRUE(boxes.ShownIds().empty());
}

TEST_F(MainFrame, CloseSavesTheLayoutAndTheNextRunSavesTheSameTexts) {
    // The services commands bar has to be on here, as its text is compared below and a hidden bar
    // saves none.
    env->SetCommandsBarFlag(1);
    xfWriteProfileString(L"KESTRAV400", kToolBarKey, L"1;0;59419;0.5;63");
    xfWriteProfileString(L"KESTRAV400", kOptionsBarKey, L"0;0;59422;0.25;50");
    // The temporary folder of the run (mode 0700) goes with the environment's shutdown.
    const fs::path temp = xfToPath(env->GetTempDirectory());
    // Checked while the environment is up; otherwise the later check that the folder is gone would
    // also pass for a folder that had never existed.
    ASSERT_TRUE(fs::is_directory(temp));
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all);

    StartFrame().AddOpenSession();
    boxes.Script({IDOK});
    ASSERT_TRUE(CloseFrame());
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgForcedClose});
    const std::wstring first[] = {Saved(kToolBarKey), Saved(kFKeysBarKey), Saved(kOptionsBarKey),
                                  Saved(kServicesCommandsBarKey)};
    // The text written above had row 1 and comes back as row 2, with the width spelled with six
    // decimals. Side and height are kept.
    EXPECT_EQ(first[0], L"2;0;59419;0.500000;63");
    EXPECT_EQ(first[1], L"0;0;59420;1.000000;76");
    // The width of 0.25 is not kept: it is saved as 0.500000, while the bottom side and the height
    // of 50 stay.
    EXPECT_EQ(first[2], L"0;0;59422;0.500000;50");
    // Same row 2 as the tool bar but second number 1 instead of 0: the bar stands next to it in
    // one line.
    EXPECT_EQ(first[3], L"2;1;59419;0.500000;63");
    EXPECT_TRUE(env->IsShutDown());
    EXPECT_FALSE(fs::exists(temp));
    // An observer left in the list would still be called by the environment's next notification,
    // after the frame has closed.
    EXPECT_TRUE(env->GetObservers().empty());

    // Each run starts from the texts the last one saved. The first close may adjust them, as with
    // row 1 to 2, but from then on they must stand still; a row that grew by one at every close
    // would show here.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        StartFrame();
        ASSERT_TRUE(CloseFrame());
        EXPECT_EQ(Saved(kToolBarKey), first[0]);
        EXPECT_EQ(Saved(kFKeysBarKey), first[1]);
        EXPECT_EQ(Saved(kOptionsBarKey), first[2]);
        EXPECT_EQ(Saved(kServicesCommandsBarKey), first[3]);
    }
}

TEST_F(MainFrame, AHiddenServicesBarIsNotSaved) {
    env->SetCommandsBarFlag(0);
    StartFrame();
    ASSERT_TRUE(CloseFrame());
    EXPECT_EQ(Saved(kServicesCommandsBarKey), L"<none>");
    // No position is written in this test, so this is the text of the tool bar's default place.
    EXPECT_EQ(Saved(kToolBarKey), L"2;0;59419;0.500000;63");
}

TEST_F(MainFrame, KeepAliveEventsComeAndGoBesideTheMessagePoll) {
    xfMainFrame& main = StartFrame(false);
    EXPECT_EQ(Events(xfTimerEvent::kMessagePoll), 1);
    main.AddKeepAliveEvent();
    main.AddKeepAliveEvent();
    // Two calls give two events; they are not merged into one.
    EXPECT_EQ(Events(xfTimerEvent::kKeepAlive), 2);
    main.RemoveKeepAliveEvents();
    // One call takes away both keep-alive events, and the message poll checked next must survive
    // it.
    EXPECT_EQ(Events(xfTimerEvent::kKeepAlive), 0);
    EXPECT_EQ(Events(xfTimerEvent::kMessagePoll), 1);
}

TEST_F(MainFrame, HiddenStartShowsNothingUntilTheFirstSession) {
    // The hidden start needs both this command and the hiddenFrame option; the end of the test
    // drops the command alone.
    env->SetFirstCommand(L"CALL PGM(KVDEMO/CUSTPGM)");
    xfMainFrameOptions options;
    options.hiddenFrame = true;
    xfMainFrame& main = StartFrame(true, options);
    EXPECT_TRUE(main.IsHiddenStart());
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(main.GetBar(xfMainFrame::ToolBar)->isHidden());
    EXPECT_TRUE(main.statusBar()->isHidden());
    // The hidden start also sets these two environment values to 1; the test itself does not touch
    // them.
    EXPECT_EQ(env->GetMaximizeSession(), 1);
    EXPECT_EQ(env->GetResetBarPositions(), 1);
    main.EndHiddenStart();
    EXPECT_FALSE(main.IsHiddenStart());

    // Without a first command or a single menu entry the frame starts as usual.
    env->SetFirstCommand(L"");
    // The options still ask for a hidden frame, so the empty first command alone makes the
    // difference.
    EXPECT_FALSE(StartFrame(true, options).IsHiddenStart());
    EXPECT_TRUE(frame->isVisible());
}

} // namespace

namespace {

TEST_F(MainFrame, BarsTheUserMovedAreSavedWhereTheyAreAndStayThere) {
    xfMainFrame& main = StartFrame();
    // The user drags the function-keys bar to the bottom and the options bar into a line of its own on the
    // top side.
    main.addToolBar(Qt::BottomToolBarArea, main.GetBar(xfMainFrame::FKeysBar));
    // The break must be added before the bar: it ends the current last line, and the bar added
    // next opens a new one.
    main.addToolBarBreak(Qt::TopToolBarArea);
    main.addToolBar(Qt::TopToolBarArea, main.GetBar(xfMainFrame::OptionsBar));
    ASSERT_TRUE(CloseFrame());
    const std::wstring fkeys = Saved(kFKeysBarKey);
    const std::wstring options = Saved(kOptionsBarKey);
    EXPECT_EQ(fkeys, L"0;0;59422;1.000000;76");
    // Row 3, one below the tool bar's row 2, is the line made by the break.
    EXPECT_EQ(options, L"3;0;59419;1.000000;76");

    StartFrame();
    EXPECT_EQ(frame->toolBarArea(frame->GetBar(xfMainFrame::FKeysBar)), Qt::BottomToolBarArea);
    EXPECT_EQ(frame->toolBarArea(frame->GetBar(xfMainFrame::OptionsBar)), Qt::TopToolBarArea);
    // The side alone would not show that row 3 came back; the break in front of the bar does.
    EXPECT_TRUE(frame->toolBarBreak(frame->GetBar(xfMainFrame::OptionsBar)));
    ASSERT_TRUE(CloseFrame());
    EXPECT_EQ(Saved(kFKeysBarKey), fkeys);
    EXPECT_EQ(Saved(kOptionsBarKey), options);
    EXPECT_EQ(Saved(kToolBarKey), L"2;0;59419;0.500000;63");
}

TEST_F(MainFrame, WorkspaceComesBackInPersistentJobModeWithoutSessions) {
    xfMainFrameOptions options;
    options.menuTree = true;
    xfMainFrame& main = StartFrame(true, options);
    main.GetWorkspaceWindow()->hide();
    // The tick is called by hand, so the test need not wait for the timer's interval.
    main.OnTimer();
    EXPECT_TRUE(main.GetWorkspaceWindow()->isHidden()) << "only in persistent-job mode";
    env->GetSessionConfig().KVMSM = 1;
    main.AddOpenSession();
    main.OnTimer();
    EXPECT_TRUE(main.GetWorkspaceWindow()->isHidden()) << "not while a session is open";
    main.RemoveOpenSession();
    main.OnTimer();
    EXPECT_TRUE(main.GetWorkspaceWindow()->isVisible());
}

TEST_F(MainFrame, FrameShowsMaximisedWhenTheEnvironmentSaysSo) {
    env->SetMaximizeSessionFlag(1);
    EXPECT_TRUE(StartFrame().isMaximized());
    env->SetMaximizeSessionFlag(0);
    // A new frame is started for the second value, since the flag is applied when the frame is
    // shown at its start.
    EXPECT_FALSE(StartFrame().isMaximized());
    EXPECT_TRUE(frame->isVisible());
}

} // namespace

namespace {

TEST_F(MainFrame, TimerRunsFromCreationUntilTheClose) {
    xfMainFrame& main = StartFrame();
    EXPECT_TRUE(main.GetTimer().isActive());
    EXPECT_EQ(main.GetTimer().interval(), 400);
    ASSERT_TRUE(CloseFrame());
    // Reads through the reference taken before the close, so CloseFrame must leave the frame
    // object alive.
    EXPECT_FALSE(main.GetTimer().isActive());
}

TEST_F(MainFrame, CompanyBoxFollowsTheOpenSessionsWhenSoConfigured) {
    for (const bool follows : {false, true}) {
        SCOPED_TRACE(follows);
        xfMainFrameOptions options;
        options.companyBoxFollowsSessions = follows;
        xfMainFrame& main = StartFrame(true, options);
        // The tool bar's company box.
        QWidget* box = main.GetCompanyBox();
        ASSERT_NE(box, nullptr);
        main.AddOpenSession();
        // The box is checked after a tick, with one session open: it stays enabled when follows is
        // false and is disabled when it is true.
        main.OnTimer();
        EXPECT_EQ(box->isEnabled(), !follows);
        EXPECT_EQ(main.IsCompanyBoxEnabled(), !follows);
        main.RemoveOpenSession();
        main.OnTimer();
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(main.IsCompanyBoxEnabled());
    }
}

// Releasing Alt never activates the menu bar: the keys stay with the widget that had them, whether Alt was
// pressed alone or held for a key of a field (Alt+X), whose press may still be on its way when Alt comes up.
TEST_F(MainFrame, ReleasingAltLeavesTheKeysWhereTheyWere) {
    xfMainFrame& shown = StartFrame();
    // Qt gives keyboard focus only within the active window; without this the field might not get
    // it.
    QApplication::setActiveWindow(&shown);
    QMenuBar* bar = shown.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    auto* field = new QLineEdit(&shown);
    // A child made after its parent was shown stays hidden until shown itself, and a hidden widget
    // cannot take the focus.
    field->show();
    field->setFocus();
    // Without this starting point the same check after the release would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyPress(field, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(field, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // The focus alone is not enough: a menu bar entered by keyboard would have an active action.
    EXPECT_EQ(bar->activeAction(), nullptr);
}

} // namespace
