#pragma once
// The host side of the fix-pack installer: points the environment at the host to be served (its port and
// secure connection taken from the user's profile on that host), uploads the packed fix file to an IFS
// path, runs one host command at a time and removes the IFS object afterwards. Every operation opens a
// session of its own and closes it again; the HTTP status of the last exchange stays for the installer's
// messages. The password is kept only while the link lives and never traced.
#include <memory>
#include <string>
#include <string_view>

class xfKestrav400Session;

class xfPtfHostLink {
public:
    static constexpr int kDefaultPort = 4400;

    xfPtfHostLink() = default;
    ~xfPtfHostLink();
    xfPtfHostLink(const xfPtfHostLink&) = delete;
    xfPtfHostLink& operator=(const xfPtfHostLink&) = delete;

    // Stores the values (a port of 0 means 4400). A host or user other than the stored one makes the link
    // unprepared; a new password alone does not.
    void SetParameters(std::wstring_view host, std::wstring_view user, std::wstring_view password,
                       std::wstring_view localPath, std::wstring_view hostPath,
                       std::wstring_view applicationName, int value, int port);
    // Points the environment at the host, unless already prepared: host and port, user, application;
    // the user's profile is fetched from that host into "<temporary folder>/usrprf.xml". A profile that
    // loads gives the port (4400 when it names none), may turn HTTPS on (XODSSL "S"; never off), hands the
    // environment the password and marks the link prepared.
    void Connect();
    // Idle, the check of the host folder (the host path up to and including its last "/") and the upload
    // of the local file to the host path, untranslated: 1 when all three succeeded, else 0.
    int Upload();
    // Runs the host command (EXECR): true when the host answered PROCEED.
    bool RunRemoteCommand(std::wstring_view command);
    // Removes the host path's object: the session's result (the answer size, 0 on failure).
    long RemoveRemoteObject();

    [[nodiscard]] const std::wstring& GetHost() const { return m_host; }
    [[nodiscard]] const std::wstring& GetUser() const { return m_user; }
    [[nodiscard]] const std::wstring& GetLocalPath() const { return m_localPath; }
    [[nodiscard]] const std::wstring& GetHostPath() const { return m_hostPath; }
    [[nodiscard]] const std::wstring& GetApplicationName() const { return m_applicationName; }
    [[nodiscard]] int GetValue() const { return m_value; }
    [[nodiscard]] int GetPort() const { return m_port; }
    [[nodiscard]] long GetLastStatus() const { return m_lastStatus; }
    [[nodiscard]] int IsPrepared() const { return m_prepared; }

    // The host folder of an IFS path: up to and including its last "/", empty without one.
    [[nodiscard]] static std::wstring HostFolder(std::wstring_view hostPath);

private:
    // Connect, then a session on the environment's CGI address with the link's user and password; null
    // (with the status the session reached) when it does not connect.
    std::unique_ptr<xfKestrav400Session> OpenSession();
    void Finish(const xfKestrav400Session& session);

    std::wstring m_host;
    std::wstring m_user;
    std::wstring m_password;
    std::wstring m_localPath;
    std::wstring m_hostPath;
    std::wstring m_applicationName;
    int m_value = 0;
    int m_port = kDefaultPort;
    long m_lastStatus = 0;
    int m_prepared = 0;
};
