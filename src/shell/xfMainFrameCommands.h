#pragma once
// The main frame's commands and the bars that send them: the frame's tool bar and its output bar.
class xfMainFrame;
class xfOutputControlBar;
class xfToolBar;

// The frame's commands (tool bar, menus): the workspace window (9025), the active session view's print
// screen, chart and drill-down bar (57607, 9052, 9130), the focused edit's cut, copy and paste (57635,
// 57634, 57637), the print box (9053) and the connection information (9054); the rest, the grid commands
// (9102 to 9105) among them, through the menu's commands (xfMainMenuOnCommand). True when the command was
// served.
bool xfMainFrameOnCommand(xfMainFrame& frame, int id);

// The frame's tool bar and output bar once it has made them, else nullptr.
[[nodiscard]] xfToolBar* xfGetFrameToolBar(const xfMainFrame& frame);
[[nodiscard]] xfOutputControlBar* xfGetFrameOutputBar(const xfMainFrame& frame);
