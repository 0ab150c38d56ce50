#pragma once
// The spooled files of a host user as the print box lists them: the host program "KVGPRTR" writes them
// into an XML file ("KVDOC", whose first element is "PRINT", then one element per spooled file) that the
// client downloads and reads here. Each spooled file has up to two links to a document made of it.
#include "xfObjectArray.h"

#include <filesystem>
#include <string>
#include <string_view>

// The print box reads at most this many spooled files, and this many characters of each text.
inline constexpr std::size_t kPrintBoxMaxFiles = 32767;
inline constexpr std::size_t kPrintBoxMaxText = 4096;

// One spooled file; every text empty when made.
class xfPrintBox {
public:
    xfPrintBox() = default;
    virtual ~xfPrintBox() = default;

    // Sets the member the element name stands for ("DSXPRTXT", "DSXUSRDT", ...); false for another name.
    bool SetByElement(std::wstring_view element, const std::wstring& text);

    std::wstring m_description; // "DSXPRTXT"
    std::wstring m_name;        // "DSXUSRDT"
    std::wstring m_date;        // "DSXPDATA"
    std::wstring m_time;        // "DSXPTIME"
    std::wstring m_number;      // "DSXSPLNB": the spooled file number
    std::wstring m_jobName;     // "DSXJOBNA"
    std::wstring m_jobNumber;   // "DSXJOBNU"
    std::wstring m_status;      // "DSXPSTAT"
    std::wstring m_firstLink;   // "DSXPIMG1"
    std::wstring m_secondLink;  // "DSXPIMG2"
    std::wstring m_localFile;   // the document's local file, once fetched

    // The link a caller opens: the second one, the first when the second is empty.
    [[nodiscard]] const std::wstring& GetPreferredLink() const {
        return m_secondLink.empty() ? m_firstLink : m_secondLink;
    }
};

// The spooled files of the print box file appended to the list (at most kPrintBoxMaxFiles in all); the
// number appended. A file whose "KVDOC" does not begin with "PRINT" gives none.
int xfReadPrintBoxFile(const std::filesystem::path& path, xfObjectArray<xfPrintBox>& files);

// The host command that lists the user's spooled files into "<job key>prtr.xml", and the host file it
// writes; the user enters the command only as a CL literal.
[[nodiscard]] std::wstring xfPrintBoxCommand(std::wstring_view user, std::wstring_view jobKey);
[[nodiscard]] std::wstring xfPrintBoxHostFile(std::wstring_view jobKey);
