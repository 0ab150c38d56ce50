/*
 * Reads total and available memory from a meminfo file and judges, from those figures and a stored
 * processor speed, whether the machine is weak. A memory query goes to the installed probe, or to
 * the kernel's figures when there is none. The probe sits behind a mutex and the speed in an
 * atomic, so threads may set and read both.
 */
#include "xfMachineLoad.h"

#include <atomic>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>

namespace {

constexpr int kSlowProcessorMhz = 440;
constexpr int kBusyMemoryPercent = 60;
constexpr std::int64_t kSmallMemoryMegabytes = 260;

std::mutex& ProbeMutex() {
    static std::mutex mutex;
    return mutex;
}

xfMemoryProbe& TheProbe() {
    static xfMemoryProbe probe;
    return probe;
}

std::atomic<int>& TheSpeed() {
    static std::atomic<int> speed{0};
    return speed;
}

} // namespace

xfMemoryStatus xfReadMemoryStatus(const char* meminfoFile) {
    std::ifstream in(meminfoFile);
    std::int64_t totalKb = -1;
    std::int64_t availableKb = -1;
    std::string line;
    // A real meminfo is a few dozen lines: a longer file is no meminfo.
    for (int lines = 0; lines < 512 && std::getline(in, line); ++lines) {
        std::istringstream fields(line);
        std::string name;
        std::int64_t value = -1;
        // Lines without a number after the name are skipped.
        if (!(fields >> name >> value) || value < 0) {
            continue;
        }
        if (name == "MemTotal:") {
            totalKb = value;
        } else if (name == "MemAvailable:") {
            availableKb = value;
        }
    }
    xfMemoryStatus status;
    // Figures beyond any machine (more than an exabyte) are no figures.
    if (totalKb <= 0 || availableKb < 0 || availableKb > totalKb ||
        totalKb > std::numeric_limits<std::int64_t>::max() / 200) {
        return status;
    }
    // 1000000 kB with 250000 available gives 75; the limit above keeps the multiplication by 100
    // from overflowing.
    status.loadPercent = static_cast<int>((totalKb - availableKb) * 100 / totalKb);
    // Rounded up: 262145 kB gives 257.
    status.totalMegabytes = (totalKb + 1023) / 1024;
    return status;
}

void xfSetMemoryProbe(xfMemoryProbe probe) {
    std::lock_guard lock(ProbeMutex());
    TheProbe() = std::move(probe);
}

xfMemoryStatus xfGetMemoryStatus() {
    xfMemoryProbe probe;
    {
        std::lock_guard lock(ProbeMutex());
        // Copied so that the probe runs unlocked and may itself call xfSetMemoryProbe.
        probe = TheProbe();
    }
    return probe ? probe() : xfReadMemoryStatus();
}

void xfSetMeasuredProcessorSpeed(int mhz) {
    TheSpeed().store(mhz < 0 ? 0 : mhz);
}

int xfGetMeasuredProcessorSpeed() {
    return TheSpeed().load();
}

bool xfIsLowEndMachine(int processorMhz, const xfMemoryStatus& memory) {
    // 440 counts as slow, 441 does not.
    const bool slowProcessor = processorMhz > 0 && processorMhz <= kSlowProcessorMhz;
    // Exactly 60 % or exactly 260 MB is not short.
    const bool shortOfMemory = memory.totalMegabytes > 0 && memory.loadPercent > kBusyMemoryPercent &&
                               memory.totalMegabytes < kSmallMemoryMegabytes;
    return slowProcessor || shortOfMemory;
}
