#pragma once
// One query job: an SQL statement run on the host for the host job of the form that asked, its result
// written to a file of its own that the owner reads once the job has finished. The owner fills the job,
// prepares its connection and queues it in the environment's job manager, which starts it; the statement
// then runs on a worker of the job's own, with a gateway session of its own, so the form goes on meanwhile.
// The owner never deletes the job: it marks it consumed (result read) or abandoned (no longer wanted) and
// forgets it; the manager frees it once its work has ended.
#include "xfSQLThreadManager.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

class xfSQLThread final : public xfSQLThreadManager::Job {
public:
    xfSQLThread() = default;
    // Waits for the worker; the result file goes with the job.
    ~xfSQLThread() override;
    xfSQLThread(const xfSQLThread&) = delete;
    xfSQLThread& operator=(const xfSQLThread&) = delete;

    // The gateway, user, password and application of the environment, and a new "@SQ" result file. The
    // password stays in memory only.
    void PrepareConnection();

    // Starts the worker (once); a job without a result file or a gateway fails at once.
    void Start() override;
    // Waits for the worker to end.
    void End() override;
    [[nodiscard]] bool IsDone() const override;

    // True once the job was started and its worker has ended (with or without a result).
    [[nodiscard]] bool IsFinished() const { return m_finished.load(); }
    [[nodiscard]] bool IsStarted() const { return m_started; }
    [[nodiscard]] bool HasFailed() const { return m_failed.load(); }

    void SetAbandoned() { m_abandoned.store(true); }
    void SetConsumed() { m_consumed.store(true); }
    [[nodiscard]] bool IsAbandoned() const { return m_abandoned.load(); }
    [[nodiscard]] bool IsConsumed() const { return m_consumed.load(); }

    std::wstring m_query;      // QUERY: the statement and its option blocks
    std::wstring m_job;        // JOB
    std::wstring m_jobKey;     // K18
    std::wstring m_programKey; // KPGM18
    std::filesystem::path m_outputFile; // OUTFILE
    std::wstring m_gatewayUrl; // CGIURL
    std::wstring m_user;       // USER
    std::wstring m_application; // APPNAME

private:
    void Run(std::string body);

    std::wstring m_password;
    bool m_started = false;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_consumed{false};
    std::thread m_worker;
};
