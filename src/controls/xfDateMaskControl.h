#pragma once
// An input field with a date format (keyword 2197): the date is typed into a masked edit whose template
// is the format's, with the format's separator (or the one keyword 2198 names) already in place. An empty
// date travels to and from the host as the field's "*BLANK" value. The date is checked before a submit,
// not on leaving; a refused date shows the model's message, empties the field and blocks the submit.
// The menu's calendar opens on the field's date (today when it holds none) and a pick fills the field.
#include "xfMaskedFieldControl.h"

#include <string>

class xfFieldModel;
class xfFormatViewport;

class xfDateMaskControl final : public xfMaskedFieldControl {
public:
    explicit xfDateMaskControl(QWidget* parent = nullptr);
    ~xfDateMaskControl() override;

    // Binds the model, places the edit at the model's rectangle in the view's window, sets the mask of
    // the field's date format and shows the value. 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    void UpdateFromModel() override;
    // The text given to the mask: empty for the field's blank value, else with the display separator.
    void ApplyBlankValue(std::wstring text);
    // The text between the first pair of apostrophes of keyword 2199 when it names "*BLANK"; empty
    // without one.
    [[nodiscard]] std::wstring GetBlankValue() const;

    int ValidateInput() override;
    int StoreValue() override;
    // Calendar, help topic, commands, links, properties and help: no put rule, copy or paste.
    void BuildContextMenu(xfMenuItems& menu) override;
    [[nodiscard]] std::wstring GetServiceText() override;
    // Opens the calendar on the field's date, or on today when the field holds no date it can read.
    void ShowCalendar() override;
    int OnAltKey(int key) override;
    void OnDatePicked(int day, int month, int year, bool picked) override;
    // A format with a two-digit year holds only 1940 to 2039: a date outside them would come back to the
    // host as another century's.
    void GetCalendarYears(int& first, int& last) const override;
};
