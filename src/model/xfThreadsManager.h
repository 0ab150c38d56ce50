#pragma once
// The worker threads of a host job. A worker is handed to the job's list when it starts; the list drops
// the workers that have ended whenever one is added, and at the end asks every worker still running to
// stop and waits for it. A thread cannot be killed safely here, so a worker's body polls its stop token.
// The list is touched from the user-interface thread only.
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

class xfWorkerThread {
public:
    // Starts the body at once on a thread of its own; the body should return soon after its token asks.
    explicit xfWorkerThread(std::function<void(std::stop_token)> body);
    // Asks the body to stop and waits for it.
    ~xfWorkerThread();
    xfWorkerThread(const xfWorkerThread&) = delete;
    xfWorkerThread& operator=(const xfWorkerThread&) = delete;

    // True once the body has returned.
    [[nodiscard]] bool HasEnded() const { return m_ended.load(); }
    void RequestStop() { m_thread.request_stop(); }
    void Join();

private:
    std::atomic<bool> m_ended{false};
    std::jthread m_thread;
};

class xfThreadsManager {
public:
    xfThreadsManager() = default;
    // TerminateAll.
    ~xfThreadsManager();
    xfThreadsManager(const xfThreadsManager&) = delete;
    xfThreadsManager& operator=(const xfThreadsManager&) = delete;

    // Prunes, then appends the worker (nullptr is not listed); the number listed afterwards.
    int Add(std::unique_ptr<xfWorkerThread> thread);
    // Deletes every worker that has ended.
    void Prune();
    // First to last: asks a running worker to stop, waits for it, removes and deletes it.
    void TerminateAll();
    [[nodiscard]] int GetCount() const { return static_cast<int>(m_threads.size()); }

private:
    std::vector<std::unique_ptr<xfWorkerThread>> m_threads;
};
