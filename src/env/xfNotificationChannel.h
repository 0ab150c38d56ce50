#pragma once
// The notification channel: a running client tells the notification agent that a client of a user and
// host is up by holding a named section, "Global\<user>_<host>_NotificationChannel", backed by
// "notify.chn" (528 zero bytes, never written) in the user's Notification folder. One client per user and
// host holds it; the agent only looks whether the name is held.
#include "CSharedMemory.h"

#include <string>
#include <string_view>

class xfNotificationChannel : public CSecuredSharedMemory {
public:
    static constexpr std::size_t kSectionSize = 528;
    static constexpr const wchar_t* kFileName = L"notify.chn";

    xfNotificationChannel() = default;
    ~xfNotificationChannel() override { Close(); }

    // The host is the text up to its first ":", upper case, every "." made "_"; user and host each as one
    // plain name. The folder becomes the backing file's folder.
    void SetNames(std::wstring_view user, std::wstring_view hostText, const std::filesystem::path& folder);
    // Creates and holds the section; nothing when held already.
    void Create();
    // Maps the section another client holds; 1 when one was opened.
    int Open();
    // Lets go of the view and the name, and of the backing file when this object made it.
    void Close() override;
    [[nodiscard]] int IsOpen() const { return m_channelView != nullptr ? 1 : 0; }
    [[nodiscard]] int IsCreated() const { return m_created; }
    [[nodiscard]] const std::wstring& GetChannelName() const { return m_channelName; }

private:
    // The section's own operations with their names and sizes are the channel's business alone.
    using CSecuredSharedMemory::Create;
    using CSharedMemory::Open;

    int m_created = 0;
    std::wstring m_reserved;
    std::wstring m_channelName;
    void* m_channelView = nullptr;
};
