#pragma once
// The record formats' link to a host session (xfFormatSessionLink) over xfKestrav400Session: the QUIT of
// a job goes out as a GET of "ACTION=QUIT&K18=...&KPGM18=...&JOBNAME=...", every value query-encoded so
// that what the host sent comes back to it as data.
#include "xfFormatSessionLink.h"
#include "xfKestrav400Session.h"

#include <memory>
#include <string>
#include <string_view>

// The QUIT query of a job.
[[nodiscard]] std::wstring xfBuildQuitQuery(std::wstring_view jobKey, std::wstring_view programKey,
                                            std::wstring_view jobName);

class xfSessionLink : public xfFormatSessionLink {
public:
    // A link over a session someone else owns and keeps alive longer than the link.
    explicit xfSessionLink(xfKestrav400Session& session) : m_session(&session) {}
    // A link that owns its session.
    explicit xfSessionLink(std::unique_ptr<xfKestrav400Session> session)
        : m_owned(std::move(session)), m_session(m_owned.get()) {}

    bool Quit(std::wstring_view jobKey, std::wstring_view programKey, std::wstring_view jobName) override;
    bool Alive(std::wstring_view jobName, std::wstring_view jobKey, std::wstring_view programKey) override;
    [[nodiscard]] xfKestrav400Session* GetKestravSession() const { return m_session; }

private:
    std::unique_ptr<xfKestrav400Session> m_owned;
    xfKestrav400Session* m_session = nullptr;
};

// Installs the factory through which a record format creates its own session: a new xfKestrav400Session
// for the agent name, owned by its link. The host layer calls it once at start.
void xfInstallSessionLinkFactory();
