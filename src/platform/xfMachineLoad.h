#pragma once
// What the program knows of the machine it runs on: the processor speed the start-up measured and the
// memory figures the kernel reports. Slow or short-of-memory machines do some work at once rather than
// through a timer and a thread.
#include <cstdint>
#include <functional>

struct xfMemoryStatus {
    int loadPercent = 0;             // the part of the physical memory in use, 0 to 100
    std::int64_t totalMegabytes = 0; // the physical memory, in megabytes rounded up; 0 when not read
};

// The memory figures of a meminfo file (MemTotal, MemAvailable); zeros when it does not read. The path is a
// parameter for tests.
[[nodiscard]] xfMemoryStatus xfReadMemoryStatus(const char* meminfoFile = "/proc/meminfo");

// The probe the program asks; tests install their own, an empty one restores the kernel's figures.
using xfMemoryProbe = std::function<xfMemoryStatus()>;
void xfSetMemoryProbe(xfMemoryProbe probe);
[[nodiscard]] xfMemoryStatus xfGetMemoryStatus();

// The processor speed in MHz the start-up measured; 0 until it has (or when it could not).
void xfSetMeasuredProcessorSpeed(int mhz);
[[nodiscard]] int xfGetMeasuredProcessorSpeed();

// A machine too weak for a background worker: a processor measured at 440 MHz or less (an unread speed, 0,
// counts as fast), or more than 60 % of a physical memory under 260 MB in use.
[[nodiscard]] bool xfIsLowEndMachine(int processorMhz, const xfMemoryStatus& memory);
