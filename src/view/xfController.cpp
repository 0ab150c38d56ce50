/*
 * Gives a viewport first call on its window's timer events, letting the others pass on to the
 * widget, and supplies the event type that posted window messages carry.
 */
#include "xfController.h"

#include "xfBaseViewport.h"

#include <QTimerEvent>
#include <QWidget>

void xfController::Attach(QWidget* window) {
    if (window != nullptr) {
        window->installEventFilter(this);
    }
}

bool xfController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Timer && OnTimer(static_cast<QTimerEvent*>(event)->timerId())) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool xfController::OnTimer(int timerId) {
    return m_viewport.FireTimerEvents(timerId) != 0;
}

QEvent::Type xfPostedWindowMessage::EventType() {
    // Registered once, on first use, so all messages share one type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
