#include "xfRequestStop.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>

namespace {

// Nanoseconds of the steady clock after which requests end: 0 while no stop was asked, 1 (long past) from
// the signal until the end lets its own requests through.
std::atomic<std::int64_t> g_deadline{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// libcurl's progress call, made often during a transfer and about once a second while nothing moves:
// non-zero ends the transfer.
int stopProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return xfRequestTimeLeftMs() == 0 ? 1 : 0;
}

} // namespace

void xfAskRequestStop() noexcept {
    g_deadline.store(1);
}

bool xfRequestStopAsked() noexcept {
    return g_deadline.load() != 0;
}

void xfAllowEndingRequests(std::chrono::milliseconds budget) noexcept {
    g_deadline.store(now() + std::chrono::duration_cast<std::chrono::nanoseconds>(budget).count());
}

long long xfRequestTimeLeftMs() noexcept {
    const std::int64_t deadline = g_deadline.load();
    if (deadline == 0) {
        return -1;
    }
    const std::int64_t left = deadline - now();
    return left <= 0 ? 0 : (left + 999'999) / 1'000'000;
}

void xfResetRequestStop() noexcept {
    g_deadline.store(0);
}

bool xfBindRequestToStop(void* curlHandle) {
    CURL* h = static_cast<CURL*>(curlHandle);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &stopProgress);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // Once the stop is asked a request also has a whole-transfer limit, so libcurl wakes up in time by
    // itself; 0 (no limit) otherwise, as the handle may be reused after a stop was forgotten.
    const long long left = xfRequestTimeLeftMs();
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, left < 0 ? 0L : static_cast<long>(left));
    return left != 0;
}
