#include "xfUserSeparators.h"

#include <mutex>

namespace {
std::mutex g_mutex;
xfUserSeparators g_separators;
} // namespace

xfUserSeparators xfGetUserSeparators() {
    std::lock_guard lock(g_mutex);
    return g_separators;
}

void xfSetUserSeparators(const xfUserSeparators& separators) {
    std::lock_guard lock(g_mutex);
    g_separators = separators;
}
