/*
 * Runs the lookup of a field's commands, on a worker thread once the delay has passed or at once
 * on the caller's thread. Both ways draw a number from one shared counter, add to the
 * environment's pending count and work under the commands lock, so two lookups do not overlap. A
 * worker checks its number only once it holds the lock; by then a newer request may have raised
 * the counter.
 */
#include "xfCommandLookup.h"

#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <mutex>

namespace {

// The newest lookup requested; a worker whose number is older skips.
std::atomic<std::uint64_t>& LatestLookup() {
    static std::atomic<std::uint64_t> latest{0};
    return latest;
}

} // namespace

// A std::thread destroyed while still joinable ends the program, so the workers are waited for
// here.
xfCommandLookup::~xfCommandLookup() {
    Join();
}

void xfCommandLookup::StartTimer() {
    m_due = xfNow() + kDelay;
}

bool xfCommandLookup::OnTimer(const xfFieldSnapshot& snapshot, Work work) {
    if (!m_due || xfNow() < *m_due) {
        return false;
    }
    m_due.reset();
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr || !work) {
        return false;
    }
    environment->IncrementPendingLookups();
    // Taken on the calling thread, so the order of requests decides which is newest, not the order
    // in which the threads start.
    const std::uint64_t number = ++LatestLookup();
    // Finished workers are joined here so that the list does not grow; a running one is never waited for.
    JoinWorkers(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([environment, number, done, copy = snapshot, work = std::move(work)] {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        environment->SetLookupRunning(1);
        if (LatestLookup().load() == number) {
            work(copy);
        } else {
            xfTrace(L"xfCommandLookup: a newer lookup was requested, skipped");
        }
        environment->DecrementPendingLookups();
        environment->SetLookupRunning(0);
        done->store(true);
    });
    m_workers.push_back({std::move(thread), std::move(done)});
    return true;
}

void xfCommandLookup::RunNow(const xfFieldSnapshot& snapshot, const Work& work) {
    if (!work) {
        return;
    }
    // Workers still waiting for the lock now find a higher number and skip.
    ++LatestLookup();
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment != nullptr) {
        environment->IncrementPendingLookups();
    }
    // The count and the busy flag go back however the lookup ends, a throwing one too.
    struct Finished {
        za400EnvironmentControl* environment;
        ~Finished() {
            if (environment != nullptr) {
                environment->DecrementPendingLookups();
                environment->SetLookupRunning(0);
            }
        }
    } finished{environment};
    // Declared after finished, so the lock is released before the count goes back.
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    work(snapshot);
}

void xfCommandLookup::Join() {
    JoinWorkers(true);
}

void xfCommandLookup::JoinWorkers(bool all) {
    std::erase_if(m_workers, [all](Worker& worker) {
        if (!all && !worker.done->load()) {
            return false;
        }
        if (worker.thread.joinable()) {
            worker.thread.join();
        }
        return true;
    });
}
