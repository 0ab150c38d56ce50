// The call field in the demo's session against the simulated gateway: F6 on the customer's detail window
// makes the host write a call command into the window's call field; the client hands the customer's number
// to the desktop's telephone handler once the user agrees, and sends the field back empty with the next
// request.
#include "../services/kvAttachmentsEnvironment.h"
#include "../env/kvUIEnvironmentFixture.h"
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfPopupForm.h"
#include "xfStaticCallControl.h"

#include <QApplication>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CallFieldSession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        auto ui = kvtest::MakeAttachmentsEnvironment(scratch.path() / "install");
        ui->SetDesktop(&desktop);
        uiEnv = ui.get();
        env = std::move(ui);
        StartGateway("");
    }
    void TearDown() override {
        uiEnv->SetDesktop(nullptr);
        GatewaySessionTest::TearDown();
    }
    void Press(Qt::Key key) {
        QTest::keyClick(host->window.windowHandle(), key);
        QApplication::processEvents();
    }

    kvtest::RecordingDesktop desktop;
    za400UIEnvironmentControl* uiEnv = nullptr;
};

TEST_F(CallFieldSession, F6OnTheDetailCallsTheCustomerAndSendsTheFieldBackEmpty) {
    xfManualClock clock;
    xfScopedClock scopedClock(clock);
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    ASSERT_EQ(view->GetPopupForms().size(), 1u);
    // The detail window has nothing to type in: its web link takes the first focus, never the hidden call
    // field, and its keys are the window's.
    EXPECT_EQ(QApplication::focusWidget(), kvtest::FieldWidgetOf(*view->GetPopupForms()[0], L"SITO"));
    Press(Qt::Key_F6);
    std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), "36");

    // The detail window the answer drew again (the one being closed has no controls left).
    xfStaticCallControl* call = nullptr;
    for (xfPopupForm* detail : view->GetPopupForms()) {
        if (call == nullptr) {
            call = dynamic_cast<xfStaticCallControl*>(kvtest::FieldWidgetOf(*detail, L"CALL"));
        }
    }
    ASSERT_NE(call, nullptr);
    EXPECT_FALSE(call->isVisible());
    EXPECT_EQ(call->GetPendingCommand(), L"CALLTO;TEL;02 1234567;A;");
    EXPECT_TRUE(desktop.files.empty());
    // The command's time comes, and the control's next tick asks whether to call the number; the user
    // agrees and the desktop is handed it.
    clock.AdvanceSeconds(4);
    boxes.Script({IDYES});
    QTimerEvent tick(call->GetTimerId());
    QApplication::sendEvent(call, &tick);
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{xfStaticCallControl::kMsgPlaceHostCall});
    EXPECT_NE(boxes.Shown()[0].text.find(L"tel:02 1234567"), std::wstring::npos);
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"tel:02%201234567"});

    Press(Qt::Key_Return);
    sent = Requests("PROCEED");
    ASSERT_FALSE(sent.empty());
    const std::string& body = sent.back()["body"].text;
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "MSTFMTN"), "KVDETAIL");
    EXPECT_EQ(body.find("CALLTO"), std::string::npos) << body;
}

} // namespace
