#pragma once
// The services commands bar as the main frame will have it, recording what the field lookups hand it, and
// a main frame that offers it.
#include "../view/kvSessionHost.h"
#include "xfButtonInfo.h"
#include "xfMainFrameServices.h"

#include <string>
#include <vector>

namespace kvtest {

class RecordingBar final : public xfServicesCommandsBar {
public:
    void ShowCommands(const std::vector<xfButtonInfo>& commands) override {
        captions.clear();
        for (const xfButtonInfo& button : commands) {
            captions.push_back(button.m_caption);
        }
        ++shown;
        events.push_back("show");
    }
    void ClearCommands() override {
        captions.clear();
        events.push_back("clear");
    }
    [[nodiscard]] bool HasCommands() const override { return !captions.empty(); }
    [[nodiscard]] bool IsCommandsDragged() const override { return dragged; }
    void SetCommandsDragged(bool on) override { dragged = on; }

    std::vector<std::wstring> captions;
    std::vector<std::string> events;
    int shown = 0;
    bool dragged = false;
};

struct FrameWithBar : SessionHost {
    xfServicesCommandsBar* GetServicesCommandsBar() override { return &bar; }
    RecordingBar bar;
};

} // namespace kvtest
