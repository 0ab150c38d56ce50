#pragma once
// What the main frame's own widgets tell a screen reader through Qt's accessibility: the status bar is a
// status bar whose panes are labels with the texts they show (the message, the job, the display file, the
// format, the field). Read from the bar when asked.

// Installs the interfaces of the shell, of the views and of the controls: every widget the client draws
// itself can then be read; installing again changes nothing.
void xfInstallAccessibility();
