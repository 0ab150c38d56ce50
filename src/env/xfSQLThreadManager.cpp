#include "xfSQLThreadManager.h"

bool xfSQLThreadManager::Add(std::unique_ptr<Job> job) {
    if (!job) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.size() < kMaxJobs) {
            m_jobs.push_back(std::move(job));
            return true;
        }
    }
    job->End();
    return false;
}

std::size_t xfSQLThreadManager::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

void xfSQLThreadManager::EndAll() {
    std::vector<std::unique_ptr<Job>> jobs;
    {
        std::lock_guard lock(m_mutex);
        jobs.swap(m_jobs);
    }
    for (auto& job : jobs) {
        job->End();
        job.reset();
    }
}
