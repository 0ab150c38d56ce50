#pragma once
// Starting other programs. Always an argument vector, never a shell: no
// value that reaches an argument can change what runs.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct xfProcessRequest {
    std::vector<std::wstring> argv;      // argv[0] is the program; a bare name is looked up in PATH
    std::filesystem::path workingFolder; // empty: the caller's
    std::vector<std::wstring> extraEnv;  // "NAME=value" entries added to the environment
};

class xfProcessLauncher {
public:
    virtual ~xfProcessLauncher() = default;
    // Starts the program and returns its process id, or -1 when it could not start.
    virtual pid_t Start(const xfProcessRequest& request) = 0;
    // Waits for a started process; its exit code, or -1 when it did not exit normally.
    virtual int Wait(pid_t pid) = 0;
    // What a started process's exit code reads without waiting: kStillActive while it runs, else its
    // exit code (-1 when it did not exit normally). A launcher that cannot look without waiting waits.
    static constexpr int kStillActive = 259;
    virtual int GetExitCode(pid_t pid) { return Wait(pid); }
    // Calls `ended` with the exit code of a started process once it has ended (at once when it already
    // has), on whatever thread sees the end: never blocks. A launcher that cannot tell never calls it.
    virtual void WhenEnded(pid_t /*pid*/, std::function<void(int exitCode)> /*ended*/) {}
};

// posix_spawn underneath. Every started process is reaped when it ends, whether anyone waits for it or not
// (a worker thread waits for each), so none is left behind as a zombie; Wait and GetExitCode read what
// the reaper saw, once.
class xfSpawnLauncher final : public xfProcessLauncher {
public:
    pid_t Start(const xfProcessRequest& request) override;
    int Wait(pid_t pid) override;
    int GetExitCode(pid_t pid) override;
    void WhenEnded(pid_t pid, std::function<void(int exitCode)> ended) override;
};

// Records each request and starts nothing; Start answers the given pid (-1 makes every start fail), each
// later start that pid plus `pidStep` more (0: always the same pid). Wait answers the given exit code.
// A recorded process runs until the test ends it: GetExitCode says kStillActive for its pid until End.
class xfRecordingLauncher final : public xfProcessLauncher {
public:
    explicit xfRecordingLauncher(pid_t pid = 4242, int exitCode = 0, int pidStep = 0)
        : m_pid(pid), m_exitCode(exitCode), m_pidStep(pidStep) {}
    pid_t Start(const xfProcessRequest& request) override;
    int Wait(pid_t) override { return m_exitCode; }
    int GetExitCode(pid_t pid) override;
    void WhenEnded(pid_t pid, std::function<void(int exitCode)> ended) override;
    // The process of that pid has ended with that exit code (the launcher's own when none is given); what
    // waits for its end is told, on the caller's thread.
    void End(pid_t pid);
    void End(pid_t pid, int exitCode);
    [[nodiscard]] std::vector<xfProcessRequest> Started() const;

private:
    mutable std::mutex m_mutex;
    pid_t m_pid;
    int m_exitCode;
    int m_pidStep;
    std::vector<xfProcessRequest> m_started;
    std::vector<std::pair<pid_t, int>> m_ended;
    std::vector<std::pair<pid_t, std::function<void(int)>>> m_waiting;
};

// The launcher in force (not owned); nullptr restores posix_spawn.
void xfSetProcessLauncher(xfProcessLauncher* launcher);
[[nodiscard]] xfProcessLauncher& xfGetProcessLauncher();

// The one way a password reaches a started program: this variable of the child's environment, never an
// argument (arguments are visible to every user of the machine). Companion programs read it at start.
inline constexpr wchar_t kChildPasswordVariable[] = L"KV_PASSWORD";
// Adds the password to the request's child environment; nothing for an empty password.
inline void xfPassPassword(xfProcessRequest& request, const std::wstring& password) {
    if (!password.empty()) {
        request.extraEnv.push_back(std::wstring(kChildPasswordVariable) + L"=" + password);
    }
}

inline pid_t xfStartProcess(const xfProcessRequest& request) {
    return xfGetProcessLauncher().Start(request);
}

class xfScopedProcessLauncher {
public:
    explicit xfScopedProcessLauncher(xfProcessLauncher& l) { xfSetProcessLauncher(&l); }
    ~xfScopedProcessLauncher() { xfSetProcessLauncher(nullptr); }
    xfScopedProcessLauncher(const xfScopedProcessLauncher&) = delete;
    xfScopedProcessLauncher& operator=(const xfScopedProcessLauncher&) = delete;
};
