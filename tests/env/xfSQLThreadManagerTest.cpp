// The external query jobs: queued jobs start while fewer than six run, the connection is the
// environment's, and ending the manager frees what never started.
#include "xfSQLThreadManager.h"
#include "kvEnvironmentFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct JobLog {
    int started = 0;
    int ended = 0;
    int freed = 0;
};

class CountingJob final : public xfSQLThreadManager::Job {
public:
    explicit CountingJob(JobLog& log) : m_log(log) {}
    ~CountingJob() override { ++m_log.freed; }
    void Start() override { ++m_log.started; }
    void End() override { ++m_log.ended; }

private:
    JobLog& m_log;
};

TEST(xfSQLThreadManager, QueuedJobsStartWhileFewerThanSixRun) {
    JobLog log;
    {
        xfSQLThreadManager manager;
        EXPECT_FALSE(manager.Queue(nullptr));
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(manager.Queue(std::make_unique<CountingJob>(log)));
        }
        EXPECT_EQ(log.started, 0) << "queuing starts nothing";
        EXPECT_EQ(manager.StartPending(), 6u);
        EXPECT_EQ(log.started, 6);
        EXPECT_EQ(manager.GetCount(), 6u);
        EXPECT_EQ(manager.GetPendingCount(), 2u);
        EXPECT_EQ(manager.StartPending(), 0u) << "no place is free";
        manager.EndAll();
        EXPECT_EQ(log.ended, 6);
        EXPECT_EQ(manager.GetPendingCount(), 0u) << "ending the manager drops what is queued";
        EXPECT_EQ(log.freed, 8);
        ASSERT_TRUE(manager.Queue(std::make_unique<CountingJob>(log)));
        EXPECT_EQ(manager.StartPending(), 1u);
    }
    EXPECT_EQ(log.started, 7);
    EXPECT_EQ(log.ended, 7);
    EXPECT_EQ(log.freed, 9);
}

// A job its owner is done with frees its place at the next start, so a seventh waits only until then.
class DoneJob final : public xfSQLThreadManager::Job {
public:
    DoneJob(JobLog& log, const bool& done) : m_log(log), m_done(done) {}
    ~DoneJob() override { ++m_log.freed; }
    void Start() override { ++m_log.started; }
    void End() override { ++m_log.ended; }
    [[nodiscard]] bool IsDone() const override { return m_done; }

private:
    JobLog& m_log;
    const bool& m_done;
};

TEST(xfSQLThreadManager, AJobItsOwnerIsDoneWithFreesItsPlace) {
    JobLog log;
    bool firstDone = false;
    const bool never = false;
    xfSQLThreadManager manager;
    ASSERT_TRUE(manager.Queue(std::make_unique<DoneJob>(log, firstDone)));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(manager.Queue(std::make_unique<DoneJob>(log, never)));
    }
    EXPECT_EQ(manager.StartPending(), 6u);
    EXPECT_EQ(manager.StartPending(), 0u) << "six run and none is done";
    firstDone = true;
    EXPECT_EQ(manager.StartPending(), 1u);
    EXPECT_EQ(log.ended, 1);
    EXPECT_EQ(log.freed, 1);
    EXPECT_EQ(manager.GetCount(), 6u);
    EXPECT_EQ(manager.GetPendingCount(), 0u);
}

class xfSQLThreadManagerConnection : public kvtest::EnvironmentTest {};

TEST_F(xfSQLThreadManagerConnection, CopiesTheEnvironmentsSignOn) {
    Name(L"KVQUERY");
    env->SetHost(L"as400.example:8080");
    env->SetUser(L"ROSSI");
    env->SetPassword(L"segreto");
    xfSQLThreadManager manager;
    manager.SetConnection(*env);
    const xfSQLThreadManager::Connection connection = manager.GetConnection();
    EXPECT_EQ(connection.host, L"as400.example:8080");
    EXPECT_EQ(connection.user, L"ROSSI");
    EXPECT_EQ(connection.password, L"segreto");
    EXPECT_EQ(connection.application, env->GetApplicationName());
    // Later changes of the environment reach the jobs only when told again.
    env->SetUser(L"BIANCHI");
    EXPECT_EQ(manager.GetConnection().user, L"ROSSI");
}

} // namespace
