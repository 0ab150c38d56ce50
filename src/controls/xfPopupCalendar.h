#pragma once
// The popup calendar of the date fields: a month calendar in a popup frame laid over the field's rectangle.
// A click or Enter on a day picks it; Escape or a click outside closes the calendar without a pick. The
// owner hears once, either way, through the callback; the popup deletes itself when it closes.
#include <QDate>
#include <QFrame>

#include <functional>

class QCalendarWidget;

class xfPopupCalendar final : public QFrame {
public:
    // `picked` false: the calendar closed without a choice (the date is then not valid).
    using OnDatePicked = std::function<void(const QDate& date, bool picked)>;

    // Opens the calendar on `initial` (today when it is not a valid date) at the anchor's rectangle; the
    // calendar offers only the dates from `first` to `last` when they are valid. Owned by the anchor, so it
    // goes when the anchor goes.
    static xfPopupCalendar* Open(QWidget* anchor, const QDate& initial, OnDatePicked onPicked,
                                 const QDate& first = {}, const QDate& last = {});

    [[nodiscard]] QCalendarWidget* GetCalendar() const { return m_calendar; }
    // Picks the date as a click on its day does.
    void Pick(const QDate& date);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    xfPopupCalendar(QWidget* anchor, OnDatePicked onPicked);
    void Report(const QDate& date, bool picked);

    QCalendarWidget* m_calendar = nullptr;
    OnDatePicked m_onPicked;
    bool m_reported = false;
};
