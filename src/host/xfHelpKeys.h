#pragma once
// The customisation key a help entry is added, changed or deleted with, and who may maintain which help.
// The subject of help is a field, a record format or a menu entry; the key names the library and display
// file it belongs to, its format and field, the texts its caller gave, and the audience (language, group,
// user) of the rule. Rules numbered below 5000 are standard help (host file "KVATR"), from 5000 on
// customised help ("KVATRC").
#include "xfAttribute.h"
#include "xfCommandValues.h"
#include "xfSessionConfig.h"

#include <string>

class xfBaseModel;
class xfFormatModel;

inline constexpr int kFirstCustomisedHelpRule = 5000;

inline constexpr unsigned kMsgHelpMaintenanceRefused = 57350;
inline constexpr const wchar_t* kTextHelpMaintenanceRefused =
    L"Utente non abilitato alla gestione degli help Standard.";

enum class xfHelpEntryAction { Add, Modify, Delete };

// What help is asked for, as the caller of the help entries gives it.
struct xfHelpSubject {
    xfBaseModel* model = nullptr;              // a field, a record format or a menu entry's model
    xfFormatModel* formatUnderMouse = nullptr; // for a format: the format the mouse was on, or none
    std::wstring menuFunction;                 // a menu entry's short-cut code
    std::wstring menuName;                     // the menu entry's library, given with the menu function
    std::wstring option;
    std::wstring functionKey;
};

// The key of a help entry. Add takes the audience from the session configuration and selects every part
// that has a text (the format for a field, or a format under the mouse that has help of its own); with
// "KVADDHLS" it is standard help, for every user, group and language. Modify and Delete take the audience
// and the field text from the entry's rule and select as the rule was written: standard below 5000, the
// display file and format when a field's rule names a format (the format text "N" names none). A format
// name loses a leading "KV". The rule is ignored for Add; for Modify and Delete none reads as an empty one.
[[nodiscard]] xfCustomKeys MakeHelpEntryKey(const xfHelpSubject& subject, xfHelpEntryAction action,
                                            const xfAttribute* rule, const xfSessionConfig& config);

// Whether a rule of that number is standard help.
[[nodiscard]] inline bool IsStandardHelpRule(int sequence) {
    return sequence < kFirstCustomisedHelpRule;
}

// 0 when the user may change or delete the rule of that number: standard help needs "KVADDHLS",
// customised help "KVADDHLP"; otherwise the message kMsgHelpMaintenanceRefused, for both.
[[nodiscard]] unsigned CheckHelpRuleMaintenance(int sequence, const xfSessionConfig& config);
