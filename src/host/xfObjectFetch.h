#pragma once
// The object broker's work done inside the client: a queued object is fetched on a worker thread the way
// direct mode fetches it, into the cache path the form polls, and its ready marker is written once the
// file is whole. The form never waits for it; it sees the object on its next poll. The credentials go only
// where the direct fetch sends them (the gateway's own host and port).
#include "xfObjectURL.h"

// Fetches the object into its cache path and writes the ready marker, on the calling thread. True when
// the marker was written.
bool xfFetchQueuedObject(const xfObjectURL& request);
// Makes the in-process fetch the environment's way to queue object requests; false undoes it.
void xfInstallObjectFetcher(bool on = true);
// Waits for every fetch started so far to end.
void xfJoinObjectFetches();
