#pragma once
// What the subfile grid's host commands for cells share with their callers: an entry of a field's cached
// commands list, and the commands of hidden columns of one kind (2185 commands, 2186 attachments).
#include <map>
#include <string>
#include <vector>

// The command kinds of hidden columns and the catalogue categories they come from.
inline constexpr int kKindCellCommands = 2185;    // catalogue category "1"
inline constexpr int kKindCellAttachments = 2186; // catalogue category "5"

// One entry of a field's cached commands list ("KEY:count;"): the key and its use count as stored, and,
// once resolved against the catalogue, the command's caption, command text, icon and menu id.
struct xfToolbarCommandEntry {
    std::wstring key;
    std::wstring caption;
    std::wstring command;
    std::wstring icon;
    int count = 0;
    bool found = false;
    int id = 0;
};

// The commands that concern hidden columns, of one kind: the keys in column order, the field each key
// was found on, and whether the list was built (0 not built, 1 built and not empty, 2 built and empty).
struct xfHiddenCommandKeys {
    std::vector<std::wstring> keys;
    std::map<std::wstring, std::wstring> fields;
    int state = 0;
};
