#pragma once
// The last two steps of the sign-on: the user's menu (or, for a configuration without one, the initial
// command) and the user's catalogues with the job name. Both go on whatever the host answers: a failed
// load never stops the sign-on.
class xfKestrav400Session;

// With the current configuration's KVMNUN "*SIGNOFF" and a KVINPR other than "*NONE": a start without a
// menu whose first command is KVCMDF (for "*SHORTCUT" with a KVCMDF) or "CALL PGM(<KVINPL>/<KVINPR>)"
// ("CALL PGM(<KVINPR>)" without a library). Otherwise the menu is loaded (the profile's menu first when
// KVINFSN is on, the application's when that gives nothing or KVINFSN is off); a menu with a single
// start entry ("D") is also a start without a menu, and unless KVSCMD begins with "Y" the entry starts at
// once. 1 in every case.
int xfLoadUserMenu(xfKestrav400Session& session);

// The image texts, the commands catalogue and the query commands of the current configuration's
// application library, each from today's copy or the host; then KVSESI, when it is neither empty nor
// "*ALL" in any case, becomes the job name without one trailing "*" (unless nothing, or "*ALL", is left).
// 1 in every case.
int xfLoadDictionary(xfKestrav400Session& session);
