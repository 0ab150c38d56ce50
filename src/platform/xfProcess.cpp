#include "xfProcess.h"

#include "xfPlatformTrace.h"
#include "xfText.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

xfSpawnLauncher g_spawn;
std::atomic<xfProcessLauncher*> g_launcher{nullptr};

// The processes this program started, as their reapers see them. Made once and never destroyed: a reaper
// may still be waiting while the program ends.
struct Child {
    bool ended = false;
    int exitCode = -1;
    std::vector<std::function<void(int)>> whenEnded;
};
struct Children {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<pid_t, Child> byPid;
};
Children& children() {
    static auto* all = new Children;
    return *all;
}

// The exit code of a process that has ended, as waitpid's status gives it.
int exitCodeOf(pid_t reaped, pid_t pid, int status) {
    return reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t waitFor(pid_t pid, int& status, int options) {
    pid_t r;
    do {
        r = ::waitpid(pid, &status, options);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Whether the system has seen the process end, without reaping it: a zombie, or one reaped already.
bool endedForTheSystem(pid_t pid) {
    siginfo_t info{};
    int r;
    do {
        r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    return r != 0 || info.si_pid != 0;
}

void reap(pid_t pid) {
    int status = 0;
    // The status is read only once waitpid has filled it in: the arguments of one call are evaluated in no
    // set order, and a compiler that reads `status` first would report every end as exit code 0.
    const pid_t reaped = waitFor(pid, status, 0);
    const int code = exitCodeOf(reaped, pid, status);
    Children& all = children();
    std::vector<std::function<void(int)>> told;
    {
        std::lock_guard lock(all.mutex);
        Child& child = all.byPid[pid];
        child.ended = true;
        child.exitCode = code;
        told.swap(child.whenEnded);
    }
    all.ended.notify_all();
    for (auto& ended : told) {
        ended(code);
    }
}

// The reapers' record of a process started here, read under `lock`. For one they do not know (started by
// someone else, or its end read already) the lock is let go and the system itself is asked, with waitpid's
// `options`: its answer (kStillActive while it runs) goes into `code` and nullptr comes back.
const Child* lookUp(std::unique_lock<std::mutex>& lock, pid_t pid, int options, int& code) {
    Children& all = children();
    const auto known = all.byPid.find(pid);
    if (known != all.byPid.end()) {
        return &known->second;
    }
    lock.unlock();
    int status = 0;
    const pid_t r = waitFor(pid, status, options);
    code = r == 0 ? xfProcessLauncher::kStillActive : exitCodeOf(r, pid, status);
    return nullptr;
}

// Waits, under `lock`, for the reaper to write down the end of a process started here and takes its exit
// code. Another waiter that took the end first leaves nothing to read (-1), as waitpid would.
int takeEnd(std::unique_lock<std::mutex>& lock, pid_t pid) {
    Children& all = children();
    all.ended.wait(lock, [&] {
        const auto child = all.byPid.find(pid);
        return child == all.byPid.end() || child->second.ended;
    });
    const auto child = all.byPid.find(pid);
    if (child == all.byPid.end()) {
        return -1;
    }
    const int code = child->second.exitCode;
    all.byPid.erase(child);
    return code;
}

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
    {
        Children& all = children();
        std::lock_guard lock(all.mutex);
        // A pid comes back only once its earlier process was reaped: what is known of that one goes.
        all.byPid[pid] = Child{};
    }
    std::thread([pid] { reap(pid); }).detach();
    return pid;
}

int xfSpawnLauncher::Wait(pid_t pid) {
    Children& all = children();
    std::unique_lock lock(all.mutex);
    int code = -1;
    if (lookUp(lock, pid, 0, code) == nullptr) {
        return code;
    }
    return takeEnd(lock, pid);
}

int xfSpawnLauncher::GetExitCode(pid_t pid) {
    Children& all = children();
    std::unique_lock lock(all.mutex);
    int code = -1;
    const Child* child = lookUp(lock, pid, WNOHANG, code);
    if (child == nullptr) {
        return code;
    }
    // The reaper writes down an end a moment after the system sees it: a process the system knows has ended
    // (a zombie still, or reaped already) is not reported as running; its record is waited for.
    if (!child->ended && !endedForTheSystem(pid)) {
        return xfProcessLauncher::kStillActive;
    }
    return takeEnd(lock, pid);
}

void xfSpawnLauncher::WhenEnded(pid_t pid, std::function<void(int exitCode)> ended) {
    Children& all = children();
    std::unique_lock lock(all.mutex);
    const auto known = all.byPid.find(pid);
    if (known != all.byPid.end() && !known->second.ended) {
        known->second.whenEnded.push_back(std::move(ended));
        return;
    }
    // Ended already, or never ours: what is known is told now.
    const int code = known != all.byPid.end() ? known->second.exitCode : -1;
    lock.unlock();
    ended(code);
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

void xfRecordingLauncher::WhenEnded(pid_t pid, std::function<void(int exitCode)> ended) {
    std::unique_lock lock(m_mutex);
    for (const auto& [gone, code] : m_ended) {
        if (gone == pid) {
            lock.unlock();
            ended(code);
            return;
        }
    }
    m_waiting.emplace_back(pid, std::move(ended));
}

void xfRecordingLauncher::End(pid_t pid, int exitCode) {
    std::vector<std::function<void(int)>> told;
    {
        std::lock_guard lock(m_mutex);
        m_ended.emplace_back(pid, exitCode);
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it->first == pid) {
                told.push_back(std::move(it->second));
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& ended : told) {
        ended(exitCode);
    }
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
