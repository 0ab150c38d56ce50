#pragma once
// A command button as the bars and grids describe it before a widget shows it: what the button says and
// shows, which command it sends, and the service flags of the commands bar.
#include <string>

class xfButtonInfo {
public:
    xfButtonInfo() = default;
    virtual ~xfButtonInfo() = default;

    std::wstring m_caption;
    std::wstring m_tooltip;
    std::wstring m_imageText;
    void* m_owner = nullptr;
    unsigned m_flags = 0;
    int m_commandId = 0;
    int m_hostCommandId = 0;
    // The icon the bar loaded for the image text, once it has; the bar owns it.
    const void* m_icon = nullptr;
    int m_edit = 0;
    int m_delete = 0;
    int m_print = 0;
    int m_inquiry = 0;
};
