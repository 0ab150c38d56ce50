/*
 * Uploads a file, runs a command or removes an object on the host, each over a session of its own.
 * SetParameters comes first; OpenSession then calls Connect, which loads the user profile and puts
 * the host, port and password into the shared environment, whose CGI address the session uses.
 * After the operation Finish keeps the session's status in m_lastStatus.
 */
#include "xfPtfHostLink.h"

#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfNumberText.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <climits>

namespace {

// Overwrites a secret before its memory goes back.
void wipe(std::wstring& secret) {
    std::fill(secret.begin(), secret.end(), L'\0');
    secret.clear();
}

} // namespace

xfPtfHostLink::~xfPtfHostLink() {
    wipe(m_password);
}

void xfPtfHostLink::SetParameters(std::wstring_view host, std::wstring_view user, std::wstring_view password,
                                  std::wstring_view localPath, std::wstring_view hostPath,
                                  std::wstring_view applicationName, int value, int port) {
    // Another host or user needs another profile, so Connect has to run again. Connect stores
    // m_host with its port: once "h" has become "h:8080", setting "h" again also counts as a
    // change.
    if (host != m_host || user != m_user) {
        m_prepared = 0;
    }
    m_host = host;
    m_user = user;
    // Wiped first, since a shorter new password could leave the end of the old one in the buffer.
    // The argument must not be a view of m_password itself.
    wipe(m_password);
    m_password = password;
    m_localPath = localPath;
    m_hostPath = hostPath;
    m_applicationName = applicationName;
    m_value = value;
    m_port = port != 0 ? port : kDefaultPort;
}

void xfPtfHostLink::Connect() {
    if (m_prepared != 0) {
        return;
    }
    za400EnvironmentControl* env = xfGetEnvironment();
    // Without a colon, find gives npos and substr keeps the whole text. For the profile request
    // "h:81" keeps its own port, while "h" takes m_port.
    const std::wstring hostName = m_host.substr(0, m_host.find(L':'));
    const std::wstring hostAndPort =
        m_host.find(L':') != std::wstring::npos ? m_host : hostName + L":" + std::to_wstring(m_port);
    env->SetHost(hostAndPort);
    env->SetUser(m_user);
    env->SetApplicationName(m_applicationName);
    m_lastStatus = 0;

    const std::wstring temp = env->GetTempDirectory();
    if (temp.empty()) {
        xfTrace(L"xfPtfHostLink: no temporary folder for the user profile");
        return;
    }
    env->SetUserProfileFile(xfFromPath(xfToPath(temp) / "usrprf.xml"));
    xfUserProfile& profile = xfGetHostLink().GetUserProfile();
    profile.InitPath();
    // The fetch, a 2xx status and the loading must all succeed. Otherwise m_prepared stays 0, and
    // the next OpenSession tries again.
    if (za400GetUserProfile(hostAndPort, m_user, xfToPath(profile.GetPath()), m_lastStatus) == 0 ||
        m_lastStatus < 200 || m_lastStatus > 299 || profile.Load(false) == 0) {
        xfTraceFormat(L"xfPtfHostLink: no user profile from %s (status %d)", hostAndPort, m_lastStatus);
        return;
    }
    const long long profilePort = xfReadDecimalInRange(profile.GetValue(xfUserProfile::XODHTP), 0, LLONG_MAX);
    // A port outside 1 to 65535 gives way to the default, so "70000" ends as kDefaultPort.
    m_port = profilePort >= 1 && profilePort <= 65535 ? static_cast<int>(profilePort) : kDefaultPort;
    m_host = hostName + L":" + std::to_wstring(m_port);
    // The profile came over plain HTTP: it may ask for HTTPS, never take it away.
    if (profile.GetValue(xfUserProfile::XODSSL) == L"S") {
        env->SetSecure(1);
    }
    env->SetHost(m_host);
    env->SetPort(m_port);
    env->SetUserProfileFile(profile.GetPath()); // a new host names the default place again
    env->SetPassword(m_password);
    m_prepared = 1;
}

std::unique_ptr<xfKestrav400Session> xfPtfHostLink::OpenSession() {
    Connect();
    auto session = std::make_unique<xfKestrav400Session>(xfKestrav400Session::kAgentName);
    session->SetURL(xfGetEnvironment()->GetCgiUrl());
    session->SetUserName(m_user);
    session->SetPassword(m_password);
    if (!session->Connect(false)) {
        // The status is copied here because the session is destroyed on return.
        m_lastStatus = session->GetStatus();
        return nullptr;
    }
    return session;
}

void xfPtfHostLink::Finish(const xfKestrav400Session& session) {
    m_lastStatus = session.GetStatus();
}

std::wstring xfPtfHostLink::HostFolder(std::wstring_view hostPath) {
    const std::size_t slash = hostPath.rfind(L'/');
    // The final slash stays: "/a/b.txt" gives "/a/".
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(hostPath.substr(0, slash + 1));
}

int xfPtfHostLink::Upload() {
    std::unique_ptr<xfKestrav400Session> session = OpenSession();
    if (!session) {
        return 0;
    }
    // Each test runs only if the one before it passed, so nothing is posted unless the folder
    // check is positive.
    const int result = session->Idle() > 0 && session->CheckIfsPath(HostFolder(m_hostPath)) > 0 &&
                               session->PostFile(xfToPath(m_localPath), m_hostPath, false) == 1
                           ? 1
                           : 0;
    Finish(*session);
    return result;
}

bool xfPtfHostLink::RunRemoteCommand(std::wstring_view command) {
    std::unique_ptr<xfKestrav400Session> session = OpenSession();
    if (!session) {
        return false;
    }
    const bool proceed = session->ExecuteRemoteCommand(command) == kActionProceed;
    Finish(*session);
    return proceed;
}

// Passes on the session's own result; 0 is also returned when no session could be opened.
long xfPtfHostLink::RemoveRemoteObject() {
    std::unique_ptr<xfKestrav400Session> session = OpenSession();
    if (!session) {
        return 0;
    }
    const long result = session->RemoveIfsObject(m_hostPath);
    Finish(*session);
    return result;
}
