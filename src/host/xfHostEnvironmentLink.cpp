/*
 * Sends the final QUIT on a session of its own, passes downloads on, and finds or installs the
 * environment's host link. SendFinalQuit sets address and credentials before it connects, and
 * traces a failure instead of returning it.
 */
#include "xfHostEnvironmentLink.h"

#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfSessionLink.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <memory>

void xfHostEnvironmentLink::SendFinalQuit(const xfFinalQuitRequest& request) {
    xfKestrav400Session session(request.agentName.empty() ? std::wstring(xfKestrav400Session::kAgentName)
                                                          : request.agentName);
    if (!session.SetURL(request.url)) {
        xfTrace(L"Final QUIT: no host address");
        return;
    }
    session.SetUserName(request.user);
    session.SetPassword(request.password);
    if (!session.Connect(false)) {
        xfTrace(L"Final QUIT: no connection");
        return;
    }
    xfSessionLink link(session);
    if (!link.Quit(request.jobKey, request.programKey, request.jobName)) {
        xfTrace(L"Final QUIT: the host did not answer");
    }
    // Reached whether or not the QUIT was answered.
    session.Close();
}

long xfHostEnvironmentLink::DownloadFile(const std::wstring& url, const std::filesystem::path& localFile,
                                         const std::wstring& user, const std::wstring& password,
                                         bool secure) {
    return xfDownloadUrl(url, localFile, user, password, secure);
}

xfHostEnvironmentLink& xfGetHostLink() {
    za400EnvironmentControl* env = xfGetEnvironment();
    // The cast gives null both for no link and for one of another kind; either way a new link is
    // installed.
    auto* link = dynamic_cast<xfHostEnvironmentLink*>(env->GetHostLink());
    if (!link) {
        auto made = std::make_unique<xfHostEnvironmentLink>();
        // The pointer is taken before the move empties the unique_ptr.
        link = made.get();
        env->SetHostLink(std::move(made));
    }
    return *link;
}
