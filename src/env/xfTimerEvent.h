#pragma once
// Timed events on a model's or the environment's list. The owners of timers (each viewport's 1000 ms timer,
// the main frame's 400 ms timer) ask each event whether it is due and hand a due one to their handler,
// which decides whether it stays: there is no repeat flag.
#include "xfMessages.h"
#include "xfObjectArray.h"

#include <cstddef>
#include <cstdint>

class xfTimerEvent final : public xfModelMessage {
public:
    // Kinds in use; what a kind does is up to the handler that fires the list.
    static constexpr int kPoll = 1;        // a control's pending work: object download, query grid
    static constexpr int kKeepAlive = 2;   // the session's keep-alive request, every 600 seconds; stays
    static constexpr int kMessagePoll = 3; // the host message poll of the main frame, every 60 seconds
    static constexpr int kAutoEnter = 4;   // one Enter key for the view; goes once fired
    static constexpr int kWidgetPoll = 5;  // the own widgets of the field controls

    // An event without a target. The last firing is now.
    xfTimerEvent(int kind, int p1, std::intptr_t p2, std::nullptr_t, int period, int deleteTarget,
                 int ownsTarget)
        : xfTimerEvent(kind, p1, p2, nullptr, nullptr, period, deleteTarget, ownsTarget) {}
    // An event working on target; the target is deleted with the event only when both flags are not 0.
    template <class T>
    xfTimerEvent(int kind, int p1, std::intptr_t p2, T* target, int period, int deleteTarget, int ownsTarget)
        : xfTimerEvent(kind, p1, p2, static_cast<void*>(target), &DeleteAs<T>, period, deleteTarget,
                       ownsTarget) {}
    ~xfTimerEvent() override;
    xfTimerEvent(const xfTimerEvent&) = delete;
    xfTimerEvent& operator=(const xfTimerEvent&) = delete;

    // True when more than the period has passed since the last firing (whole seconds of the program's
    // clock); the event then counts as fired now. A clock set back makes nothing due until the period has
    // passed again from the old last firing.
    [[nodiscard]] bool IsDue();

    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] int GetParam1() const { return m_param1; }
    [[nodiscard]] std::intptr_t GetParam2() const { return m_param2; }
    void SetParam2(std::intptr_t p2) { m_param2 = p2; }
    // The target as the type it was given with.
    template <class T> [[nodiscard]] T* GetTarget() const { return static_cast<T*>(m_target); }
    [[nodiscard]] std::int64_t GetLastFiring() const { return m_lastFiring; }
    [[nodiscard]] int GetPeriod() const { return m_period; }
    [[nodiscard]] bool DeletesTarget() const {
        return m_target != nullptr && m_deleteTarget != 0 && m_ownsTarget != 0;
    }
    // Set by a handler while it works on the event, so that a nested timer tick does not enter it again.
    [[nodiscard]] bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }

private:
    using Deleter = void (*)(void*);
    template <class T> static void DeleteAs(void* p) { delete static_cast<T*>(p); }
    xfTimerEvent(int kind, int p1, std::intptr_t p2, void* target, Deleter deleter, int period,
                 int deleteTarget, int ownsTarget);

    int m_kind;
    int m_param1;
    std::intptr_t m_param2;
    void* m_target;
    Deleter m_deleter;
    std::int64_t m_lastFiring;
    int m_period;
    int m_deleteTarget;
    int m_ownsTarget;
    bool m_busy = false;
};

// A model's timer events, owned by the list.
using xfTimerEventList = xfObjectArray<xfTimerEvent>;

// Walks the list in order and hands each due event to handler(event) -> bool. An event the handler answers
// true ("done") is removed and deleted and the walk goes on with the event that moved into its place; false
// ("keep") leaves it for its next period. The handler may add events to the list, but removes none itself.
// Returns how many events were handed over.
template <class Handler> int xfFireDueTimerEvents(xfTimerEventList& events, Handler&& handler) {
    int fired = 0;
    for (std::size_t i = 0; i < events.GetSize();) {
        xfTimerEvent* event = events[i];
        if (event->IsDue()) {
            ++fired;
            if (handler(*event)) {
                (void)events.RemoveAt(i);
                continue;
            }
        }
        ++i;
    }
    return fired;
}

// The same, each event marked busy while its handler works on it: a nested tick keeps a busy event.
template <class Handler> int xfFireDueTimerEventsOnce(xfTimerEventList& events, Handler&& handler) {
    return xfFireDueTimerEvents(events, [&handler](xfTimerEvent& event) {
        if (event.IsBusy()) {
            return false;
        }
        event.SetBusy(true);
        const bool done = handler(event);
        event.SetBusy(false);
        return done;
    });
}
