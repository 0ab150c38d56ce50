#pragma once
// What the environment needs of the host layer, which sits above it: the server environment's release
// name and the final QUIT of the shared host job. The
// host layer installs its implementation in the environment once (za400EnvironmentControl::SetHostLink);
// the environment owns it and frees it when it shuts down, so the host catalogues that live for the whole
// run can be kept inside it. Until one is installed the environment acts as if the host had sent nothing.
#include <string>

// The values of the QUIT that ends the shared host job.
struct xfFinalQuitRequest {
    std::wstring agentName; // the application name
    std::wstring url;       // the environment's CGI URL
    std::wstring user;
    std::wstring password;
    std::wstring jobKey;     // sent as K18
    std::wstring programKey; // sent as KPGM18
    std::wstring jobName;    // sent as JOBNAME
};

class xfEnvironmentHostLink {
public:
    virtual ~xfEnvironmentHostLink() = default;
    // The server environment's release name; empty when the host named none.
    [[nodiscard]] virtual std::wstring GetReleaseName() const = 0;
    // Opens a session with these values (no cookie step) and, when it connected, sends QUIT. Failures are
    // the implementation's to swallow: shutdown goes on whatever happens.
    virtual void SendFinalQuit(const xfFinalQuitRequest& request) = 0;
};
