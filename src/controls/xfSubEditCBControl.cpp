#include "xfSubEditCBControl.h"

#include "xfEditControl.h"

#include <QFocusEvent>
#include <QKeyEvent>

xfSubEditCBControl::xfSubEditCBControl(xfEditControl& owner, QWidget* parent) : QComboBox(parent), m_owner(&owner) {
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    // Only the user's choices count: a pick with the mouse or the keys.
    QObject::connect(this, &QComboBox::activated, this, [this](int /*index*/) {
        if (m_owner != nullptr) {
            m_owner->OnValuePicked();
        }
    });
}

xfSubEditCBControl::~xfSubEditCBControl() = default;

void xfSubEditCBControl::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    if (m_owner == nullptr) {
        return;
    }
    m_owner->setVisible(false);
    setVisible(true);
    setEnabled(true);
}

void xfSubEditCBControl::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // The list dropping takes the focus for a while: that is no leaving.
    if (event->reason() == Qt::PopupFocusReason || m_owner == nullptr) {
        return;
    }
    m_owner->CloseValueList();
}

void xfSubEditCBControl::keyPressEvent(QKeyEvent* event) {
    if (m_owner == nullptr) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // The screen's keys (Enter, the function keys, the roll keys) go to the format as from the field.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown || (key >= Qt::Key_F1 && key <= Qt::Key_F24)) {
        if (m_owner->RouteKeyMessage(kMsgKeyDown, event) != 0) {
            return;
        }
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed.front().isPrint()) {
        const int found = m_owner->FindValueByFirstChar(currentIndex(), typed.front().unicode());
        if (found >= 0) {
            setCurrentIndex(found);
            m_owner->OnValuePicked();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}
