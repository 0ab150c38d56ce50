// The job's worker threads: ended workers are dropped when one is added, and the end of the list stops
// and waits for the workers still running.
#include "xfThreadsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<xfWorkerThread> RunUntilStopped(std::atomic<int>& stopped) {
    return std::make_unique<xfWorkerThread>([&stopped](std::stop_token token) {
        while (!token.stop_requested()) {
            std::this_thread::yield();
        }
        ++stopped;
    });
}

TEST(ThreadsManager, AddingDropsTheEndedWorkers) {
    std::atomic<int> stopped{0};
    xfThreadsManager threads;
    // The first worker ends only once the second is listed, so both count at the second Add.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto quick = std::make_unique<xfWorkerThread>([gate](std::stop_token) { gate.wait(); });
    xfWorkerThread* ended = quick.get();
    EXPECT_EQ(threads.Add(std::move(quick)), 1);
    EXPECT_EQ(threads.Add(RunUntilStopped(stopped)), 2);
    release.set_value();
    ended->Join();
    EXPECT_TRUE(ended->HasEnded());
    EXPECT_EQ(threads.Add(RunUntilStopped(stopped)), 2);
    EXPECT_EQ(threads.Add(nullptr), 2);
    EXPECT_EQ(stopped, 0);
}

TEST(ThreadsManager, TerminateAllStopsAndJoinsEveryWorker) {
    std::atomic<int> stopped{0};
    {
        xfThreadsManager threads;
        threads.Add(RunUntilStopped(stopped));
        threads.Add(RunUntilStopped(stopped));
        threads.TerminateAll();
        EXPECT_EQ(stopped, 2);
        EXPECT_EQ(threads.GetCount(), 0);
        threads.Add(RunUntilStopped(stopped));
    } // the destructor ends the last one
    EXPECT_EQ(stopped, 3);
}

} // namespace
