#pragma once
// File-transfer definitions (kvftr.xml): the transfers the File Download command offers; choosing one runs
// the host program KVFTRPC.
#include "xfObjectArray.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

class xfKestrav400Session;

class xfKvFtr {
public:
    virtual ~xfKvFtr() = default;
    std::wstring m_id;          // XFTRID
    std::wstring m_description; // XFTRDS
    std::wstring m_user;        // XFUSER
    std::wstring m_company;     // XFCOMP
    std::wstring m_group;       // XFGRP
    std::wstring m_language;    // XFLANG
    int m_standard = 0;         // STDRD: 0 when it begins with "N", else 1
};

using xfKvFtrList = xfObjectArray<xfKvFtr>;

class xfKvFtrMap {
public:
    explicit xfKvFtrMap(std::wstring library = {}) : m_library(std::move(library)) {}
    virtual ~xfKvFtrMap() = default;
    xfKvFtrMap(const xfKvFtrMap&) = delete;
    xfKvFtrMap& operator=(const xfKvFtrMap&) = delete;

    // Asks the host every time (a session on the environment's CGI address with the signed-on user) for
    // the definitions of the current configuration's application library, user, language, group and
    // company, and parses them: ParseFile's result.
    int Load();
    // Keeps the library, asks the host into "<Xml>/<library>/kvftr.xml" and parses the file. The host is
    // asked whatever `refresh` says: a local copy never serves on its own.
    int LoadFromHost(xfKestrav400Session& session, std::wstring_view library, std::wstring_view user,
                     std::wstring_view language, std::wstring_view group, std::wstring_view company,
                     bool refresh);
    // "<Xml>/<library>/kvftr.xml", the folders made; empty without a usable folder.
    std::filesystem::path FormatLocalPathName(std::wstring_view library);
    // Appends the definitions of the file's first KVFTRDOC (its KVFTR children): 0 when the file does not
    // parse, else 1.
    int ParseFile(const std::filesystem::path& path);
    // Fills a definition from one child element by its name; false for a name that is no member.
    static bool ParseEntry(xfKvFtr& definition, std::string_view name, std::wstring_view text);
    void Add(std::unique_ptr<xfKvFtr> definition) { m_list.Add(std::move(definition)); }

    [[nodiscard]] const xfKvFtrList& GetList() const { return m_list; }
    [[nodiscard]] const std::wstring& GetLibrary() const { return m_library; }
    [[nodiscard]] const std::filesystem::path& GetLocalPath() const { return m_localPath; }

private:
    std::map<std::wstring, xfKvFtr*> m_map; // stays empty: definitions are only listed
    std::wstring m_library;
    std::filesystem::path m_localPath;
    xfKvFtrList m_list;
};

// The host command that runs a transfer: "CALL PGM(KVFTRPC) PARM(...)" with the definition's id,
// language, company, group and user and the application library, each a CL string, and 'S' for a
// standard transfer; a transfer that is not standard passes its language one place later and 'N'.
[[nodiscard]] std::wstring xfBuildFileTransferCommand(const xfKvFtr& definition, std::wstring_view library);
