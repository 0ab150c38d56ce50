#pragma once
// A user-interface environment of the application KESTRAV400 with its own installation folder, signed
// on as DEMO to srv:4400; torn down with its trace sink and profile application name.
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfPlatformTrace.h"
#include "xfProfile.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace kvtest {

class UIEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400UIEnvironmentControl>();
        env->LoadUserInterfaceSettings(L"KESTRAV400");
        install = scratch.path() / "install";
        std::filesystem::create_directories(install);
        xfWriteProfileString(L"KESTRAV400", L"DirectoryInstallazione", xfFromPath(install));
        env->SetHost(L"srv:4400");
        env->SetUser(L"DEMO");
        env->SetPassword(L"S3cret!");
    }
    void TearDown() override {
        env->Shutdown();
        xfSetEnvironment(nullptr);
        env.reset();
        xfSetPlatformTraceSink(nullptr);
        xfSetProfileApplicationName(L"");
    }

    ScratchFolder scratch;
    std::unique_ptr<za400UIEnvironmentControl> env;
    std::filesystem::path install;
};

} // namespace kvtest
