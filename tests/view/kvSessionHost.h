/*
 * Gives session windows a main frame to talk to while a test runs. Constructing a host registers
 * it through xfSetMainFrameServices, and its destructor clears that registration with null rather
 * than restoring an earlier one, so the lifetimes of two hosts must not overlap. Calls from the
 * session windows end up in plain counters and flags, which a test reads or presets directly.
 */
#pragma once
// A bare main frame for the session windows: a window with an MDI area that records what the session
// windows ask of it, made current for the test's lifetime.
#include "xfChildFrame.h"
#include "xfMainFrameServices.h"

#include <QMainWindow>
#include <QMdiArea>

namespace kvtest {

class SessionHost : public xfMainFrameServices {
public:
    SessionHost() {
        window.resize(1024, 768);
        // The window takes ownership of the area here, which is why the raw pointer is never
        // deleted.
        window.setCentralWidget(area);
        xfSetMainFrameServices(this);
    }
    ~SessionHost() override { xfSetMainFrameServices(nullptr); }
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    QWidget* GetFrameWindow() override { return &window; }
    QMdiArea* GetMdiArea() override { return area; }
    [[nodiscard]] QRect GetClientArea() const override { return area->geometry(); }
    [[nodiscard]] int GetOpenSessionCount() const override { return openSessions; }
    void AddOpenSession() override { ++openSessions; }
    void RemoveOpenSession() override { --openSessions; }
    [[nodiscard]] bool IsHiddenStart() const override { return hiddenStart; }
    void EndHiddenStart() override {
        hiddenStart = false;
        // Counts each call, even when hiddenStart was already false.
        ++hiddenStartEnded;
    }
    void RemoveKeepAliveEvents() override { ++keepAliveRemoved; }
    void AddKeepAliveEvent() override { ++keepAliveAdded; }
    void HideSubfileSettingsBar() override {}
    [[nodiscard]] bool IsSubfileSettingsBarFloating() const override { return false; }
    void ShowSubfileSettingsBar() override {}
    void CloseWithLastSession() override { ++closeRequests; }
    [[nodiscard]] bool IsWorkspaceEnabled() const override { return workspaceEnabled; }
    void ToggleWorkspace() override { ++workspaceToggles; }
    void RefreshStatus() override {}

    // Counts the windows really in the MDI area, independently of openSessions, which follows only
    // the add and remove calls.
    [[nodiscard]] int Sessions() const { return static_cast<int>(area->subWindowList().size()); }

    QMainWindow window;
    QMdiArea* area = new QMdiArea;
    int openSessions = 0;
    bool hiddenStart = false;
    bool workspaceEnabled = false;
    int hiddenStartEnded = 0;
    int keepAliveRemoved = 0;
    int keepAliveAdded = 0;
    int closeRequests = 0;
    int workspaceToggles = 0;
};

} // namespace kvtest
