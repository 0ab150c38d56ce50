#pragma once
// A test's own environment, made current in a scratch folder, and a host link that records what the
// environment asks of the host.
#include "kvTestSupport.h"
#include "xfPlatformTrace.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kvtest {

class RecordingHostLink final : public xfEnvironmentHostLink {
public:
    struct Log {
        std::vector<xfFinalQuitRequest> quits;
    };
    explicit RecordingHostLink(std::shared_ptr<Log> log, std::wstring release = L"")
        : m_log(std::move(log)), m_release(std::move(release)) {}
    std::wstring GetReleaseName() const override { return m_release; }
    void SendFinalQuit(const xfFinalQuitRequest& request) override { m_log->quits.push_back(request); }

private:
    std::shared_ptr<Log> m_log;
    std::wstring m_release;
};

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
    }
    void TearDown() override {
        xfSetEnvironment(nullptr);
        env.reset();
        xfSetPlatformTraceSink(nullptr);
        xfSetProfileApplicationName(L"");
        xfRemoveProcessTempFolder();
    }
    // The application name with its settings section, as the start gives it.
    void Name(const wchar_t* application = L"KESTRAV400") { env->SetApplicationName(application); }

    ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
};

} // namespace kvtest
