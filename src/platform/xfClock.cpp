/*
 * Keeps the installed clock in one atomic pointer, where null stands for the built-in system
 * clock, so threads can read it without a lock.
 */
#include "xfClock.h"

#include <thread>

#include <atomic>

namespace {
const xfSystemClock g_systemClock;
std::atomic<const xfClock*> g_clock{nullptr};
} // namespace

const xfClock& xfGetClock() {
    const xfClock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_systemClock;
}

void xfSetClock(const xfClock* clock) { g_clock.store(clock, std::memory_order_release); }

void xfSystemClock::Pause(std::chrono::milliseconds d) const {
    std::this_thread::sleep_for(d);
}
