#pragma once
// What the format view offers the user beside its layout: the context menu with the screen font, the
// saved defaults of a screen, the command items of record formats and fields (host commands, links,
// query items, their use counted), the host list program and the tab queries that follow a value.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class xfBaseViewport;
class xfFormatJob;
struct xfFieldCommand;

// A command item of a record format or a field's menu: what it runs, how, under which menu id, and where
// its use is counted (the command settings file of a settings folder, section and key prefix).
struct xfMenuCommandItem {
    std::wstring key; // the catalogue key its use count is listed under
    std::wstring command;
    std::wstring pre;
    std::wstring post;
    std::wstring name;
    int kind = 0;      // 0 host command, 1 link
    int startMode = 0; // 0 a job of its own, 1 in the running job
    int id = 0;        // the menu command id (15000 to 15999)
    std::wstring settingsFolder;
    std::wstring sectionFirst;
    std::wstring sectionSecond;
    std::wstring keyPrefix;
    // Per parameter: the value, its type ("A", "N") and length (-1 for none).
    std::vector<std::wstring> values;
    std::vector<std::wstring> types;
    std::vector<int> lengths;
    // The values as the screen shows them when the item runs (xfFieldCommand::screenValues).
    std::function<bool(std::vector<std::wstring>& values)> screenValues;
};

// The record-format command items of a job (searched before the field commands): the commands a field
// of a record format lists, each counted where its record format keeps its fields' command lists. A job's
// list goes with xfForgetRecordCommandItems, when the job ends.
[[nodiscard]] std::vector<xfMenuCommandItem>& xfRecordCommandItems(const xfFormatJob& job);
void xfForgetRecordCommandItems(const xfFormatJob& job);
// The commands a field lists (its commands or its links) become the job's record-format items, in place
// of the ones listed before.
void xfSetRecordCommandItems(const xfFormatJob& job, const std::vector<xfFieldCommand>& commands);
// A field command of the job's pending list as a command item (a category "5" command is a link).
[[nodiscard]] xfMenuCommandItem xfCommandItemOf(const xfFieldCommand& command);
// The item's values read again from the screen as it stands now (when the item can read them); false when
// the screen no longer gives the item what it needs, and then the item keeps the values it had.
[[nodiscard]] bool xfTakeScreenValues(xfMenuCommandItem& item);
// The same as a record-format item: its use is counted in the command settings of the field's display-file
// library, in the section of its display file and record format, under the field's keys.
[[nodiscard]] xfMenuCommandItem xfRecordCommandItemOf(const xfFieldCommand& command);

// The entries of the font submenu for the current font code: text and command, the current one left out.
[[nodiscard]] std::vector<std::pair<std::wstring, int>> xfFontMenuEntries(int currentCode);

// The text a host command item runs: its parameters given their values in the three texts, then
// "<CMD>…</CMD><PRE>…</PRE><POST>…</POST>" (each part only when not empty) when a pre or post text is
// left, else the command alone.
[[nodiscard]] std::wstring xfCommandItemText(const xfMenuCommandItem& item);
// The reference a query item ("SQLI://" in any case) runs, for the server version: from "5.0.0.2" on
// the parameters are given their values and the pre and post texts go with the command; before it the
// command goes unchanged.
[[nodiscard]] std::wstring xfQueryItemReference(const xfMenuCommandItem& item, std::wstring_view serverVersion);
[[nodiscard]] bool xfIsQueryItem(std::wstring_view command);

// A command list value ("KEY:rank;" entries) with the rank of the entry of `key` one higher: the entry
// must be whole (at the start or after ";"). False, the value untouched, when the entry or its ":" or
// ";" is missing.
bool xfBumpCommandUse(std::wstring& value, std::wstring_view key);

// The host list program's input: every line one 256-byte record in the ANSI code page, padded with zero
// bytes, translated to EBCDIC. A longer line is cut to its record (and traced). False when the file
// could not be written.
inline constexpr std::size_t kHostListRecordLength = 256;
bool xfWriteHostListFile(const std::vector<std::wstring>& lines, const std::filesystem::path& file);

// The tab container's part of RequeryDependentQueries: true when the component is a tab container (which
// then re-ran its shown query when that refers to the name). The grid library installs it.
using xfTabRequery = bool (*)(xfBaseViewport& component, const std::wstring& name);
void xfSetTabRequery(xfTabRequery requery);
