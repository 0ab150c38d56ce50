/*
 * Owns the query jobs and starts the waiting ones within a limit. StartPending purges first and
 * measures the limit against the count Purge answers, adding one for each successful start.
 */
#include "xfSQLThreadManager.h"

xfSQLThread* xfSQLThreadManager::Add(std::unique_ptr<xfSQLThread> job) {
    m_jobs.push_back(std::move(job));
    return m_jobs.back().get();
}

int xfSQLThreadManager::Purge() {
    int running = 0;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        xfSQLThread* job = it->get();
        if (job == nullptr || job->IsCollected() ||
            (job->IsCancelled() && (!job->IsStarted() || job->IsFinished()))) {
            // erase answers the entry after the removed one, so this path must not advance the
            // iterator again.
            it = m_jobs.erase(it);
            continue;
        }
        if (job->IsStarted() && !job->HasFailed()) {
            ++running;
        }
        ++it;
    }
    return running;
}

void xfSQLThreadManager::StartPending() {
    if (m_busy) {
        return;
    }
    m_busy = true;
    int running = Purge();
    // Indexes, not iterators: a start may pump messages, and an owner may append a job meanwhile.
    for (std::size_t i = 0; running < kLimit && i < m_jobs.size(); ++i) {
        xfSQLThread* job = m_jobs[i].get();
        if (job != nullptr && !job->IsStarted() && !job->IsCancelled() && job->Start()) {
            ++running;
        }
    }
    m_busy = false;
}

void xfSQLThreadManager::RemoveAll() {
    while (!m_jobs.empty()) {
        // The job leaves the list before it is destroyed at the end of the round, so its
        // destructor runs with m_jobs already consistent.
        std::unique_ptr<xfSQLThread> job = std::move(m_jobs.front());
        m_jobs.erase(m_jobs.begin());
    }
}
