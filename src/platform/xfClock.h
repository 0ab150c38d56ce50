#pragma once
// "Now" for the whole program. Everything that asks the time asks here, so
// tests can install a manual clock and move it forward without waiting.
#include <chrono>
#include <ctime>
#include <mutex>

class xfClock {
public:
    using time_point = std::chrono::system_clock::time_point;
    virtual ~xfClock() = default;
    [[nodiscard]] virtual time_point now() const = 0;
    // Waits that long: the real clock sleeps, a test's clock moves on at once.
    virtual void Pause(std::chrono::milliseconds d) const = 0;
};

// The real clock.
class xfSystemClock final : public xfClock {
public:
    [[nodiscard]] time_point now() const override { return std::chrono::system_clock::now(); }
    void Pause(std::chrono::milliseconds d) const override;
};

// A clock that stands still until it is told to move.
class xfManualClock final : public xfClock {
public:
    explicit xfManualClock(time_point start = time_point{std::chrono::seconds{1'700'000'000}}) : m_now(start) {}
    [[nodiscard]] time_point now() const override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void Set(time_point t) {
        std::lock_guard lock(m_mutex);
        m_now = t;
    }
    void SetTime(std::time_t t) { Set(std::chrono::system_clock::from_time_t(t)); }
    void Advance(std::chrono::milliseconds d) {
        std::lock_guard lock(m_mutex);
        m_now += d;
    }
    void AdvanceSeconds(long long s) { Advance(std::chrono::seconds{s}); }
    // Pauses move the clock, so code that waits on it never blocks a test.
    void Pause(std::chrono::milliseconds d) const override {
        std::lock_guard lock(m_mutex);
        m_now += d;
    }

private:
    mutable std::mutex m_mutex;
    mutable time_point m_now;
};

// The clock in force; the system clock unless a test installed another.
[[nodiscard]] const xfClock& xfGetClock();
// Installs a clock (not owned); nullptr restores the system clock.
void xfSetClock(const xfClock* clock);

[[nodiscard]] inline xfClock::time_point xfNow() { return xfGetClock().now(); }
[[nodiscard]] inline std::time_t xfNowTime() { return std::chrono::system_clock::to_time_t(xfNow()); }
inline void xfPause(std::chrono::milliseconds d) { xfGetClock().Pause(d); }

// Installs a clock for the lifetime of a scope.
class xfScopedClock {
public:
    explicit xfScopedClock(const xfClock& clock) { xfSetClock(&clock); }
    ~xfScopedClock() { xfSetClock(nullptr); }
    xfScopedClock(const xfScopedClock&) = delete;
    xfScopedClock& operator=(const xfScopedClock&) = delete;
};
