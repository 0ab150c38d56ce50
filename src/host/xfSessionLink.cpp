/*
 * Turns the link's calls into requests on the session, counting a positive answer as success and a
 * link without a session as failure.
 */
#include "xfSessionLink.h"

std::wstring xfBuildQuitQuery(std::wstring_view jobKey, std::wstring_view programKey,
                              std::wstring_view jobName) {
    // Each value is encoded on its own, before joining, so an "&" inside a job name cannot begin
    // another parameter.
    return L"ACTION=QUIT&K18=" + xfEncodeQueryValue(jobKey) + L"&KPGM18=" + xfEncodeQueryValue(programKey) +
           L"&JOBNAME=" + xfEncodeQueryValue(jobName);
}

bool xfSessionLink::Quit(std::wstring_view jobKey, std::wstring_view programKey, std::wstring_view jobName) {
    return m_session != nullptr && m_session->Get(xfBuildQuitQuery(jobKey, programKey, jobName)) > 0;
}

bool xfSessionLink::Alive(std::wstring_view jobName, std::wstring_view jobKey, std::wstring_view programKey) {
    return m_session != nullptr && m_session->Alive(jobName, jobKey, programKey) > 0;
}

namespace {

// The new link owns its session, so both end together.
std::unique_ptr<xfFormatSessionLink> MakeOwningLink(std::wstring_view agentName) {
    return std::make_unique<xfSessionLink>(std::make_unique<xfKestrav400Session>(agentName));
}

} // namespace

void xfInstallSessionLinkFactory() {
    xfSetFormatSessionFactory(&MakeOwningLink);
}
