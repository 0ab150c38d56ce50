#include "xfShockwaveFlash.h"

#include <QPaintEvent>
#include <QPainter>

#include <cwchar>

xfShockwaveFlash::xfShockwaveFlash(QWidget* parent, int id) : QWidget(parent), m_id(id) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void xfShockwaveFlash::SetBGColor(const std::wstring& colour) {
    m_background = colour;
    const QColor parsed(QString::fromStdWString(L"#" + colour));
    if (colour.size() == 6 && parsed.isValid()) {
        m_fill = parsed;
        update();
    }
}

std::wstring xfShockwaveFlash::ColourText(xfColorRef colour) {
    wchar_t text[8] = {};
    std::swprintf(text, 8, L"%02x%02x%02x", static_cast<unsigned>(colour & 0xFFU),
                  static_cast<unsigned>((colour >> 8) & 0xFFU),
                  static_cast<unsigned>((colour >> 16) & 0xFFU));
    return text;
}

void xfShockwaveFlash::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), m_fill);
}
