#include "xfRequestWait.h"

#include "xfRequestStop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// The windows whose close waits for the request to return.
std::vector<QPointer<QWidget>>& ClosesWaiting() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// The window closes once the request has returned: the close is queued behind it. Should another request
// start before the queue is reached, the close comes during that one and ends it the same way.
void CloseAfterRequest(QWidget* window) {
    xfCancelWaitingRequest();
    std::vector<QPointer<QWidget>>& waiting = ClosesWaiting();
    if (std::find(waiting.begin(), waiting.end(), window) != waiting.end()) {
        return;
    }
    waiting.emplace_back(window);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target = QPointer<QWidget>(window)] {
            std::vector<QPointer<QWidget>>& list = ClosesWaiting();
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const QPointer<QWidget>& w) { return w.isNull() || w == target; }),
                       list.end());
            if (!target.isNull()) {
                target->close();
            }
        },
        Qt::QueuedConnection);
}

// The loop level the hook shows changes from, -1 outside it.
thread_local int t_heldLevel = -1;

// Sees every event of the thread while the hook shows what changed.
class WaitFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A box opened from here (a worker thread's question) runs a loop of its own: it may be answered and
        // closed, and the signal's end reaches it; the transport refuses any request made from inside it.
        const bool ownLoop = xfUserInputHeld();
        const QEvent::Type type = event->type();
        switch (type) {
        case QEvent::Timer:
            // No timer runs while the request waits (one could give the form's Enter): each ticks again once
            // it has returned. A window's own timer only asks it to paint.
            return !watched->isWindowType();
        case QEvent::SockAct:
        case QEvent::SockClose:
            // A notifier's socket is still readable afterwards (the signal pipe among them).
            return ownLoop;
        case QEvent::Close:
            if (auto* window = qobject_cast<QWidget*>(watched); window != nullptr && ownLoop) {
                event->ignore();
                CloseAfterRequest(window);
                return true;
            }
            return false;
        default:
            break;
        }
        if (type >= QEvent::User && type <= QEvent::MaxUser) {
            // The client's own messages (an Enter, a command, the first screen) wait for the loop; their
            // classes copy themselves whole.
            QCoreApplication::postEvent(watched, event->clone());
            return true;
        }
        return false;
    }
};

} // namespace

void xfQtRequestWait() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread() ||
        QThread::currentThread()->loopLevel() == 0) {
        return;
    }
    WaitFilter filter;
    const int outer = t_heldLevel;
    t_heldLevel = QThread::currentThread()->loopLevel();
    application->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    application->removeEventFilter(&filter);
    t_heldLevel = outer;
}

bool xfUserInputHeld() {
    return t_heldLevel >= 0 && QThread::currentThread()->loopLevel() == t_heldLevel;
}

void xfInstallRequestWait(bool install) {
    xfSetRequestWaitHook(install ? &xfQtRequestWait : nullptr);
}

bool xfCloseWaitsForRequest() {
    const std::vector<QPointer<QWidget>>& waiting = ClosesWaiting();
    return std::any_of(waiting.begin(), waiting.end(),
                       [](const QPointer<QWidget>& w) { return !w.isNull(); });
}
