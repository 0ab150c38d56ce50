#pragma once
// The description of one display file: kept in a packed container under the XML folder
// ("<Xml>/<library>/<file>.wdf"), fetched again only when the host's date and time of the description
// differ from the container's, and walked into the record-format and field models under the job's master
// format.
//
// Freshness: Linux keeps no creation time a program can set, so the container's modification time stands
// for it; after a download all its times become the host's time.
#include "ScreenLayout.h"

#include <ctime>
#include <filesystem>
#include <libxml/tree.h>
#include <string>
#include <string_view>

class xfFormatModel;
class xfKestrav400Session;

class xfDisplayFile {
public:
    // Host times at or below this are not stamped on a container (the next load downloads again).
    static constexpr std::time_t kMinimumHostTime = 1000000000;

    xfDisplayFile() = default;
    xfDisplayFile(std::wstring_view library, std::wstring_view displayFile);
    virtual ~xfDisplayFile();

    // Refreshes the local copy when the host's date and time differ from it and reads it into the master
    // format: 1 when the description was read into the models, else 0. The library and the file name come
    // from the host; each is reduced to a bare name for the local folder and file, and a name that leaves
    // nothing refuses the load before anything is asked or written.
    int Load(xfKestrav400Session& session, std::wstring_view library, std::wstring_view displayFile,
             long ccsid, xfFormatModel& master);
    // Unpacks and reads a container into the master format; 1 when read, else 0. The unpacked description
    // is deleted afterwards, whatever the result. A description with more fields or record formats than a
    // display file can hold is refused before anything of it is read, and its container is deleted, so
    // that the next load asks the host again.
    int ParseLocalFile(const std::filesystem::path& containerPath, xfFormatModel& master);
    // GETDSPD: the description's date and time on the host; `time` is set only when the answer has both.
    bool GetHostDateTime(xfKestrav400Session& session, std::wstring_view displayFile,
                         std::wstring_view library, long ccsid, std::time_t& time);
    // The time the file was written; false when it cannot be read.
    static bool GetLocalFileTime(const std::filesystem::path& path, std::time_t& time);
    // "<Xml>/<library>/<file>.<extension>", the library's folder made when missing; empty when either
    // name is no plain name.
    [[nodiscard]] std::filesystem::path FormatLocalPath(std::wstring_view extension) const;
    // Both paths ("wdf" and "xml"); false when they cannot be made.
    bool FormatLocalPaths();

    // The window-format stack entry text "%s,%s,%s,%s,%s", the flag "Y" or "N".
    [[nodiscard]] static std::wstring FormatFieldList(const xfWindowStackEntry& entry);
    // Splits an entry text: the first part is the first 18 characters (what there is of them); after the
    // next character the rest is cut at its first three commas; the flag is false only when what follows
    // the third comma begins with "N". Parts the text does not reach stay empty.
    static void ParseFieldList(std::wstring_view text, xfWindowStackEntry& entry);

    [[nodiscard]] const std::wstring& GetLibrary() const { return m_library; }
    [[nodiscard]] const std::wstring& GetDisplayFile() const { return m_displayFile; }
    [[nodiscard]] const std::filesystem::path& GetContainerPath() const { return m_containerPath; }
    [[nodiscard]] const std::filesystem::path& GetDescriptionPath() const { return m_descriptionPath; }
    // The container's time when it was last read into the models; 0 for none.
    [[nodiscard]] std::time_t GetDescriptionTime() const { return m_descriptionTime; }

private:
    // True when the description stays within what a display file can hold (its fields per format, its
    // formats, its fields in all).
    static bool WithinBounds(xmlNodePtr root);
    void ReadComponents(xmlNodePtr children, xfFormatModel& parent);
    void ReadComponent(xmlNodePtr element, xfFormatModel& parent);
    void ReadFormat(xmlNodePtr element, xfFormatModel& parent);
    static void ReadAttributes(xmlNodePtr attrs, xfFormatModel& model);

    std::wstring m_library;
    std::wstring m_displayFile;
    std::filesystem::path m_containerPath;
    std::filesystem::path m_descriptionPath;
    std::time_t m_descriptionTime = 0;
};
