#pragma once
// The windows keep answering while a host request runs on the user-interface thread. About every 50 ms of
// the wait the transport calls xfQtRequestWait, which shows what changed (paints, moves, the wait cursor)
// but takes no typing or clicks, runs no timers and no socket notifiers, and holds back the client's own
// posted messages (an Enter or a command), so nothing starts another request or changes the form under the
// one that waits. A window closed meanwhile (the main window, a session window) ends the request at once
// and closes once the request has returned, so nothing is destroyed under the code that waits for it.
//
// It works where an event loop runs anyway (the main loop, a dialog's): before the first loop, work queued
// for the loop keeps waiting for it, as it always did.

// The wait hook; does nothing on another thread than the user interface's or outside an event loop.
void xfQtRequestWait();
// Installs the hook (the application does at its start) or takes it away.
void xfInstallRequestWait(bool install);
// Whether a window closed during a request is still to close: a request that ended for it needs no word.
[[nodiscard]] bool xfCloseWaitsForRequest();
// Whether the code that runs now runs from the wait itself, where typing and clicks are held back (a box
// opened from there runs a loop of its own, which takes them).
[[nodiscard]] bool xfUserInputHeld();
