#include "xfWaitMessage.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

xfWaitMessage::xfWaitMessage(QWidget* parent) : m_parent(parent) {}

xfWaitMessage::~xfWaitMessage() {
    Close();
}

bool xfWaitMessage::Create(QWidget* parent) {
    if (m_box != nullptr) {
        return true;
    }
    m_box = std::make_unique<QDialog>(parent, Qt::Dialog);
    m_box->setModal(false);
    m_box->setWindowTitle(QApplication::applicationName());
    auto* layout = new QHBoxLayout(m_box.get());
    auto* icon = new QLabel(m_box.get());
    icon->setPixmap(m_box->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_text = new QLabel(m_box.get());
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
    if (m_shown) {
        return;
    }
    if (m_parent != nullptr) {
        m_parent->setEnabled(false);
        m_box->adjustSize();
        m_box->move(m_parent->geometry().center() - m_box->rect().center());
    }
    m_box->show();
    m_shown = true;
}

void xfWaitMessage::Close() {
    if (m_shown && m_parent != nullptr) {
        m_parent->setEnabled(true);
    }
    m_box.reset();
    m_text = nullptr;
    m_shown = false;
}
