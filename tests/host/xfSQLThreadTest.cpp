// A query job's life without a gateway behind it: a job that cannot run ends at once as failed, and the
// manager frees a job only once its owner has consumed it or given it up and its work has ended; one given
// up before its turn never runs.
#include "kvHostEnvironmentFixture.h"
#include "xfSQLThread.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SQLThread : public kvtest::HostEnvironmentTest {};

TEST_F(SQLThread, AJobWithoutAGatewayFailsAndIsFreedOnlyWhenItsOwnerIsDone) {
    xfSQLThread job;
    job.m_query = L"SELECT 1 FROM T";
    job.PrepareConnection();
    ASSERT_FALSE(job.m_outputFile.empty());
    EXPECT_EQ(job.m_user, L"DEMO");
    EXPECT_FALSE(job.IsFinished()) << "not started";
    job.m_gatewayUrl.clear();
    job.Start();
    EXPECT_TRUE(job.IsStarted());
    EXPECT_TRUE(job.IsFinished());
    EXPECT_TRUE(job.HasFailed());
    EXPECT_FALSE(job.IsDone()) << "its owner has not looked yet";
    job.SetConsumed();
    EXPECT_TRUE(job.IsDone());
}

TEST_F(SQLThread, AJobGivenUpBeforeItsTurnNeverRunsAndTakesItsFileAlong) {
    std::filesystem::path file;
    {
        xfSQLThread job;
        job.PrepareConnection();
        file = job.m_outputFile;
        ASSERT_TRUE(std::filesystem::exists(file));
        job.SetAbandoned();
        EXPECT_TRUE(job.IsDone());
        job.Start();
        EXPECT_TRUE(job.IsFinished());
        EXPECT_FALSE(job.HasFailed()) << "it never ran";
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
