#pragma once
// A job on the simulated gateway running its generic program over the bundled DDS members: the program is
// started for one member and each answer is applied to the job's master format.
#include "kvHostEnvironmentFixture.h"
#include "kvJobScreen.h"
#include "kvTestSupport.h"
#include "xfJobModel.h"
#include "xfText.h"
#include "xfXml.h"

#include <memory>
#include <string>

namespace kvtest {

// The bundled members (tools/testhost/dds), each served as a display file of KVDDS named after its file.
inline constexpr const char* kDdsMembers[] = {"ENTRY", "CUSTLIST", "DATES", "WIDE"};

class DdsScreenTest : public HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        xfXmlSetUtf8(1);
        std::string members;
        for (const char* name : kDdsMembers) {
            members += std::string(members.empty() ? "" : ", ") + "\"" + name + ".dspf\"";
        }
        gateway = std::make_unique<TestGateway>(TestGateway::Options{
            WriteScenario(scratch.path() / "dds-scenario", "\"dds\": [" + members + "]")});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        job = std::make_unique<xfJobModel>();
    }
    void TearDown() override {
        job.reset();
        gateway.reset();
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }

    [[nodiscard]] xfFormatModel& Master() const { return *job->GetMasterFormat(); }

    // Starts the program over one member and applies its first screen; the number of formats received.
    int StartMember(const std::string& member) {
        if (job->RunCommandString(L"CALL PGM(KVDDS/" + xfFromUtf8(member) + L")") != 1) {
            return -1;
        }
        return ApplyAnswer();
    }

    int ApplyAnswer() { return ApplyJobAnswer(*job); }
    int Press(int key) { return PressJobKey(*job, key); }

    std::unique_ptr<TestGateway> gateway;
    std::unique_ptr<xfJobModel> job;
};

} // namespace kvtest
