#pragma once
// A job on the simulated gateway running its generic program over the bundled DDS members: the program is
// started for one member and each answer is applied to the job's master format.
#include "kvJobScreen.h"

#include <string>

namespace kvtest {

// The bundled members (tools/testhost/dds), each served as a display file of KVDDS named after its file.
inline constexpr const char* kDdsMembers[] = {"ENTRY", "CUSTLIST", "DATES", "WIDE", "ORDLINES"};

class DdsScreenTest : public JobScreenTest {
protected:
    void SetUp() override {
        JobScreenTest::SetUp();
        std::string members;
        for (const char* name : kDdsMembers) {
            members += std::string(members.empty() ? "" : ", ") + "\"" + name + ".dspf\"";
        }
        StartJob(WriteScenario(scratch.path() / "dds-scenario", "\"dds\": [" + members + "]"));
    }

    // Starts the program over one member and applies its first screen; the number of formats received.
    int StartMember(const std::string& member) {
        if (job->RunCommandString(L"CALL PGM(KVDDS/" + xfFromUtf8(member) + L")") != 1) {
            return -1;
        }
        return ApplyAnswer();
    }
};

} // namespace kvtest
