#include "xfSQLThreadManager.h"

#include "za400EnvironmentControl.h"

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
    std::vector<std::unique_ptr<Job>> pending;
    {
        std::lock_guard lock(m_mutex);
        jobs.swap(m_jobs);
        pending.swap(m_pending);
    }
    pending.clear();
    for (auto& job : jobs) {
        job->End();
        job.reset();
    }
}

void xfSQLThreadManager::SetConnection(za400EnvironmentControl& environment) {
    Connection connection{environment.GetHostAndPort(), environment.GetUser(), environment.GetPassword(),
                          environment.GetApplicationName()};
    std::lock_guard lock(m_mutex);
    m_connection = std::move(connection);
}

xfSQLThreadManager::Connection xfSQLThreadManager::GetConnection() const {
    std::lock_guard lock(m_mutex);
    return m_connection;
}

bool xfSQLThreadManager::Queue(std::unique_ptr<Job> job) {
    if (!job) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_pending.push_back(std::move(job));
    return true;
}

std::size_t xfSQLThreadManager::StartPending() {
    std::vector<Job*> started;
    std::vector<std::unique_ptr<Job>> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if ((*it)->IsDone()) {
                done.push_back(std::move(*it));
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
        while (!m_pending.empty() && m_jobs.size() < kMaxJobs) {
            m_jobs.push_back(std::move(m_pending.front()));
            m_pending.erase(m_pending.begin());
            started.push_back(m_jobs.back().get());
        }
    }
    // Freed and started outside the lock: a job may hand itself back to the manager.
    for (auto& job : done) {
        job->End();
        job.reset();
    }
    for (Job* job : started) {
        job->Start();
    }
    return started.size();
}

std::size_t xfSQLThreadManager::GetPendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}
