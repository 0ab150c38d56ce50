/*
 * Keeps the time of a timed event's last firing, tells whether its period has run out, and on
 * destruction deletes the target through the typed deleter stored at construction.
 */
#include "xfTimerEvent.h"

#include "xfClock.h"

xfTimerEvent::xfTimerEvent(int kind, int p1, std::intptr_t p2, void* target, Deleter deleter, int period,
                           int deleteTarget, int ownsTarget)
    : xfModelMessage(xfMessageType::TimerEvent), m_kind(kind), m_param1(p1), m_param2(p2), m_target(target),
      m_deleter(deleter), m_lastFiring(xfNowTime()), m_period(period), m_deleteTarget(deleteTarget),
      m_ownsTarget(ownsTarget) {}

xfTimerEvent::~xfTimerEvent() {
    if (DeletesTarget() && m_deleter != nullptr) {
        m_deleter(m_target);
    }
}

bool xfTimerEvent::IsDue() {
    const std::int64_t now = xfNowTime();
    // With a period of 60, a difference of 60 is not yet due; 61 is.
    if (now - m_lastFiring <= m_period) {
        return false;
    }
    m_lastFiring = now;
    return true;
}
