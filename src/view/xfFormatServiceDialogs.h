#pragma once
// The three dialogs of saved defaults the format services open: the code and description of a default
// being saved, the relative dates of its date fields and the list of a screen's saved defaults to choose
// from. The dialogs' module installs them; until it does, the defaults offer no choice and nothing is
// saved.
#include <memory>
#include <string>
#include <vector>

class QWidget;
class xfFieldModel;
class xfFormatModel;
class xfKestrav400Session;
class xfKvDftMap;

// A date field of a default being saved and the text its element will hold, which the dates dialog may
// turn into a relative date ("*today + 10"); a relative date also gives the element the date format its
// value is applied with ("*DMY"), none for a fixed value.
struct xfDefaultsDateField {
    xfFieldModel* field = nullptr;
    std::wstring* value = nullptr;
    std::wstring* dateFormat = nullptr;
    // How the user knows the field: its label on the form, and its value as the form shows it.
    std::wstring label;
    std::wstring shown;
};

class xfFormatServiceDialogs {
public:
    virtual ~xfFormatServiceDialogs() = default;
    // The code and description of a default to save (modal); false on Cancel.
    virtual bool AskDefaultCodeAndDescription(QWidget* parent, std::wstring& code,
                                              std::wstring& description) = 0;
    // Lets the user turn the date fields' values into relative dates (modal).
    virtual void EditDefaultsDates(QWidget* parent, std::vector<xfDefaultsDateField>& fields) = 0;
    // The saved defaults of a screen (the map holds the key and the list) for the session and the target
    // format (modal): the index of the default chosen with OK, else -1.
    virtual int ChooseDefault(QWidget* parent, xfKvDftMap& defaults, xfKestrav400Session& session,
                              xfFormatModel& target) = 0;
};

// Installs the dialogs (none removes them); the installed ones, or none.
void xfSetFormatServiceDialogs(std::shared_ptr<xfFormatServiceDialogs> dialogs);
[[nodiscard]] std::shared_ptr<xfFormatServiceDialogs> xfGetFormatServiceDialogs();
