#pragma once
// The commands catalogue: the host commands the user can run from the commands bars, the field and cell
// menus and the drill-down of grids (kvcmd.xml per application library), and the query commands
// (jxfqrte.xml). Both are kept as local files, fetched again when the copy was not written today or when
// a refresh is asked, and parsed into commands held by one map: by command key, in one list of all
// commands (which owns them) and in lists by category.
//
// Threads: command-lookup workers read the map and the commands inside the environment's commands lock
// (za400EnvironmentControl::GetCommandsLock); everything that changes the map (RemoveAll,
// RemoveReloadableCommands, the loads and ParseFile) takes that lock itself, so the user-interface thread
// calls them without holding it. Host requests are made outside the lock.
#include "xfObjectArray.h"

#include <libxml/tree.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class xfKestrav400Session;

// One parameter slot of a command (V1 to V10): the attributes of that name, the alternatives of R, the
// names of N, the DT flag and how the command string refers to the slot.
class xfKvCmdParameter {
public:
    // Placeholder kinds: only "%n" in the command string, only "&n", both (also the kind of a slot
    // described in the document before the command string was looked at).
    enum : int { kPercent = 0, kAmpersand = 1, kBoth = 2 };

    std::wstring N, LF, LT, D, T, M, LO;
    std::vector<std::wstring> m_alternatives;
    std::vector<std::wstring> m_names;
    int m_dtFlag = 0;
    int m_placeholderKind = 0;
};

class xfKvCmd {
public:
    static constexpr int kSlots = 10;

    // Slot 1 to 10; nullptr for any other number.
    [[nodiscard]] xfKvCmdParameter* GetParameter(int slot) {
        return slot >= 1 && slot <= kSlots ? &m_parameters[static_cast<std::size_t>(slot - 1)] : nullptr;
    }

    std::array<xfKvCmdParameter, kSlots> m_parameters;
    // Every parameter element read (names beginning with "V"), whatever its number: it may pass 10.
    int m_parameterCount = 0;
    int m_menuId = 0;
    int EXSYS = 0;
    int EXMOD = 0;
    std::wstring LANG, USER, GRP, LIBC, LIBP, LIBR;
    std::wstring m_command;            // KVCMD
    std::wstring m_displayFileLibrary; // DSPFLIB
    std::wstring m_displayFiles;       // DSPF
    std::wstring m_text;               // TEXT
    std::wstring m_commandKey;         // CMDKEY
    std::wstring m_preCommand;         // KVCMDPRE
    std::wstring m_postCommand;        // KVCMDPOST
    std::wstring m_status;             // KVSTATUS
    std::wstring m_icon;               // KVCMDICO
    std::wstring m_category;           // KVCMDCATG
    std::wstring m_drillField;         // DRILLFLD
    std::wstring m_drillColumn;        // DRILLCOL
    std::wstring m_drillFunction;      // DRILLFUN, upper case
    std::array<int, 6> KVCA{};         // KVCA1 to KVCA6: 1 when the text begins with "Y"
    std::wstring KVADD;
    std::vector<std::wstring> m_displayFileList;
    int m_percentCount = 0;
    int m_ampersandCount = 0;
    int m_value1 = 0;
    int m_value2 = 1;
};

// An ordered list of commands it does not own.
class xfKvCmdList {
public:
    [[nodiscard]] std::size_t GetSize() const { return m_items.size(); }
    [[nodiscard]] bool IsEmpty() const { return m_items.empty(); }
    [[nodiscard]] xfKvCmd* GetAt(std::size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    void Add(xfKvCmd* command) { m_items.push_back(command); }
    void RemoveAll() { m_items.clear(); }
    [[nodiscard]] bool Contains(const xfKvCmd* command) const;

private:
    std::vector<xfKvCmd*> m_items;
};

class xfKvCmdMap {
public:
    static constexpr int kFirstMenuId = 15000;
    // The category lists, in the map's order.
    enum CategoryList : int {
        kCategory1,
        kCategory5,
        kCategory3,
        kUnusedList, // no command enters it
        kCategory8And9,
        kCategory2,
        kCategoryListCount
    };

    explicit xfKvCmdMap(std::wstring_view library = {});
    ~xfKvCmdMap();
    xfKvCmdMap(const xfKvCmdMap&) = delete;
    xfKvCmdMap& operator=(const xfKvCmdMap&) = delete;

    // The commands of the library: 0 at once while the environment's commands switch is off or when the
    // file has no place; the host is asked when the local copy is not current or `refresh` is set (a failed
    // request leaves the old copy, which is parsed). The result of ParseFile. Commands are appended to what
    // the map holds.
    int LoadCommands(xfKestrav400Session& session, std::wstring_view library, std::wstring_view user,
                     std::wstring_view application, bool refresh);
    // The same for the query commands, whatever the commands switch.
    int LoadQueryCommands(xfKestrav400Session& session, bool refresh);
    // Empties the category lists, then deletes every command with its map entry.
    void RemoveAll();
    // Empties the lists of categories 1, 5, 3 and 2 and deletes every command whose category is neither
    // "8" nor "9"; the others stay in their lists and the map.
    void RemoveReloadableCommands();

    // "<Xml>[/<library>]/kvcmd.xml" and "<Xml>/jxfqrte.xml", stored; empty when there is no place.
    std::wstring FormatCommandsPath(std::wstring_view library);
    std::wstring FormatQueryCommandsPath();
    // True when the file opens, is not empty and was last written on today's local date.
    static bool IsCacheCurrent(const std::wstring& path);
    // Appends the XFCMD commands of the first XFCMDDOC; 0 when the file does not parse, else 1.
    int ParseFile(const std::wstring& path);
    // Reads one XFCMD element into the command.
    static void ParseCommand(xmlNodePtr element, xfKvCmd& command);
    // Reads one parameter element (V1 to V10; another number describes nothing).
    static void ParseParameter(xmlNodePtr element, xfKvCmd& command);
    // Takes the command into the lists and the map (a later command replaces an earlier one of the same
    // key in the map). The caller holds the commands lock.
    void AddCommand(std::unique_ptr<xfKvCmd> command);
    // Counts and classifies the "%n" and "&n" placeholders of slots 1 to the parameter count (at most 10).
    static void CountParameterPlaceholders(xfKvCmd& command);
    // The pieces of the text up to each separator (a last piece without one included; at most 1024
    // characters each).
    static void SplitList(wchar_t separator, std::wstring_view text, std::vector<std::wstring>& pieces);
    // The alternatives of an R text: split at every " OR ", leading blanks taken off, empty pieces dropped.
    static void SplitAlternatives(std::wstring_view text, std::vector<std::wstring>& alternatives);

    // Lookups: the caller holds the commands lock.
    [[nodiscard]] xfKvCmd* Lookup(std::wstring_view key) const;
    [[nodiscard]] std::size_t GetCount() const { return m_map.size(); }
    [[nodiscard]] const xfObjectArray<xfKvCmd>& GetAllCommands() const { return m_all; }
    [[nodiscard]] const xfKvCmdList& GetCategoryList(CategoryList list) const {
        return m_lists[static_cast<std::size_t>(list)];
    }

    [[nodiscard]] const std::wstring& GetLibrary() const { return m_library; }
    [[nodiscard]] const std::wstring& GetCommandsPath() const { return m_commandsPath; }
    [[nodiscard]] const std::wstring& GetQueryCommandsPath() const { return m_queryCommandsPath; }

private:
    // Fetches the file when it is not current or a refresh is asked, then parses it.
    int LoadFile(const std::wstring& path, bool refresh, const std::function<void()>& fetch);

    std::unordered_map<std::wstring, xfKvCmd*> m_map;
    std::wstring m_library;
    std::wstring m_commandsPath;
    std::wstring m_queryCommandsPath;
    xfObjectArray<xfKvCmd> m_all;
    std::array<xfKvCmdList, kCategoryListCount> m_lists;
    int m_nextIndex = 0;
};
