#pragma once
// The input field typed position by position (the session's fixed-position option, for fields that show
// column separators): a masked edit of exactly the field's input length, each position taking one digit
// of a numeric field (prompt "_") or any character of another (prompt "."). Typed characters overwrite;
// the last position of a field that submits when full presses Enter once and the focus stays. Prompts
// never reach the model. A value is checked on leaving and again before a submit.
#include "xfMaskedFieldControl.h"

#include <string>

class xfFieldModel;
class xfFormatViewport;

class xfCsEditCtrl final : public xfMaskedFieldControl {
public:
    explicit xfCsEditCtrl(QWidget* parent = nullptr);
    ~xfCsEditCtrl() override;

    // Binds the model, places the edit at the model's rectangle in the view's window, sets the mask of
    // the field's kind and length and shows the value. 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    void UpdateFromModel() override;
    // The character an empty position shows: "_" in a numeric field, "." in any other.
    [[nodiscard]] wchar_t GetPrompt() const;
    // The text without prompts: what the model is given.
    [[nodiscard]] std::wstring GetDataText() const;

    int ValidateInput() override;
    int StoreValue() override;
    // The input field's menu without the calculator.
    void BuildContextMenu(xfMenuItems& menu) override;
    [[nodiscard]] std::wstring GetServiceText() override { return GetDataText(); }
    [[nodiscard]] bool ClearsBarOnLookup() const override { return true; }
    [[nodiscard]] bool IsValidatingOnLeave() const override { return m_validateOnLeave; }
    // Opens the calendar on the date typed (DDMMYY, years 70 to 99 in the 1900s, or DDMMYYYY, as long as
    // the field), else on today; no date format of the field is applied.
    void ShowCalendar() override;
    int OnAltKey(int key) override;
    // A picked date has a two-digit year in a 6-digit field.
    void OnDatePicked(int day, int month, int year, bool chosen) override;
    // Six digits hold only the host's window of two-digit years, 1940 to 2039.
    void GetCalendarYears(int& first, int& last) const override;
    // Besides the user's option, a slow processor or a small memory mostly in use looks up at once.
    [[nodiscard]] bool LooksUpAtOnce() const override;
    // A list-checked field (display attribute MDT) takes only a value of its list.
    [[nodiscard]] bool IsListChecked() const;

protected:
    void OnUserEdit() override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    [[nodiscard]] bool IsInValueList(const std::wstring& typed) const;

    bool m_validateOnLeave = false;
};
