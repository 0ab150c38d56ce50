#pragma once
// The end of the run on a termination signal, as the host requests see it. Once the stop is asked (from
// the signal handler itself), a request in flight ends within about a second and every new one fails at
// once; the requests the end makes itself (the host job's QUIT) are then let through for a short time of
// their own, so a gateway that is gone or never answers cannot hold the end.

#include <chrono>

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

// Ties a libcurl request to the stop; called before every transfer is performed (the handle is a CURL*).
// False when the stop lets no request start any more: the caller fails it as cut off without sending it.
[[nodiscard]] bool xfBindRequestToStop(void* curlHandle);
