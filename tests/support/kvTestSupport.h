#pragma once
// Helpers shared by the tests.
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

// A fresh folder for one test, removed afterwards. While it lives, every
// folder of the program (XDG folders, machine folder, TMPDIR) points inside it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::vector<std::pair<std::string, std::string>> m_saved; // name, previous value ("\x01" when unset)
};

// The simulated host gateway, started for a test and stopped with it.
class TestGateway {
public:
    struct Options {
        std::string scenario; // folder; empty for the default scenario
        bool tls = false;
    };
    TestGateway() : TestGateway(Options{}) {}
    explicit TestGateway(const Options& options);
    ~TestGateway();
    TestGateway(const TestGateway&) = delete;
    TestGateway& operator=(const TestGateway&) = delete;

    [[nodiscard]] bool running() const { return m_port > 0; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    [[nodiscard]] const std::filesystem::path& certificate() const { return m_certificate; }
    [[nodiscard]] const std::filesystem::path& logFile() const { return m_log; }
    // The request log, one JSON text per request.
    [[nodiscard]] std::vector<std::string> logLines() const;

private:
    int m_pid = -1;
    int m_port = 0;
    std::filesystem::path m_dir;
    std::filesystem::path m_log;
    std::filesystem::path m_certificate;
    void* m_stdout = nullptr; // FILE* of the gateway's standard output
};

// The repository's root folder.
[[nodiscard]] std::filesystem::path SourceFolder();
[[nodiscard]] std::string ReadFile(const std::filesystem::path& file);
// The moment a local date and time stand for, daylight saving time as the zone has it then.
[[nodiscard]] std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0);
void WriteFile(const std::filesystem::path& file, const std::string& content);
// A scenario of the simulated gateway on top of the default one, written into `folder`: the rules and
// faults given (the members of rules.json after "base") and the data files. The folder's path.
[[nodiscard]] std::string WriteScenario(const std::filesystem::path& folder,
                                        const std::string& rulesAndFaults,
                                        const std::map<std::string, std::string>& files = {});

} // namespace kvtest
