#pragma once
// The help entries ("Gestione Help") wired into the program: the views, field controls and grids open the
// dialog through their opener, the main frame's help command opens it for the active session's screen and
// the menu tree's right click for an entry with a short-cut.
class xfFormatModel;
class xfMainFrame;
class za400UIEnvironmentControl;

// Installs every link; the application's start calls it once.
void xfInstallHelpEntries();

// The format the main frame's help command shows the help of: the active session's window format, else
// its current format; nullptr without an active session, a current format or a display file.
[[nodiscard]] xfFormatModel* xfHelpCommandFormat(za400UIEnvironmentControl& environment);
// Whether the help command is offered: the current format has a display file, and that display file or
// the command's format has a help document.
[[nodiscard]] bool xfHelpCommandEnabled(za400UIEnvironmentControl& environment);
// The command itself.
void xfRunHelpCommand(xfMainFrame& frame);
