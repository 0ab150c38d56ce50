#pragma once
// What the session windows (document, child frame, form view, popup forms) ask of the application's main
// frame. The main frame implements it and makes itself current; until one is current the session windows
// run without one (they open as top-level windows and skip the frame's effects).
#include <QRect>

#include <vector>

class QMdiArea;
class QWidget;
class xfButtonInfo;

// The services commands bar as the fields see it: the commands a field's lookup found, shown as the bar's
// buttons. The lookup hands them over from its worker while it holds the commands lock; the bar keeps the
// list and refreshes its buttons under the same lock, so the two never meet half done.
class xfServicesCommandsBar {
public:
    virtual ~xfServicesCommandsBar() = default;
    // Replaces the bar's commands by these (help topic, commands, links, in that order).
    virtual void ShowCommands(const std::vector<xfButtonInfo>& commands) = 0;
    virtual void ClearCommands() = 0;
    // Whether the bar shows commands now.
    [[nodiscard]] virtual bool HasCommands() const { return false; }
    // Set while commands dragged from a field are offered on the bar as drop targets.
    [[nodiscard]] virtual bool IsCommandsDragged() const = 0;
    virtual void SetCommandsDragged(bool dragged) = 0;
};

class xfMainFrameServices {
public:
    virtual ~xfMainFrameServices() = default;

    // The main frame's window (the parent of the wait boxes of a session's first request) and the area the
    // session windows open in.
    [[nodiscard]] virtual QWidget* GetFrameWindow() = 0;
    [[nodiscard]] virtual QMdiArea* GetMdiArea() = 0;
    // The screen area left free by the docked bars: session windows and popup forms are sized to it.
    [[nodiscard]] virtual QRect GetClientArea() const = 0;

    // The count of open session views: each form view adds itself when made and takes itself off when
    // destroyed.
    [[nodiscard]] virtual int GetOpenSessionCount() const = 0;
    virtual void AddOpenSession() = 0;
    virtual void RemoveOpenSession() = 0;

    // The hidden start: the frame starts hidden for a session configuration that asks for it, and the first
    // session that opens ends that state (the frame hidden for good, its maximise box removed).
    [[nodiscard]] virtual bool IsHiddenStart() const = 0;
    virtual void EndHiddenStart() = 0;
    // The configuration's hidden-frame flag as the frame kept it when it was made (cleared when there was
    // nothing to run hidden). The session windows are sized for it, and the frame is shown around them.
    [[nodiscard]] virtual bool IsHiddenFrame() const { return false; }
    // Shows the frame with an inside of the given size, centred on its screen.
    virtual void ShowCentred(QSize /*size*/) {}

    // The keep-alive events the frame keeps for the host job of persistent-job mode while no session is
    // open: removed when a session opens, registered again when the last one closes.
    virtual void RemoveKeepAliveEvents() = 0;
    virtual void AddKeepAliveEvent() = 0;

    // The subfile settings bar: hidden when another session comes to the front; a floating bar is shown
    // again when the pointer reaches it.
    virtual void HideSubfileSettingsBar() = 0;
    [[nodiscard]] virtual bool IsSubfileSettingsBarFloating() const = 0;
    virtual void ShowSubfileSettingsBar() = 0;
    // The settings bar exists and is shown (floating, or docked and visible): a heading drag needs it.
    [[nodiscard]] virtual bool IsSflSettingsBarVisible() const { return false; }

    // Closes the main frame once the last session is gone (posted, never under the caller's handler).
    virtual void CloseWithLastSession() = 0;
    // The workspace window: whether it is in use at all, and the toggle its menu command runs.
    [[nodiscard]] virtual bool IsWorkspaceEnabled() const = 0;
    virtual void ToggleWorkspace() = 0;
    // Refreshes the status bar and the bars that show the active session's state.
    virtual void RefreshStatus() = 0;
    // The services commands bar; nullptr while the frame has none.
    [[nodiscard]] virtual xfServicesCommandsBar* GetServicesCommandsBar() { return nullptr; }
};

namespace xfMainFrameServicesDetail {
inline xfMainFrameServices*& Current() {
    static xfMainFrameServices* current = nullptr;
    return current;
}
} // namespace xfMainFrameServicesDetail

// The main frame in force (not owned); nullptr when none is.
[[nodiscard]] inline xfMainFrameServices* xfGetMainFrameServices() {
    return xfMainFrameServicesDetail::Current();
}
inline void xfSetMainFrameServices(xfMainFrameServices* services) {
    xfMainFrameServicesDetail::Current() = services;
}

// A drag of a field's commands starts, from a form field or from grid rows: whatever the bar still offers
// belongs to the last drag, which ends here, so that this drag's services are offered once it leaves the
// field it started on. A drag that never clears it would find the bar taken and offer nothing.
inline void xfEndCommandsDrag() {
    xfMainFrameServices* services = xfGetMainFrameServices();
    if (xfServicesCommandsBar* bar = services != nullptr ? services->GetServicesCommandsBar() : nullptr;
        bar != nullptr && bar->IsCommandsDragged()) {
        bar->SetCommandsDragged(false);
    }
}
