#pragma once
// The keyboard always has a home: when a menu, a calendar or a modal dialog closes and nothing is left
// with the keyboard focus (no window of the program active, as happens without a window manager, or no
// widget focused in it), the focus goes back to the widget that had it before, in its window, so that
// typing, Tab and the function keys reach the screen again.

// Installs the keeper on the application (once; again changes nothing), or removes it.
void xfInstallFocusKeeper(bool install);
