/*
 * Two pipes carry the whole exchange: the constructor blocks on `up` for the child's one-byte
 * answer, and the child then blocks on `down` until Stop closes the write end.
 */
#include "kvForkedHolder.h"

#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

namespace kvtest {

ForkedHolder::ForkedHolder(const std::function<bool()>& hold) {
    int up[2];
    int down[2];
    if (::pipe(up) != 0) {
        return;
    }
    if (::pipe(down) != 0) {
        ::close(up[0]);
        ::close(up[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        const char held = hold() ? '1' : '0';
        (void)!::write(up[1], &held, 1);
        char go = 0;
        (void)!::read(down[0], &go, 1); // returns when the parent closes its end or ends
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    m_tell = down[1];
    char held = 0;
    // A child that dies before answering leaves the pipe at end of file, so read returns 0 and
    // nothing counts as held.
    m_held = m_pid > 0 && ::read(up[0], &held, 1) == 1 && held == '1';
    ::close(up[0]);
}

void ForkedHolder::Stop(bool kill) {
    if (kill && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
    }
    // This comes before waitpid, which would otherwise wait forever for a child still blocked in
    // its read.
    if (m_tell >= 0) {
        ::close(m_tell);
        m_tell = -1;
    }
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

} // namespace kvtest
