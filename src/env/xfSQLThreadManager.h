#pragma once
// The external query jobs of the run. The interactive-SQL grid starts them and hands them over here; the
// environment holds the manager for the whole run and ends every job when it shuts down.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class za400EnvironmentControl;

class xfSQLThreadManager {
public:
    // At most this many jobs run at a time.
    static constexpr std::size_t kMaxJobs = 6;

    // One running job; End stops it (its destructor follows).
    class Job {
    public:
        virtual ~Job() = default;
        virtual void End() = 0;
        // Starts the job's work; a queued job starts when a place is free.
        virtual void Start() {}
        // True once its owner is done with it (result collected, or given up and its work ended): the
        // manager then frees it and its place.
        [[nodiscard]] virtual bool IsDone() const { return false; }
    };

    xfSQLThreadManager() = default;
    ~xfSQLThreadManager() { EndAll(); }
    xfSQLThreadManager(const xfSQLThreadManager&) = delete;
    xfSQLThreadManager& operator=(const xfSQLThreadManager&) = delete;

    // Takes the job; false (and the job is ended and freed) when nullptr or six are running already.
    bool Add(std::unique_ptr<Job> job);
    [[nodiscard]] std::size_t GetCount() const;
    // Ends and frees every job, first to last; queued jobs are freed without starting.
    void EndAll();

    // The connection the jobs sign on with: host address, user, password and application of the
    // environment, copied when the manager is told to.
    struct Connection {
        std::wstring host;
        std::wstring user;
        std::wstring password;
        std::wstring application;
    };
    void SetConnection(za400EnvironmentControl& environment);
    [[nodiscard]] Connection GetConnection() const;
    // Queues a job to start once a place is free; nullptr is refused with false.
    bool Queue(std::unique_ptr<Job> job);
    // Frees the jobs that are done, then starts queued jobs, oldest first, while fewer than kMaxJobs run;
    // the number started.
    std::size_t StartPending();
    [[nodiscard]] std::size_t GetPendingCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::vector<std::unique_ptr<Job>> m_pending;
    Connection m_connection;
};
