#pragma once
// The external query jobs of the run. The interactive-SQL grid starts them and hands them over here; the
// environment holds the manager for the whole run and ends every job when it shuts down.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class xfSQLThreadManager {
public:
    // At most this many jobs run at a time.
    static constexpr std::size_t kMaxJobs = 6;

    // One running job; End stops it (its destructor follows).
    class Job {
    public:
        virtual ~Job() = default;
        virtual void End() = 0;
    };

    xfSQLThreadManager() = default;
    ~xfSQLThreadManager() { EndAll(); }
    xfSQLThreadManager(const xfSQLThreadManager&) = delete;
    xfSQLThreadManager& operator=(const xfSQLThreadManager&) = delete;

    // Takes the job; false (and the job is ended and freed) when nullptr or six are running already.
    bool Add(std::unique_ptr<Job> job);
    [[nodiscard]] std::size_t GetCount() const;
    // Ends and frees every job, first to last.
    void EndAll();

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Job>> m_jobs;
};
