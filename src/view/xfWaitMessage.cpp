#include "xfWaitMessage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>

xfWaitMessage::xfWaitMessage(QWidget* parent) : m_parent(parent) {}

xfWaitMessage::~xfWaitMessage() {
    Close();
}

bool xfWaitMessage::Create(QWidget* /*parent*/) {
    if (m_box != nullptr) {
        return true;
    }
    // A window of its own (never a child): the parent is disabled while the box shows, and a child window
    // would be disabled with it.
    m_box = new QDialog(nullptr, Qt::Dialog);
    m_box->setAttribute(Qt::WA_DeleteOnClose, false);
    m_box->setModal(false);
    m_box->setWindowTitle(QApplication::applicationName());
    auto* layout = new QHBoxLayout(m_box);
    auto* icon = new QLabel(m_box);
    icon->setProperty("controlId", 2196);
    icon->setPixmap(m_box->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_text = new QLabel(m_box);
    m_text->setProperty("controlId", 7039);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(icon);
    layout->addWidget(m_text, 1);
    return true;
}

void xfWaitMessage::SetMessage(const std::wstring& text) {
    m_message = text;
    if (!Create(m_parent)) {
        return;
    }
    m_text->setText(QString::fromStdWString(m_message));
    m_box->adjustSize();
    if (m_shown) {
        return;
    }
    if (m_parent != nullptr) {
        m_parent->setEnabled(false);
        // Centred over its parent, in screen coordinates.
        const QWidget* over = m_parent->window();
        const QPoint centre = over->mapToGlobal(over->rect().center());
        m_box->move(centre - m_box->rect().center());
    }
    m_box->show();
    m_shown = true;
}

void xfWaitMessage::Close() {
    if (m_shown && m_parent != nullptr) {
        m_parent->setEnabled(true);
    }
    delete m_box.data();
    m_box = nullptr;
    m_text = nullptr;
    m_shown = false;
}
