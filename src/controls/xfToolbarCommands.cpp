/*
 * Chooses the commands, links and help topic that a screen field offers and turns them into
 * toolbar buttons. For a field, the keys of the applicable commands and links are kept as lists in
 * a settings file and rebuilt when the display file copy or the catalogue is newer. A lookup reads
 * those lists, fills each command's parameters from the field and then the rest of the screen, and
 * makes buttons of commands with enough values. Pending commands point into the catalogue, so it
 * must outlive them and take no additions meanwhile. Settings are read and written through one
 * mutex-guarded cache of sections.
 */
#include "xfToolbarCommands.h"

#include "WildcardMatch.h"
#include "xfCatalogueFiles.h"
#include "xfFileHelpers.h"
#include "xfIniFile.h"
#include "xfKvCmd.h"
#include "xfKvCmdCatalogue.h"
#include "xfMenuItems.h"
#include "xfNumberText.h"
#include "xfPathConfinement.h"
#include "xfProfile.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sys/stat.h>

namespace {

// The settings sections read so far, kept while their file is unchanged: a lookup whose cache is current
// then reads no file, it only looks at the file's time and size.
class SettingsSections {
public:
    std::wstring Read(const xfCommandSettings& settings, const std::wstring& key) {
        std::lock_guard lock(m_mutex);
        const std::filesystem::path file = xfToPath(settings.file);
        // Every write replaces the file by a new one (a new inode), so inode, time and size together tell
        // a changed file even when two writes fall within one tick of the file times.
        struct stat status {};
        // The line break keeps file and section apart in the cache key; the upper case lets
        // different spellings of a section name share one entry.
        Section& section = m_sections[settings.file + L'\n' + xfUpperName(settings.section)];
        if (::stat(file.c_str(), &status) != 0) {
            // Without a file the cached values are dropped as well, so a file that appears later
            // is read afresh.
            section = Section{};
            return {};
        }
        const Stamp stamp{status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_size};
        // The read flag is needed beside the stamp: a new entry has an all-zero stamp, which says
        // nothing about a file.
        if (!section.read || !(section.stamp == stamp)) {
            section.values = xfIniReadSection(file, settings.section);
            section.stamp = stamp;
            section.read = true;
        }
        // Looked up in upper case, so a caller may pass mixed spellings such as "CUSNOcmd".
        const auto found = section.values.find(xfUpperName(key));
        return found == section.values.end() ? std::wstring() : found->second;
    }
    void Write(const xfCommandSettings& settings, const std::wstring& key, const std::wstring& value) {
        // The lock spans both the file write and the dropping of the cached section, so no reader
        // can get the old values in between. The next Read parses the file again.
        std::lock_guard lock(m_mutex);
        (void)xfWritePrivateProfileString(settings.section, key, value, settings.file);
        m_sections.erase(settings.file + L'\n' + xfUpperName(settings.section));
    }

private:
    struct Stamp {
        ino_t inode = 0;
        time_t seconds = 0;
        long nanoseconds = 0;
        off_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Section {
        bool read = false;
        Stamp stamp;
        std::unordered_map<std::wstring, std::wstring> values;
    };
    std::mutex m_mutex;
    std::unordered_map<std::wstring, Section> m_sections;
};

SettingsSections& Sections() {
    // Shared by the whole process and built on first use; the language makes that first
    // construction thread-safe.
    static SettingsSections sections;
    return sections;
}

std::wstring ReadKey(const xfCommandSettings& settings, const std::wstring& key) {
    return Sections().Read(settings, key);
}

void WriteKey(const xfCommandSettings& settings, const std::wstring& key, const std::wstring& value) {
    Sections().Write(settings, key, value);
}

// The file's last-modification time as "%y%m%d%H%M%S" in local time; empty when it has none.
std::wstring FileTime(const std::filesystem::path& path) {
    // A missing file, a folder and an empty path all give an empty text, which sorts before every
    // real time and so never makes a cache look outdated.
    xfFileStatus status;
    if (path.empty() || !xfGetFileStatus(path, status) || status.isFolder) {
        return {};
    }
    const std::time_t seconds = status.modificationTime;
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    // Twelve digits of fixed width, largest unit first, so comparing texts compares times: 5 March
    // 2024, 14:07:09 gives "240305140709". The order holds within one century, as the year has two
    // digits.
    wchar_t text[32] = {};
    (void)std::wcsftime(text, std::size(text), L"%y%m%d%H%M%S", &local);
    return text;
}

// Strips spaces at both ends and no other white space. For "  AB " first is 2 and last is 3, so
// two characters are taken; a text of spaces alone gives an empty one.
std::wstring Trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(L' ');
    return std::wstring(text.substr(first, last - first + 1));
}

// For these types a shown "0" counts as no value when a parameter is required.
bool IsNumericType(wchar_t type) {
    return std::wstring_view(L"SPBFYN").find(type) != std::wstring_view::npos;
}

// An empty library or an empty file list in the rule sets no limit. Names are compared exactly,
// case included.
bool AdmitsDisplayFile(const xfCommandRule& rule, const xfFieldSnapshot& field) {
    if (!rule.displayFileLibrary.empty() && rule.displayFileLibrary != field.library) {
        return false;
    }
    return rule.displayFiles.empty() ||
           std::find(rule.displayFiles.begin(), rule.displayFiles.end(), field.displayFile) !=
               rule.displayFiles.end();
}

// Checks the field's shape only, not its name or value. A negative bound or decimals count means
// no limit; both length bounds are inclusive, so 5 to 10 admits lengths 5 and 10 but not 11.
bool SuitsField(const xfCommandParameterRule& parameter, const xfFieldSnapshot& field) {
    if (parameter.lengthFrom >= 0 && field.length < parameter.lengthFrom) {
        return false;
    }
    if (parameter.lengthTo >= 0 && field.length > parameter.lengthTo) {
        return false;
    }
    if (parameter.decimals >= 0 && field.decimals != parameter.decimals) {
        return false;
    }
    // An empty type admits every field; a type text longer than one character admits none.
    return parameter.type.empty() || (parameter.type.size() == 1 && parameter.type[0] == field.type);
}

// One matching pattern is enough. A parameter without patterns matches no field, unlike the other
// restrictions, where empty means unrestricted.
bool NameMatches(const xfCommandParameterRule& parameter, const xfFieldSnapshot& field) {
    return std::any_of(parameter.names.begin(), parameter.names.end(), [&](const std::wstring& pattern) {
        return xfMatchWildcard(pattern, field.field, L'*', L'%');
    });
}

// The other fields of the screen offer their values to the parameters still empty, each parameter to the
// first field that suits it and whose name a pattern matches.
void CollectScreenValues(const xfToolbarCommand& command, const xfFieldSnapshot& field, std::vector<bool>& filled,
                         std::vector<std::wstring>& values) {
    for (const xfScreenFieldValue& other : field.screenFields) {
        if (std::all_of(filled.begin(), filled.end(), [](bool f) { return f; })) {
            return;
        }
        // Only the properties that SuitsField and NameMatches look at are copied, so the same
        // tests serve the current field and the others.
        xfFieldSnapshot offered;
        offered.field = other.name;
        offered.type = other.type;
        offered.length = other.length;
        offered.decimals = other.decimals;
        const std::size_t first = other.shownText.find_first_not_of(L' ');
        const std::wstring value = first == std::wstring::npos ? std::wstring() : other.shownText.substr(first);
        // The loop goes on after a match: one screen field may fill several parameters. A filled
        // parameter is skipped, so the earliest fitting field in screen order wins.
        for (std::size_t i = 0; i < filled.size(); ++i) {
            const xfCommandParameterRule& parameter = command.rule.parameters[i];
            if (filled[i] || !SuitsField(parameter, offered)) {
                continue;
            }
            if (parameter.required == L"Y" && (value.empty() || (value == L"0" && IsNumericType(other.type)))) {
                continue;
            }
            if (NameMatches(parameter, offered)) {
                filled[i] = true;
                values[i] = value;
            }
        }
    }
}

// Decides whether the filled parameters are enough for the command's fill mode. A parameter of
// kind kBoth counts towards both totals: with mode 1 and a minimum of 2, one filled kPercent and
// one filled kBoth parameter suffice.
bool HasRequiredParameters(const xfToolbarCommand& command, const std::vector<bool>& filled) {
    const std::size_t count = command.rule.parameters.size();
    int percent = 0;
    int ampersand = 0;
    std::size_t all = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!filled[i]) {
            continue;
        }
        ++all;
        // A parameter with no recorded kind is counted as both.
        const int kind = i < command.kinds.size() ? command.kinds[i] : xfKvCmdParameter::kBoth;
        percent += kind == xfKvCmdParameter::kPercent || kind == xfKvCmdParameter::kBoth ? 1 : 0;
        ampersand += kind == xfKvCmdParameter::kAmpersand || kind == xfKvCmdParameter::kBoth ? 1 : 0;
    }
    switch (command.fillMode) {
    case 1:
        return percent >= command.firstMinimum;
    case 2:
        return ampersand >= command.secondMinimum;
    // In any other mode each parameter of the rule must be filled.
    default:
        return all == count;
    }
}

} // namespace

void xfToolbarCatalogue::Add(xfToolbarCommand command) {
    // The index is taken before the push, so it is the position the command is about to get. The
    // lists hold indexes rather than pointers because the vector may move its elements as it
    // grows.
    const std::size_t index = all.size();
    byKey.emplace(command.key, index);
    if (command.category == L"1") {
        commands.push_back(index);
    } else if (command.category == L"5") {
        links.push_back(index);
    } else if (command.category == L"3") {
        helpTopics.push_back(index);
    }
    // Comes last because the command is moved from here; its key and category are read above. A
    // command of another category is still found through its key.
    all.push_back(std::move(command));
}

xfToolbarCommand xfMakeToolbarCommand(const xfKvCmd& source) {
    xfToolbarCommand command;
    command.key = source.m_commandKey;
    command.command = source.m_command;
    command.caption = source.m_text;
    command.icon = source.m_icon;
    command.category = source.m_category;
    command.id = source.m_menuId;
    command.pre = source.m_preCommand;
    command.post = source.m_postCommand;
    command.afterKey = source.KVADD;
    command.startMode = source.EXMOD;
    // The fill mode the command is in and its two minimums: the "%" and "&" parameters it names.
    command.fillMode = source.m_value1;
    command.firstMinimum = source.m_percentCount;
    command.secondMinimum = source.m_ampersandCount;
    command.rule = xfKvCmdCatalogue::MakeRule(source);
    // Kinds, types and lengths run parallel to the rule's parameters, one entry per slot, and stop
    // at the slot limit.
    for (std::size_t slot = 0; slot < command.rule.parameters.size() && slot < xfKvCmd::kSlots; ++slot) {
        const xfKvCmdParameter& parameter = source.m_parameters[slot];
        command.kinds.push_back(parameter.m_placeholderKind);
        command.types.push_back(parameter.T);
        // LO takes precedence when it reads as a positive number, then LT; -1 stands for no
        // length. LO 0 with LT 10 gives 10, and 0 in both gives -1.
        const int width = xfReadInt(parameter.LO);
        const int length = width > 0 ? width : xfReadInt(parameter.LT);
        command.lengths.push_back(length > 0 ? length : -1);
    }
    return command;
}

xfToolbarCatalogue xfCopyToolbarCatalogue(const xfKvCmdMap& map) {
    xfToolbarCatalogue catalogue;
    catalogue.file = map.GetCommandsPath();
    const auto& commands = map.GetAllCommands();
    catalogue.all.reserve(commands.GetSize());
    for (std::size_t i = 0; i < commands.GetSize(); ++i) {
        const xfKvCmd* source = commands.GetAt(i);
        if (source == nullptr) {
            continue;
        }
        catalogue.Add(xfMakeToolbarCommand(*source));
    }
    return catalogue;
}

// Derives where a field's lists are kept. When the names cannot serve as folder and file, or the
// field has no name, the settings come back with an empty file path.
xfCommandSettings xfMakeCommandSettings(const xfFieldSnapshot& field,
                                        const std::filesystem::path& catalogueFile) {
    xfCommandSettings settings;
    // Library and display file are the host's names: only plain names become folders and files.
    const std::wstring library = xfConfineName(field.library);
    const std::wstring name = xfConfineName(field.displayFile);
    if (library.empty() || name.empty() || !xfIsPlainFolderName(name) || field.field.empty()) {
        return settings;
    }
    const std::filesystem::path file = xfCatalogueFile(library, L"Settings", "KvCmdSettings.ini");
    if (file.empty()) {
        return settings;
    }
    settings.file = file.wstring();
    // Display file and format are joined without a separator: "ORDERS" and "HEAD" give section
    // "ORDERSHEAD". The field name becomes the prefix of its keys, as in "CUSNOcmd", "CUSNOlink"
    // and "CUSNOtime".
    settings.section = field.displayFile + field.format;
    settings.field = field.field;
    settings.displayFileCopy = xfCatalogueFile(library, xfToUtf8(name + L".wdf"));
    settings.catalogueFile = catalogueFile;
    return settings;
}

// Compares names and shapes only and ignores the value shown, so the answer can be stored in the
// field's list. Whether the values suffice now is for xfCanRunCommand to tell.
bool xfIsToolbarCommandApplicable(const xfToolbarCommand& command, const xfFieldSnapshot& field) {
    if (!AdmitsDisplayFile(command.rule, field)) {
        return false;
    }
    return std::any_of(command.rule.parameters.begin(), command.rule.parameters.end(),
                       [&](const xfCommandParameterRule& parameter) {
                           return SuitsField(parameter, field) && NameMatches(parameter, field);
                       });
}

// Fills one value per parameter and returns true as soon as the fill mode is met, so some values
// may still be empty. With parameters named "CUSNO" and "ORDNO", a current field CUSNO showing "
// 42" and a screen field ORDNO showing "7", the first round gives "42" and "7" and succeeds. On
// false the values may be partly filled.
bool xfCanRunCommand(const xfToolbarCommand& command, const xfFieldSnapshot& field,
                     std::vector<std::wstring>& values) {
    const std::size_t count = std::min<std::size_t>(command.rule.parameters.size(), xfKvCmd::kSlots);
    values.assign(count, std::wstring());
    std::vector<bool> filled(count, false);
    // Leading spaces are dropped and trailing ones kept, the same way as for the other screen
    // fields.
    const std::size_t first = field.shownText.find_first_not_of(L' ');
    const std::wstring value = first == std::wstring::npos ? std::wstring() : field.shownText.substr(first);
    for (std::size_t i = 0; i < count; ++i) {
        const xfCommandParameterRule& parameter = command.rule.parameters[i];
        // The rest of the screen is consulted only after the current field suits a parameter; if
        // it suits none, the command cannot run.
        if (!SuitsField(parameter, field)) {
            continue;
        }
        // A required value the field does not show passes the parameter over (so does a numeric zero).
        if (parameter.required == L"Y" && (value.empty() || (value == L"0" && IsNumericType(field.type)))) {
            continue;
        }
        // Category "2" also needs the parameter's field flag before the current field may fill it.
        // There is no test of filled here, so the current field's value replaces one that another
        // screen field gave in an earlier round.
        if ((command.category != L"2" || parameter.fieldFlag != 0) && NameMatches(parameter, field)) {
            filled[i] = true;
            values[i] = value;
        }
        CollectScreenValues(command, field, filled, values);
        if (HasRequiredParameters(command, filled)) {
            return true;
        }
    }
    return false;
}

// Copies everything out of the catalogue, so the result stays valid after the catalogue is gone. A
// pending entry without a command gives an empty result.
xfFieldCommand xfMakeFieldCommand(const xfPendingCommand& pending, const xfFieldSnapshot& field) {
    xfFieldCommand made;
    if (pending.command == nullptr) {
        return made;
    }
    const xfToolbarCommand& command = *pending.command;
    made.key = command.key;
    made.command = command.command;
    made.pre = command.pre;
    made.post = command.post;
    made.caption = command.caption;
    made.icon = command.icon;
    made.category = command.category;
    made.afterKey = command.afterKey;
    made.id = command.id;
    made.startMode = command.startMode;
    made.displayFile = field.displayFile;
    made.format = field.format;
    made.field = field.field;
    made.library = field.library;
    made.values = pending.values;
    made.types = command.types;
    made.lengths = command.lengths;
    // Types and lengths are brought to the number of values: surplus entries are cut, missing
    // types become empty and missing lengths -1.
    made.types.resize(made.values.size());
    made.lengths.resize(made.values.size(), -1);
    return made;
}

std::vector<xfFieldCommand> xfFieldCommandsOf(const std::vector<std::size_t>& list,
                                              const xfToolbarCatalogue& catalogue, const xfFieldSnapshot& field) {
    std::vector<xfFieldCommand> commands;
    for (const std::size_t index : list) {
        const xfToolbarCommand& command = catalogue.all[index];
        xfPendingCommand values{&command, {}};
        // The rule is tested first because xfCanRunCommand does not look at the rule's library and
        // display files.
        if (xfIsToolbarCommandApplicable(command, field) && xfCanRunCommand(command, field, values.values)) {
            commands.push_back(xfMakeFieldCommand(values, field));
        }
    }
    return commands;
}

// Returns 1 when the stored lists are as new as both files. Otherwise it stores the newer time and
// returns 0, so the next call reports current: a caller that gets 0 must rebuild the lists at
// once.
int xfIsCommandCacheCurrent(const xfCommandSettings& settings) {
    const std::wstring stored = ReadKey(settings, settings.field + L"time");
    const std::wstring displayFile = FileTime(settings.displayFileCopy);
    const std::wstring catalogue = FileTime(settings.catalogueFile);
    // A stored "240101000000" against a display file of "240305140709" is outdated. With nothing
    // stored, any existing file makes it so; with neither file present, nothing does.
    if (stored < displayFile || stored < catalogue) {
        WriteKey(settings, settings.field + L"time", std::max(displayFile, catalogue));
        return 0;
    }
    return 1;
}

namespace {

// Writes the applicable keys as "key:rank;" in catalogue order, each key once. The rank is looked
// up in the old list, so a rebuild does not discard it: "ABC" with rank 3 gives "ABC:3;".
std::wstring BuildList(const std::vector<std::size_t>& list, const xfToolbarCatalogue& catalogue,
                       const xfFieldSnapshot& field, const std::wstring& old) {
    std::wstring text;
    std::vector<std::wstring> listed;
    for (const std::size_t index : list) {
        const xfToolbarCommand& command = catalogue.all[index];
        const std::wstring key = Trimmed(command.key);
        if (key.empty() || std::find(listed.begin(), listed.end(), key) != listed.end() ||
            catalogue.byKey.find(command.key) == catalogue.byKey.end() ||
            !xfIsToolbarCommandApplicable(command, field)) {
            continue;
        }
        listed.push_back(key);
        text += key + L":" + std::to_wstring(xfCommandRank(old, key)) + L";";
    }
    return text;
}

} // namespace

void xfLoadFieldCommands(const xfCommandSettings& settings, const xfToolbarCatalogue& catalogue,
                         const xfFieldSnapshot& field) {
    const std::wstring cmdKey = settings.field + L"cmd";
    const std::wstring linkKey = settings.field + L"link";
    // The old list is read while the arguments are evaluated, before the write replaces it; its
    // ranks would be lost otherwise.
    WriteKey(settings, cmdKey, BuildList(catalogue.commands, catalogue, field, ReadKey(settings, cmdKey)));
    WriteKey(settings, linkKey, BuildList(catalogue.links, catalogue, field, ReadKey(settings, linkKey)));
}

// Gives the listed items their caption, icon and id, and adds a pending entry for each command
// that can run. Commands sharing a key each count and each get an entry, while the item keeps the
// details of the last one.
int xfResolveToolbarCommands(std::vector<xfCommandItem>& items, const xfToolbarCatalogue& catalogue,
                             const xfFieldSnapshot& field, std::vector<xfPendingCommand>& pending) {
    int resolved = 0;
    for (xfCommandItem& item : items) {
        const auto [begin, end] = catalogue.byKey.equal_range(item.key);
        // The catalogue's order, not the hash's, decides which command of a key comes first.
        std::vector<std::size_t> indexes;
        for (auto it = begin; it != end; ++it) {
            indexes.push_back(it->second);
        }
        std::sort(indexes.begin(), indexes.end());
        for (const std::size_t index : indexes) {
            const xfToolbarCommand& command = catalogue.all[index];
            // The entry refers to the command inside the catalogue and does not copy it.
            xfPendingCommand values{&command, {}};
            if (!xfCanRunCommand(command, field, values.values)) {
                continue;
            }
            item.caption = command.caption;
            item.icon = command.icon;
            item.id = command.id;
            item.resolved = true;
            ++resolved;
            pending.push_back(std::move(values));
        }
    }
    return resolved;
}

namespace {

// Text after a semicolon in the icon overrides the caption: "edit.wdf;Change" shows "Change".
// Without one the label comes from the caption through xfCaptionLeaf. The tooltip keeps the full
// caption and the image text the full icon string.
xfButtonInfo MakeButton(const std::wstring& caption, const std::wstring& icon, int id) {
    xfButtonInfo button;
    const std::size_t semicolon = icon.find(L';');
    if (semicolon != std::wstring::npos) {
        button.m_caption = icon.substr(semicolon + 1);
    } else {
        button.m_caption = xfCaptionLeaf(caption);
    }
    button.m_tooltip = caption;
    button.m_imageText = icon;
    button.m_commandId = id;
    // What the services commands bar sends when the button is clicked.
    button.m_hostCommandId = id;
    return button;
}

// Unresolved items use up none of the share but do count towards the kMaxCommandItems positions
// looked at.
void AppendResolved(const std::vector<xfCommandItem>& items, int share, std::vector<xfButtonInfo>& buttons) {
    int used = 0;
    for (std::size_t i = 0; i < items.size() && i < kMaxCommandItems && used < share; ++i) {
        if (items[i].resolved) {
            buttons.push_back(MakeButton(items[i].caption, items[i].icon, items[i].id));
            ++used;
        }
    }
}

int CountResolved(const std::vector<xfCommandItem>& items) {
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const xfCommandItem& item) { return item.resolved; }));
}

} // namespace

// Splits the slots by how many items of each list were resolved, so it must run after
// xfResolveToolbarCommands. Commands are placed before links.
void xfShowToolbarCommands(const std::vector<xfCommandItem>& commands, const std::vector<xfCommandItem>& links,
                           std::vector<xfButtonInfo>& buttons) {
    const xfToolbarSlots share = xfSplitToolbarSlots(CountResolved(commands), CountResolved(links));
    AppendResolved(commands, share.commands, buttons);
    AppendResolved(links, share.links, buttons);
}

xfToolbarResult xfFindToolbarCommand(const xfToolbarLookup& lookup, const xfToolbarCatalogue& catalogue,
                                     const xfFieldSnapshot& field) {
    xfToolbarResult result;
    const xfCommandSettings& settings = lookup.settings;
    std::wstring cmd = ReadKey(settings, settings.field + L"cmd");
    // The order matters: a forced reload skips the time check and leaves the stored time as it is.
    // An empty command list also leads to a rebuild, so a field without commands is evaluated on
    // each lookup.
    if (lookup.forceReload || xfIsCommandCacheCurrent(settings) == 0 || cmd.empty()) {
        xfLoadFieldCommands(settings, catalogue, field);
        // Read again because the rebuild has just replaced the list; the link list is read only
        // after this point for the same reason.
        cmd = ReadKey(settings, settings.field + L"cmd");
        result.reloaded = true;
    }
    const std::wstring link = ReadKey(settings, settings.field + L"link");

    bool helpTopic = false;
    if (lookup.commandsService) {
        // At most one help topic is shown, the first in catalogue order that applies and can run.
        // It is tested directly against the catalogue, as the stored lists hold no topics.
        for (const std::size_t index : catalogue.helpTopics) {
            const xfToolbarCommand& command = catalogue.all[index];
            xfPendingCommand values{&command, {}};
            if (xfIsToolbarCommandApplicable(command, field) && xfCanRunCommand(command, field, values.values)) {
                xfButtonInfo button = MakeButton(command.caption, L"About.wdf", command.id);
                if (button.m_caption.empty()) {
                    button.m_caption = L"MoreInfo";
                }
                // Button and pending entry go in before those of commands and links, so the help
                // topic comes first in both.
                result.buttons.push_back(std::move(button));
                result.pending.push_back(std::move(values));
                helpTopic = true;
                break;
            }
        }
    }

    std::vector<xfCommandItem> commands = xfParseCommandList(cmd);
    std::vector<xfCommandItem> links = xfParseCommandList(link);
    int resolved = 0;
    // Both the service and the field's own flag must be set before a list is resolved; commands go
    // first, so their pending entries precede those of the links.
    if (lookup.commandsService && lookup.hasCommands) {
        resolved += xfResolveToolbarCommands(commands, catalogue, field, result.pending);
    }
    if (lookup.linksService && lookup.hasLinks) {
        resolved += xfResolveToolbarCommands(links, catalogue, field, result.pending);
    }
    // A help topic alone is enough to show the bar; with neither a topic nor a resolved item, show
    // is left as the result was created.
    if (resolved > 0 || helpTopic) {
        xfShowToolbarCommands(commands, links, result.buttons);
        result.show = true;
    }
    return result;
}
