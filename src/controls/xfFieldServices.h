#pragma once
// What a field's context menu offers and the search values of a field's put rule, worked out without
// windows: the menus are built as xfMenuItems trees from the field's state, the put values as texts.
//
// A put rule (keyword 2187) such as "*putLR:% t:Cerca i:#ICO a:*F4" says which search value the user may
// put into the field: the value (here "%") alone, before the field's text (L), after it (R), or around it
// (L_R); the submenu's title and icon; and the key pressed after putting it (Enter when none).
#include "xfMenuItems.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Command ids of the field menus.
inline constexpr int kCmdCalendar = 9039;
inline constexpr int kCmdCalculator = 9040;
inline constexpr int kCmdProperties = 9041;
inline constexpr int kCmdCopy = 9042;
inline constexpr int kCmdPaste = 9043;
inline constexpr int kCmdSaveAs = 9046;
inline constexpr int kCmdSendTo = 9049;
inline constexpr int kCmdCommands = 9200;
inline constexpr int kCmdLinks = 9201;
inline constexpr int kCmdPutFirst = 9202;
inline constexpr int kCmdPutLast = 9205;
inline constexpr int kCmdHelpTopic = 9206;
inline constexpr int kCmdHelp = 9207;

// Keyword ids the services read.
inline constexpr int kKeywordPutRule = 2187;
inline constexpr int kKeywordLinkedField = 2202;
inline constexpr int kKeywordFieldTitle = 102;

// The longest text the clipboard hands over or takes.
inline constexpr std::size_t kClipboardTextLimit = 4097;

// What decides the entries of a field's context menu.
struct xfFieldMenuState {
    bool commandsService = true;
    bool linksService = true;
    bool propertiesHidden = false;
    bool copyHidden = false;
    // The help topic's caption when the field has one that applies; empty otherwise.
    bool hasHelpTopic = false;
    std::wstring helpTopicCaption;
    bool hasCommands = false;
    // Some command of the field applies to it now: without one "Comandi" is offered greyed, since its
    // menu would hold nothing to choose.
    bool commandsApply = true;
    bool hasLinks = false;
    // The field's link value is an object reference of the file kind the cache can fetch.
    bool linkIsObject = false;
    // A mail program exists.
    bool mailAvailable = false;
    // Edit controls only.
    bool enabled = true;
    bool numeric = false;
    // A numeric field's calculator entry.
    bool calculator = true;
    int length = 0;
    // The put rule's text, empty without one; with the field's shown text, input length and title.
    std::wstring putRule;
    std::wstring shownText;
    int inputLength = 0;
    std::wstring fieldTitle;
};

// The menu every field offers.
void xfBuildBaseFieldMenu(const xfFieldMenuState& state, xfMenuItems& menu);
// The menu of an input field: put values, calendar and calculator first, and paste.
void xfBuildEditFieldMenu(const xfFieldMenuState& state, xfMenuItems& menu);
// The shorter menu of a date field: calendar, help topic, commands, links, properties and help.
void xfBuildDateFieldMenu(const xfFieldMenuState& state, xfMenuItems& menu);

// The put rule of a keyword text: the text trimmed of "/" and blanks at both ends when it holds "*";
// otherwise a catalogue key, whose command text is the rule (the key itself when `lookup` answers empty).
[[nodiscard]] std::wstring xfGetPutKeyword(std::wstring_view text,
                                           const std::function<std::wstring(std::wstring_view)>& lookup);

struct xfPutRule {
    std::wstring value; // the search value, "?" when the rule gives none
    std::wstring key;   // the key pressed after putting the value: empty or "ENTER" for Enter, "F4"...
};
[[nodiscard]] xfPutRule xfParsePutRule(std::wstring_view rule);
// The put entries of the rule added to the menu: one entry, or a submenu of the rule's forms.
void xfBuildPutMenu(xfMenuItems& menu, std::wstring_view rule, std::wstring_view shownText, int inputLength,
                    std::wstring_view fieldTitle);
// The text put into the field for the chosen entry (9202 to 9205); empty for another id.
[[nodiscard]] std::wstring xfPutText(std::wstring_view rule, int id, std::wstring_view shownText,
                                     int inputLength);
// The function key a put key presses: 0 for Enter, n for "Fn", -1 for a key that is neither.
[[nodiscard]] int xfPutKeyNumber(std::wstring_view key);

// The default extension of a save dialog for a reference: its last four characters upper-cased without
// ".", when its last "." is not its first character; empty otherwise.
[[nodiscard]] std::wstring xfSaveExtension(std::wstring_view reference);

// Copies the local copy to the file the user chose: an existing file is overwritten only when the user
// agrees; any other failure is told. 1 when the file was written.
int xfSaveCopyAs(const std::filesystem::path& source, const std::filesystem::path& target);
