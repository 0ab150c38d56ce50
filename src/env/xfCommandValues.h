#pragma once
// Two plain records the command and key handling of several parts share: the values of a catalogue
// command being applied to a field, and the customisation key of help rules and saved settings.
#include <array>
#include <string>
#include <vector>

class xfCommandValues {
public:
    xfCommandValues() { Reset(); }
    virtual ~xfCommandValues() = default;

    // The ten parameter integers go back to -1; nothing else changes.
    void Reset() { m_parameterValues.fill(-1); }

    std::vector<std::wstring> m_texts;
    std::array<std::wstring, 4> m_heads;
    std::array<std::wstring, 10> m_parameterTexts; // the M attribute of parameter i
    std::array<std::wstring, 2> m_names;
    std::array<int, 10> m_parameterValues{}; // LO (or D when LO is below 1) of parameter i
    std::array<int, 4> m_flags{};
    std::array<std::wstring, 5> m_strings;
    std::array<int, 6> m_values{};
};

// The customisation key of a help rule or a saved subfile setting: which parts of the subject (display
// file, record format, field, function key, option, menu function) and of the audience (company, language,
// group, user) the entry is tied to, and whether it is a standard entry. Every part keeps its text whether
// or not it is selected (the key dialogs show them all); only selected parts reach a rule.
class xfCustomKeys {
public:
    // One part of the key: whether it is selected, and its text.
    struct Part {
        bool selected = false;
        std::wstring text;
        bool operator==(const Part&) const = default;
    };

    virtual ~xfCustomKeys() = default;

    // Copies every flag, text and the changed marker, but not the library: a copy handed to a key dialog
    // comes back without carrying the dialog's library over the caller's.
    void Copy(const xfCustomKeys& other) {
        const std::wstring kept = m_library;
        *this = other;
        m_library = kept;
    }

    bool m_standardFunction = false; // the rule goes to the standard rule file
    Part m_displayFile;              // the display-file name ("XDSPFN")
    Part m_field;                    // the field name ("XFFLDN")
    Part m_format;                   // the record-format name ("XFFMTN")
    Part m_functionKey;              // the function-key text; never reaches a rule
    Part m_menuFunction;             // the menu function ("XFFLDN" as "+" and the text)
    Part m_option;                   // the option text; never reaches a rule
    Part m_company;                  // "XFCOMP"
    Part m_language;                 // "XFLANG"
    Part m_group;                    // "XFGRP"
    Part m_user;                     // "XFUSER"
    std::wstring m_library;          // the display-file library, always sent as "DSPFLIB"
    std::wstring m_folderLibrary;    // the library made safe as a folder name; names the help root
    // Set by the key dialog on any change; in a help editor's saved key it marks that the key as it was
    // before customisation has been saved there.
    bool m_changed = false;
};
