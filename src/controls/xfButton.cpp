/*
 * Draws a push button completely by itself, without the platform style, together with the colour
 * and caption helpers this needs. paintEvent fills the face, picks a frame from the look, the
 * checked, hot and flat flags and the pressed state, and then calls DrawImage and DrawCaption,
 * which derived buttons replace to show something else in the same frame. Colours are worked out
 * from the palette at each paint, so a palette change needs no cached values renewed. The enter
 * and leave events keep m_tracking, which the painting reads to raise a flat button under the
 * mouse.
 */
#include "xfButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kImageSize = 16;
constexpr int kCaptionFontCode = 8;

// Takes one byte out of the packed colour. Shifts 0, 8 and 16 give the channels in the order xfRGB
// takes them: 0xC08040 yields 0x40, 0x80 and 0xC0.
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
    // The painter is ended first, so the brush takes a finished pixmap that nothing is painting
    // on.
    p.end();
    return QBrush(pattern);
}

// Works for either order of the colours, since a negative difference is halved as well. The
// division cuts towards zero, so an odd difference leaves the result nearer the first colour: 240
// and 105 give 173, 105 and 240 give 172.
QColor Midpoint(const QColor& lower, const QColor& upper) {
    return QColor(lower.red() + (upper.red() - lower.red()) / 2, lower.green() + (upper.green() - lower.green()) / 2,
                  lower.blue() + (upper.blue() - lower.blue()) / 2);
}

} // namespace

// Adds the same amount to each channel and stops at 255: with a step of 51, 220 becomes 255 and
// 100 becomes 151. Only the low byte of the step counts, so 256 acts as 0.
xfColorRef xfLightenColor(xfColorRef colour, int step) {
    const int s = step & 0xFF;
    return xfRGB(std::min(255, Channel(colour, 0) + s), std::min(255, Channel(colour, 8) + s),
                 std::min(255, Channel(colour, 16) + s));
}

// The counterpart of xfLightenColor, stopping at 0: with a step of 51, a channel of 30 becomes 0
// instead of wrapping round.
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
    // The beginning of length fits is known to fit and that of length wide not to, until they are
    // neighbours. With ten characters of which six fit, the lengths tried are 5, 7 and 6. If not
    // even the first character fits, the result is empty.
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
    // Makes Qt repaint the button when the mouse enters or leaves it.
    setAttribute(Qt::WA_Hover);
}

xfButton::~xfButton() = default;

void xfButton::SetButtonIcon(const QIcon& icon) {
    // The icon is kept here and not handed to QPushButton, whose own painting is not used.
    m_icon = icon;
    update();
}

QColor xfButton::ShadowColour() const {
    // The Active group is read on purpose of state: the colour stays the same when the window is
    // inactive or the button disabled, and the painting code picks the disabled colours itself.
    return palette().color(QPalette::Active, QPalette::Mid);
}

QColor xfButton::LookFaceColour() const {
    return palette().color(QPalette::Active, QPalette::Button);
}

xfButton::Colours xfButton::ComputeColours() const {
    const QPalette& p = palette();
    Colours c;
    c.highlight = p.color(QPalette::Active, QPalette::Light);
    c.shadow = ShadowColour();
    c.darkShadow = p.color(QPalette::Active, QPalette::Shadow);
    // Look 3 derives its light and shadow from its own face by a fixed step: a face channel of 200
    // gives 251 and 149. The other looks take them from the palette.
    if (m_look == 3) {
        c.face = LookFaceColour();
        const xfColorRef face = xfRGB(c.face.red(), c.face.green(), c.face.blue());
        c.light = xfToQColor(xfLightenColor(face, 51));
        c.faceShadow = xfToQColor(xfDarkenColor(face, 51));
    } else {
        c.light = p.color(QPalette::Active, QPalette::Midlight);
        c.face = p.color(QPalette::Active, QPalette::Button);
        c.faceShadow = Midpoint(c.face, c.shadow);
    }
    c.shadowDark = Midpoint(c.shadow, c.darkShadow);
    return c;
}

// Finds the square of the image inside the button. In the standard layout an item 100 wide and 24
// high puts a centred image at 42, 4 and a right-aligned one at x 79. In the other layout a side
// is kept free for the text, and only look 3 centres; the rest place an image that is not
// right-aligned at the left.
QRect xfButton::ComputeImageRect(const QRect& item) const {
    const bool standard = m_look == 0 || m_pushLike;
    const bool left = (m_imageAlignment & Qt::AlignLeft) != 0;
    const bool right = (m_imageAlignment & Qt::AlignRight) != 0;
    const bool top = (m_imageAlignment & Qt::AlignTop) != 0;
    const bool bottom = (m_imageAlignment & Qt::AlignBottom) != 0;
    const int centredX = item.left() + (item.width() - kImageSize) / 2;
    int x = centredX;
    if (standard) {
        if (left) {
            x = item.left() + 2;
        } else if (right) {
            x = item.left() + item.width() - 5 - kImageSize;
        }
    } else if (right) {
        x = item.left() + item.width() - (m_leftText ? 19 : 2) - kImageSize;
    } else if (m_look == 3 && !left) {
        x = centredX;
    } else {
        x = item.left() + (m_leftText ? 2 : 17);
    }
    // The distance from the upper or lower edge for top and bottom alignment; a vertically centred
    // image doesn't use it.
    const int edge = m_look != 0 && !m_pushLike ? 1 : 4;
    int y = item.top() + (item.height() - kImageSize) / 2;
    if (top) {
        y = item.top() + edge;
    } else if (bottom) {
        y = item.top() + item.height() - edge - kImageSize;
    }
    if (m_imageFrame == 1 || m_imageFrame == 2) {
        // The frame takes a pixel: the image moves in from the edge it is aligned to.
        y += top ? 1 : bottom ? -1 : 0;
        if (standard) {
            x += left ? 1 : right ? -1 : 0;
        }
    }
    return {x, y, kImageSize, kImageSize};
}

// The base class is not called, so this has to draw everything. The order matters: the face covers
// the whole rectangle, and frame, image and caption are laid over it.
void xfButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect r = rect();
    const QPalette& p = palette();
    const QColor face = m_look == 3 ? LookFaceColour() : p.color(QPalette::Active, QPalette::Button);
    painter.fillRect(r, m_lightFace ? QColor(240, 240, 240) : face);
    if (m_look != 0) {
        if (m_pushLike) {
            DrawCheckedFace(painter, r);
        }
    } else if (m_checkedFace || m_hot) {
        // Checked and hot come before flat and pressed, so such a button gets this face whether it
        // is flat or not.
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
        // A pressed framed button is darkened halfway to the shadow colour before the sunken frame
        // goes on.
        painter.fillRect(r, Midpoint(p.color(QPalette::Active, QPalette::Button), ShadowColour()));
        DrawPressedFrame(painter, r);
    } else {
        DrawRaisedFrame(painter, r);
    }
    // The flat branch above is taken before the pressed one, so a flat button gets its sunken
    // frame here, over the raised one it may just have received.
    if (m_look == 0 && isDown() && m_flatStyle) {
        DrawPressedFrame(painter, r);
    }
    const QRect image = ComputeImageRect(r);
    DrawImage(painter, image);
    // Without an icon no frame is drawn, so a derived class that paints its own picture doesn't
    // get an empty square around it.
    if (!m_icon.isNull() && (m_imageFrame == 1 || m_imageFrame == 2)) {
        // One pixel outside the image: raised is light above and shadow below, sunken the reverse.
        const Colours c = ComputeColours();
        const QRect around = image.adjusted(-1, -1, 1, 1);
        const QColor& above = m_imageFrame == 1 ? c.highlight : c.shadow;
        const QColor& below = m_imageFrame == 1 ? c.shadow : c.highlight;
        painter.setPen(above);
        painter.drawLine(around.topLeft(), around.topRight());
        painter.drawLine(around.topLeft(), around.bottomLeft());
        painter.setPen(below);
        painter.drawLine(around.bottomLeft(), around.bottomRight());
        painter.drawLine(around.topRight(), around.bottomRight());
    }
    // The caption gets the full width less two pixels at each side; leaving room for an icon is up
    // to DrawCaption.
    DrawCaption(painter, r.adjusted(2, 0, -2, 0));
}

void xfButton::DrawCheckedFace(QPainter& painter, const QRect& rect) {
    QPainterPath path;
    // One pixel is taken off at the right and bottom because the outline of the path is stroked
    // along its edge and would otherwise fall outside the button.
    path.addRoundedRect(QRectF(rect.adjusted(0, 0, -1, -1)), 3, 3);
    if (!m_flatStyle) {
        // The raised face of a framed button: pressed in while checked or hot.
        const Colours c = ComputeColours();
        const QBrush brush = m_checkedFace ? QBrush(c.faceShadow)
                             : m_hot        ? Checkerboard(c.highlight, c.face)
                                            : QBrush(c.face);
        painter.fillPath(path, brush);
        painter.setPen(!isEnabled() ? c.shadow : palette().color(QPalette::Active, QPalette::Shadow));
        painter.drawPath(path);
        // A disabled button keeps just the outline, without raised or sunken edges.
        if (!isEnabled()) {
            return;
        }
        if (m_checkedFace || m_hot) {
            DrawPressedFrame(painter, rect);
        } else {
            DrawRaisedFrame(painter, rect);
        }
        return;
    }
    const QColor window = palette().color(QPalette::Active, QPalette::Base);
    // The flat face contrasts with its outline: on a white base a hot button is filled black with
    // a white outline, a plain one white with a black outline, and a checked one gets the
    // checkerboard of both.
    const QBrush brush = m_checkedFace ? Checkerboard(window, Inverse(window)) : QBrush(Inverse(window));
    painter.fillPath(path, m_checkedFace || m_hot ? brush : QBrush(window));
    painter.setPen(!isEnabled()                 ? Midpoint(ShadowColour(), palette().color(QPalette::Active, QPalette::Shadow))
                   : !(m_checkedFace || m_hot) ? Inverse(window)
                                               : window);
    painter.drawPath(path);
}

// The light lines go first and the dark ones after them, so the two corners they share end up
// dark. The second, softer shadow runs one pixel further in, along the bottom and right only.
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

// The raised frame's colours swapped, without the inner line; here the shared corners end up
// light.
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
    // Qt may return a pixmap smaller than asked for; it then sits at the top left of the square,
    // not in its middle.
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
        // Without the shared drawing object the widget's own font is used, so the caption still
        // appears.
        painter.setFont(font());
    }
    const QFontMetrics metrics(painter.font());
    QRect area = rect;
    // Room is kept at the left whenever there is an icon, wherever ComputeImageRect has placed it.
    if (!m_icon.isNull()) {
        area.setLeft(area.left() + kImageSize + 2);
    }
    // A disabled caption is centred and drawn whole, past its area if need be; only the enabled
    // one is aligned left and shortened by MeasureCaption.
    if (!isEnabled()) {
        painter.setPen(ShadowColour());
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, caption);
        return;
    }
    const bool highlighted = isDown() || (m_pushLike && m_checkedFace) || (m_pushLike && m_flatStyle && m_hot);
    painter.setPen(highlighted ? palette().color(QPalette::Active, QPalette::Light)
                               : palette().color(QPalette::Active, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     MeasureCaption(metrics, caption, area.width()));
}

void xfButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is one more click.
    mousePressEvent(event);
}

void xfButton::enterEvent(QEnterEvent* event) {
    // Set before update(), so the repaint that follows sees the new state.
    m_tracking = true;
    update();
    QPushButton::enterEvent(event);
}

void xfButton::leaveEvent(QEvent* event) {
    m_tracking = false;
    update();
    QPushButton::leaveEvent(event);
}

// Ignores the image square and draws a triangle near the right edge of the button. At 100 pixels
// wide the base runs from 82 to 92 with the tip at 87; direction 1 points up from the bottom,
// other values point down from the top.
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
