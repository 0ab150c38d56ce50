#pragma once
// What the services commands bar, the field controls and the session requests share about the bars,
// process-wide (one environment, one main frame per process):
// - the request counter: not 0 while a host request runs on the calling thread (xfRequestGuard around
//   each one); a click on a bar while the user-interface thread's is not 0 is ignored;
// - the field-services flag and its two companions: set while a field's service buttons stand on the
//   services commands bar, all three cleared when dropped commands run;
// - the main frame's commands-bar lock: while it is set the services commands bar neither shows nor
//   clears commands; a session view that closes clears it;
// - the main frame's pointer-outside-the-bars flag: cleared while the pointer is over a bar button;
// - each job's commands owner: the field (format and field names) whose lookup last handed its commands
//   over, emptied with the bar; the main frame shows the bar's list again when it changes. A job is known
//   by its object's address and forgets its owner when it goes.
#include <string>

[[nodiscard]] int xfGetRequestCount();
class xfRequestGuard {
public:
    xfRequestGuard();
    ~xfRequestGuard();
    xfRequestGuard(const xfRequestGuard&) = delete;
    xfRequestGuard& operator=(const xfRequestGuard&) = delete;
};

inline constexpr int kFieldServicesFlags = 3;
void xfSetFieldServicesFlag(int index, int on);
[[nodiscard]] int xfGetFieldServicesFlag(int index = 0);
void xfResetFieldServicesFlags();

void xfSetCommandsBarLock(bool locked);
[[nodiscard]] bool xfIsCommandsBarLocked();
void xfSetPointerOutsideBars(bool outside);
[[nodiscard]] bool xfIsPointerOutsideBars();

// The job is the complete object (dynamic_cast<const void*> of any of its interfaces).
void xfSetCommandsOwner(const void* job, const std::wstring& owner);
[[nodiscard]] std::wstring xfGetCommandsOwner(const void* job);
void xfForgetCommandsOwner(const void* job);
