#pragma once
// How long a host request may run and what may end it early, as every libcurl request of the client sees
// it. A request has a time limit of its own (a setting), so a host that answers a few bytes at a time cannot
// hold the client for ever. While a request waits, the user interface is called back about every 50 ms so
// its windows keep answering, and from there it may end the request at once (a window closed under it).
// On a termination signal (asked from the signal handler itself) a request in flight ends at once and every
// new one fails; the requests the end makes itself (the host job's QUIT) are then let through for a short
// time of their own, so a gateway that is gone or never answers cannot hold the end.

#include <curl/curl.h>

#include <chrono>
#include <string>

// The longest one request may take, from its start to the last byte of its answer: the application's
// setting "RequestTimeLimitSeconds", 360 (the connection's own time-out) when not set or not positive. It
// is read at the start of each request.
inline constexpr const wchar_t* kRequestTimeLimitKey = L"RequestTimeLimitSeconds";
inline constexpr int kDefaultRequestTimeLimitSeconds = 360;
[[nodiscard]] long long xfRequestTimeLimitMs();

// Called on the thread whose request waits, no more often than every kRequestWaitStep; the user interface
// installs it (none: the thread just waits). No request can start from inside it: one that tries fails at
// once.
using xfRequestWaitHook = void (*)();
void xfSetRequestWaitHook(xfRequestWaitHook hook);
inline constexpr std::chrono::milliseconds kRequestWaitStep{50};
// Asks that the request the calling thread waits for end at once, failing as cancelled; meant for the wait
// hook. Nothing happens when the thread waits for none.
void xfCancelWaitingRequest() noexcept;
// Whether the calling thread waits for a request (its wait hook runs under it).
[[nodiscard]] bool xfRequestWaiting() noexcept;

// Asks the stop. Safe inside a signal handler: it only stores to lock-free atomics.
void xfAskRequestStop() noexcept;
// Whether the stop was asked during this run.
[[nodiscard]] bool xfRequestStopAsked() noexcept;
// Lets requests run again until `budget` from now, after which they end as if cut off.
void xfAllowEndingRequests(std::chrono::milliseconds budget) noexcept;
// The milliseconds left before requests must end (0: end now), or -1 when no stop was asked.
[[nodiscard]] long long xfRequestTimeLeftMs() noexcept;
// Forgets the stop, for the next run in the same process.
void xfResetRequestStop() noexcept;

// Performs a libcurl request under the time limit, the stop, the wait hook and its cancel. `multi` keeps the
// handle's connections between its requests (the caller owns it and cleans it up with the handle); without
// one the request has its own for the call. A request the limit, the stop or a cancel ended fails with
// CURLE_OPERATION_TIMEDOUT or CURLE_ABORTED_BY_CALLBACK and `failure`, when given, says why in words for
// the user; a request refused before it started (the stop, or a request inside the wait hook) is not sent.
CURLcode xfPerformRequest(CURL* handle, CURLM* multi = nullptr, std::wstring* failure = nullptr);
