/*
 * Reaches a companion process over a Unix stream socket whose path is derived from a title. Both
 * the probe and the post go through connectAgent and close the descriptor before returning, so no
 * connection outlives a call.
 */
#include "xfAgentChannel.h"

#include "xfFileHelpers.h"
#include "xfFolders.h"
#include "xfText.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A connected socket to a listener of this user, or -1.
int connectAgent(std::wstring_view title) {
    const std::string path = xfAgentSocketPath(title).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An empty path means there is no runtime folder. The size test leaves room for the
    // terminating zero that the copy below includes.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The order matters: peer credentials can be read only once the socket is connected.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::filesystem::path xfAgentSocketPath(std::wstring_view title) {
    std::wstring name(title);
    // Replacing slashes keeps the title a single file name: "a/b c" becomes "a-b-c".
    for (auto& c : name) {
        c = c == L' ' || c == L'/' ? L'-' : c;
    }
    const std::filesystem::path folder = xfUserRuntimeFolder();
    return folder.empty() ? folder : folder / xfToPath(L"kestrav400-" + name + L".sock");
}

bool xfAgentIsRunning(std::wstring_view title) {
    const int fd = connectAgent(title);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool xfAgentPost(std::wstring_view title, std::wstring_view text) {
    const int fd = connectAgent(title);
    if (fd < 0) {
        return false;
    }
    const std::string bytes = xfToUtf8(text);
    std::size_t sent = 0;
    // A stream socket may accept only part of the bytes, so the rest is sent again from the new
    // offset. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE.
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return sent == bytes.size();
}
