#pragma once
// A help agent of this user for the help tests, and the reading of the parameter files it is handed.
#include "xfAgentChannel.h"
#include "za400UIEnvironmentControl.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// A help agent of this user: it listens under the agent's title and keeps what it was sent.
class FakeHelpAgent {
public:
    FakeHelpAgent() {
        const std::string path = xfAgentSocketPath(za400UIEnvironmentControl::kHelpAgentTitle).string();
        ::unlink(path.c_str());
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        m_listening = bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      listen(m_socket, 16) == 0;
        m_path = path;
    }
    ~FakeHelpAgent() {
        close(m_socket);
        ::unlink(m_path.c_str());
    }
    [[nodiscard]] bool Listening() const { return m_listening; }
    // The texts of the connections so far that sent one.
    std::vector<std::string> Received() {
        std::vector<std::string> texts;
        for (;;) {
            const int connection = accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK);
            if (connection < 0) {
                return texts;
            }
            char buffer[1024];
            const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
            if (n > 0) {
                texts.emplace_back(buffer, static_cast<std::size_t>(n));
            }
            close(connection);
        }
    }

private:
    int m_socket = -1;
    bool m_listening = false;
    std::string m_path;
};

// The argument names of a parameter file, in their order, and each one's value.
inline std::vector<std::pair<std::string, std::string>> HelpAgentArguments(const std::string& document) {
    std::vector<std::pair<std::string, std::string>> arguments;
    std::size_t at = 0;
    while ((at = document.find("N=\"", at)) != std::string::npos) {
        const std::size_t nameEnd = document.find('"', at + 3);
        const std::size_t close = document.find('>', nameEnd);
        const std::string name = document.substr(at + 3, nameEnd - at - 3);
        if (document[close - 1] == '/') {
            arguments.emplace_back(name, "");
            at = close;
            continue;
        }
        const std::size_t valueEnd = document.find('<', close + 1);
        arguments.emplace_back(name, document.substr(close + 1, valueEnd - close - 1));
        at = valueEnd;
    }
    return arguments;
}

} // namespace kvtest
