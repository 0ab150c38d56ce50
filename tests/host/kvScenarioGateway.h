#pragma once
// The simulated gateway for one test: the default scenario, or these rules and faults (and data files)
// in front of it, written into the folder.
#include "kvTestSupport.h"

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

} // namespace kvtest
