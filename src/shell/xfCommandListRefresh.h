#pragma once
// Loads the user's command list again from the host: the command catalogue of the application and the
// query commands, both downloaded whatever the local copies' dates. The cache management's "refresh the
// command list" and a company change (when the settings ask for it) run it.

// Under the wait cursor, on a session of its own with the signed-on user: while session windows are open
// only the reloadable commands go (the drill-down commands stay, their flags reset), otherwise the whole
// catalogue; then both lists are downloaded and read. 1 when the application's commands were read, else 0.
int xfRefreshCommandList(bool sessionWindowsOpen);
