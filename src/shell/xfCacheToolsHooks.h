#pragma once
// The frame's cache tools: the cache management (9101) and the fix-pack installer (9136), installed on
// the frame's commands once per run of the client.

class xfMainFrame;

// 9101: the cache management, modal.
void xfRunCacheManagement(xfMainFrame& frame);
// 9136: the fix-pack installer, modal; once it installed a fix pack, its load command opens in a new
// session window.
void xfRunPtfInstaller(xfMainFrame& frame);
// Sets both commands' hooks, and the pump that lets the installer's log repaint while the host works.
void xfInstallCacheTools();
