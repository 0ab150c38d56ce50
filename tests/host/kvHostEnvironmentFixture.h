#pragma once
// A test's own environment for the host layer, made current in a scratch folder: installed (so the
// application name stays put), signed on as DEMO.
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace kvtest {

// The current session configuration of the default scenario's application, and its company.
inline void UseDemoApplication(za400EnvironmentControl& env) {
    xfSessionConfig& config = env.GetSessionConfig();
    config.KVADLIB = L"KVDEMO";
    config.KVLANGID = L"ITA";
    config.KVGRPID = L"GRP1";
    config.KVSESI = L"DEMO01";
    config.KVAPPN = L"KVDEMO";
    env.SetCompanyId(L"001");
}

class HostEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
        env->SetApplicationName(L"KESTRAV400");
        xfWriteProfileString(L"KESTRAV400", L"DirectoryInstallazione",
                             xfFromPath(scratch.path() / "install"));
        env->SetUser(L"DEMO");
        env->SetPassword(L"DEMO1234");
    }
    // The current session configuration of the default scenario's application, and its company.
    void UseDemoApplication() { kvtest::UseDemoApplication(*env); }
    void TearDown() override {
        xfSetEnvironment(nullptr);
        env.reset();
        xfSetProfileApplicationName(L"");
        xfRemoveProcessTempFolder();
    }

    ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
};

} // namespace kvtest
