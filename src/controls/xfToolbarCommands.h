#pragma once
// The commands a field offers on the services commands bar: which catalogue commands apply to the field,
// the per-field cache of their keys and use ranks in the settings file (rebuilt only when the catalogue
// or the display file changed), the help topic, and the bar's buttons. Everything here works on copies
// (the field's snapshot and the catalogue's commands), so that the lookup worker never reads a model the
// user-interface thread may change.
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "FieldCommands.h"
#include "xfFormatJob.h"
#include "xfButtonInfo.h"
#include "xfCommandLookup.h"
#include "xfFieldCommandLists.h"

class xfKvCmd;
class xfKvCmdMap;

// One catalogue command as a lookup needs it.
struct xfToolbarCommand {
    std::wstring key;
    std::wstring command;
    std::wstring caption;
    std::wstring icon;
    std::wstring category;
    std::wstring pre;
    std::wstring post;
    std::wstring afterKey;
    int id = 0;
    int startMode = 0;
    // How many parameters must be filled: 0 every one, 1 at least `firstMinimum` of those the command
    // text names with "%", 2 at least `secondMinimum` of those it names with "&" (a parameter named both
    // ways counts for both).
    int fillMode = 0;
    int firstMinimum = 0;
    int secondMinimum = 0;
    std::vector<int> kinds; // per parameter: 0 "%", 1 "&", 2 both
    std::vector<std::wstring> types; // per parameter: T
    std::vector<int> lengths;        // per parameter: LO, else LT; -1 for none
    xfCommandRule rule;
};

// The catalogue's lists a lookup reads: all commands, and those of categories "1" (commands), "5"
// (links) and "3" (help topics), with the catalogue file whose time tells whether a cache is current.
struct xfToolbarCatalogue {
    std::vector<xfToolbarCommand> all;
    std::vector<std::size_t> commands;   // indexes into `all`
    std::vector<std::size_t> links;      // indexes into `all`
    std::vector<std::size_t> helpTopics; // indexes into `all`
    std::unordered_multimap<std::wstring, std::size_t> byKey;
    std::filesystem::path file;

    // Appends a command to `all`, its key to `byKey` and its index to the list of its category.
    void Add(xfToolbarCommand command);
};
// One command of the map as a lookup needs it; the caller holds the commands lock.
[[nodiscard]] xfToolbarCommand xfMakeToolbarCommand(const xfKvCmd& source);
// A copy of the command map's lists; the caller holds the commands lock.
[[nodiscard]] xfToolbarCatalogue xfCopyToolbarCatalogue(const xfKvCmdMap& map);

// Where a field keeps its cache: the settings file and its section (display file and record format), the
// field's name (keys "<field>cmd", "<field>link", "<field>time"), and the two files whose times say when
// the cache is stale.
struct xfCommandSettings {
    std::wstring file;
    std::wstring section;
    std::wstring field;
    std::filesystem::path displayFileCopy;
    std::filesystem::path catalogueFile;
};

// The settings of the field of the snapshot: "<Xml>/<library>/Settings/KvCmdSettings.ini" (the folder
// made when missing), section display file and record format, the display file's copy
// "<Xml>/<library>/<display file>.wdf". An empty file when the names make no plain path.
[[nodiscard]] xfCommandSettings xfMakeCommandSettings(const xfFieldSnapshot& field,
                                                      const std::filesystem::path& catalogueFile);

// The values a chosen command runs with: the command, and its parameters as this field filled them.
struct xfPendingCommand {
    const xfToolbarCommand* command = nullptr;
    std::vector<std::wstring> values; // per parameter; empty when not filled
};

// Whether the command applies to the field: its library and display files admit the field's, and one of
// its parameters fits the field's length, decimals and type and has a name pattern matching the field.
[[nodiscard]] bool xfIsToolbarCommandApplicable(const xfToolbarCommand& command, const xfFieldSnapshot& field);
// Whether the field fills enough of the command's parameters for its fill mode, the other fields of the
// screen offering theirs for the parameters the field leaves; `values` takes them.
[[nodiscard]] bool xfCanRunCommand(const xfToolbarCommand& command, const xfFieldSnapshot& field,
                                   std::vector<std::wstring>& values);

// The job's record of a command the field can run, with the values found for it.
[[nodiscard]] xfFieldCommand xfMakeFieldCommand(const xfPendingCommand& pending, const xfFieldSnapshot& field);

// The commands of the catalogue for the field the snapshot describes: the services commands bar shows them
// when the lookup says so, and the commands made ready come back, help topic first. The caller holds the
// commands lock.
// `extend`, when given, may add buttons and their commands before the bar shows them (a grid fills the
// slots left free with the commands of the record's hidden columns); the bar shows what it added as well.
using xfToolbarExtension = std::function<void(std::vector<xfButtonInfo>& buttons, std::vector<xfFieldCommand>& pending)>;
[[nodiscard]] std::vector<xfFieldCommand> xfLookUpSnapshotCommands(const xfFieldSnapshot& snapshot,
                                                                   const xfToolbarExtension& extend = {});
// The commands of one of the catalogue's lists (`list`: its commands, links or help topics) that apply to
// the field and that it can run, in catalogue order.
[[nodiscard]] std::vector<xfFieldCommand> xfFieldCommandsOf(const std::vector<std::size_t>& list,
                                                            const xfToolbarCatalogue& catalogue,
                                                            const xfFieldSnapshot& field);

// 1 when the cache is current; else stores the later of the two files' times ("%y%m%d%H%M%S") as the
// field's time and answers 0.
int xfIsCommandCacheCurrent(const xfCommandSettings& settings);
// Rewrites the field's cmd and link keys from the catalogue's commands and links that apply to it,
// keeping each key's rank from the old value.
void xfLoadFieldCommands(const xfCommandSettings& settings, const xfToolbarCatalogue& catalogue,
                         const xfFieldSnapshot& field);
// Resolves each item against every command of the same key that the field can run: the item takes the
// command's caption, icon and id; the accepted values join `pending`. The number resolved.
int xfResolveToolbarCommands(std::vector<xfCommandItem>& items, const xfToolbarCatalogue& catalogue,
                             const xfFieldSnapshot& field, std::vector<xfPendingCommand>& pending);
// Appends the bar's buttons of the resolved items: commands and links share the bar's 24 slots.
void xfShowToolbarCommands(const std::vector<xfCommandItem>& commands, const std::vector<xfCommandItem>& links,
                           std::vector<xfButtonInfo>& buttons);

// What a lookup knows besides the copies: the service switches and the field's catalogue flags.
struct xfToolbarLookup {
    xfCommandSettings settings;
    bool commandsService = true;
    bool linksService = true;
    bool hasCommands = true;
    bool hasLinks = true;
    bool forceReload = false; // rebuild the cache whatever the times say
};
struct xfToolbarResult {
    std::vector<xfButtonInfo> buttons; // help topic first, then commands, then links
    std::vector<xfPendingCommand> pending;
    bool reloaded = false;
    bool show = false; // something resolved or a help topic was found
};
// The field's bar commands: reloads a stale or empty cache, adds the first help topic that the field can
// run, then the resolved commands and links in rank order.
[[nodiscard]] xfToolbarResult xfFindToolbarCommand(const xfToolbarLookup& lookup,
                                                   const xfToolbarCatalogue& catalogue,
                                                   const xfFieldSnapshot& field);
