#pragma once
// A forked copy of the test process that takes hold of something (a lock, a shared section) and keeps it
// until it is stopped or killed: the second process of tests about what one process at a time may hold.
// Pipes order the two processes; nothing waits on a clock.
#include <functional>

#include <sys/types.h>

namespace kvtest {

class ForkedHolder {
public:
    // Forks; the child runs `hold`, tells the parent whether it holds, and waits until the parent stops it
    // or goes away. The child ends with _exit, so it runs no destructors of the parent's objects.
    explicit ForkedHolder(const std::function<bool()>& hold);
    ~ForkedHolder() { Stop(true); }
    ForkedHolder(const ForkedHolder&) = delete;
    ForkedHolder& operator=(const ForkedHolder&) = delete;

    [[nodiscard]] bool held() const { return m_held; }
    // Lets the child end (or kills it with SIGKILL, as a crash would) and waits for it.
    void Stop(bool kill);

private:
    pid_t m_pid = -1;
    int m_tell = -1;
    bool m_held = false;
};

} // namespace kvtest
