#include "xfPopupCalendar.h"

#include <QCalendarWidget>
#include <QHideEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

xfPopupCalendar::xfPopupCalendar(QWidget* anchor, OnDatePicked onPicked)
    : QFrame(anchor, Qt::Popup), m_onPicked(std::move(onPicked)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);
    // A click on a day, or Enter on the selected one.
    QObject::connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { Pick(date); });
    QObject::connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) { Pick(date); });
}

xfPopupCalendar* xfPopupCalendar::Open(QWidget* anchor, const QDate& initial, OnDatePicked onPicked,
                                       const QDate& first, const QDate& last) {
    if (anchor == nullptr) {
        return nullptr;
    }
    auto* popup = new xfPopupCalendar(anchor, std::move(onPicked));
    if (first.isValid() && last.isValid()) {
        popup->m_calendar->setDateRange(first, last);
    }
    QDate shown = initial.isValid() ? initial : QDate::currentDate();
    if (first.isValid() && last.isValid() && (shown < first || shown > last)) {
        shown = QDate::currentDate();
    }
    popup->m_calendar->setSelectedDate(shown);
    // Laid over the field: its top left at the field's, at least as large as the calendar needs.
    popup->adjustSize();
    popup->move(anchor->mapToGlobal(QPoint(0, 0)));
    popup->resize(std::max(popup->width(), anchor->width()), popup->height());
    popup->show();
    popup->m_calendar->setFocus(Qt::PopupFocusReason);
    return popup;
}

void xfPopupCalendar::Pick(const QDate& date) {
    if (!date.isValid()) {
        return;
    }
    const QPointer<xfPopupCalendar> self(this);
    Report(date, true);
    if (self != nullptr) {
        close();
    }
}

void xfPopupCalendar::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Escape, a click outside or the anchor going away: closed without a choice.
    Report({}, false);
}

void xfPopupCalendar::Report(const QDate& date, bool picked) {
    if (m_reported) {
        return;
    }
    m_reported = true;
    if (m_onPicked) {
        // The owner may delete the anchor, and this popup with it, while it handles the date.
        OnDatePicked onPicked = std::move(m_onPicked);
        onPicked(date, picked);
    }
}
