#include "xfRequestStop.h"

#include "xfProfile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace {

// Nanoseconds of the steady clock after which requests end: 0 while no stop was asked, 1 (long past) from
// the signal until the end lets its own requests through.
std::atomic<std::int64_t> g_deadline{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::atomic<xfRequestWaitHook> g_waitHook{nullptr};

// The request the thread waits for. Each thread waits for one at a time: the user-interface thread for its
// window's, a worker for its own.
struct WaitingRequest {
    bool waiting = false;
    bool inHook = false;
    bool cancelled = false;
};
thread_local WaitingRequest t_request;

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The thread's request for the length of a scope.
class WaitScope {
public:
    WaitScope() {
        t_request.waiting = true;
        t_request.cancelled = false;
    }
    ~WaitScope() {
        t_request.waiting = false;
        t_request.cancelled = false;
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

class HookScope {
public:
    HookScope() { t_request.inHook = true; }
    ~HookScope() { t_request.inHook = false; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};

constexpr wchar_t kEndedByStop[] = L"the request was ended: the client is closing";
constexpr wchar_t kEndedByCancel[] = L"the request was ended before the host's answer came";
constexpr wchar_t kRefusedInsideWait[] = L"another request is still waiting for the host's answer";

void say(std::wstring* failure, std::wstring text) {
    if (failure != nullptr) {
        *failure = std::move(text);
    }
}

} // namespace

long long xfRequestTimeLimitMs() {
    const int seconds =
        xfGetProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, kDefaultRequestTimeLimitSeconds);
    return static_cast<long long>(seconds > 0 ? seconds : kDefaultRequestTimeLimitSeconds) * 1000;
}

void xfSetRequestWaitHook(xfRequestWaitHook hook) {
    g_waitHook.store(hook);
}

void xfCancelWaitingRequest() noexcept {
    if (t_request.waiting) {
        t_request.cancelled = true;
    }
}

bool xfRequestWaiting() noexcept {
    return t_request.waiting;
}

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

CURLcode xfPerformRequest(CURL* handle, CURLM* multi, std::wstring* failure) {
    // The hook runs under a request that has not ended: a second one from there would run inside the first.
    if (t_request.inHook) {
        say(failure, kRefusedInsideWait);
        return CURLE_ABORTED_BY_CALLBACK;
    }
    const long long stopLeft = xfRequestTimeLeftMs();
    if (stopLeft == 0) {
        say(failure, kEndedByStop);
        return CURLE_ABORTED_BY_CALLBACK;
    }
    // The whole request has its limit, and once the stop is asked the time the end allows, if that is less:
    // libcurl then ends it by itself, whatever the host still sends.
    const long long limit =
        stopLeft > 0 ? std::min(xfRequestTimeLimitMs(), stopLeft) : xfRequestTimeLimitMs();
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limit));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);

    std::unique_ptr<CURLM, MultiCleanup> own;
    if (multi == nullptr) {
        own.reset(curl_multi_init());
        multi = own.get();
    }
    if (multi == nullptr || curl_multi_add_handle(multi, handle) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_FAILED_INIT;
    {
        const WaitScope waiting;
        auto lastCall = std::chrono::steady_clock::now();
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                break;
            }
            bool done = false;
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done || running == 0) {
                break;
            }
            if (t_request.cancelled) {
                say(failure, kEndedByCancel);
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (xfRequestTimeLeftMs() == 0) {
                say(failure, kEndedByStop);
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // The socket, or the step at the latest: a signal's stop and the hook are never far off.
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(kRequestWaitStep.count()), nullptr);
            const xfRequestWaitHook hook = g_waitHook.load();
            const auto at = std::chrono::steady_clock::now();
            if (hook != nullptr && at - lastCall >= kRequestWaitStep) {
                const HookScope inside;
                hook();
                lastCall = std::chrono::steady_clock::now();
            }
        }
    }
    // A transfer removed before its end closes its connection: nothing of it is used again.
    curl_multi_remove_handle(multi, handle);
    if (result == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t micros = 0;
        curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &micros);
        say(failure, L"the host's answer did not come in time: the request was ended after " +
                         std::to_wstring((micros + 500'000) / 1'000'000) + L" seconds");
    }
    return result;
}
