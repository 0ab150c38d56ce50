#include "xfProcess.h"

#include "xfPlatformTrace.h"
#include "xfText.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

xfSpawnLauncher g_spawn;
std::atomic<xfProcessLauncher*> g_launcher{nullptr};

std::vector<char*> pointers(std::vector<std::string>& items) {
    std::vector<char*> p;
    p.reserve(items.size() + 1);
    for (auto& s : items) {
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

} // namespace

pid_t xfSpawnLauncher::Start(const xfProcessRequest& request) {
    if (request.argv.empty() || request.argv.front().empty()) {
        return -1;
    }
    std::vector<std::string> args;
    for (const auto& a : request.argv) {
        args.push_back(xfToUtf8(a));
    }
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        env.emplace_back(*e);
    }
    for (const auto& e : request.extraEnv) {
        env.push_back(xfToUtf8(e));
    }
    auto argp = pointers(args);
    auto envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!request.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // The program name may be traced; its arguments may hold credentials.
        xfPlatformTrace(L"Start process failed: " + request.argv.front() + L" error " + std::to_wstring(rc));
        return -1;
    }
    return pid;
}

int xfSpawnLauncher::Wait(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int xfSpawnLauncher::GetExitCode(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        return kStillActive;
    }
    if (r != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

pid_t xfRecordingLauncher::Start(const xfProcessRequest& request) {
    std::lock_guard lock(m_mutex);
    m_started.push_back(request);
    if (m_pid < 0) {
        return -1;
    }
    return m_pid + static_cast<pid_t>(m_pidStep) * static_cast<pid_t>(m_started.size() - 1);
}

int xfRecordingLauncher::GetExitCode(pid_t pid) {
    std::lock_guard lock(m_mutex);
    for (const auto& [ended, code] : m_ended) {
        if (ended == pid) {
            return code;
        }
    }
    return kStillActive;
}

void xfRecordingLauncher::End(pid_t pid) {
    End(pid, m_exitCode);
}

void xfRecordingLauncher::End(pid_t pid, int exitCode) {
    std::lock_guard lock(m_mutex);
    m_ended.emplace_back(pid, exitCode);
}

std::vector<xfProcessRequest> xfRecordingLauncher::Started() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

void xfSetProcessLauncher(xfProcessLauncher* launcher) {
    g_launcher.store(launcher);
}

xfProcessLauncher& xfGetProcessLauncher() {
    xfProcessLauncher* l = g_launcher.load();
    return l ? *l : g_spawn;
}
