#include "xfQtMessageBox.h"

#include "xfKestrav400Session.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QThread>

namespace {

QMessageBox::StandardButton ButtonOf(int answer) {
    switch (answer) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconOf(xfMsgIcon icon) {
    switch (icon) {
    case xfMsgIcon::Error:
        return QMessageBox::Critical;
    case xfMsgIcon::Question:
        return QMessageBox::Question;
    case xfMsgIcon::Warning:
        return QMessageBox::Warning;
    case xfMsgIcon::Information:
        return QMessageBox::Information;
    case xfMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

int EscapeAnswer(xfMsgButtons buttons) {
    const int first = xfButtonAnswer(buttons, 0);
    int escape = first;
    for (int index = 0;; ++index) {
        const int answer = xfButtonAnswer(buttons, index);
        if (index > 0 && answer == first) {
            break; // past the last button of the set
        }
        if (answer == IDCANCEL || (answer == IDNO && escape != IDCANCEL)) {
            escape = answer;
        }
    }
    return escape;
}

// A box answers only a deliberate key. QMessageBox presses the button whose mnemonic letter is typed without
// a modifier ("s" for "&Sì"), so a letter the user typed ahead, meant for the screen behind, would answer a
// question the host raised before it was read. Letters and digits typed alone (Shift or not) answer nothing;
// the button's own Alt shortcut, Tab, Space, Enter and Esc work as always.
class xfTypedAheadGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The key reaches the box once the focused button has passed it on.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool chord = (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0;
            const QString text = key->text();
            if (!chord && text.size() == 1 && text.front().isLetterOrNumber()) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

bool OnUiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

std::unique_ptr<QMessageBox> xfQtMessageBox::Build(const xfMessageBoxRequest& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdWString(request.text));
    box->setWindowTitle(request.caption.empty() ? QApplication::applicationName()
                                                : QString::fromStdWString(request.caption));
    box->setIcon(IconOf(request.icon));
    QMessageBox::StandardButtons buttons;
    for (int index = 0;; ++index) {
        const int answer = xfButtonAnswer(request.buttons, index);
        if (index > 0 && answer == xfButtonAnswer(request.buttons, 0)) {
            break; // past the last button of the set
        }
        buttons |= ButtonOf(answer);
    }
    box->setStandardButtons(buttons);
    box->setDefaultButton(ButtonOf(xfButtonAnswer(request.buttons, request.defaultButton)));
    box->installEventFilter(new xfTypedAheadGuard(box.get()));
    return box;
}

int xfQtMessageBox::AnswerOf(int standardButton) {
    for (int answer : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        if (ButtonOf(answer) == standardButton) {
            return answer;
        }
    }
    return IDCANCEL;
}

int xfQtMessageBox::Show(const xfMessageBoxRequest& request) {
    if (QCoreApplication::instance() == nullptr) {
        return xfTracingMessageBox().Show(request);
    }
    int answer = IDCANCEL;
    const auto show = [&] {
        auto box = Build(request, QApplication::activeWindow());
        const int pressed = box->exec();
        // A box closed with Escape, the window's close button or at the end of the run answers its escape
        // button: Cancel, else No, else its only button; never the Yes of a question nobody answered.
        answer = pressed == 0 && box->clickedButton() == nullptr
                     ? EscapeAnswer(request.buttons)
                     : AnswerOf(box->standardButton(box->clickedButton()));
    };
    if (OnUiThread()) {
        show();
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::BlockingQueuedConnection);
    }
    return answer;
}

void xfQtWaitCursor(bool waiting) {
    if (!OnUiThread()) {
        return;
    }
    if (waiting) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void xfInstallQtDesktopHooks() {
    static xfQtMessageBox handler;
    xfSetMessageBoxHandler(&handler);
    xfSetWaitCursorHook(&xfQtWaitCursor);
}
