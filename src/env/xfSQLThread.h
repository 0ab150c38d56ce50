#pragma once
// One query job: an SQL statement run on the host for the host job of the form that asked. The client
// never runs it itself: the job starts the companion query program as a process of its own with a
// parameter file ("KVCMDLINE") naming the gateway, the user, the host job, the statement and the result
// file; the program signs on, runs the statement and writes its result into that file before it ends.
// The owner fills the job, appends it to the environment's job manager (which starts it when a place is
// free), polls IsFinished and reads the result once the process has ended. The owner never deletes the
// job: it marks it collected (result handled) or cancelled (no longer wanted) and forgets it; the manager
// deletes it, and the job's parameter file with it.
#include <filesystem>
#include <string>
#include <sys/types.h>

class xfSQLThread {
public:
    xfSQLThread() = default;
    // Removes the parameter file; the process is neither waited for nor stopped.
    virtual ~xfSQLThread();
    xfSQLThread(const xfSQLThread&) = delete;
    xfSQLThread& operator=(const xfSQLThread&) = delete;

    // The gateway address, user, password and application of the environment, and a new "@SQ" result
    // file (made empty, so that its name is taken). The password stays in memory only.
    void PrepareConnection();
    void SetPassword(std::wstring password) { m_password = std::move(password); }

    // Marks the job started and starts the query program: false, and the job failed, when the program is
    // not there (after the environment's download) or its process cannot be created. The parameter file
    // is written first; a failed write does not stop the start.
    bool Start();
    // True when the job was started and either failed, or its process has ended, or its state cannot be
    // read any more; false for a job not started.
    [[nodiscard]] bool IsFinished();

    [[nodiscard]] bool IsStarted() const { return m_started; }
    [[nodiscard]] bool HasFailed() const { return m_failed; }
    [[nodiscard]] bool IsCancelled() const { return m_cancelled; }
    [[nodiscard]] bool IsCollected() const { return m_collected; }
    // The owner gives the job up, or has handled its end; either way it forgets the job at once.
    void SetCancelled() { m_cancelled = true; }
    void SetCollected() { m_collected = true; }
    [[nodiscard]] pid_t GetProcessId() const { return m_pid; }
    [[nodiscard]] const std::filesystem::path& GetParameterFile() const { return m_parameterFile; }

    std::wstring m_query;               // QUERY: the statement and its option blocks
    std::wstring m_job;                 // JOB
    std::wstring m_jobKey;              // K18
    std::wstring m_programKey;          // KPGM18
    std::filesystem::path m_outputFile; // OUTFILE
    std::wstring m_gatewayUrl;          // CGIURL
    std::wstring m_user;                // USER
    std::wstring m_application;         // APPNAME

private:
    std::wstring m_password; // handed to the program in its environment, never in the file
    std::filesystem::path m_parameterFile;
    bool m_started = false;
    bool m_failed = false;
    bool m_cancelled = false;
    bool m_collected = false;
    bool m_ended = false;
    pid_t m_pid = -1;
};
