/*
 * Stands between Qt's events and a field control, holding only a reference to the field, which
 * must outlive it. Menu commands arrive by number and become calls on the field. Widget events
 * pass through a chain of tests in which an early return ends the handling, so the order of the
 * tests decides who sees an event first. Timer ticks drive the field's lookup and the timer events
 * queued in its model.
 */
#include "xfFieldController.h"

#include "xfBaseModel.h"
#include "xfFieldModel.h"
#include "xfFieldViewport.h"
#include "xfTimerEvent.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QKeyEvent>

xfFieldController::xfFieldController(xfFieldViewport& field) : xfController(field), m_field(field) {}

bool xfFieldController::OnCmdMsg(int id, int code, int x, int y) {
    if (code != 0) {
        return false;
    }
    switch (id) {
    case 9039:
        m_field.ShowCalendar();
        return true;
    case 9040:
        m_field.ShowCalculator();
        return true;
    case 9041:
        m_field.ShowProperties();
        return true;
    case 9042:
        m_field.CopyValue();
        return true;
    case 9043:
        m_field.PasteValue();
        return true;
    case 9046:
        (void)m_field.SaveAs();
        return true;
    case 9049:
        (void)m_field.SendByMail();
        return true;
    case 9200:
    case 9201:
        (void)m_field.OnCommandsMenu(x, y, id);
        return true;
    case 9202:
    case 9203:
    case 9204:
    case 9205:
        m_field.OnPutCommand(x, y, id);
        return true;
    case 9206:
        (void)m_field.RunDefaultCommand();
        return true;
    case 9207:
        m_field.ShowHelpProperties();
        return true;
    // Counts as handled although nothing is done, so the id does not fall through to the field's
    // own commands.
    case 9210:
        return true;
    case 9225:
        m_field.SignAndSave();
        return true;
    case 9226:
        m_field.TimeStampAndSave();
        return true;
    case 9227:
        m_field.SignTimeStampAndSave();
        return true;
    case 9228:
        m_field.VerifySignature();
        return true;
    default:
        break;
    }
    // The entries of a command list run in the view that built the list, whether or not an entry with
    // this id is still pending.
    if (id >= 15000 && id <= 15999) {
        // Without a parent view nothing runs, yet the id is still reported as handled and never
        // reaches the field's own commands.
        if (xfFieldParentView* view = m_field.GetParentView()) {
            view->ExecuteMenuCommand(id);
        }
        return true;
    }
    return m_field.OnOwnCommand(id) != 0;
}

bool xfFieldController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        // One menu per right click, the field's: the press already opened it through the format's
        // controller, and the widget's own edit menu never shows. The menu key opens the field's menu.
        if (static_cast<const QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse) {
            (void)m_field.OpenContextMenuAtField();
        }
        return true;
    }
    // Returns before the key and mouse routing below, so that routing never sees a leave event.
    if (event->type() == QEvent::Leave) {
        (void)m_field.OnMouseLeave();
        return QObject::eventFilter(watched, event);
    }
    // The pointer over a field: the services bar follows it (the field decides whether it may).
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        // An event that carries no pointer data yields a null here and is reported as point (0, 0)
        // with no button. The flag is 1 only while the left button is down. The event is not
        // consumed and goes on to the routing below.
        const auto* mouse = dynamic_cast<const QSinglePointEvent*>(event);
        const QPoint at = mouse != nullptr ? mouse->position().toPoint() : QPoint();
        const int flags = mouse != nullptr && (mouse->buttons() & Qt::LeftButton) != 0 ? 1 : 0;
        m_field.OnMouseMove(flags, at.x(), at.y());
    }
    // Goes to the base controller's filter, not straight to QObject's like the other unhandled
    // events.
    if (event->type() == QEvent::Timer) {
        return xfController::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Alt combinations are offered to the field before the general routing; one it declines
        // carries on as an ordinary key press.
        if ((key->modifiers() & Qt::AltModifier) != 0 && m_field.OnAltKey(key->key()) != 0) {
            return true;
        }
    }
    const int message = xfMessageOfEvent(*event);
    // A message of 0 is not routed, nor is anything while the field has no model; the event then
    // takes the default path.
    if (message != 0 && m_field.GetModel() != nullptr && m_field.RouteKeyMessage(message, event) != 0) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool xfFieldController::OnTimer(int /*timerId*/) {
    xfBaseModel* model = m_field.GetModel();
    if (model == nullptr) {
        return false;
    }
    (void)m_field.OnLookupTimer();
    xfTimerEventList& events = model->GetTimerEvents();
    for (std::size_t i = 0; i < events.GetSize(); ++i) {
        xfTimerEvent* event = events[i];
        if (event->GetKind() == 1 && event->IsDue()) {
            // An event leaves the list only when the field reports it handled; otherwise it stays
            // and can be offered again on a later tick. The loop ends either way, so one tick
            // offers at most one event and the index is not used after a removal.
            if (m_field.OnTimerEvent(*event) != 0) {
                (void)events.RemoveAt(i);
            }
            break;
        }
    }
    return false;
}
