#pragma once
// The commands lookup of one field: focus or hover starts a 250 ms timer on the program's clock; when it
// fires, a worker thread looks the field's commands up from a copy of what it needs, taken then, so the
// user-interface thread may change or delete the models meanwhile. Workers meet under the commands lock;
// only the newest lookup requested runs, an older one still waiting for the lock skips.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xfClock.h"

// A field of the screen as a lookup reads it: the other fields of the screen offer their values to the
// parameters of a command that the field itself does not fill.
struct xfScreenFieldValue {
    std::wstring name;
    std::wstring shownText;
    wchar_t type = L' ';
    int length = 0;
    int decimals = 0;
};

// What a lookup reads of a field, copied when its timer fires.
struct xfFieldSnapshot {
    std::wstring displayFile;
    std::wstring library;
    std::wstring format;
    std::wstring field;
    std::wstring shownText;
    wchar_t type = L' ';
    int length = 0;
    int decimals = 0;
    // The service switches and the field's catalogue flags, as they stood.
    bool commandsService = false;
    bool linksService = false;
    bool hasCommands = false;
    bool hasLinks = false;
    // The fields of the record format and of the other active formats of the screen, in screen order.
    std::vector<xfScreenFieldValue> screenFields;
};

class xfCommandLookup {
public:
    static constexpr std::chrono::milliseconds kDelay{250};
    // Runs on the worker, under the commands lock, with the copy.
    using Work = std::function<void(const xfFieldSnapshot&)>;

    xfCommandLookup() = default;
    ~xfCommandLookup();
    xfCommandLookup(const xfCommandLookup&) = delete;
    xfCommandLookup& operator=(const xfCommandLookup&) = delete;

    // (Re)starts the timer: it is due 250 ms from now.
    void StartTimer();
    void StopTimer() { m_due.reset(); }
    [[nodiscard]] bool IsTimerRunning() const { return m_due.has_value(); }
    // Whether the running timer has reached its time.
    [[nodiscard]] bool IsDue() const { return m_due.has_value() && xfNow() >= *m_due; }
    // A tick of the view's timer: when due, stops the timer, counts a pending lookup and starts the worker
    // with the copy. True when a worker started.
    bool OnTimer(const xfFieldSnapshot& snapshot, Work work);
    // Runs the lookup at once on this thread (the option that turns the timer off).
    static void RunNow(const xfFieldSnapshot& snapshot, const Work& work);
    // Waits for the workers started here.
    void Join();

private:
    std::optional<xfClock::time_point> m_due;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joins the workers that have finished (all of them when `all`).
    void JoinWorkers(bool all);

    std::vector<Worker> m_workers;
};
