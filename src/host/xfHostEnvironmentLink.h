#pragma once
// The host layer's side of the environment's link (xfEnvironmentHostLink): the final QUIT of the shared
// host job goes out on a short-lived session of its own. The single-job flag and the release name are
// filled by whoever loads the session configuration and the server environment.
#include "xfEnvironmentHostLink.h"

#include <string>

class xfHostEnvironmentLink final : public xfEnvironmentHostLink {
public:
    [[nodiscard]] std::wstring GetReleaseName() const override { return m_releaseName; }
    // Opens a session for the request's URL and credentials and sends the QUIT; failures are swallowed
    // (traced), since shutdown goes on whatever the host answers.
    void SendFinalQuit(const xfFinalQuitRequest& request) override;

    void SetReleaseName(std::wstring name) { m_releaseName = std::move(name); }

private:
    std::wstring m_releaseName;
};
