// A whole run of the client in this process against the simulated gateway: the user-interface tests'
// environment, the gateway and the application object, ended in the order the program ends them.
#pragma once

#include "../env/kvUIEnvironmentFixture.h"
#include "../services/kvModalSteps.h"
#include "CKestrav400App.h"
#include "kvTestSupport.h"
#include "xfServiceCredentials.h"
#include "xfSignOn.h"
#include "xfText.h"
#include "xfXml.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kvtest {

class ClientRunTest : public UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfGetSignOnFlags() = {};
    }
    void TearDown() override {
        CancelModalSteps();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gateway.reset();
        xfXmlSetUtf8(0);
        EndRun();
        UIEnvironmentTest::TearDown();
    }
    // What a fixture puts back once the gateway is gone, before the environment goes.
    virtual void EndRun() {}

    // The default scenario's gateway, and the service password the user-profile query signs on with.
    void StartDemoGateway() {
        gateway = std::make_unique<TestGateway>();
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    // The gateway of the scenario folder of that name (tools/testhost/scenarios), with the service password.
    void StartScenarioGateway(const std::string& scenario) {
        gateway = std::make_unique<TestGateway>(
            TestGateway::Options{(SourceFolder() / "tools/testhost/scenarios" / scenario).string()});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    // The demo's switches with this password, on the demo session of that name (in this process the password
    // may be a switch; the program itself gets it from the launcher's variable).
    [[nodiscard]] std::wstring DemoSwitches(const std::wstring& password = L"DEMO1234",
                                            const std::wstring& session = L"DEMO01") const {
        return L"/UDEMO /W" + password + L" /H" + xfFromUtf8(gateway->hostAndPort()) + L" /AKVDEMO /S" +
               session;
    }
    // A run of the client: a fresh environment and application object, the demo's switches on that session
    // and these further ones.
    bool StartClient(const std::wstring& more = L"", const std::wstring& session = L"DEMO01") {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        xfGetSignOnFlags() = {};
        env = std::make_unique<za400UIEnvironmentControl>();
        app = std::make_unique<CKestrav400App>(env.get());
        app->SetInstallDesktopHooks(false);
        app->SetProcessCommandLine(DemoSwitches(L"DEMO1234", session) + more);
        return app->InitInstance();
    }

    std::unique_ptr<TestGateway> gateway;
    std::unique_ptr<CKestrav400App> app;
};

} // namespace kvtest
