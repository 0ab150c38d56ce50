#pragma once
// Three small host catalogues that the environment keeps for the whole run (through the host link) and
// that the sign-on fills: the company ids the user may work in (serverenv.xml), the user profile the
// gateway's service program sends before sign-on (usrprf.xml), and what the gateway's CGI program reports
// about itself (GETSRVENV).
#include "xfKestrav400Response.h"
#include "xfObjectArray.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class xfKestrav400Session;

// One company id (information system) and its description.
class xfServerEnv {
public:
    std::wstring m_value; // blanks removed, at most 10 characters
    std::wstring m_text;
};

class xfServerEnvs {
public:
    static constexpr std::size_t kValueLength = 10;

    virtual ~xfServerEnvs() = default;

    // Once per environment: 1 at once when the list holds entries. Otherwise asks the host for the file
    // (GETENVS, every time: a copy on disk serves only when the host fails) and parses it; with exactly
    // one entry, its value becomes the environment's company id. The language and group of the request
    // come from the current session configuration. 0 when the file does not parse or has no place.
    int Load(xfKestrav400Session& session, std::wstring_view user, std::wstring_view language,
             std::wstring_view group, std::wstring_view library);
    // "<Xml>[/<library>]/serverenv.xml" (xfFormatCataloguePath); empty when there is no place for it.
    std::wstring FormatLocalPathName(std::wstring_view library);
    // Appends the ENV entries of the first XFENVDOC; 0 when the file does not parse, else 1.
    int ParseFile(const std::wstring& path);
    // Fills the entry from one ENV element: false when its value is "ERROR".
    static bool ParseEntry(xmlNodePtr element, xfServerEnv& entry);

    [[nodiscard]] const std::wstring& GetLocalPathName() const { return m_localPath; }
    [[nodiscard]] xfObjectArray<xfServerEnv>& GetList() { return m_list; }
    [[nodiscard]] const xfObjectArray<xfServerEnv>& GetList() const { return m_list; }

private:
    std::wstring m_localPath;
    xfObjectArray<xfServerEnv> m_list;
};

// The user profile: user and company values of the answer's KVUSRDTA.
class xfUserProfile {
public:
    // The 36 values, in the order the profile keeps them.
    enum Value : int {
        XODTIT,
        XODCDA,
        XODUSR,
        XODUSD,
        XODRAT,
        XODGRS,
        XODPRU,
        XODDSA,
        XODCLI,
        XODUMA,
        XODUJD,
        XODPWV,
        XODHTI,
        XODHTP,
        XODSSX,
        XODBMX,
        XODLWK,
        XODSSL,
        XODIPF,
        XODIPT,
        XODHIF,
        XODHIT,
        XODLPA,
        XODNPA,
        XODLPU,
        XODNPU,
        XODLMU,
        XODNMU,
        XODCPE,
        XODCPT,
        XODCTM,
        XODCMM,
        XODSIL,
        XODSAM,
        XODSLA,
        XODSML,
        kValueCount
    };

    virtual ~xfUserProfile() = default;

    // The path becomes the environment's usrprf.xml.
    void InitPath();
    // With `initPath`, InitPath first; then the file is loaded as an answer and its sections AODUSE and
    // AODAZI read: an element fills its value only when it belongs to the section it stands in (a value of
    // both sections takes the later one). 1 when the file loaded; 0 leaves every value as it was.
    int Load(bool initPath);

    [[nodiscard]] const std::wstring& GetValue(Value value) const { return m_values[value]; }
    [[nodiscard]] const std::wstring& GetPath() const { return m_path; }
    // The answer the file was loaded into (its action and PWDEXPDAYS).
    [[nodiscard]] const xfKestrav400Response& GetResponse() const { return m_response; }

private:
    xfKestrav400Response m_response;
    std::wstring m_path;
    std::array<std::wstring, kValueCount> m_values;
};

// What the gateway's CGI program reports about itself in the KVHEAD of its GETSRVENV answer.
class xfHttpServerEnvironment {
public:
    virtual ~xfHttpServerEnvironment() = default;

    // Loads the answer into the response document and reads it (Load). The answer's action code.
    int LoadBuffer(std::string_view answer);
    // Every KVHEAD element with text whose name is a value here sets it (numbers as decimal values); other
    // names are ignored and missing ones keep their values. When the environment requires a release folder,
    // "<installation>/<KESTRAV_LIBRARY>" is made (only for a release text that is one plain folder name).
    void Load();

    std::wstring KESTRAV_VERSION;
    std::wstring KESTRAV_LIBRARY;
    std::wstring KESTRAV_CGI_BUILD;
    std::wstring REMOTE_USER;
    std::wstring REMOTE_IDENT;
    std::wstring REMOTE_ADDR;
    std::wstring HTTP_USER_AGENT;
    std::wstring AUTH_TYPE;
    std::wstring GATEWAY_INTERFACE;
    std::wstring SERVER_NAME;
    int SERVER_PORT = 4400;
    std::wstring SERVER_PROTOCOL;
    std::wstring SERVER_SOFTWARE;
    std::wstring CGI_MODE;
    int CGI_EBCDIC_CCSID = 280;
    int CGI_ASCII_CCSID = 819;
    int IBM_CCSID_VALUE = 280;
    std::wstring HTTP_ACCEPT;
    std::wstring PATH_INFO;
    std::wstring PATH_TRANSLATED;
    std::wstring SCRIPT_NAME;

private:
    xfKestrav400Response m_response;
};
