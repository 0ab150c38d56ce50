#pragma once
// The rules behind the main frame's company and application boxes and its menu-entry command: how a typed
// application code and a user-menu entry become the host command the frame opens, and whether a code
// belongs to the user menu. The frame's handlers (xfMainFrameBoxes.cpp) apply them.
//
// Values placed between apostrophes (the code, the company, a menu command) are CL strings: their
// apostrophes are doubled, so nothing a user types or a menu holds can end the string and add parameters.
#include "xfMenuModel.h"

#include <optional>
#include <string>
#include <string_view>

// Settings of the application's own section read by the boxes.
// 1: a typed application code must be an entry of the user menu (message 57374 otherwise).
inline constexpr wchar_t kMenuCheckKey[] = L"CheckUserMenu";
// The command a typed application code runs: session variables filled in, its first "&KVCMD" the code.
// Empty: the PLXLIBEX form.
inline constexpr wchar_t kApplicationCommandKey[] = L"ApplicationCommand";
// 1: a company change loads the command list again.
inline constexpr wchar_t kReloadCommandsKey[] = L"ReloadCommandsOnCompanyChange";

inline constexpr unsigned kMsgNotInUserMenu = 57374;
inline constexpr const wchar_t* kTextNotInUserMenu = L"L'elaborato richiesto non è presente nel menu utente.";

// The text between the first "(" of the command and the ")" that follows it; nothing when the command has
// no such pair.
[[nodiscard]] std::optional<std::wstring> xfParenthesisedCode(std::wstring_view command);

// Whether the code is the shortcut (SRTCT) or the parenthesised code of an entry without children,
// searched depth first in order; case-sensitive.
[[nodiscard]] bool xfIsCodeInMenu(const xfMenuNodeList& nodes, std::wstring_view code);

// Whether a code may take the place of "&KVCMD" in a command template: letters, digits and "$", "#", "@",
// "_", "." alone (an empty code is not).
[[nodiscard]] bool xfIsApplicationCode(std::wstring_view code);

// The command of a typed application code (already trimmed and upper-cased). With a template: the template
// (its session variables already filled in) with its first "&KVCMD" replaced by the code; nothing when the
// code is no plain application code. Without one: "CALL PGM(PLXLIBEX) PARM('EX <code> <company>')".
[[nodiscard]] std::optional<std::wstring> xfApplicationCodeCommand(std::wstring_view code,
                                                                   std::wstring_view company,
                                                                   std::wstring_view commandTemplate);

// What a chosen user-menu entry opens, and the application code it makes the most recent one.
struct xfMenuOptionCommand {
    std::wstring command;
    std::optional<std::wstring> recentCode;
};

// The entry's command as the menu-entry command opens it, for the company. `substitute` fills in the
// session variables in quoted form (the environment's, in the frame).
// - With a key: the upper-cased command, its variables filled in; an "EX " command gets " NUMAZ(<company>)"
//   and its parenthesised code becomes the recent code (none without parentheses); then "@@@" and the key.
// - Without a key: an "EX " command runs as "CALL PGM(PLXLIBEX) PARM('KESTRAV400/<command> <company>')";
//   any other command as it stands.
[[nodiscard]] xfMenuOptionCommand xfBuildMenuOptionCommand(const xfMenuNode& node, std::wstring_view company,
                                                           void (*substitute)(std::wstring& text,
                                                                              bool quoted));
