#pragma once
// The query jobs of the run, one list for the whole process, held by the environment. Owners append their
// jobs; the main frame's 400 ms timer starts waiting jobs while fewer than six run. A place is freed only
// when the owner has collected its job, or when a cancelled job's process has ended: a process that has
// ended but whose owner has not looked yet still holds its place. No process is ever ended from here.
// Everything happens on the user-interface thread.
#include "xfSQLThread.h"

#include <cstddef>
#include <memory>
#include <vector>

class xfSQLThreadManager {
public:
    // At most this many query processes run at once.
    static constexpr int kLimit = 6;

    xfSQLThreadManager() = default;
    // Deletes every job, first to last; the processes are neither waited for nor stopped.
    ~xfSQLThreadManager() { RemoveAll(); }
    xfSQLThreadManager(const xfSQLThreadManager&) = delete;
    xfSQLThreadManager& operator=(const xfSQLThreadManager&) = delete;

    // Appends an owner's job; it waits for StartPending. The owner keeps its pointer until it sets the
    // job's collected or cancelled flag.
    xfSQLThread* Add(std::unique_ptr<xfSQLThread> job);
    // One pass from the front: empty entries, collected jobs and cancelled jobs never started or finished
    // are deleted; the answer is the number of the others that are started and not failed.
    int Purge();
    // Purges, then starts waiting jobs (neither started nor cancelled), front first, while fewer than the
    // limit run; a failed start does not count. Entered again while it runs, it does nothing.
    void StartPending();
    [[nodiscard]] std::size_t GetCount() const { return m_jobs.size(); }
    [[nodiscard]] xfSQLThread* GetAt(std::size_t index) const {
        return index < m_jobs.size() ? m_jobs[index].get() : nullptr;
    }
    [[nodiscard]] bool IsBusy() const { return m_busy; }
    // Deletes every job, first to last.
    void RemoveAll();

private:
    std::vector<std::unique_ptr<xfSQLThread>> m_jobs;
    bool m_busy = false;
};
