#pragma once
// What the masked field controls (edit word, date, fixed position) share: a line edit bound to one field,
// placed at the field's rectangle, whose user edits (typing, cut, paste) mark it changed, loaded from the
// model and stored into it through the data exchange.
#include "xfFieldViewport.h"

#include <QLineEdit>
#include <QPointer>

#include <string>

class xfPopupCalendar;

class xfMaskedFieldControl : public QLineEdit, public xfFieldViewport {
public:
    explicit xfMaskedFieldControl(QWidget* parent = nullptr);
    ~xfMaskedFieldControl() override;

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfMaskedFieldControl*>(this); }
    void Reposition() override;
    // Loading shows the model's value; saving stores when the model or the control changed.
    int DoDataExchange(int save) override;
    virtual void UpdateFromModel() = 0;
    // The calendar's answer: with `picked` the date fills the field and is stored; a calendar closed
    // without a pick changes nothing. A control without a calendar ignores it.
    virtual void OnDatePicked(int /*day*/, int /*month*/, int /*year*/, bool /*picked*/) {}
    // The years the calendar offers; 0 and 0 for any year.
    virtual void GetCalendarYears(int& first, int& last) const {
        first = 0;
        last = 0;
    }
    // The day the calendar was last asked to open on.
    [[nodiscard]] int GetCalendarDay() const { return m_calendarDay; }
    [[nodiscard]] int GetCalendarMonth() const { return m_calendarMonth; }
    [[nodiscard]] int GetCalendarYear() const { return m_calendarYear; }
    // The calendar while it is open; nullptr otherwise.
    [[nodiscard]] xfPopupCalendar* GetCalendar() const;

protected:
    void ShowModelValue() override;
    // A character the field can never hold is refused as it is typed, with a beep and a tip naming the
    // field; the template's positions are typed over.
    void keyPressEvent(QKeyEvent* event) override;
    // An edit of the user's: marks the control changed.
    virtual void OnUserEdit();
    // The model takes the text as the user's value; the control's changed flag is cleared.
    void StoreText(const std::wstring& text);
    // How a refusal is reported: in an error box (a value refused on leaving) or in the program's message
    // dialog (a value refused before a submit).
    enum class RefusalReport { ErrorBox, MessageDialog };
    // A value the model refused (`result` of its validation): its message shown when it has one, the field
    // emptied and the focus taken back.
    void RefuseValue(int result, RefusalReport report);
    // The field's colours, as the edit control shows them: a condition colour (its tint under reverse image)
    // or the colours of the display attributes in force.
    void ApplyColours();
    // Shows the shared popup calendar at the edit's rectangle on the given day, limited to
    // GetCalendarYears; its pick comes back through OnDatePicked.
    void OpenPopupCalendar(int day, int month, int year);
    // Today's day, month and year on the program's clock.
    static void GetToday(int& day, int& month, int& year);

private:
    QPointer<xfPopupCalendar> m_calendar;
    int m_calendarDay = 0;
    int m_calendarMonth = 0;
    int m_calendarYear = 0;
};
