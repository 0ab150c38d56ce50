// The field protocol: Enter and function keys reach the format as window messages, keys and mouse go to
// the owner's controller only when there is an owner, focus reports the cursor field, action texts set
// fields and press keys, and the field controller dispatches menu commands and one timer event a tick.
#include "../model/kvFormatTree.h"
#include "xfClock.h"
#include "xfFieldController.h"
#include "xfFieldViewport.h"
#include "xfFormatViewport.h"
#include "xfMessages.h"
#include "xfTimerEvent.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A field control over a line edit that records the protocol calls the controller and action texts make.
class RecordingField final : public xfFieldViewport {
public:
    // The line edit is made as a child of parent and handed to SetWindow, so the base class works
    // on the same widget that Edit() gives the tests.
    explicit RecordingField(QWidget* parent) : m_edit(new QLineEdit(parent)) { SetWindow(m_edit); }
    // Deleting the edit here also takes it out of its parent's child list. The field must
    // therefore go before the parent widget, or the parent would have deleted the edit already.
    ~RecordingField() override { delete m_edit; }
    [[nodiscard]] QWidget* GetWidget() const override { return m_edit; }
    [[nodiscard]] QLineEdit* Edit() const { return m_edit; }

    void ShowCalendar() override { calls.push_back(L"ShowCalendar"); }
    void ShowCalculator() override { calls.push_back(L"ShowCalculator"); }
    void ShowProperties() override { calls.push_back(L"ShowProperties"); }
    void CopyValue() override { calls.push_back(L"CopyValue"); }
    void PasteValue() override { calls.push_back(L"PasteValue"); }
    int SaveAs() override { return Record(L"SaveAs"); }
    int SendByMail() override { return Record(L"SendByMail"); }
    // The point and the id go into the recorded text, so a test sees that the arguments arrived
    // too and not just that the call was made.
    int OnCommandsMenu(int x, int y, int id) override { return Record(L"OnCommandsMenu " + Point(x, y, id)); }
    void OnPutCommand(int x, int y, int id) override { calls.push_back(L"OnPutCommand " + Point(x, y, id)); }
    int RunDefaultCommand() override { return Record(L"RunDefaultCommand"); }
    void ShowHelpProperties() override { calls.push_back(L"ShowHelpProperties"); }
    void SignAndSave() override { calls.push_back(L"SignAndSave"); }
    void TimeStampAndSave() override { calls.push_back(L"TimeStampAndSave"); }
    void SignTimeStampAndSave() override { calls.push_back(L"SignTimeStampAndSave"); }
    void VerifySignature() override { calls.push_back(L"VerifySignature"); }
    int OnMouseLeave() override { return Record(L"OnMouseLeave"); }
    // The event is noted before the answer is given, so a refused event shows up in offered as
    // well.
    int OnTimerEvent(xfTimerEvent& event) override {
        offered.push_back(event.GetParam1());
        return acceptTimerEvents ? 1 : 0;
    }

    std::vector<std::wstring> calls;
    std::vector<int> offered;
    // The answer OnTimerEvent gives. Set to false, it lets a test see what becomes of an event the
    // field refuses.
    bool acceptTimerEvents = true;

protected:
    int RunJobCommand(const std::wstring& command) override { return Record(L"command " + command); }
    void RunEnvironmentShortcut(int code) override { calls.push_back(L"shortcut " + std::to_wstring(code)); }

private:
    // Stands in for an operation that succeeds: the call is noted and the answer is 1, which is
    // what RunActionText gives back for "call pgm(x)".
    int Record(const std::wstring& call) {
        calls.push_back(call);
        return 1;
    }
    // Joins the three numbers with commas: 4, 5 and 9200 give "4,5,9200".
    static std::wstring Point(int x, int y, int id) {
        return std::to_wstring(x) + L"," + std::to_wstring(y) + L"," + std::to_wstring(id);
    }
    QLineEdit* m_edit;
};

// The window messages a format passes to its view.
class MessageRecorder final : public xfModelObserver {
public:
    // The message type is checked before the cast, because static_cast does not check it. Messages
    // of other types are dropped.
    void OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Window) {
            const auto& window = static_cast<const xfWindowMessage&>(message);
            windows.emplace_back(window.code, window.param1);
        } else if (message.GetMessageType() == xfMessageType::ModelEvent) {
            events.push_back(static_cast<const xfParamMessage&>(message).code);
        }
    }
    // The code and first parameter of the window messages, in order of arrival: function key 3
    // leaves {kMsgCommand, 9003}.
    std::vector<std::pair<int, int>> windows;
    std::vector<int> events;
};

// An owner whose controller consumes every message it is offered.
class ConsumingOwner final : public xfFormatViewport {
public:
    // The answer 1 means consumed, which keeps a typed key from reaching the line edit. The
    // message is noted first, so routed holds the messages in order.
    int RouteToController(int message, QEvent* /*event*/, xfBaseViewport& /*from*/) override {
        routed.push_back(message);
        return 1;
    }
    std::vector<int> routed;
};

// Counts the requests to bring a control into view and keeps the menu ids passed up to it. Moves
// to the next or previous control do nothing here.
class RecordingParentView final : public xfFieldParentView {
public:
    void FocusNextControl(xfBaseViewport& /*from*/) override {}
    void FocusPreviousControl(xfBaseViewport& /*from*/) override {}
    void EnsureVisible(xfBaseViewport& /*control*/) override { ++ensured; }
    void ExecuteMenuCommand(int id) override { commands.push_back(id); }
    int ensured = 0;
    std::vector<int> commands;
};

// One form with the field CODE bound to a control. The order of the members matters: they are
// destroyed from last to first, so the field deletes its edit before window goes, and job outlives
// the master that links to it.
struct FieldScreen {
    FieldScreen() {
        kvtest::DisplayFileFixture fixture("controls/data/fieldScreen.xml");
        // The master and the job point at each other, here and through job.master below. Both are
        // members, so the two pointers hold for the life of the screen.
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        order = master.FindContainedModel(L"ORDER");
        field.SetModel(master.FindField(L"CODE", true));
        // The recorder watches ORDER and not the master, so what it collects is what ORDER reports
        // to its observers.
        order->AddObserver(&recorder);
    }
    // This body runs before any member is destroyed. The recorder goes first of them all, so
    // without this ORDER would keep a pointer to an observer that is gone.
    ~FieldScreen() { order->RemoveObserver(&recorder); }

    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* order = nullptr;
    QWidget window;
    RecordingField field{&window};
    MessageRecorder recorder;
};

// Hands the event straight to the widget. The test window is never shown, so asking for the focus
// with setFocus would not bring a focus event.
void SendFocusIn(QWidget* widget) {
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &focus);
}

TEST(xfFieldViewport, FunctionKeysAndEnterReachTheFormatAsWindowMessages) {
    FieldScreen screen;
    ASSERT_NE(screen.order, nullptr);
    // A small number is added to 9000, so 3 gives 9003, 0 gives 9000 and 24 gives 9024. A number
    // that is already a command, such as 9003, is passed on as it is and not added again.
    const std::pair<int, int> cases[] = {{3, 9003}, {9003, 9003}, {0, 9000}, {24, 9024}};
    for (const auto& [key, command] : cases) {
        screen.recorder.windows.clear();
        EXPECT_EQ(screen.field.PressFunctionKey(key), 1) << key;
        ASSERT_EQ(screen.recorder.windows.size(), 1u) << key;
        EXPECT_EQ(screen.recorder.windows[0], std::make_pair(kMsgCommand, command)) << key;
    }
    screen.recorder.windows.clear();
    // Enter travels as a key down message with the return key, not as a command, although function
    // key 0 sends command 9000.
    EXPECT_EQ(screen.field.PressEnter(), 1);
    ASSERT_EQ(screen.recorder.windows.size(), 1u);
    EXPECT_EQ(screen.recorder.windows[0], std::make_pair(kMsgKeyDown, kVirtualKeyReturn));

    // This field gets no model, so there is no format to send to and both calls answer 0. It is
    // declared after screen and so deletes its edit while the window still exists.
    RecordingField unbound(&screen.window);
    EXPECT_EQ(unbound.PressEnter(), 0);
    EXPECT_EQ(unbound.PressFunctionKey(3), 0);
}

TEST(xfFieldViewport, WithoutAnOwnerNothingIsConsumedAndNoCursorFieldIsReported) {
    FieldScreen screen;
    // The controller is there, so it is the lack of an owner that lets the keys through to the
    // edit.
    screen.field.CreateController();
    QTest::keyClicks(screen.field.Edit(), "ab");
    EXPECT_EQ(screen.field.Edit()->text(), QStringLiteral("ab"));
    QTest::mouseClick(screen.field.Edit(), Qt::LeftButton);
    SendFocusIn(screen.field.Edit());
    EXPECT_EQ(screen.job.GetCursorFieldName(), L"");
}

// The owner consumes what it is offered, so the typed letters never show in the edit. Focus then
// has four effects: the cursor field, one call to EnsureVisible, the current format and one model
// event.
TEST(xfFieldViewport, WithAnOwnerKeysAndMouseGoToItsControllerAndFocusSetsTheCursorField) {
    FieldScreen screen;
    ConsumingOwner owner;
    RecordingParentView parent;
    screen.field.SetOwner(&owner);
    screen.field.SetParentView(&parent);
    screen.field.CreateController();
    QTest::keyClicks(screen.field.Edit(), "ab");
    EXPECT_EQ(screen.field.Edit()->text(), QString());
    // Press and release are sent apart, so the press is still the last routed message when it is
    // checked.
    QTest::mousePress(screen.field.Edit(), Qt::RightButton);
    EXPECT_EQ(owner.routed.back(), kMsgRButtonDown);
    QTest::mouseRelease(screen.field.Edit(), Qt::RightButton);
    // The key messages came before the mouse ones, so they are searched for in the whole list.
    EXPECT_NE(std::find(owner.routed.begin(), owner.routed.end(), kMsgKeyDown), owner.routed.end());

    SendFocusIn(screen.field.Edit());
    // The name is the format's, ORDER, followed directly by the field's, CODE.
    EXPECT_EQ(screen.job.GetCursorFieldName(), L"ORDERCODE");
    EXPECT_EQ(parent.ensured, 1);
    EXPECT_EQ(screen.job.GetCurrentFormat(), screen.order);
    EXPECT_EQ(screen.recorder.events, std::vector<int>{7});
    // Focus coming back to the field that is already current moves nothing.
    SendFocusIn(screen.field.Edit());
    EXPECT_EQ(screen.recorder.events.size(), 1u);
}

TEST(xfFieldViewport, OnlyARightPressIsAContextMenuMessage) {
    QWidget window;
    RecordingField field(&window);
    const int messages[] = {kMsgRButtonDown, kMsgRButtonUp, kMsgRButtonDblClk, kMsgLButtonDown, kMsgKeyDown};
    for (int message : messages) {
        // The expected answer is worked out from the message itself: true for the press, false for
        // the release, the double click, the left button and the key.
        EXPECT_EQ(field.IsContextMenuMessage(message), message == kMsgRButtonDown) << message;
    }
}

TEST(xfFieldViewport, ActionTextsSetFieldsPressKeysAndRunCommands) {
    struct Case {
        const wchar_t* text;
        int answer;
        std::vector<std::pair<int, int>> windows;
        std::vector<std::wstring> calls;
        // What FLD holds afterwards. It is empty in the rows that set nothing, since the field
        // starts out empty.
        const wchar_t* fld;
    };
    const std::pair<int, int> enter{kMsgKeyDown, kVirtualKeyReturn};
    // "F05:FLD=X" stores X and then presses key 5, command 9005; "ORDER.FLD=Y" names no key, so
    // Enter follows. An unknown field answers 0 and presses nothing. "CF03" sends 9003 yet answers
    // 0, "cf25" in small letters becomes shortcut 25, and "CF40" does neither. A text of no known
    // form is just Enter.
    const Case cases[] = {
        {L"F05:FLD=X", 1, {{kMsgCommand, 9005}}, {}, L"X"},
        {L"ORDER.FLD=Y", 1, {enter}, {}, L"Y"},
        {L"MISSING=1", 0, {}, {}, L""},
        {L"call pgm(x)", 1, {}, {L"command call pgm(x)"}, L""},
        {L"CF03", 0, {{kMsgCommand, 9003}}, {}, L""},
        {L"cf25", 0, {}, {L"shortcut 25"}, L""},
        {L"CF40", 0, {}, {}, L""},
        {L"anything", 1, {enter}, {}, L""},
    };
    for (const Case& c : cases) {
        // A new screen for each row, so a value stored in FLD by one text is not seen by the next.
        FieldScreen screen;
        EXPECT_EQ(screen.field.RunActionText(c.text), c.answer) << c.text;
        EXPECT_EQ(screen.recorder.windows, c.windows) << c.text;
        EXPECT_EQ(screen.field.calls, c.calls) << c.text;
        xfFieldModel* fld = screen.master.FindField(L"FLD", true);
        EXPECT_EQ(fld->GetValue(), c.fld) << c.text;
    }
    QWidget window;
    RecordingField unbound(&window);
    // The same text answers 1 on a bound field. Without a model it answers 0.
    EXPECT_EQ(unbound.RunActionText(L"anything"), 0);
}

TEST(xfFieldController, MenuCommandsReachTheirFieldOperations) {
    // The menu ids and the one call each must cause. 9200 and 9201 open the commands menu, while
    // 9202 and 9205 are put commands; these four also carry the point 4,5 given to OnCmdMsg.
    const std::pair<int, const wchar_t*> cases[] = {
        {9039, L"ShowCalendar"},
        {9040, L"ShowCalculator"},
        {9041, L"ShowProperties"},
        {9042, L"CopyValue"},
        {9043, L"PasteValue"},
        {9046, L"SaveAs"},
        {9049, L"SendByMail"},
        {9200, L"OnCommandsMenu 4,5,9200"},
        {9201, L"OnCommandsMenu 4,5,9201"},
        {9202, L"OnPutCommand 4,5,9202"},
        {9205, L"OnPutCommand 4,5,9205"},
        {9206, L"RunDefaultCommand"},
        {9207, L"ShowHelpProperties"},
        {9225, L"SignAndSave"},
        {9226, L"TimeStampAndSave"},
        {9227, L"SignTimeStampAndSave"},
        {9228, L"VerifySignature"},
    };
    FieldScreen screen;
    RecordingParentView parent;
    screen.field.SetParentView(&parent);
    screen.field.CreateController();
    xfFieldController* controller = screen.field.GetFieldController();
    ASSERT_NE(controller, nullptr);
    for (const auto& [id, call] : cases) {
        // Emptied for each id, so comparing with a list of one also proves that no second
        // operation ran.
        screen.field.calls.clear();
        EXPECT_TRUE(controller->OnCmdMsg(id, 0, 4, 5)) << id;
        EXPECT_EQ(screen.field.calls, std::vector<std::wstring>{call}) << id;
    }
    screen.field.calls.clear();
    // 9210 counts as handled, yet neither the field nor the parent view is called. 15020 is passed
    // up to the parent view.
    EXPECT_TRUE(controller->OnCmdMsg(9210, 0));
    EXPECT_TRUE(controller->OnCmdMsg(15020, 0));
    EXPECT_EQ(parent.commands, std::vector<int>{15020});
    // 9041 ran ShowProperties above with a second argument of 0; with 1 it is refused. 9999
    // belongs to no operation and is refused too.
    EXPECT_FALSE(controller->OnCmdMsg(9041, 1));
    EXPECT_FALSE(controller->OnCmdMsg(9999, 0));
    EXPECT_TRUE(screen.field.calls.empty());
}

TEST(xfFieldController, ATickOffersOnlyTheFirstDueEventOfKindOne) {
    // Time moves only through Advance, so the test never waits. The clock is declared before its
    // scope and so outlives it.
    xfManualClock clock;
    xfScopedClock scopedClock(clock);
    FieldScreen screen;
    screen.field.CreateController();
    xfBaseModel* model = screen.field.GetModel();
    // The event of kind 2 stands first in the list on purpose: if the kind were not looked at, 10
    // would be offered before 11.
    model->AddTimerEvent(std::make_unique<xfTimerEvent>(2, 10, 0, nullptr, 5, 0, 0));
    model->AddTimerEvent(std::make_unique<xfTimerEvent>(1, 11, 0, nullptr, 5, 0, 0));
    model->AddTimerEvent(std::make_unique<xfTimerEvent>(1, 12, 0, nullptr, 5, 0, 0));
    auto tick = [&] {
        QTimerEvent event(1);
        QCoreApplication::sendEvent(screen.field.Edit(), &event);
    };
    // No time has passed yet, so nothing is due.
    tick();
    EXPECT_TRUE(screen.field.offered.empty());

    clock.Advance(std::chrono::seconds(6));
    // A refused event stays in the list, and the tick ends with it: 12 is due as well but is not
    // offered.
    screen.field.acceptTimerEvents = false;
    tick();
    EXPECT_EQ(screen.field.offered, std::vector<int>{11});
    EXPECT_EQ(model->GetTimerEvents().GetSize(), 3u);

    clock.Advance(std::chrono::seconds(6));
    screen.field.acceptTimerEvents = true;
    tick();
    // 11 comes round again because it was refused before. Accepted this time, it leaves the list,
    // and 10 and 12 remain.
    EXPECT_EQ(screen.field.offered, (std::vector<int>{11, 11}));
    ASSERT_EQ(model->GetTimerEvents().GetSize(), 2u);
    // With 11 gone, 12 has moved up from index 2 to index 1.
    EXPECT_EQ(model->GetTimerEvents()[1]->GetParam1(), 12);
}

} // namespace
