#pragma once
// A user-interface environment of the application KESTRAV400 with its own installation folder, signed
// on as DEMO to srv:4400; torn down with its trace sink and profile application name. A desktop that
// records what the environment asks it to open.
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfPlatformTrace.h"
#include "xfProfile.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// The command windows opened ("?" appended for a query) and the files handed to the desktop, which
// answers `result` for each file.
class RecordingDesktop final : public xfUiDesktop {
public:
    void OpenCommandWindow(const std::wstring& command, bool query) override {
        opened.push_back(command + (query ? L"?" : L""));
    }
    int ShellExecute(const std::wstring&, const std::wstring& file, const std::wstring&, const std::wstring&,
                     int, std::function<void(int)> opened) override {
        ended = std::move(opened);
        files.push_back(file);
        return result;
    }
    std::vector<std::wstring> opened, files;
    int result = 42;
    std::function<void(int)> ended; // what the last opening tells once its opener has ended
};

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
