#pragma once
// The input field of a record format: a line edit that shows the field's value, limits typing to the
// field's input length, upper-cases what is typed or pasted unless the field allows lower case, presses
// Enter or moves on by itself when the field is full, validates on leaving and stores the typed value into
// the field model.
//
// A value refused on leaving is reported once the focus change has finished: a modal box inside the
// focus-out handler would enter the focus handling again.
#include "xfFieldViewport.h"

#include <QLineEdit>
#include <QPalette>
#include <QDate>
#include <QPointer>

#include <functional>
#include <string>

class xfFieldModel;
class xfFormatViewport;
class xfPopupCalendar;
class xfSubEditCBControl;

// The field's colours on the widget: a condition colour replaces the text colour (its tint behind it under
// reverse image); without one, the display attributes in force give their colour pair. The background goes
// to the given role.
void xfApplyFieldColours(QWidget& widget, xfFieldViewport& control, QPalette::ColorRole background);

class xfEditControl final : public QLineEdit, public xfFieldViewport {
public:
    explicit xfEditControl(QWidget* parent = nullptr);
    ~xfEditControl() override;

    // Binds the model, places the edit at the model's rectangle in the view's window and shows the value.
    // 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    void UpdateFromModel();

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfEditControl*>(this); }
    void Reposition() override;
    int DoDataExchange(int save) override;
    int ValidateInput() override;
    int UpdateState() override;
    int StoreValue() override;
    void SetOwnVisibility(bool own) { m_ownVisibility = own; }
    // The input field's menu: put values, calendar and calculator, the services, copy and paste.
    void BuildContextMenu(xfMenuItems& menu) override;
    [[nodiscard]] std::wstring GetServiceText() override { return text().toStdWString(); }
    // Opens the calculator under a numeric field; it hands its result over when it closes.
    void ShowCalculator() override;
    // Opens the calendar over a numeric field of length 6 or 8, on the field's date, else on today.
    void ShowCalendar() override;
    // The calendar's answer: a picked date is shown and stored; a calendar closed without a pick changes
    // nothing.
    void OnDatePicked(int day, int month, int year, bool picked);
    [[nodiscard]] xfPopupCalendar* GetCalendar() const;
    // Opens the calendar of a date field over the anchor, on the date of the field's shown text, else on
    // today; `onPicked` hears the date text the pick gives the field, or that nothing was picked.
    using OnPickedDateText = std::function<void(const std::wstring& text, bool picked)>;
    static xfPopupCalendar* OpenFieldCalendar(QWidget& anchor, xfFieldModel& field, const std::wstring& shown,
                                              OnPickedDateText onPicked);
    // A numeric field with a date conversion (keyword 2310), while the user's date order is known: its
    // text is a date in the user's order and its value the host's digits in the field's date order.
    [[nodiscard]] static bool HasDateConversion(const xfFieldModel& field);
    // A date field whose year has two digits: 6 digits, or a date order from *JUL on. It holds only the
    // host's window of years, 1940 to 2039.
    [[nodiscard]] static bool HasTwoDigitYear(const xfFieldModel& field);
    // The date of a field's shown text: split by the field's date conversion, else read as DDMMYY or
    // DDMMYYYY; not valid when the text holds no date.
    [[nodiscard]] static QDate DateOfField(const xfFieldModel& field, const std::wstring& shown);
    // The text a picked date gives the field: through its date conversion as it shows its dates, else
    // PickedDateText.
    [[nodiscard]] static std::wstring PickedFieldText(xfFieldModel& field, const QDate& date);
    // Alt+D opens the calendar of a date field, Alt+X the calculator of a numeric field.
    int OnAltKey(int key) override;
    // The edit's lookup clears the services bar for the commands of this field.
    [[nodiscard]] bool ClearsBarOnLookup() const override { return true; }
    [[nodiscard]] bool IsValidatingOnLeave() const override { return m_validateOnLeave; }
    // Runs the field's default command, then selects the whole text.
    int OnLButtonDblClk(int x, int y) override;

    // A date chosen in the calendar: day and month as two digits, the year as two digits for a 6-digit
    // field, else as four; empty when nothing was chosen.
    [[nodiscard]] static std::wstring PickedDateText(int day, int month, int year, int length, bool chosen);
    // A numeric field of length 6 or 8: the calendar serves it.
    [[nodiscard]] static bool IsCalendarDateField(const xfFieldModel& field);
    // The date of a field's text of exactly its length, DDMMYY (years 70 to 99 in the 1900s, the others in
    // the 2000s) or DDMMYYYY; not valid for any other text.
    [[nodiscard]] static QDate DateOfFieldText(const std::wstring& text, int length);
    // The background under reverse image of a condition colour (0x00BBGGRR); other colours keep it.
    [[nodiscard]] static int ReverseImageBackground(int conditionColour, int background);

    // The value list: a field of several values shows them as a drop-down list in its place while it has
    // the focus (the current field of its format, not protected).
    void ShowValueList();
    // The list reports a pick: the value is shown and stored; with automatic Enter ready, Enter is pressed.
    void OnValuePicked();
    // The list's type-ahead on a numeric field: the first value after `start` (wrapping) whose first
    // character that is not a blank is the typed one in either case; -1 for none and for other fields.
    [[nodiscard]] int FindValueByFirstChar(int start, char16_t typed) const;
    // The list closes: it goes (once its events are over) and the field shows again as the model says.
    void CloseValueList();
    [[nodiscard]] xfSubEditCBControl* GetValueList() const;

protected:
    void ShowModelValue() override;
    void focusInEvent(QFocusEvent* event) override;
    // The marks of what the field offers: red commands, green links, blue help topics, orange a put rule.
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A character the field can never hold is refused as it is typed, with a beep and a tip naming the
    // field.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnEnChange();
    void OnPickedText(const std::wstring& picked, bool chosen);
    void OnEnKillFocus();
    void RefuseValue(const std::wstring& message);
    // After a refusal: the refused text kept, the cursor back in the field before the message's box opens,
    // the text selected after it.
    void KeepRefusedValue(const std::wstring& message);
    // The field's colours; a condition colour replaces the text colour (its tint behind it under reverse
    // image); without one, the display attributes in force give their colour pair.
    void ApplyColours();

    bool m_notYetAdvanced = true;
    bool m_validateOnLeave = false;
    bool m_ownVisibility = false;
    bool m_autoEnterArmed = true;
    bool m_calendarOpen = false;
    bool m_inSetFocus = false;
    bool m_validatedStrictly = false;
    QPointer<xfPopupCalendar> m_calendar;
    // The value-list step of a submit's check: 0 when the value is refused.
    int ValidateValueList();
    QPointer<xfSubEditCBControl> m_valueList;
};
