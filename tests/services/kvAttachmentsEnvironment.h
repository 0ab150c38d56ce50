#pragma once
// The user-interface environment the attachments tests run in: made current, installed in the scratch
// folder, signed on as DEMO to the demo's application.
#include "../host/kvHostEnvironmentFixture.h"
#include "xfFileHelpers.h"
#include "xfProfile.h"
#include "xfXml.h"
#include "za400UIEnvironmentControl.h"

#include <filesystem>
#include <memory>

namespace kvtest {

inline std::unique_ptr<za400UIEnvironmentControl>
MakeAttachmentsEnvironment(const std::filesystem::path& install) {
    auto env = std::make_unique<za400UIEnvironmentControl>();
    xfSetEnvironment(env.get());
    env->SetApplicationName(L"KESTRAV400");
    env->LoadUserInterfaceSettings(L"KESTRAV400");
    xfWriteProfileString(L"KESTRAV400", L"DirectoryInstallazione", xfFromPath(install));
    env->SetUser(L"DEMO");
    env->SetPassword(L"DEMO1234");
    env->SetJobName(L"DEMOJOB");
    UseDemoApplication(*env);
    xfXmlSetUtf8(1);
    return env;
}

} // namespace kvtest
