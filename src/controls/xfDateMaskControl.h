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
    // The calendar's answer: with `picked` the date fills the field and is stored; a calendar closed
    // without a pick changes nothing.
    void OnDatePicked(int day, int month, int year, bool picked);
    // The years the calendar offers: a format with a two-digit year holds only 1940 to 2039, so a date
    // outside them would come back to the host as another century's; 0 and 0 for any year.
    void GetCalendarYears(int& first, int& last) const;
    // The day the calendar was last asked to open on.
    [[nodiscard]] int GetCalendarDay() const { return m_calendarDay; }
    [[nodiscard]] int GetCalendarMonth() const { return m_calendarMonth; }
    [[nodiscard]] int GetCalendarYear() const { return m_calendarYear; }

private:
    // Shows the shared popup calendar at the edit's rectangle on the given day, limited to
    // GetCalendarYears; its pick comes back through OnDatePicked.
    void OpenPopupCalendar(int day, int month, int year);

    int m_calendarDay = 0;
    int m_calendarMonth = 0;
    int m_calendarYear = 0;
};
