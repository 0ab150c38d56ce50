#pragma once
// What the environment needs of the host layer, which sits above it: the server environment's release
// name, the final QUIT of the shared host job and the download of companion components. The
// host layer installs its implementation in the environment once (za400EnvironmentControl::SetHostLink);
// the environment owns it and lets it go when it shuts down (a component fetch still running in the
// background keeps it until the fetch ends), so the host catalogues that live for the whole run can be kept
// inside it. Until one is installed the environment acts as if the host had sent nothing.
#include <filesystem>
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
    // Fetches a gateway file (a companion component or its signature) into the local file with the
    // signed-on credentials, over HTTPS when secure; the bytes written, 0 when nothing arrived. Without a
    // host layer nothing can be fetched.
    virtual long DownloadFile(const std::wstring& url, const std::filesystem::path& localFile,
                              const std::wstring& user, const std::wstring& password, bool secure) {
        (void)url, (void)localFile, (void)user, (void)password, (void)secure;
        return 0;
    }
};
