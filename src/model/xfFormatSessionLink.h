#pragma once
// The host session as a record format sees it. The session itself belongs to the host layer, which sits
// above the display-file model: the host layer implements this link over its session and installs the
// factory that makes one for a format that creates its own session.
#include <memory>
#include <string_view>

class xfFormatSessionLink {
public:
    virtual ~xfFormatSessionLink() = default;
    // Ends the host job: the host's QUIT with the job key (K18), the program key (KPGM18) and the job
    // name. True when the host answered.
    virtual bool Quit(std::wstring_view jobKey, std::wstring_view programKey, std::wstring_view jobName) = 0;
    // Keeps the host job alive: the host's ALIVE with the job name, the job key and the program key. True
    // when the host answered; a link that cannot reach a host answers false.
    virtual bool Alive(std::wstring_view /*jobName*/, std::wstring_view /*jobKey*/,
                       std::wstring_view /*programKey*/) {
        return false;
    }
};

// Makes a session for the agent name; nullptr when none can be made.
using xfFormatSessionFactory = std::unique_ptr<xfFormatSessionLink> (*)(std::wstring_view agentName);

// Installs the factory (the host layer does it once at start); nullptr removes it.
void xfSetFormatSessionFactory(xfFormatSessionFactory factory);
// A new session from the installed factory; nullptr without one.
[[nodiscard]] std::unique_ptr<xfFormatSessionLink> xfCreateFormatSession(std::wstring_view agentName);
