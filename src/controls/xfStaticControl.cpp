/*
 * Provides the frameless, focusless widget that shows a field on a view's window. CreateWindow
 * binds the model and the view first, because placing, fonts and text all draw on them, and fills
 * in the text last. The event override tracks the left button, so that code handling a release can
 * tell whether it ends a double click.
 */
#include "xfStaticControl.h"

#include "xfFieldModel.h"
#include "xfFormatViewport.h"

#include <QMouseEvent>

#include <algorithm>

xfStaticControl::xfStaticControl(QWidget* parent) : QFrame(parent) {
    SetWindow(this);
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

xfStaticControl::~xfStaticControl() = default;

bool xfStaticControl::event(QEvent* event) {
    const auto left = [event] { return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton; };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_leftPressed = m_leftPressed || left();
        break;
    case QEvent::MouseButtonDblClick:
        // The second press of a double click is not a press of its own.
        m_leftPressed = m_leftPressed && !left();
        break;
    case QEvent::MouseButtonRelease:
        if (left()) {
            // Press, release, double click, release: the first release finds m_leftPressed set,
            // the second finds it cleared and raises the flag. The flag holds only while
            // QFrame::event handles this release.
            m_releaseEndsDoubleClick = !m_leftPressed;
            m_leftPressed = false;
            const bool handled = QFrame::event(event);
            m_releaseEndsDoubleClick = false;
            return handled;
        }
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

bool xfStaticControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    return CreateWindow(model, view, true);
}

bool xfStaticControl::CreateWindow(xfFieldModel* model, xfFormatViewport* view, bool withFont) {
    // The check precedes any binding, so a failed call leaves the control as it was.
    if (model == nullptr || view == nullptr || view->GetWindow() == nullptr) {
        return false;
    }
    SetModel(model);
    SetOwner(view);
    setParent(view->GetWindow());
    Reposition();
    if (withFont) {
        setFont(view->GetFormatFont());
    }
    // Keys and mouse reach the view's routing before the control's own handling.
    (void)CreateController();
    RefreshText();
    return true;
}

void xfStaticControl::Reposition() {
    if (xfBaseModel* model = GetModel()) {
        const xfPixelRect& r = model->GetPixelRect();
        // Right and bottom are exclusive: 10 to 60 is 50 wide. An inverted rectangle gives size 0
        // instead of a negative one.
        setGeometry(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    }
}

int xfStaticControl::DoDataExchange(int save) {
    // Data flows only from the model to the screen; a save has nothing to store and still reports
    // 1.
    if (save == 0) {
        RefreshText();
    }
    return 1;
}
