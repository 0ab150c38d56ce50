#include "xfButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kImageSize = 16;
constexpr int kCaptionFontCode = 8;

int Channel(xfColorRef colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFFu);
}

QColor Inverse(const QColor& colour) {
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
}

// A 2 x 2 checkerboard of the two colours.
QBrush Checkerboard(const QColor& first, const QColor& second) {
    QPixmap pattern(2, 2);
    pattern.fill(first);
    QPainter p(&pattern);
    p.setPen(second);
    p.drawPoint(1, 0);
    p.drawPoint(0, 1);
    p.end();
    return QBrush(pattern);
}

QColor Midpoint(const QColor& lower, const QColor& upper) {
    return QColor(lower.red() + (upper.red() - lower.red()) / 2, lower.green() + (upper.green() - lower.green()) / 2,
                  lower.blue() + (upper.blue() - lower.blue()) / 2);
}

} // namespace

xfColorRef xfLightenColor(xfColorRef colour, int step) {
    const int s = step & 0xFF;
    return xfRGB(std::min(255, Channel(colour, 0) + s), std::min(255, Channel(colour, 8) + s),
                 std::min(255, Channel(colour, 16) + s));
}

xfColorRef xfDarkenColor(xfColorRef colour, int step) {
    const int s = step & 0xFF;
    return xfRGB(std::max(0, Channel(colour, 0) - s), std::max(0, Channel(colour, 8) - s),
                 std::max(0, Channel(colour, 16) - s));
}

QString xfFitCaption(const QFontMetrics& metrics, QString caption, int width) {
    if (metrics.horizontalAdvance(caption) <= width) {
        return caption;
    }
    // The longest beginning that fits, which dropping the last character one at a time would reach:
    // the width only grows with the length, so halving the range finds it in a few measures.
    qsizetype fits = 0;
    qsizetype wide = caption.size();
    while (wide - fits > 1) {
        const qsizetype middle = fits + (wide - fits) / 2;
        if (metrics.horizontalAdvance(caption.left(middle)) <= width) {
            fits = middle;
        } else {
            wide = middle;
        }
    }
    caption.truncate(fits);
    return caption;
}

xfButton::xfButton(QWidget* parent) : QPushButton(parent) {
    setAttribute(Qt::WA_Hover);
}

xfButton::~xfButton() = default;

void xfButton::SetButtonIcon(const QIcon& icon) {
    m_icon = icon;
    update();
}

QColor xfButton::ShadowColour() const {
    return palette().color(QPalette::Active, QPalette::Mid);
}

void xfButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect r = rect();
    const QPalette& p = palette();
    painter.fillRect(r, m_lightFace ? QColor(240, 240, 240) : p.color(QPalette::Active, QPalette::Button));
    if (m_checkedFace || m_hot) {
        DrawCheckedFace(painter, r);
    } else if (m_flatStyle) {
        if (m_lightFace) {
            painter.setPen(!isEnabled() ? ShadowColour() : QColor(170, 170, 170));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (m_tracking && isEnabled()) {
            // Under the mouse a flat button stands out.
            DrawRaisedFrame(painter, r);
        }
    } else if (isDown()) {
        painter.fillRect(r, Midpoint(p.color(QPalette::Active, QPalette::Button), ShadowColour()));
        DrawPressedFrame(painter, r);
    } else {
        DrawRaisedFrame(painter, r);
    }
    if (isDown() && m_flatStyle) {
        DrawPressedFrame(painter, r);
    }
    DrawImage(painter, QRect(r.left() + 2, r.top() + (r.height() - kImageSize) / 2, kImageSize, kImageSize));
    DrawCaption(painter, r.adjusted(2, 0, -2, 0));
}

void xfButton::DrawCheckedFace(QPainter& painter, const QRect& rect) {
    const QColor window = palette().color(QPalette::Active, QPalette::Base);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect.adjusted(0, 0, -1, -1)), 3, 3);
    const QBrush brush = m_checkedFace ? Checkerboard(window, Inverse(window)) : QBrush(Inverse(window));
    painter.fillPath(path, brush);
    painter.setPen(!isEnabled() ? Midpoint(ShadowColour(), palette().color(QPalette::Active, QPalette::Shadow))
                                : window);
    painter.drawPath(path);
}

void xfButton::DrawRaisedFrame(QPainter& painter, const QRect& rect) {
    const QPalette& p = palette();
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(p.color(QPalette::Active, QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(p.color(QPalette::Active, QPalette::Shadow));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.setPen(ShadowColour());
    painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    painter.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
}

void xfButton::DrawPressedFrame(QPainter& painter, const QRect& rect) {
    const QPalette& p = palette();
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(p.color(QPalette::Active, QPalette::Shadow));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(p.color(QPalette::Active, QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void xfButton::DrawImage(QPainter& painter, const QRect& rect) {
    if (m_icon.isNull()) {
        return;
    }
    QPixmap image = m_icon.pixmap(rect.size());
    if (!isEnabled()) {
        image = xfDrawingAndFormatting::MakeGrayIcon(image);
    }
    painter.drawPixmap(rect.topLeft(), image);
}

void xfButton::DrawCaption(QPainter& painter, const QRect& rect) {
    const QString caption = GetCaption();
    if (caption.isEmpty()) {
        return;
    }
    if (const xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
        painter.setFont(drawing->GetFontForType(kCaptionFontCode));
    } else {
        painter.setFont(font());
    }
    const QFontMetrics metrics(painter.font());
    QRect area = rect;
    if (!m_icon.isNull()) {
        area.setLeft(area.left() + kImageSize + 2);
    }
    if (!isEnabled()) {
        painter.setPen(ShadowColour());
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, caption);
        return;
    }
    const bool highlighted = isDown() || (m_pushLike && m_checkedFace) || (m_pushLike && m_flatStyle && m_hot);
    painter.setPen(highlighted ? palette().color(QPalette::Active, QPalette::Light)
                               : palette().color(QPalette::Active, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     xfFitCaption(metrics, caption, area.width()));
}

void xfButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is one more click.
    mousePressEvent(event);
}

void xfButton::enterEvent(QEnterEvent* event) {
    m_tracking = true;
    update();
    QPushButton::enterEvent(event);
}

void xfButton::leaveEvent(QEvent* event) {
    m_tracking = false;
    update();
    QPushButton::leaveEvent(event);
}

void xfScrollButton::DrawImage(QPainter& painter, const QRect& /*rect*/) {
    const QRect r = rect();
    const int right = r.right() - 7;
    const int left = right - 10;
    QPolygon triangle;
    if (m_direction == 1) {
        const int base = r.bottom() - 5;
        triangle << QPoint(left, base) << QPoint(right, base) << QPoint(left + 5, base - 5);
    } else {
        const int base = r.top() + 5;
        triangle << QPoint(left, base) << QPoint(right, base) << QPoint(left + 5, base + 5);
    }
    painter.setPen(isDown() ? palette().color(QPalette::Active, QPalette::Light)
                            : palette().color(QPalette::Active, QPalette::Shadow));
    painter.setBrush(isEnabled() ? palette().color(QPalette::Active, QPalette::ButtonText) : ShadowColour());
    painter.drawPolygon(triangle);
}
