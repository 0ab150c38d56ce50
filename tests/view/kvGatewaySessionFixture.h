#pragma once
// A session of the demo's host application on a main frame, against the simulated gateway: the field
// controls registered, the frame shown and active, the gateway started on a scenario of
// tools/testhost/scenarios when the test asks for it.
#include "../host/kvHostEnvironmentFixture.h"
#include "kvControllerDoubles.h"
#include "kvGatewayLog.h"
#include "kvSessionHost.h"
#include "xfChildFrame.h"
#include "xfFormView.h"
#include "xfFieldControls.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace kvtest {

class GatewaySessionTest : public HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        env->SetJobName(L"DEMOJOB");
        xfXmlSetUtf8(1);
        xfRegisterFieldControls();
        host->window.show();
        QApplication::setActiveWindow(&host->window);
    }
    // The gateway on a scenario of tools/testhost/scenarios ("" for the default one).
    void StartGateway(const std::string& scenario) {
        TestGateway::Options options;
        if (!scenario.empty()) {
            options.scenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/" + scenario;
        }
        gateway = std::make_unique<TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    }
    void TearDown() override {
        for (QMdiSubWindow* window : host->area->subWindowList()) {
            delete window;
        }
        host.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }

    // The session window of the demo's program on its entry screen, the main frame active; nullptr when
    // it did not open.
    xfFormView* OpenEntryScreen() {
        if (sessions.OpenDocumentFile(L"CALL PGM(KVDEMO/CUSTPGM)", true) == nullptr ||
            host->area->subWindowList().isEmpty()) {
            return nullptr;
        }
        auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList().back());
        // The first request's wait box had the activation; the desktop gives it back to the main frame.
        host->window.activateWindow();
        QApplication::processEvents();
        return qobject_cast<xfFormView*>(frame->GetView());
    }

    // The screen a function key of the entry screen shows (the key pressed in "Codice cliente"); nullptr
    // when the entry screen did not open.
    xfFormView* OpenFromEntryScreen(Qt::Key key) {
        xfFormView* view = OpenEntryScreen();
        QWidget* number = view != nullptr ? FieldWidgetOf(view->GetCanvas(), L"CUSTNO") : nullptr;
        if (number == nullptr) {
            return nullptr;
        }
        QTest::keyClick(number, key);
        QApplication::processEvents();
        return view;
    }

    [[nodiscard]] std::vector<Json> Requests(const std::string& action) const {
        return GatewayRequests(*gateway, action);
    }
    // The value of the field in the last PROCEED request, as the request document writes it.
    std::string Posted(const std::string& field) const {
        const std::vector<Json> sent = Requests("PROCEED");
        if (sent.empty()) {
            return "<none>";
        }
        const std::string& body = sent.back()["body"].text;
        const std::size_t close = body.find("</" + field + ">");
        if (close == std::string::npos) {
            return "<missing>";
        }
        const std::size_t open = body.rfind('>', close);
        return body.substr(open + 1, close - open - 1);
    }

    std::unique_ptr<SessionHost> host = std::make_unique<SessionHost>();
    std::unique_ptr<TestGateway> gateway;
    xfMultiDocTemplate sessions;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

} // namespace kvtest
