// The password change against the simulated gateway: the change goes to the profile program (the request
// log masks both passwords), the environment takes the new password; a refusal shows the host's text.
#include "xfChgPwdDlg.h"

#include "../env/kvUIEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "xfMessageBox.h"
#include "xfServiceCredentials.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Joins the password dialog to a real HTTP exchange: Start brings up the gateway and points the
// environment at it, and Submit fills in and accepts the dialog. The gateway is held by pointer so
// that a test can take it away midway.
class ChgPwdWithGateway : public kvtest::UIEnvironmentTest {
protected:
    void Start(const std::string& scenario = {}) {
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{scenario});
        ASSERT_TRUE(gateway->running());
        // The host can be set only now, as the gateway's address and port are known once it runs.
        // Both the user's password and the service account's are needed for a request to be
        // accepted.
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        env->SetPassword(L"DEMO1234");
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    // The new password goes into the confirmation too, so the dialog has no reason to refuse it
    // before asking the host. accept() is called directly; its outcome can be read as soon as it
    // returns.
    void Submit(xfChgPwdDlg& dialog, const char* current, const char* next) {
        dialog.show();
        dialog.GetEdit(xfChgPwdDlg::kCurrentId)->setText(current);
        dialog.GetEdit(xfChgPwdDlg::kNewId)->setText(next);
        dialog.GetEdit(xfChgPwdDlg::kConfirmId)->setText(next);
        dialog.accept();
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    std::unique_ptr<kvtest::TestGateway> gateway;
};

TEST_F(ChgPwdWithGateway, AcceptedChangeBecomesTheEnvironmentsPassword) {
    Start();
    xfChgPwdDlg dialog;
    Submit(dialog, "DEMO1234", "NUOVA5678");
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57360});
    EXPECT_EQ(boxes.Shown().front().icon, xfMsgIcon::Information);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(env->GetPassword(), L"NUOVA5678");
    // The change has to be the last request in the log, since the newest entry is the one
    // examined.
    const kvtest::Json entry = kvtest::GatewayLog(*gateway).back();
    EXPECT_EQ(entry["path"].text, "/kestrav400p/kvsupgm.pgm");
    EXPECT_EQ(entry["body"].text.find("NUOVA5678"), std::string::npos);
    EXPECT_EQ(entry["body"].text.find("DEMO1234"), std::string::npos);
    // The mask must be present: the two checks above would also pass with an empty body.
    EXPECT_NE(entry["body"].text.find("********"), std::string::npos);
}

TEST_F(ChgPwdWithGateway, RefusalShowsTheHostsTextAndKeepsTheDialog) {
    // The rule answers just the profile program's action 2, the password change, with an error
    // document; its exception id and text are what the box must show, joined by " - ".
    Start(kvtest::WriteScenario(
        scratch.path() / "scenario",
        R"("rules": [{"path": "/kestrav400p/kvsupgm.pgm", "action": "2", "answer": "refused.xml"}])",
        {{"refused.xml", "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>ERROR</ACTION>"
                         "<EXCEPTION_ID>CPF22E3</EXCEPTION_ID><EXCEPTION_MESSAGE>Password "
                         "non corretta</EXCEPTION_MESSAGE></KVHEAD></KVDOC>"}}));
    xfChgPwdDlg dialog;
    Submit(dialog, "DEMO1234", "NUOVA5678");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown().front().text, L"CPF22E3 - Password non corretta");
    EXPECT_EQ(boxes.Shown().front().icon, xfMsgIcon::Error);
    EXPECT_TRUE(dialog.isVisible());
    // The environment takes the new password after an accepted change only; otherwise later
    // sign-ons would use one the host does not know.
    EXPECT_EQ(env->GetPassword(), L"DEMO1234");
    EXPECT_EQ(dialog.GetEdit(xfChgPwdDlg::kNewId)->text(), QStringLiteral("NUOVA5678"));
}

} // namespace

namespace {

// A change that no answer of the host explains is still told: the refused service account by its status,
// a gateway that is gone by its port; the dialog stays, the password with it.
TEST_F(ChgPwdWithGateway, AFailureWithoutTheHostsWordsIsToldByItsCause) {
    // One way to fail: what is missing, and the message id and opening words that must tell it.
    struct Case {
        const char* name;
        bool servicePassword;
        bool gatewayGone;
        unsigned id;
        std::wstring text;
    };
    Start();
    // The order matters: the gateway is not started again once it is gone, so that case comes
    // last. It sets the service password again, so a refused account cannot be its cause.
    const Case cases[] = {
        {"no service password", false, false, 57472, L"Errore HTTP: 401"},
        {"gateway gone", true, true, 57473, L"Server Http non raggiungibile.\nVerificare che la porta "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(xfSetServicePassword(c.servicePassword ? L"KVSYS001" : L""));
        if (c.gatewayGone) {
            gateway.reset();
        }
        // The boxes add up over the loop, so each case counts from here.
        const std::size_t before = boxes.Shown().size();
        xfChgPwdDlg dialog;
        Submit(dialog, "DEMO1234", "NUOVA5678");
        ASSERT_EQ(boxes.Shown().size(), before + 1);
        const xfMessageBoxRequest shown = boxes.Shown().back();
        EXPECT_EQ(shown.messageId, c.id);
        // Only the beginning is compared, because the second message goes on with the port, which
        // differs from run to run.
        EXPECT_TRUE(shown.text.starts_with(c.text)) << xfToUtf8(shown.text);
        EXPECT_EQ(shown.icon, xfMsgIcon::Error);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(env->GetPassword(), L"DEMO1234");
    }
}

} // namespace
