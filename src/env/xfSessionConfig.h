#pragma once
// The session configurations of an installation ("kvxparms.xml"): which application and host session a
// user may open and the switches that shape the client for it. The host sends the list; the sign-on picks
// one and copies it into the environment's current configuration, which every request and every part of
// the client reads.
//
// Members carry the element names of the document, so a reader of the host's configuration screens finds
// them at once. Flags are 0 or 1; characters hold the first character of the element's text.
#include "xfObjectArray.h"

#include <filesystem>
#include <string>
#include <string_view>

class xfSessionConfig {
public:
    xfSessionConfig() = default;
    xfSessionConfig(const xfSessionConfig&) = default;
    xfSessionConfig& operator=(const xfSessionConfig&) = default;
    virtual ~xfSessionConfig() = default;

    // Copies every member of the other configuration.
    void Assign(const xfSessionConfig& other) { *this = other; }
    bool operator==(const xfSessionConfig&) const = default;

    // Stores an element's text by the rules of its name; false for a name that is not a configuration
    // value (nothing changes then).
    bool SetValue(std::wstring_view name, std::wstring_view text);

    std::wstring KVUSRI;
    std::wstring KVSESI; // the session (job) name
    std::wstring KVAPPN; // the application name
    std::wstring KVALIB;
    std::wstring KVADLIB; // the application library of the catalogue requests
    std::wstring KVMNUN;  // the initial menu; "*SIGNOFF" for none
    std::wstring KVMNUL;
    std::wstring KVDFTM;
    std::wstring KVDFTL;
    std::wstring KVINPR; // the initial program ("*NONE", "*SHORTCUT" or a program)
    std::wstring KVINPL;
    std::wstring KVCMDF;
    std::wstring KVCLPRE;
    std::wstring KVCLPOS;
    std::wstring KVGSTYLE;
    wchar_t KVUSRAM = L'2';
    std::wstring KVREMIP;
    std::wstring KVLOCIP;
    std::wstring KVPDEV;   // the printer device
    std::wstring KVLANGID; // emptied when it begins with "*"
    std::wstring KVGRPID;  // emptied when it begins with "*" or is "QPGMR"
    std::wstring KVCCSID;
    int KVSIN = 99;
    int KVINFSN = 0; // the user menu comes from the host
    int KVUSRPS = 0;
    int KVMSM = 0; // one host job for the whole run
    int KVACNCT = 0;
    int KVSCMD = 1;
    int KVDBLNKS = 1;
    int KVCPRMPT = 0;
    int KVDYNDFU = 0;
    int KVDYNSQLP = 0;
    wchar_t KVDYNQRY = L' ';
    int KVSHRCTP = 1;
    int KVSHRCTM = 0;
    int KVADDHLP = 1;
    int KVDESIGN = 0;
    int KVENALLU = 1;          // 0: the configuration is dropped when the list is loaded
    wchar_t KVSCMDChar = L' '; // the first character of KVSCMD
    int KVSQLEDT = 0;
    int KVADDHLS = 0;
    std::wstring KVDSPA1O;
    std::wstring KVDSPAAO;
    std::wstring KVDSPA2O;
    std::wstring KVSBSE;
    std::wstring KVUIDL;
    std::wstring KVISPATH;
    std::wstring KVISDES;
    std::wstring KVSFPATH;
    std::wstring KVCALLIN;
    int KVENWAJ = 0;
    int KVENMSG = 1;
    int KVENDFTS = 0;
    wchar_t KVENCHGU = L'*';
    int KVENCMDO = 1;
    int KVENMENU = 0;
    wchar_t KVENMSOS = L'*';
    int KVTELQRY = 0;
    int KVELPRO = 0;
    int KVELCMD = 0;
    int KVELENT = 0;
    int KVELCAR = 0;
    int KVELPGM = 0;
    int KVELMFM = 0;
    int KVELLOGO = 0;
    int KVELDBG = 0;
    int KVELCID = 1;
    int KVELIPA = 1;
    int KVELCOL = 1; // the user may hide a grid column
    int KVCLCOL = 1;
    int KVCSCOL = 1; // the user may move grid columns
    int KVENCPW = 1;
    int KVENDUJ = 1;
    int KVENEXC = 1;
    int KVMICOL = -1;
    int KVENINS = 1;
    int KVENCLO = 1; // the user may close a session window
    int KVENISS = 1;
    int KVENCS = 0;
    int KVELKDP = 1;
    int KVEN1AP = 0;
    std::wstring KVHPTH;
    int KVENINP = 1;
    int KVENRIE = 0;
    int KVENPFE = 0;
    int KVENPTV = 0;
    int KVRTRY = 0; // automatic RETRY polls before the user is asked
    int KVCHGC = 0;
    wchar_t KVRPTD = L'N';
    wchar_t KVPTFD = L'\0';
    int KVFMTD = 1; // the session's date order: 0 year-month-day, 1 day-month-year, 2 month-day-year
    int KVMINRN = 0;
    int KVCMDCP = 0;
    int KVABFL = 1;
    int KVABGR = 1;
    wchar_t KVABGRChar = L' '; // the first character of KVABGR
    std::wstring KVMEFI;
    std::wstring KVPFCE;
    std::wstring KVPKPR;
    std::wstring KVPPFX;
    std::wstring KVNRCT;
    std::wstring KVURIA;
    std::wstring KVUTSA;
    std::wstring KVPTSA;
    std::wstring KVPDTK;
    std::wstring KVDLLN;
    std::wstring KVSPIN;
    std::wstring KVOUTD;
    std::wstring KVPFFI;
    std::wstring KVMATS;
    std::wstring KVPOTS;
    std::wstring KVCOTS;
    int KVWRID = 0;
};

// Owns its configurations.
class xfSessionConfigList : public xfObjectArray<xfSessionConfig> {};

// Fetches "kvxparms.xml" into a local file; the host session implements it (the environment sits below
// the host layer). The answer size, 0 or below on failure.
class xfServerConfigurationSource {
public:
    virtual ~xfServerConfigurationSource() = default;
    virtual long GetServerConfiguration(const std::filesystem::path& targetFile) = 0;
};

// The holder the environment owns: the list the host sent and the current configuration.
class xfKVXParmsConfiguration {
public:
    virtual ~xfKVXParmsConfiguration() = default;

    // Asks the host for the file on every call and parses it; when the host does not answer, the copy on
    // disk is parsed. 1 when a file was parsed, 0 otherwise (also without a per-user host folder).
    int Load(xfServerConfigurationSource& session);
    // "<Xml>/kvxparms.xml"; empty (and stored empty) when there is no per-user host folder.
    std::wstring FormatLocalPathName();
    // Appends the file's configurations to the list (the caller empties it first). 1 when the file was
    // parsed, 0 when it was not.
    int LoadXmlFile();

    [[nodiscard]] const std::wstring& GetLocalPathName() const { return m_localPath; }
    void SetLocalPathName(std::wstring path) { m_localPath = std::move(path); }
    [[nodiscard]] xfSessionConfigList& GetList() { return m_list; }
    [[nodiscard]] const xfSessionConfigList& GetList() const { return m_list; }
    [[nodiscard]] xfSessionConfig& GetCurrent() { return m_current; }
    [[nodiscard]] const xfSessionConfig& GetCurrent() const { return m_current; }

private:
    std::wstring m_localPath;
    xfSessionConfigList m_list;
    xfSessionConfig m_current;
};
