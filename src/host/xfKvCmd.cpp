/*
 * Brings a local XML catalogue up to date, parses it into command objects and indexes them for
 * lookup. The two loads differ in path and host request, then share LoadFile, which fetches if
 * needed and hands over to ParseFile. That builds the commands through ParseCommand and
 * ParseParameter in a local vector, and AddCommand then files each one under the commands lock.
 * m_all alone owns the commands, while m_map and the category lists hold plain pointers into it,
 * so a removal must drop those pointers along with the commands. Loads append, so replacing a
 * catalogue means removing the old commands first.
 */
#include "xfKvCmd.h"

#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfNumberText.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <optional>

namespace {

constexpr std::size_t kPieceLength = 1024;

std::wstring withoutTrailingBlanks(std::wstring text) {
    while (!text.empty() && text.back() == L' ') {
        text.pop_back();
    }
    return text;
}

// Converts character by character with towupper, so the result follows the C locale and keeps its
// length.
std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return text;
}

bool isCategory(const xfKvCmd& command, const wchar_t* category) {
    return command.m_category == category;
}

// Categories "8" and "9" outlive RemoveReloadableCommands. Any other category counts as
// reloadable, an empty or unknown one included.
bool isReloadable(const xfKvCmd& command) {
    return !isCategory(command, L"8") && !isCategory(command, L"9");
}

// A placeholder of a slot counts only where no further digit follows, so "%1" is not found in "%10".
bool hasPlaceholder(std::wstring_view text, const std::wstring& placeholder) {
    for (std::size_t at = text.find(placeholder); at != std::wstring_view::npos;
         at = text.find(placeholder, at + 1)) {
        const std::size_t next = at + placeholder.size();
        // The end test must come first, since text[next] would lie past the view. In "%10 %1" the
        // match at 0 is refused because "0" follows, and the one at 4 is accepted because the text
        // ends there.
        if (next == text.size() || !std::iswdigit(static_cast<wint_t>(text[next]))) {
            return true;
        }
    }
    return false;
}

// The command's text members by element name.
std::wstring* textMember(xfKvCmd& c, std::string_view name) {
    struct Entry {
        const char* name;
        std::wstring xfKvCmd::*member;
    };
    static const Entry entries[] = {
        {"LANG", &xfKvCmd::LANG},
        {"USER", &xfKvCmd::USER},
        {"GRP", &xfKvCmd::GRP},
        {"LIBC", &xfKvCmd::LIBC},
        {"LIBP", &xfKvCmd::LIBP},
        {"LIBR", &xfKvCmd::LIBR},
        {"KVCMD", &xfKvCmd::m_command},
        {"DSPFLIB", &xfKvCmd::m_displayFileLibrary},
        {"DSPF", &xfKvCmd::m_displayFiles},
        {"TEXT", &xfKvCmd::m_text},
        {"CMDKEY", &xfKvCmd::m_commandKey},
        {"KVCMDPRE", &xfKvCmd::m_preCommand},
        {"KVCMDPOST", &xfKvCmd::m_postCommand},
        {"KVSTATUS", &xfKvCmd::m_status},
        {"KVCMDICO", &xfKvCmd::m_icon},
        {"KVCMDCATG", &xfKvCmd::m_category},
        {"DRILLFLD", &xfKvCmd::m_drillField},
        {"DRILLCOL", &xfKvCmd::m_drillColumn},
        {"KVADD", &xfKvCmd::KVADD},
    };
    for (const Entry& e : entries) {
        if (name == e.name) {
            return &(c.*e.member);
        }
    }
    return nullptr;
}

} // namespace

bool xfKvCmdList::Contains(const xfKvCmd* command) const {
    return std::find(m_items.begin(), m_items.end(), command) != m_items.end();
}

xfKvCmdMap::xfKvCmdMap(std::wstring_view library) : m_library(library) {
    m_map.reserve(10);
}

// Takes the commands lock through RemoveAll, so the thread that destroys the map must not be
// holding it.
xfKvCmdMap::~xfKvCmdMap() {
    RemoveAll();
}

int xfKvCmdMap::LoadCommands(xfKestrav400Session& session, std::wstring_view library, std::wstring_view user,
                             std::wstring_view, bool refresh) {
    xfTrace(L"xfKvCmdMap::LoadCommands");
    // Stored before the switch is looked at, so GetLibrary gives the requested library even when
    // nothing is loaded.
    m_library = library;
    if (xfGetEnvironment()->GetCommandsSwitch() == 0) {
        return 0;
    }
    const std::wstring path = FormatCommandsPath(library);
    return LoadFile(path, refresh, [&] { session.GetCommandsCatalogue(library, user, xfToPath(path)); });
}

int xfKvCmdMap::LoadQueryCommands(xfKestrav400Session& session, bool refresh) {
    xfTrace(L"xfKvCmdMap::LoadQueryCommands");
    const std::wstring path = FormatQueryCommandsPath();
    return LoadFile(path, refresh,
                    [&] { session.GetQueryCommands(xfGetEnvironment()->GetUser(), xfToPath(path)); });
}

int xfKvCmdMap::LoadFile(const std::wstring& path, bool refresh, const std::function<void()>& fetch) {
    // Without a path there is nowhere to store an answer, so the host is not asked.
    if (path.empty()) {
        return 0;
    }
    // A failed request leaves the old copy in place; it is parsed all the same.
    if (refresh || !IsCacheCurrent(path)) {
        fetch();
    }
    return ParseFile(path);
}

void xfKvCmdMap::RemoveAll() {
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    // The plain pointers in the lists and the map go before the commands they point to are
    // deleted.
    for (xfKvCmdList& list : m_lists) {
        list.RemoveAll();
    }
    m_map.clear();
    m_all.RemoveAndDeleteAll();
}

// Example with one key K: A (category 1), B (category 8) and C (category 1) were added in that
// order, so the map names C. Walking back from the end, C goes with its entry, B is set aside and
// A finds no entry to erase. K is then given to B, which returns to m_all.
void xfKvCmdMap::RemoveReloadableCommands() {
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    // The list of categories 8 and 9 is left out because its pointers stay valid: the kept
    // commands only change hands between unique_ptrs and are not copied.
    for (CategoryList list : {kCategory1, kCategory5, kCategory3, kCategory2}) {
        m_lists[static_cast<std::size_t>(list)].RemoveAll();
    }
    // Taken off from the end; the kept ones are put back in their order.
    std::vector<std::unique_ptr<xfKvCmd>> kept;
    while (!m_all.IsEmpty()) {
        std::unique_ptr<xfKvCmd> command = m_all.RemoveAt(m_all.GetSize() - 1);
        if (!isReloadable(*command)) {
            kept.push_back(std::move(command));
            continue;
        }
        // Only an entry that names this very command goes: with duplicate keys it may name a kept one.
        const auto entry = m_map.find(command->m_commandKey);
        if (entry != m_map.end() && entry->second == command.get()) {
            m_map.erase(entry);
        }
    }
    // `kept` runs from the last command to the first: a key whose entry went with a removed command is
    // taken by the latest kept command of that key, as if the removed one had never been read.
    for (const auto& command : kept) {
        m_map.try_emplace(command->m_commandKey, command.get());
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        m_all.Add(std::move(*it));
    }
}

std::wstring xfKvCmdMap::FormatCommandsPath(std::wstring_view library) {
    m_commandsPath = xfFormatCataloguePath(library, L"kvcmd.xml");
    return m_commandsPath;
}

std::wstring xfKvCmdMap::FormatQueryCommandsPath() {
    m_queryCommandsPath = xfFormatCataloguePath({}, L"jxfqrte.xml");
    return m_queryCommandsPath;
}

bool xfKvCmdMap::IsCacheCurrent(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    // It opens, is not empty and was written today: the whole date, not only the day and month.
    return xfIsCatalogueFileCurrent(xfToPath(path));
}

int xfKvCmdMap::ParseFile(const std::wstring& path) {
    // An empty path takes the same way out as a file that does not parse: a trace line and 0.
    xfXmlDocument doc(path.empty() ? nullptr : xfXmlParseFile(xfToPath(path)));
    if (!doc) {
        xfTraceFormat(L"xfKvCmdMap::ParseFile %s: Parse Error", path);
        return 0;
    }
    // Read outside the lock; only taking the commands in needs it.
    std::vector<std::unique_ptr<xfKvCmd>> commands;
    // The document node can have comments or processing instructions beside its root element, so
    // the siblings are searched for the first XFCMDDOC.
    for (xmlNodePtr root = doc->children; root; root = root->next) {
        if (!xfXmlIsElement(root, "XFCMDDOC")) {
            continue;
        }
        for (xmlNodePtr child = root->children; child; child = child->next) {
            if (xfXmlIsElement(child, "XFCMD")) {
                auto command = std::make_unique<xfKvCmd>();
                ParseCommand(child, *command);
                commands.push_back(std::move(command));
            }
        }
        break;
    }
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    for (auto& command : commands) {
        // m_nextIndex is not reset by the removals, so menu ids are not reused within a map. After
        // three commands with 15000 to 15002, the next load starts at 15003 even if RemoveAll ran
        // in between. The counter is guarded by the lock as well.
        command->m_menuId = kFirstMenuId + m_nextIndex++;
        AddCommand(std::move(command));
    }
    // A document that parses but holds no commands also gives 1.
    return 1;
}

// Expects a freshly made command, because the parameter count and the display file list are added
// to, not reset.
void xfKvCmdMap::ParseCommand(xmlNodePtr element, xfKvCmd& command) {
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const std::string_view name(reinterpret_cast<const char*>(child->name));
        // Tested before the text check below, since a parameter carries its data in attributes and
        // may have no text child. The count rises for names such as "V12" or "VALUE" too, although
        // they fill no slot.
        if (name.starts_with('V')) {
            ++command.m_parameterCount;
            ParseParameter(child, command);
            continue;
        }
        // An empty element leaves the member at its default.
        if (!child->children || !xfXmlIsTextNode(child->children)) {
            continue;
        }
        const std::wstring text = xfXmlGetTextW(child->children);
        if (std::wstring* member = textMember(command, name)) {
            *member = text;
        } else if (name == "DRILLFUN") {
            command.m_drillFunction = upper(text);
        } else if (name == "EXSYS") {
            command.EXSYS = xfReadInt(text);
        } else if (name == "EXMOD") {
            command.EXMOD = xfReadInt(text);
        } else if (name.size() == 5 && name.starts_with("KVCA") && name[4] >= '1' && name[4] <= '6') {
            // "KVCA3" gives '3' - '1' = 2, the third entry. Only a capital "Y" at the very start
            // sets the flag.
            command.KVCA[static_cast<std::size_t>(name[4] - '1')] = text.starts_with(L'Y') ? 1 : 0;
        }
    }
    // Done after the loop so that a real drill column wins over DRILLFLD whichever element comes
    // first. An empty column, "0" or "-1" leaves the drill field as read.
    const std::wstring drill = upper(command.m_drillColumn);
    if (!drill.empty() && drill != L"0" && drill != L"-1") {
        command.m_drillField = command.m_drillColumn;
    }
    if (!command.m_displayFiles.empty()) {
        SplitList(L';', command.m_displayFiles, command.m_displayFileList);
    }
}

void xfKvCmdMap::ParseParameter(xmlNodePtr element, xfKvCmd& command) {
    const std::string_view name(reinterpret_cast<const char*>(element->name));
    // "V1" to "V10"; a longer name ("VALUE") describes no slot.
    if (name.size() < 2 || name.size() > 3) {
        return;
    }
    // "V10" is read as slot 10, while "V11" gets nullptr from GetParameter and is dropped below.
    xfKvCmdParameter* slot = command.GetParameter(xfReadInt(xfFromUtf8(name.substr(1))));
    if (!slot) {
        return;
    }
    // Holds until CountParameterPlaceholders looks at the command string, which AddCommand asks
    // for in category 2 only.
    slot->m_placeholderKind = xfKvCmdParameter::kBoth;
    // The flag is 1 for an element without DT. With DT it stays 1 only for "." plus any trailing
    // blanks, while a slot with no element at all keeps 0.
    slot->m_dtFlag = 1;
    auto attribute = [&](const char* attributeName) { return xfXmlGetPropW(element, attributeName); };
    if (auto n = attribute("N")) {
        slot->N = *n;
        // Cleared because SplitList appends: a second element for the same slot replaces the names
        // instead of adding to them.
        slot->m_names.clear();
        SplitList(L';', *n, slot->m_names);
    }
    const std::pair<const char*, std::wstring xfKvCmdParameter::*> texts[] = {
        {"T", &xfKvCmdParameter::T},   {"LF", &xfKvCmdParameter::LF}, {"LT", &xfKvCmdParameter::LT},
        {"LO", &xfKvCmdParameter::LO}, {"D", &xfKvCmdParameter::D},   {"M", &xfKvCmdParameter::M}};
    for (const auto& [attributeName, member] : texts) {
        if (auto value = attribute(attributeName)) {
            slot->*member = *value;
        }
    }
    if (auto dt = attribute("DT")) {
        slot->m_dtFlag = withoutTrailingBlanks(*dt) == L"." ? 1 : 0;
    }
    if (auto r = attribute("R")) {
        slot->m_alternatives.clear();
        // SplitAlternatives takes off leading blanks only, so those at the end of the last
        // alternative are removed here.
        SplitAlternatives(withoutTrailingBlanks(*r), slot->m_alternatives);
    }
}

// The command must be complete by now, as its key and category decide where it is filed. Commands
// with equal keys all stay in m_all and their lists, and only the map entry moves to the latest. A
// category without a list leaves the command reachable through m_all and the map alone.
void xfKvCmdMap::AddCommand(std::unique_ptr<xfKvCmd> owned) {
    xfKvCmd* command = owned.get();
    m_all.Add(std::move(owned));
    m_map[command->m_commandKey] = command;
    if (isCategory(*command, L"1")) {
        m_lists[kCategory1].Add(command);
    } else if (isCategory(*command, L"2")) {
        CountParameterPlaceholders(*command);
        m_lists[kCategory2].Add(command);
    } else if (isCategory(*command, L"3")) {
        m_lists[kCategory3].Add(command);
    } else if (isCategory(*command, L"5")) {
        m_lists[kCategory5].Add(command);
    } else if (!isReloadable(*command)) {
        m_lists[kCategory8And9].Add(command);
    }
}

// Counts slots, not occurrences, and adds to the counters, so it should run once per command. With
// three described parameters and "X %1 &2 %2", slot 1 is kPercent and slot 2 is kBoth. Slot 3
// appears nowhere, keeps its kind and counts as a percent one, giving m_percentCount 3 and
// m_ampersandCount 1.
void xfKvCmdMap::CountParameterPlaceholders(xfKvCmd& command) {
    // The parameter count may pass 10, and GetParameter would then return nullptr, which the loop
    // dereferences.
    const int last = std::min(command.m_parameterCount, xfKvCmd::kSlots);
    for (int i = 1; i <= last; ++i) {
        const bool percent = hasPlaceholder(command.m_command, L"%" + std::to_wstring(i));
        const bool ampersand = hasPlaceholder(command.m_command, L"&" + std::to_wstring(i));
        xfKvCmdParameter& slot = *command.GetParameter(i);
        if (percent) {
            ++command.m_percentCount;
        }
        if (ampersand) {
            ++command.m_ampersandCount;
        }
        if (percent && ampersand) {
            slot.m_placeholderKind = xfKvCmdParameter::kBoth;
        } else if (percent) {
            slot.m_placeholderKind = xfKvCmdParameter::kPercent;
        } else if (ampersand) {
            slot.m_placeholderKind = xfKvCmdParameter::kAmpersand;
        } else {
            ++command.m_percentCount;
        }
    }
}

// "A;;B" gives "A", an empty piece and "B", while "A;" gives just "A" because nothing is left
// after the separator.
void xfKvCmdMap::SplitList(wchar_t separator, std::wstring_view text, std::vector<std::wstring>& pieces) {
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        // With no separator left, end is npos and the minimum becomes the piece limit. The part of
        // a piece beyond the limit is dropped, since the text moves on to the next separator.
        pieces.emplace_back(text.substr(0, std::min(end, kPieceLength)));
        if (end == std::wstring_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
}

// "A OR  OR B" gives "A" and "B": the second split leaves an empty piece, which is skipped. The
// separator needs its blanks and capitals, so "A or B" stays one alternative.
void xfKvCmdMap::SplitAlternatives(std::wstring_view text, std::vector<std::wstring>& alternatives) {
    constexpr std::wstring_view kOr = L" OR ";
    while (true) {
        const std::size_t end = text.find(kOr);
        std::wstring_view piece = text.substr(0, end);
        while (!piece.empty() && piece.front() == L' ') {
            piece.remove_prefix(1);
        }
        if (!piece.empty()) {
            alternatives.emplace_back(piece);
        }
        // Must leave before the prefix is removed, because npos plus the separator length would
        // wrap around.
        if (end == std::wstring_view::npos) {
            break;
        }
        text.remove_prefix(end + kOr.size());
    }
}

// With duplicate keys this finds the command the map names at the moment. The pointer is not owned
// by the caller and dangles once a removal deletes the command.
xfKvCmd* xfKvCmdMap::Lookup(std::wstring_view key) const {
    const auto found = m_map.find(std::wstring(key));
    return found == m_map.end() ? nullptr : found->second;
}
