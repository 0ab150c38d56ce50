#pragma once
// A run of the host-screen dialogs against the simulated gateway: a user-interface environment installed
// in a scratch folder and signed on as DEMO to the demo's application, the service dialogs installed as the
// application installs them, a bare main frame for the session windows and message boxes answered by the
// test. A fixture names the gateway's scenario; the demo's entry screen opens in a session window when a
// test asks, and a dialog can be made over an answer of the test's own on a job of the demo's program.
// Everything is ended in the order the program ends it.
#include "../../services/kvAttachmentsEnvironment.h"
#include "../../services/kvModalSteps.h"
#include "../../view/kvControllerDoubles.h"
#include "../../view/kvSessionHost.h"
#include "kvGatewayLog.h"
#include "kvTestSupport.h"
#include "xfChildFrame.h"
#include "xfDoc.h"
#include "xfFieldControls.h"
#include "xfFormView.h"
#include "xfFormatModel.h"
#include "xfFormatViewHost.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"
#include "xfProfile.h"
#include "xfServiceDialogs.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kvtest {

class GatewayRunTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kDemoProgram = L"CALL PGM(KVDEMO/CUSTPGM)";

    void SetUp() override {
        env = MakeAttachmentsEnvironment(scratch.path() / "install");
        xfRegisterFieldControls();
        xfSetHostScreenDialogs(&dialogs);
        TestGateway::Options options;
        options.scenario = Scenario();
        gateway = std::make_unique<TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    }
    void TearDown() override {
        CancelModalSteps();
        for (QMdiSubWindow* window : host->area->subWindowList()) {
            delete window;
        }
        host.reset();
        job.reset();
        gateway.reset();
        xfSetHostScreenDialogs(nullptr);
        xfXmlSetUtf8(0);
        env->Shutdown();
        xfSetEnvironment(nullptr);
        env.reset();
        xfSetProfileApplicationName(L"");
        xfRemoveProcessTempFolder();
    }

    // The gateway's scenario folder.
    [[nodiscard]] virtual std::string Scenario() const = 0;

    [[nodiscard]] std::vector<Json> Requests(const std::string& action) const {
        return GatewayRequests(*gateway, action);
    }
    // The answers to one host screen: the format requests naming its display file.
    [[nodiscard]] std::vector<Json> AnswersTo(const std::string& displayFile) const {
        std::vector<Json> answers;
        for (const Json& entry : Requests("PROCEED")) {
            if (RequestHead(entry, "DSPFNAME") == displayFile) {
                answers.push_back(entry);
            }
        }
        return answers;
    }

    // A job of the demo's program, for dialogs made by the test itself.
    xfJobModel& Job() {
        if (!job) {
            job = std::make_unique<xfJobModel>();
            EXPECT_EQ(job->RunCommandString(kDemoProgram), 1);
        }
        return *job;
    }
    // A dialog over an answer of the host, on the demo's job (shown, not modal).
    template <class Dialog> std::unique_ptr<Dialog> ShowDialog(const std::string& answer) {
        response.LoadBuffer(answer);
        auto dialog = std::make_unique<Dialog>(Job(), *Job().GetSession(), response);
        dialog->show();
        return dialog;
    }

    // The demo's entry screen in a session window of its own, the main frame shown and active.
    void OpenEntryScreen() {
        host->window.show();
        QApplication::setActiveWindow(&host->window);
        document = sessions.OpenDocumentFile(kDemoProgram, true);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(host->Sessions(), 1);
        auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList()[0]);
        view = qobject_cast<xfFormView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
    }
    // The key on the entry screen's customer field; a dialog's steps are scheduled before.
    void Press(Qt::Key key) {
        QWidget* field = FieldWidgetOf(view->GetCanvas(), L"CUSTNAME");
        ASSERT_NE(field, nullptr);
        QTest::keyClick(field, key);
    }
    // The master format of the screen the session shows.
    [[nodiscard]] std::wstring Screen() const {
        return document->GetRootFormat()->GetHeader().masterFormatName;
    }

    ScratchFolder scratch;
    std::unique_ptr<za400UIEnvironmentControl> env;
    xfServiceDialogs dialogs;
    std::unique_ptr<TestGateway> gateway;
    std::unique_ptr<xfJobModel> job;
    xfKestrav400Response response;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    std::unique_ptr<SessionHost> host = std::make_unique<SessionHost>();
    xfMultiDocTemplate sessions;
    // The session of the entry screen once it is open.
    xfDoc* document = nullptr;
    xfFormView* view = nullptr;
};

} // namespace kvtest
