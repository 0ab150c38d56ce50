#include "xfFocusKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

// Windows that come and go over a screen: menus, drop-downs, tips and modal dialogs. Their own widgets
// are never where the focus goes back to.
bool IsPassingWindow(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return type == Qt::Popup || type == Qt::ToolTip || window.isModal();
}

class FocusKeeper final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn && !IsPassingWindow(*widget->window())) {
            m_last = widget;
        } else if (event->type() == QEvent::Hide && widget->isWindow() && IsPassingWindow(*widget) &&
                   !m_pending) {
            // Once the window has gone and its closing is over: the window system may still give the
            // focus back by itself.
            m_pending = true;
            QTimer::singleShot(0, this, [this] { Restore(); });
        }
        return false;
    }

private:
    void Restore() {
        m_pending = false;
        if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) {
            return;
        }
        QWidget* target = m_last;
        if (target == nullptr || !target->isVisible() || !target->isEnabled()) {
            return;
        }
        if (QApplication::activeWindow() != nullptr && QApplication::focusWidget() != nullptr) {
            return;
        }
        target->window()->activateWindow();
        target->setFocus(Qt::ActiveWindowFocusReason);
    }

    QPointer<QWidget> m_last;
    bool m_pending = false;
};

std::unique_ptr<FocusKeeper>& TheKeeper() {
    static std::unique_ptr<FocusKeeper> keeper;
    return keeper;
}

} // namespace

void xfInstallFocusKeeper(bool install) {
    std::unique_ptr<FocusKeeper>& keeper = TheKeeper();
    if (install && keeper == nullptr && qApp != nullptr) {
        keeper = std::make_unique<FocusKeeper>();
        qApp->installEventFilter(keeper.get());
    } else if (!install && keeper != nullptr) {
        if (qApp != nullptr) {
            qApp->removeEventFilter(keeper.get());
        }
        keeper.reset();
    }
}
