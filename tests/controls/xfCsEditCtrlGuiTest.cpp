// The fixed-position input field of the session's KVENCS option: which input fields the format view's
// factory gives it, its template of prompts, typing over positions (digits only in a numeric field), Enter
// pressed once by the last position of an ER field with the focus kept, prompts kept out of the model, and
// a calendar pick (or a close without one), and the commands lookup done at once on a slow machine.
#include "FieldCommands.h"
#include "FieldDates.h"
#include "kvEditScreen.h"
#include "kvEveryFieldCatalogue.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfCsEditCtrl.h"
#include "xfDateMaskControl.h"
#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfMachineLoad.h"
#include "xfMaskEdit.h"
#include "xfMessageBoxDialog.h"
#include "xfMenuItems.h"
#include "xfMessages.h"
#include "za400EnvironmentControl.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::EnterRecorder;

// The entry screen under a session whose KVENCS option is given; every input field shows column
// separators, NOTE only under an indicator, OPT with a date format too.
struct CsScreen {
    explicit CsScreen(bool kvencs) {
        // The option and the environment are set before the screen is built, and the attributes
        // below are added before CreateComponents, because the factory chooses each control from
        // them at that moment.
        environment.GetSessionConfig().KVENCS = kvencs ? 1 : 0;
        xfSetEnvironment(&environment);
        screen = std::make_unique<kvtest::EditScreenOf<kvtest::FixedCellViewport>>();
        for (const wchar_t* name : {L"CODE", L"OPT", L"AMOUNT", L"DUEDATE"}) {
            (void)Field(name)->AddAttribute(std::make_unique<xfAttribute>(2041, L"CS"));
        }
        (void)Field(L"NOTE")->AddAttribute(std::make_unique<xfAttribute>(2041, L"T(01);R(CS);"));
        (void)Field(L"OPT")->AddAttribute(std::make_unique<xfAttribute>(2197, L"R(*JUL);"));
        (void)Field(L"DUEDATE")->AddAttribute(std::make_unique<xfAttribute>(2022, L"ER"));
        screen->master.GetActiveFormats() = {L"ENTRY"};
        // `enters` counts the Enter presses that reach the ENTRY format.
        screen->entry->AddObserver(&enters);
        screen->view.CreateComponents();
        screen->view.CreateController();
        screen->window.show();
    }
    // The order matters: the components go while the environment is still set, the observer is
    // detached while the format exists, and the global environment pointer is cleared last, before
    // the member it points to is destroyed.
    ~CsScreen() {
        screen->view.DestroyComponents();
        screen->entry->RemoveObserver(&enters);
        screen.reset();
        xfSetEnvironment(nullptr);
    }
    // Not copyable, because the global environment pointer and the observer list hold addresses of
    // this object's members.
    CsScreen(const CsScreen&) = delete;
    CsScreen& operator=(const CsScreen&) = delete;
    xfFieldModel* Field(const wchar_t* name) { return screen->master.FindField(name, true); }
    // Matches by the address of the field model among the view's direct components; null if none
    // of them shows the field.
    xfBaseViewport* Control(const wchar_t* name) {
        for (const auto& component : screen->view.GetComponents()) {
            if (component->GetModel() == Field(name)) {
                return component.get();
            }
        }
        return nullptr;
    }
    // Null when the field has no control and also when it has one of another class, so the tests
    // assert the result before using it.
    xfCsEditCtrl* Cs(const wchar_t* name) { return dynamic_cast<xfCsEditCtrl*>(Control(name)); }

    kvtest::RegisteredControls registered;
    za400EnvironmentControl environment;
    EnterRecorder enters;
    // Held by pointer so that it can be built in the constructor body, after the environment is in
    // place.
    std::unique_ptr<kvtest::EditScreenOf<kvtest::FixedCellViewport>> screen;
};

TEST(xfCsEditCtrl, TheFactoryGivesItToFieldsWithPlainColumnSeparatorsUnderTheOption) {
    struct Case {
        bool kvencs;
        const wchar_t* field;
        const char* kind;
    };
    // NOTE has its separators only under indicator 01 and so gets the plain edit even with the
    // option on; OPT's date format decides for the date mask with or without the option.
    const Case cases[] = {
        {true, L"CODE", "cs"},    {true, L"NOTE", "edit"}, {true, L"OPT", "date"},
        {false, L"CODE", "edit"}, {false, L"OPT", "date"},
    };
    for (const Case& c : cases) {
        CsScreen screen(c.kvencs);
        xfBaseViewport* control = screen.Control(c.field);
        // The first cast that succeeds names the kind. A null control fails all three and ends as
        // "other" instead of crashing.
        const char* kind = dynamic_cast<xfCsEditCtrl*>(control) != nullptr         ? "cs"
                           : dynamic_cast<xfDateMaskControl*>(control) != nullptr ? "date"
                           : dynamic_cast<xfEditControl*>(control) != nullptr     ? "edit"
                                                                                   : "other";
        EXPECT_STREQ(kind, c.kind) << c.kvencs << ' ' << QString::fromWCharArray(c.field).toStdString();
    }
}

TEST(xfCsEditCtrl, PositionsShowPromptsTakeTheirKindAndPromptsNeverReachTheModel) {
    CsScreen screen(true);
    xfCsEditCtrl* code = screen.Cs(L"CODE");
    xfCsEditCtrl* amount = screen.Cs(L"AMOUNT");
    ASSERT_NE(code, nullptr);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(xfMaskWholeText(*code), L".....");
    const std::wstring empty = xfMaskWholeText(*amount);
    // Compared with as many underscores as the text is long, which leaves AMOUNT's length out of
    // the test.
    EXPECT_EQ(empty, std::wstring(empty.size(), L'_'));

    code->setFocus();
    code->setCursorPosition(0);
    QTest::keyClicks(code, "ab");
    // The letters arrive in upper case and replace the prompts in place, so the text keeps its
    // five positions.
    EXPECT_EQ(xfMaskWholeText(*code), L"AB...");
    amount->setFocus();
    amount->setCursorPosition(0);
    QTest::keyClicks(amount, "1x2");
    // The refused x takes up no position: the 2 lands directly after the 1, and the third position
    // still shows its prompt.
    EXPECT_EQ(xfMaskWholeText(*amount).substr(0, 3), L"12_");
    (void)screen.screen->view.DoDataExchange(1);
    EXPECT_EQ(screen.Field(L"CODE")->GetValue(), L"AB");
    EXPECT_EQ(screen.Field(L"AMOUNT")->GetValue().find(L'_'), std::wstring::npos);
}

TEST(xfCsEditCtrl, TheLastPositionOfAnAutoEnterFieldPressesEnterOnceAndKeepsTheFocus) {
    CsScreen screen(true);
    xfCsEditCtrl* due = screen.Cs(L"DUEDATE");
    ASSERT_NE(due, nullptr);
    due->setFocus();
    due->setCursorPosition(0);
    QTest::keyClicks(due, "12345");
    // Five of the six positions are filled, so Enter must not have been pressed yet.
    EXPECT_EQ(screen.enters.enters, 0);
    QTest::keyClicks(due, "6");
    EXPECT_EQ(screen.enters.enters, 1);
    EXPECT_EQ(screen.screen->window.focusWidget(), due);
}

TEST(xfCsEditCtrl, ACalendarPickFillsTheFieldAndACloseWithoutOneChangesNothing) {
    CsScreen screen(true);
    xfCsEditCtrl* due = screen.Cs(L"DUEDATE");
    ASSERT_NE(due, nullptr);
    xfFieldModel* field = screen.Field(L"DUEDATE");
    // Cleared first, so that the flag read below can only come from the pick.
    field->SetChanged(false);
    // The last argument tells whether a day was picked; with false the date passed along must be
    // ignored.
    due->OnDatePicked(1, 1, 2000, false);
    EXPECT_EQ(xfMaskWholeText(*due), L"______");
    EXPECT_FALSE(field->IsChanged());
    due->OnDatePicked(1, 1, 2000, true);
    // Day, month and the last two digits of the year fill the six positions, each padded with a
    // zero.
    EXPECT_EQ(xfMaskWholeText(*due), L"010100");
    // The model keeps the number the digits make.
    EXPECT_EQ(field->GetValue(), L"10100");
    EXPECT_TRUE(field->IsChanged());
}

TEST(xfCsEditCtrl, TheCalendarOpensOnTheTypedDateElseTodayAndTheMenuOffersItWithoutTheCalculator) {
    // Fixes the clock for the whole test, so the rows that fall back to today can name a date.
    const kvtest::ClockAtNoon today(2026, 12, 15);
    struct Case {
        const char* typed;
        int day, month, year;
    };
    // A two-digit year gets its century: 99 opens on 1999, 69 on 2069. The last two rows fall back
    // to today, one because the date is incomplete, the other because there is no day 32.
    const Case cases[] = {
        {"311299", 31, 12, 1999}, {"010169", 1, 1, 2069}, {"3112", 15, 12, 2026}, {"320199", 15, 12, 2026},
    };
    for (const Case& c : cases) {
        CsScreen screen(true);
        xfCsEditCtrl* due = screen.Cs(L"DUEDATE");
        ASSERT_NE(due, nullptr);
        due->setFocus();
        due->setCursorPosition(0);
        QTest::keyClicks(due, c.typed);
        due->ShowCalendar();
        EXPECT_EQ(due->GetCalendarDay(), c.day) << c.typed;
        EXPECT_EQ(due->GetCalendarMonth(), c.month) << c.typed;
        EXPECT_EQ(due->GetCalendarYear(), c.year) << c.typed;
    }
    CsScreen screen(true);
    xfMenuItems menu;
    screen.Cs(L"DUEDATE")->BuildContextMenu(menu);
    bool calendar = false;
    for (const auto& item : menu.GetChildren()) {
        // The flag gathers over the whole menu, since 9039 may stand anywhere, while 9040 must be
        // missing from every item.
        calendar = calendar || item->GetId() == 9039;
        EXPECT_NE(item->GetId(), 9040);
    }
    EXPECT_TRUE(calendar);
}

using kvtest::EveryFieldCatalogue;

TEST(xfCsEditCtrl, TheCommandsLookupRunsAtOnceWithTheOptionOnASlowProcessorOrInASmallBusyMemory) {
    struct Case {
        bool timerOff;
        int mhz;
        int load;
        int megabytes;
        bool atOnce;
    };
    // The rows sit on the limits. A speed up to 440 MHz is slow, but 0 is not taken as slow.
    // Memory counts only when the load is above 60 percent and the size below 260 MB, with 0 MB
    // not taken as small. Any one reason is enough: the row with speed 0 and 128 MB at 90 percent
    // runs at once through its memory alone.
    const Case cases[] = {
        {true, 2400, 10, 8000, true},   {false, 440, 10, 8000, true},  {false, 441, 10, 8000, false},
        {false, 0, 10, 8000, false},    {false, 2400, 61, 259, true},  {false, 2400, 60, 259, false},
        {false, 2400, 61, 260, false},  {false, 0, 90, 128, true},     {false, 2400, 90, 0, false},
    };
    EveryFieldCatalogue catalogue;
    xfSetCommandCatalogue(&catalogue);
    for (const Case& c : cases) {
        CsScreen screen(true);
        screen.environment.SetOption(xfUiOption::DisableCmdSrvTimer, c.timerOff ? 1 : 0);
        xfSetMeasuredProcessorSpeed(c.mhz);
        // Captures the row by copy, so the probe does not depend on the loop variable.
        xfSetMemoryProbe([c] { return xfMemoryStatus{c.load, c.megabytes}; });
        std::vector<std::thread::id> lookups;
        // Records the thread each lookup ran on. The closure refers to the local `lookups`, so it
        // must be removed before the iteration ends.
        xfFieldViewport::SetLookupWork([&lookups](const xfFieldSnapshot&) { lookups.push_back(std::this_thread::get_id()); });
        screen.Field(L"CODE")->UpdateCommonActionFlags();
        xfCsEditCtrl* code = screen.Cs(L"CODE");
        ASSERT_NE(code, nullptr);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        // sendEvent delivers the event before it returns, so a lookup done at once is finished
        // here. Sending it directly also avoids relying on the window system to hand over the
        // focus.
        QCoreApplication::sendEvent(code, &in);
        const auto row = testing::Message() << c.timerOff << ' ' << c.mhz << " MHz " << c.load << "% of "
                                            << c.megabytes << " MB";
        if (c.atOnce) {
            ASSERT_EQ(lookups.size(), 1U) << row;
            // The same thread id means that the lookup ran inside the focus event and not on a
            // worker.
            EXPECT_EQ(lookups.front(), std::this_thread::get_id()) << row;
            EXPECT_FALSE(code->IsLookupTimerRunning()) << row;
            // The lookup is over: nothing pending, the busy flag down.
            EXPECT_EQ(screen.environment.IsLookupRunning(), 0) << row;
        } else {
            // In the delayed case only the timer has started: no lookup has run, yet the busy flag
            // is up already.
            EXPECT_TRUE(lookups.empty()) << row;
            EXPECT_TRUE(code->IsLookupTimerRunning()) << row;
            EXPECT_EQ(screen.environment.IsLookupRunning(), 1) << row;
        }
        EXPECT_EQ(screen.environment.GetPendingLookups(), 0) << row;
        // Stop the timer so that it starts nothing new, wait for lookups under way, and only then
        // take away the work function they would call.
        code->StopTimer();
        code->JoinLookups();
        xfFieldViewport::SetLookupWork(nullptr);
    }
    // These settings are global and would carry over into later tests; the catalogue pointer would
    // even refer to a destroyed local.
    xfSetMemoryProbe(nullptr);
    xfSetMeasuredProcessorSpeed(0);
    xfSetCommandCatalogue(nullptr);
}

TEST(xfCsEditCtrl, ADateRefusedAtTheSubmitIsReportedInTheMessageDialogAndEmptiesTheField) {
    // The date order is global too: it is saved here and restored after the inner block has
    // destroyed the screen.
    const int order = xfGetUserDateOrder();
    xfSetUserDateOrder(kDateOrderDayMonthYear);
    {
        CsScreen screen(true);
        (void)screen.Field(L"DUEDATE")->AddAttribute(std::make_unique<xfAttribute>(2310, L"R(P=*DMY O=*DMY);"));
        xfCsEditCtrl* due = screen.Cs(L"DUEDATE");
        ASSERT_NE(due, nullptr);
        std::vector<std::wstring> shown;
        // The runner answers OK in place of a user, so the submit does not wait on a modal dialog,
        // and it keeps the text for the checks below.
        xfMessageBoxDialog::SetRunner([&shown](xfMessageBoxDialog& dialog) {
            shown.push_back(dialog.GetMessageText());
            return static_cast<int>(xfBaseDialog::kIdOk);
        });
        due->setFocus();
        due->setCursorPosition(0);
        // The 32nd of January.
        QTest::keyClicks(due, "320199");
        // 0 means that the submit was refused.
        EXPECT_EQ(screen.screen->view.ValidateInput(), 0);
        xfMessageBoxDialog::SetRunner(nullptr);
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_FALSE(shown.front().empty());
        EXPECT_EQ(due->GetDataText(), L"");
        // The focus stays on the refused field so that the user can type the date again.
        EXPECT_EQ(screen.screen->window.focusWidget(), due);
    }
    xfSetUserDateOrder(order);
}

} // namespace
