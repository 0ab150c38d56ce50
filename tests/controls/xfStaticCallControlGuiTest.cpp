// The call field: the host's call commands taken from the field, parsed and handed to the dialer, and the
// dialer handing the call to the desktop as a "tel:" or "sip:" address.
#include "../env/kvUIEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "kvRegisteredControls.h"
#include "xfClock.h"
#include "xfFormatViewport.h"
#include "xfMessageBox.h"
#include "xfStaticCallControl.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes down the dialer members in the order they are used: "1=16", "2=100", "5", ...
class RecordingDialer final : public xfDialer {
public:
    explicit RecordingDialer(std::vector<std::wstring>& log) : m_log(log) {}
    void SetProtocol(int code) override { m_log.push_back(L"1=" + std::to_wstring(code)); }
    void SetAddress(const std::wstring& address) override { m_log.push_back(L"2=" + address); }
    void SetMedia(int code) override { m_log.push_back(L"3=" + std::to_wstring(code)); }
    void SetExtra(const std::wstring& extra) override { m_log.push_back(L"4=" + extra); }
    int Connect() override {
        m_log.push_back(L"5");
        return 42;
    }
    void Disconnect() override { m_log.push_back(L"6"); }
    void CallTo() override { m_log.push_back(L"7"); }
    bool Busy() override { return busy; }
    bool busy = false;

private:
    std::vector<std::wstring>& m_log;
};

// Answers every question alike and keeps what it was asked.
class Answering final : public xfMessageBoxHandler {
public:
    int Show(const xfMessageBoxRequest& request) override {
        shown.push_back(request);
        return answer;
    }
    int answer = IDYES;
    std::vector<xfMessageBoxRequest> shown;
};

// The call format in a window under a user-interface environment whose desktop records what it opens; the
// user agrees to every call unless a test says otherwise.
class CallField : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfSetMessageBoxHandler(&user);
        env->SetDesktop(&desktop);
        kvtest::DisplayFileFixture fixture("controls/data/callScreen.xml");
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        calls = master.FindContainedModel(L"CALLS");
        master.GetActiveFormats() = {L"CALLS"};
        calls->SetDisplayed(1);
        window.resize(700, 500);
        view.SetWindow(&window);
        view.SetModel(calls);
        view.MeasureCellSize();
        field = master.FindField(L"CALL", true);
        field->SetDisplayed(1);
    }
    void TearDown() override {
        xfSetMessageBoxHandler(nullptr);
        view.DestroyComponents();
        env->SetDesktop(nullptr);
        UIEnvironmentTest::TearDown();
    }
    // The field's control made by the view, as the form makes it.
    xfStaticCallControl* Create() { return dynamic_cast<xfStaticCallControl*>(view.CreateComponent(*field)); }
    // A control with a recording dialer.
    xfStaticCallControl* CreateRecorded() {
        xfStaticCallControl* control = Create();
        if (control != nullptr) {
            auto dialer = std::make_unique<RecordingDialer>(log);
            recorder = dialer.get();
            control->SetDialer(std::move(dialer));
        }
        return control;
    }

    Answering user;
    kvtest::RecordingDesktop desktop;
    kvtest::RegisteredControls registered;
    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* calls = nullptr;
    xfFieldModel* field = nullptr;
    QWidget window;
    kvtest::FixedCellViewport view;
    std::vector<std::wstring> log;
    RecordingDialer* recorder = nullptr;
};

TEST_F(CallField, CommandsReachTheDialerInTheirOrder) {
    struct Case {
        std::vector<std::wstring> values;
        std::vector<std::wstring> expected;
        int protocol, media;
    };
    const Case cases[] = {
        {{L"CALLTO;TEL;123;A;"}, {L"4=", L"2=123", L"1=1", L"3=1", L"7"}, 1, 1},
        {{L"CONNECT;INT;peer7;AV;"}, {L"4=", L"2=peer7", L"1=1", L"3=19", L"5"}, 1, 0x13},
        {{L"CONNECT;SIP;100;AVP;line2;"}, {L"4=line2", L"2=100", L"1=16", L"3=7", L"5"}, 16, 7},
        {{L"DISCONNECT;"}, {}, 1, 1},
        {{L"CONNECT;IP;100;A;", L"DISCONNECT;"}, {L"4=", L"2=100", L"1=16", L"3=1", L"5", L"6"}, 16, 1},
        {{L"CALLTO TEL 123"}, {}, 1, 1},
        // An active call ignores a second call.
        {{L"CALLTO;TEL;1;A;", L"CONNECT;TEL;2;A;", L"CALLTO;TEL;3;A;"}, {L"4=", L"2=1", L"1=1", L"3=1", L"7"}, 1, 1},
        // An unknown protocol and media are 1; the part without its ";" ends the parsing.
        {{L"CALLTO;XYZ;55;Q;extra"}, {L"4=", L"2=55", L"1=1", L"3=1", L"7"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.front());
        log.clear();
        view.DestroyComponents();
        xfStaticCallControl* control = CreateRecorded();
        ASSERT_NE(control, nullptr);
        for (const std::wstring& value : c.values) {
            control->ApplyCallValue(value);
        }
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(control->GetCommand().protocol, c.protocol);
        EXPECT_EQ(control->GetCommand().media, c.media);
    }
}

// The host chose the address: each call asks first, showing the address the desktop would be handed, No
// the default; No places nothing and leaves no call active, so the next command asks again.
TEST_F(CallField, ACallTheHostOrdersIsPlacedOnlyWhenTheUserAgrees) {
    xfStaticCallControl* control = CreateRecorded();
    ASSERT_NE(control, nullptr);
    user.answer = IDNO;
    control->ApplyCallValue(L"CALLTO;TEL;02 1234567;A;");
    control->ApplyCallValue(L"CONNECT;SIP;100;AVP;;");
    EXPECT_TRUE(std::find(log.begin(), log.end(), L"7") == log.end());
    EXPECT_TRUE(std::find(log.begin(), log.end(), L"5") == log.end());
    EXPECT_FALSE(control->IsCallActive());
    ASSERT_EQ(user.shown.size(), 2U);
    const xfMessageBoxRequest& asked = user.shown[0];
    EXPECT_EQ(asked.buttons, xfMsgButtons::YesNo);
    EXPECT_EQ(asked.defaultButton, 1);
    EXPECT_NE(asked.text.find(L"tel:02 1234567"), std::wstring::npos);
    EXPECT_NE(user.shown[1].text.find(L"sip:100"), std::wstring::npos);

    user.answer = IDYES;
    control->ApplyCallValue(L"CALLTO;TEL;02 1234567;A;");
    EXPECT_EQ(log.back(), L"7");
    EXPECT_TRUE(control->IsCallActive());
    // Hanging up asks nothing.
    control->ApplyCallValue(L"DISCONNECT;");
    EXPECT_EQ(user.shown.size(), 3U);
}

TEST_F(CallField, ABusyDialerIgnoresCalls) {
    xfStaticCallControl* control = CreateRecorded();
    ASSERT_NE(control, nullptr);
    recorder->busy = true;
    control->ApplyCallValue(L"CONNECT;TEL;1;A;");
    control->ApplyCallValue(L"CALLTO;TEL;1;A;");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(control->IsCallActive());
}

TEST_F(CallField, TheDesktopGetsTheAddressEncodedUnderTheProtocolsScheme) {
    struct Case {
        int protocol;
        std::wstring address, url;
    };
    const Case cases[] = {
        {1, L"0612 345", L"tel:0612%20345"},
        {16, L"100", L"sip:100"},
        {16, L"rossi@pbx.it", L"sip:rossi@pbx.it"},
        {1, L"+39 06 12", L"tel:+39%2006%2012"},
        // Nothing of the address becomes another scheme, option or argument.
        {1, L"x\" --y;z&w", L"tel:x%22%20--y%3Bz%26w"},
        {16, L"http://evil", L"sip:http%3A%2F%2Fevil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfDialer::CallUrl(c.protocol, c.address), c.url) << c.address;
    }
}

// One tick of the control's timer, as the window system delivers it: through the field's controller.
void Tick(xfStaticCallControl& control) {
    QTimerEvent tick(control.GetTimerId());
    QCoreApplication::sendEvent(&control, &tick);
}

// Through the view's own control and dialer: the host's command leaves the field at once (emptied and
// changed) and waits on the field; the control's timer acts on it once its three seconds have passed, and
// the desktop opens the call's address.
TEST_F(CallField, AHostCommandIsConsumedAndTheDesktopOpensTheCallWhenItIsDue) {
    xfManualClock clock;
    xfScopedClock scopedClock(clock);
    field->SetValue(L"CALLTO;TEL;0612 345;A;", false);
    field->SetChanged(false);
    xfStaticCallControl* control = Create();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isVisible());
    EXPECT_EQ(field->GetShownText(), L"");
    EXPECT_TRUE(field->IsChanged());
    EXPECT_TRUE(control->IsCommandTimerRunning());
    EXPECT_EQ(control->GetTimerElapse(), xfStaticCallControl::kCommandDelayMs);
    EXPECT_EQ(control->GetPendingCommand(), L"CALLTO;TEL;0612 345;A;");
    clock.AdvanceSeconds(3);
    Tick(*control);
    EXPECT_TRUE(desktop.files.empty());
    clock.AdvanceSeconds(1);
    Tick(*control);
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"tel:0612%20345"});
    EXPECT_TRUE(control->IsCallActive());
    EXPECT_EQ(control->GetPendingCommand(), L"");

    // The next command ends the call; a new call is then placed over SIP.
    field->SetValue(L"DISCONNECT;", false);
    control->DoDataExchange(0);
    clock.AdvanceSeconds(4);
    Tick(*control);
    EXPECT_FALSE(control->IsCallActive());
    field->SetValue(L"CONNECT;SIP;100;AVP;line2;", false);
    control->DoDataExchange(0);
    clock.AdvanceSeconds(4);
    Tick(*control);
    EXPECT_EQ(desktop.files, (std::vector<std::wstring>{L"tel:0612%20345", L"sip:100"}));
    // Nothing waits any more.
    EXPECT_EQ(control->GetPendingCommand(), L"");
    EXPECT_TRUE(field->GetTimerEvents().GetSize() == 0);
}

} // namespace
