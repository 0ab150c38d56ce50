// The environment's shutdown ends the shared host job of single-job mode on a session of its own.
#include "kvGatewayLog.h"
#include "kvTestSupport.h"
#include "xfHostEnvironmentLink.h"
#include "xfText.h"
#include "xfTempNames.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

namespace {

// Checks that shutting the environment down sends a single QUIT for the shared job, and only in
// single-job mode. SetUp fills in the gateway's address, the user and the shared job's keys;
// Install then adds the host link and sets KVMSM, the one difference between the two tests. What
// was sent is read from the gateway's own log.
class FinalQuit : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
        env->SetApplicationName(L"KESTRAV400");
        env->SetHost(xfFromUtf8(gateway.hostAndPort()));
        env->SetUser(L"DEMO");
        env->SetPassword(L"DEMO1234");
        env->SetSharedJobKey(L"0000000042");
        env->SetSharedProgramKey(L"KVDEMO 7");
        env->SetSharedJobName(L"123456/DEMO/QPADEV0001");
    }
    void TearDown() override {
        // The installed pointer is cleared before the environment it names is destroyed.
        xfSetEnvironment(nullptr);
        env.reset();
        xfRemoveProcessTempFolder();
    }
    void Install(bool singleJob) {
        env->SetHostLink(std::make_unique<xfHostEnvironmentLink>());
        env->GetSessionConfig().KVMSM = singleJob ? 1 : 0;
    }

    kvtest::ScratchFolder scratch;
    kvtest::TestGateway gateway;
    // Reset in TearDown, before the gateway member is destroyed, so a late request would still
    // find its host.
    std::unique_ptr<za400EnvironmentControl> env;
};

TEST_F(FinalQuit, SingleJobModeQuitsTheSharedJobOnce) {
    ASSERT_TRUE(gateway.running());
    Install(true);
    env->Shutdown();
    // The second call must add nothing: the log below holds one entry for two shutdowns.
    env->Shutdown();
    const auto log = kvtest::GatewayLog(gateway);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"].text, "GET");
    EXPECT_EQ(log[0]["query"]["ACTION"].text, "QUIT");
    EXPECT_EQ(log[0]["query"]["K18"].text, "0000000042");
    EXPECT_EQ(log[0]["query"]["KPGM18"].text, "KVDEMO 7");
    EXPECT_EQ(log[0]["query"]["JOBNAME"].text, "123456/DEMO/QPADEV0001");
    EXPECT_EQ(log[0]["user"].text, "DEMO");
}

TEST_F(FinalQuit, NothingIsSentWithoutSingleJobModeOrAJob) {
    ASSERT_TRUE(gateway.running());
    // The job's keys are still set from SetUp, so the mode alone holds the QUIT back.
    Install(false);
    env->Shutdown();
    EXPECT_TRUE(gateway.logLines().empty());
}

} // namespace
