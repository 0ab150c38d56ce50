#pragma once
// Saved defaults: the field defaults saved on the host for a display file, offered by the defaults
// management.
#include "xfObjectArray.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

class xfKestrav400Session;

class xfKvDft {
public:
    virtual ~xfKvDft() = default;
    std::wstring m_id;          // XDFTID
    std::wstring m_description; // XDFTDS
    std::wstring m_user;        // XFUSER
    std::wstring m_company;     // XFCOMP
    std::wstring m_group;       // XFGRP
    std::wstring m_language;    // XFLANG
    int m_standard = 0;         // XDFTS: 0 when it begins with "N", else 1
};

using xfKvDftList = xfObjectArray<xfKvDft>;

class xfKvDftMap {
public:
    xfKvDftMap() = default;
    virtual ~xfKvDftMap() = default;
    xfKvDftMap(const xfKvDftMap&) = delete;
    xfKvDftMap& operator=(const xfKvDftMap&) = delete;

    // Asks the host (a session on the environment's CGI address with the signed-on user) for the defaults
    // of the defaults key into a new "@DF" file of the temporary folder, which stays there, and parses it.
    int Load();
    // Asks for the defaults list (GETDFTLST) into the file and parses it: ParseFile's result.
    int LoadFromHost(xfKestrav400Session& session, std::wstring_view library, std::wstring_view user,
                     std::wstring_view language, std::wstring_view group, std::wstring_view company,
                     const std::filesystem::path& file);
    // Appends the entries of the file's first KVDOC (its KVDFT children), each also entered in the map
    // under its id (a later entry of an id replaces the earlier one there). 0 when the file does not
    // parse, else 1.
    int ParseFile(const std::filesystem::path& file);
    static bool ParseEntry(xfKvDft& entry, std::string_view name, std::wstring_view text);
    void Add(std::unique_ptr<xfKvDft> entry);
    // Takes the entry at the index out of the list and deletes it. Its id then stands for the last entry
    // of that id still listed, and leaves the map when none is. False when the index is out of range.
    bool RemoveAt(std::size_t index);

    // The entry the map holds for an id; none when there is none.
    [[nodiscard]] const xfKvDft* Find(std::wstring_view id) const;
    [[nodiscard]] const xfKvDftList& GetList() const { return m_list; }
    void SetDefaultsKey(std::wstring key) { m_defaultsKey = std::move(key); }
    [[nodiscard]] const std::wstring& GetDefaultsKey() const { return m_defaultsKey; }
    [[nodiscard]] const std::filesystem::path& GetFile() const { return m_file; }

private:
    std::map<std::wstring, xfKvDft*, std::less<>> m_map;
    std::wstring m_defaultsKey;
    std::filesystem::path m_file;
    xfKvDftList m_list;
};
