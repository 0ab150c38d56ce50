/*
 * Hands each trace line to the installed sink, or drops it.
 */
#include "xfPlatformTrace.h"

#include <mutex>

namespace {
std::mutex g_mutex;
xfTraceSink g_sink;
} // namespace

void xfSetPlatformTraceSink(xfTraceSink sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void xfPlatformTrace(std::wstring_view line) {
    xfTraceSink sink;
    {
        std::lock_guard lock(g_mutex);
        // Copied so that the sink runs unlocked and may itself trace.
        sink = g_sink;
    }
    if (sink) {
        sink(line);
    }
}
