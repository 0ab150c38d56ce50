#pragma once
// The simulated gateway for one test: the default scenario, or these rules and faults (and data files)
// in front of it, written into the folder.
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfKestrav400Session.h"
#include "xfText.h"
#include "xfXml.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace kvtest {

inline std::unique_ptr<TestGateway>
StartScenarioGateway(const std::filesystem::path& folder, const std::string& rulesAndFaults = "",
                     const std::map<std::string, std::string>& files = {}) {
    TestGateway::Options options;
    if (!rulesAndFaults.empty()) {
        options.scenario = WriteScenario(folder, rulesAndFaults, files);
    }
    return std::make_unique<TestGateway>(options);
}

// A host environment with the demo application, UTF-8 documents, and a session signed on as DEMO to
// the gateway a test starts.
class GatewaySessionTest : public HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        xfXmlSetUtf8(1);
    }
    void TearDown() override {
        session.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }
    // Takes the started gateway as the environment's host and connects the session to it.
    void Connect(std::unique_ptr<TestGateway> started) {
        gateway = std::move(started);
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        session = std::make_unique<xfKestrav400Session>();
        ASSERT_TRUE(session->SetURL(env->GetCgiUrl()));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        ASSERT_TRUE(session->Connect());
    }

    std::unique_ptr<TestGateway> gateway;
    std::unique_ptr<xfKestrav400Session> session;
};

} // namespace kvtest
