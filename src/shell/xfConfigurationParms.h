#pragma once
// The client's local settings that the configuration dialog edits, one class per page. Each reads its
// values when it is made and writes them all with Save; what the program uses was read at its start, so
// saved values count from the next start.
#include <array>
#include <filesystem>
#include <string>

// The company names and numbers offered when the host gives no company list ("SezioneUtente":
// "RagioneSocialeDitta1" ... 9, default "Ditta n"; "NumeroDitta1" ... 9, default n).
class xfGenericParms {
public:
    static constexpr int kCompanies = 9;

    xfGenericParms();
    void Save() const;

    std::array<std::wstring, kCompanies> m_names;
    std::array<int, kCompanies> m_numbers{};
};

// The client/server values ("SezioneClientServer"): the host, the job name (default "KV") and the user
// (default the signed-on user).
class xfConnectionParms {
public:
    xfConnectionParms();
    // The job name is stored in upper case.
    void Save() const;

    std::wstring m_hostName;
    std::wstring m_jobName;
    std::wstring m_userName;
};

// The recent host addresses offered at sign-on ("SezioneUtente": "Host1" ... "Host10").
class xfIpParms {
public:
    static constexpr int kHosts = 10;

    xfIpParms();
    // Every address, empty ones included.
    void Save() const;

    std::array<std::wstring, kHosts> m_hosts;
};

// The display and behaviour options: six booleans of the settings store and three values of the user's
// style file "userstyles.xml" (FONTDIM, SUBFILEMINFONT, SUBFILEOPT), which the drawing styles read too.
class xfAdvancedParms {
public:
    xfAdvancedParms();
    // Writes the booleans and the style file; false when the style file could not be written (the file
    // is then as it was).
    bool Save() const;

    // "<Xml>/userstyles.xml"; empty without a per-user host folder.
    [[nodiscard]] static std::filesystem::path StyleFile();
    // Reads the three values from the file's first XFSTYLES, every XFSTYLE child in turn (a later value
    // over an earlier one); a missing or broken file leaves them as they are.
    void ReadStyleFile(const std::filesystem::path& file);
    // Puts the three values into the file and keeps everything else it holds: each value is set where
    // the file already has it and added to the first XFSTYLE where that has none. A missing or unreadable
    // file is made anew. The new content is written beside the file and renamed over it, so a failed
    // write leaves the old file whole. False when nothing could be written.
    bool WriteStyleFile(const std::filesystem::path& file) const;

    bool m_rzAttribute = false;
    bool m_saveLastUser = true;
    bool m_disableCmdSrvTimer = false;
    bool m_optimizeGridWidth = false;
    bool m_playSound = false;
    bool m_disableSelMulti = false;
    int m_fontSize = 8;
    int m_subfileMinFont = 7;
    int m_subfileOption = 0;
};
