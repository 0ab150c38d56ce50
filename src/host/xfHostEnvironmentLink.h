#pragma once
// The host layer's side of the environment's link (xfEnvironmentHostLink): the host catalogues the
// environment keeps for the whole run (the server environments, the user profile, the CGI environment and
// the commands catalogue), the release name the CGI environment reports, and the final QUIT of the shared
// host job, which goes out on a short-lived session of its own.
#include "xfEnvironmentHostLink.h"
#include "xfKvCmd.h"
#include "xfKvCmdCatalogue.h"
#include "xfObjectURLHost.h"
#include "xfServerEnvironment.h"

#include <string>

class xfHostEnvironmentLink final : public xfEnvironmentHostLink {
public:
    // The link's commands catalogue is the one the field models test their fields against, from the time
    // the link is made until it goes; object texts are shown as the object references' icon references.
    xfHostEnvironmentLink() {
        xfSetCommandCatalogue(&m_catalogue);
        xfSetIconReferenceSource(&xfObjectIconReferenceSource());
    }
    ~xfHostEnvironmentLink() override {
        if (xfGetCommandCatalogue() == &m_catalogue) {
            xfSetCommandCatalogue(nullptr);
        }
    }
    xfHostEnvironmentLink(const xfHostEnvironmentLink&) = delete;
    xfHostEnvironmentLink& operator=(const xfHostEnvironmentLink&) = delete;

    // KESTRAV_LIBRARY of the CGI environment.
    [[nodiscard]] std::wstring GetReleaseName() const override { return m_serverEnvironment.KESTRAV_LIBRARY; }
    // Opens a session for the request's URL and credentials and sends the QUIT; failures are swallowed
    // (traced), since shutdown goes on whatever the host answers.
    void SendFinalQuit(const xfFinalQuitRequest& request) override;
    // xfDownloadUrl: whole or nothing, credentials only to the gateway.
    long DownloadFile(const std::wstring& url, const std::filesystem::path& localFile,
                      const std::wstring& user, const std::wstring& password, bool secure) override;

    [[nodiscard]] xfHttpServerEnvironment& GetServerEnvironment() { return m_serverEnvironment; }
    [[nodiscard]] xfUserProfile& GetUserProfile() { return m_userProfile; }
    [[nodiscard]] xfServerEnvs& GetServerEnvs() { return m_serverEnvs; }
    [[nodiscard]] xfKvCmdMap& GetCommands() { return m_commands; }

private:
    xfHttpServerEnvironment m_serverEnvironment;
    xfUserProfile m_userProfile;
    xfServerEnvs m_serverEnvs;
    xfKvCmdMap m_commands;
    xfKvCmdCatalogue m_catalogue{m_commands};
};

// The current environment's host link; one is installed when the environment has none of the host layer's
// kind yet.
[[nodiscard]] xfHostEnvironmentLink& xfGetHostLink();
