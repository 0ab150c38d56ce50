/*
 * Keeps the shared command-bar state, stored according to who may touch it. The request count
 * belongs to one thread, the flags are process-wide atomics that need no lock, and the owners sit
 * in a map whose every access holds its mutex.
 */
#include "xfCommandBarState.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>

namespace {

// Counted per thread: a bar's click is refused while the thread it comes on waits for the host (the
// answer's handling would run under the click), never because a worker thread fetches something.
thread_local int t_requests = 0;
std::array<std::atomic<int>, kFieldServicesFlags> g_fieldServices{};
std::atomic<bool> g_barLock{false};
std::atomic<bool> g_pointerOutside{true};

struct Owners {
    std::mutex lock;
    std::map<const void*, std::wstring> byJob;
};

// Built on first use, so it also works when called during another file's static initialisation.
Owners& TheOwners() {
    static Owners owners;
    return owners;
}

} // namespace

int xfGetRequestCount() {
    return t_requests;
}

// A count and not a flag, so guards can nest: with two alive it is 2, and ending the inner one
// leaves 1, still busy.
xfRequestGuard::xfRequestGuard() {
    ++t_requests;
}

// Must run on the thread that built the guard, since the counter is thread-local.
xfRequestGuard::~xfRequestGuard() {
    --t_requests;
}

void xfSetFieldServicesFlag(int index, int on) {
    if (index >= 0 && index < kFieldServicesFlags) {
        g_fieldServices[static_cast<std::size_t>(index)] = on;
    }
}

// An index outside 0 to 2 reads as 0, just as setting one is ignored.
int xfGetFieldServicesFlag(int index) {
    return index >= 0 && index < kFieldServicesFlags ? g_fieldServices[static_cast<std::size_t>(index)].load() : 0;
}

void xfResetFieldServicesFlags() {
    for (std::atomic<int>& flag : g_fieldServices) {
        flag = 0;
    }
}

void xfSetCommandsBarLock(bool locked) {
    g_barLock = locked;
}

bool xfIsCommandsBarLocked() {
    return g_barLock.load();
}

void xfSetPointerOutsideBars(bool outside) {
    g_pointerOutside = outside;
}

bool xfIsPointerOutsideBars() {
    return g_pointerOutside.load();
}

void xfSetCommandsOwner(const void* job, const std::wstring& owner) {
    if (job == nullptr) {
        return;
    }
    Owners& owners = TheOwners();
    std::lock_guard lock(owners.lock);
    owners.byJob[job] = owner;
}

// Returns a copy taken under the lock, so the caller's text survives later changes. An unknown job
// and an empty owner look alike.
std::wstring xfGetCommandsOwner(const void* job) {
    Owners& owners = TheOwners();
    std::lock_guard lock(owners.lock);
    const auto found = owners.byJob.find(job);
    return found != owners.byJob.end() ? found->second : std::wstring();
}

// A later job may get the same address and would otherwise inherit this owner.
void xfForgetCommandsOwner(const void* job) {
    Owners& owners = TheOwners();
    std::lock_guard lock(owners.lock);
    owners.byJob.erase(job);
}
