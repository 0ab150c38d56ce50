/*
 * Holds or opens a named shared section whose name is derived from user and host. SetNames comes
 * first, because Create and Open use the name it builds.
 */
#include "xfNotificationChannel.h"

#include "xfPathConfinement.h"

#include <cwctype>

void xfNotificationChannel::SetNames(std::wstring_view user, std::wstring_view hostText,
                                     const std::filesystem::path& folder) {
    // For "host.lan:23" the port is cut off and the loop below makes "HOST_LAN"; without a ":" the
    // whole text is used.
    std::wstring host = xfConfineName(hostText.substr(0, hostText.find(L':')));
    for (wchar_t& c : host) {
        c = c == L'.' ? L'_' : static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    SetFolder(folder);
    m_channelName = L"Global\\" + xfConfineName(user) + L"_" + host + L"_NotificationChannel";
}

void xfNotificationChannel::Create() {
    if (m_channelView != nullptr) {
        return;
    }
    if (void* view = CSecuredSharedMemory::Create(kFileName, m_channelName, kSectionSize)) {
        m_channelView = view;
        m_created = 1;
    }
}

int xfNotificationChannel::Open() {
    void* view = CSharedMemory::Open(m_channelName, kSectionSize);
    if (view != nullptr) {
        m_channelView = view;
    }
    return view != nullptr ? 1 : 0;
}

void xfNotificationChannel::Close() {
    if (m_channelView != nullptr) {
        Unmap();
        // A section that was merely opened is only unmapped; the base Close runs for the creator
        // alone.
        if (m_created != 0) {
            CSharedMemory::Close();
        }
    }
    m_channelView = nullptr;
    m_created = 0;
}
