/*
 * Lays out and draws a row of panes in a status bar, with text or pictures that can scroll, tile
 * or stretch. Each pane pairs a framework state (style, width, fallback text) with an owned
 * xfPaneInfo that says how it looks. The setters only change this state and ask for a repaint; the
 * paint event then has Render draw into an off-screen image, where LayOut gives the rectangles and
 * DrawPane fills them. Scroll offsets live in the descriptors and move during drawing, so each
 * repaint is also one step of the scrolling. Pane rectangles are not stored but worked out again
 * at each use.
 */
#include "xfStatusBar.h"

#include "xfResourceString.h"
#include "xfStatusBitmaps.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>

#include <algorithm>

namespace {

// The bar's borders and the gap between panes, in pixels.
constexpr int kLeftBorder = 2;
constexpr int kTopBorder = 2;
constexpr int kBottomBorder = 1;
constexpr int kGap = 2;
// A pane is its text's width and its two edges.
constexpr int kPaneEdges = 4;
// A scrolling or tiled text takes this much room after each copy.
constexpr const wchar_t* kRepeatGap = L"  ";

// Packs a Qt colour into an xfColorRef and drops its alpha; red ends up in the low byte, which
// HalvedMenuColour relies on when it takes the value apart.
xfColorRef ToColorRef(const QColor& colour) {
    return xfRGB(colour.red(), colour.green(), colour.blue());
}

xfColorRef MenuColour() {
    return ToColorRef(QApplication::palette().color(QPalette::Window));
}

// Each channel is halved by itself, so no bit spills into its neighbour: a menu colour of 240,
// 240, 240 gives 120, 120, 120.
xfColorRef HalvedMenuColour() {
    const xfColorRef menu = MenuColour();
    return xfRGB(static_cast<int>(menu & 0xFF) / 2, static_cast<int>((menu >> 8) & 0xFF) / 2,
                 static_cast<int>((menu >> 16) & 0xFF) / 2);
}

// The one font behind pane widths, the bar's height and a new pane's text. They have to agree, or
// an indicator text would not fit the width measured for it.
QFont MenuFont() {
    return QApplication::font("QMenu");
}

// Turns the pane's format bits into Qt's flags. Centre wins over right and vertical centre over
// bottom when both are set; with neither, the text goes to the left or top, so format 0 means top
// left.
int TextFlags(unsigned format) {
    int flags = 0;
    flags |= (format & kPaneCentre) != 0  ? Qt::AlignHCenter
             : (format & kPaneRight) != 0 ? Qt::AlignRight
                                          : Qt::AlignLeft;
    flags |= (format & kPaneVCentre) != 0  ? Qt::AlignVCenter
             : (format & kPaneBottom) != 0 ? Qt::AlignBottom
                                           : Qt::AlignTop;
    if ((format & kPaneWordBreak) != 0) {
        flags |= Qt::TextWordWrap;
    }
    if ((format & kPaneSingleLine) != 0) {
        flags |= Qt::TextSingleLine;
    }
    return flags;
}

// One step of a scrolling offset: it grows by 1 and, once past the extent, starts again (at 1 when the
// content repeats, else where it just enters from the far side of the pane).
void Advance(int& offset, int extent, int paneExtent, bool repeat) {
    // With an extent of 30 and a pane of 100, the offset runs to 30 and would become 31. Repeating
    // content restarts at 1, which looks the same as 31 because copies lie 30 apart; single
    // content restarts at -100, which puts it just past the pane's far edge.
    ++offset;
    if (offset > extent) {
        offset = repeat ? 1 : -paneExtent;
    }
}

// Draws `draw(at)` once at the rectangle's corner moved back by the offsets, or, repeated, again and again
// at steps of the extent in the directions asked for, from there until the rectangle is covered.
template <class Draw>
void Tile(const QRect& rect, QSize extent, int offsetX, int offsetY, bool horizontal, bool vertical,
          Draw draw) {
    // An axis that is not asked for ignores its offset and, through the loop bounds below, runs
    // once.
    const int startX = rect.left() - (horizontal ? offsetX : 0);
    const int startY = rect.top() - (vertical ? offsetY : 0);
    // A step of at least 1 keeps the loops from running forever on an empty extent.
    const int stepX = std::max(extent.width(), 1);
    const int stepY = std::max(extent.height(), 1);
    for (int y = startY; y <= (vertical ? rect.bottom() : startY); y += stepY) {
        // With a left edge of 10, an offset of 5 and an extent of 20, copies start at 5, 25, 45
        // and so on. The first and last may stick out of the rectangle, so the caller has to clip.
        for (int x = startX; x <= (horizontal ? rect.right() : startX); x += stepX) {
            draw(QPoint(x, y));
        }
    }
}

// The second colour is drawn last and so owns the bottom-left and top-right corners that both
// pairs of lines share.
void DrawEdge(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

// Palette colours and the menu font are read once, when the descriptor is made; the pane keeps
// these values until they are set again.
xfPaneInfo::xfPaneInfo()
    : disabledTextColour(HalvedMenuColour()),
      enabledTextColour(ToColorRef(QApplication::palette().color(QPalette::WindowText))),
      disabledBackground(MenuColour()), enabledBackground(MenuColour()), font(MenuFont()) {}

xfStatusBar::xfStatusBar(QWidget* parent) : QStatusBar(parent) {
    setProperty("controlId", kStatusBarControlId);
    setFont(MenuFont());
}

xfStatusBar::~xfStatusBar() = default;

// The order matters: SetIndicators rebuilds the panes with style 0, so pane 0 can get its style
// only afterwards. QMainWindow takes ownership of the bar in setStatusBar, so the caller must not
// delete it after that.
bool xfStatusBar::Create(QMainWindow* frame, const std::vector<unsigned>& ids, unsigned pane0Style) {
    if (frame == nullptr) {
        (void)xfStringMessageBox(kMsgStatusBarFailed, kTextStatusBarFailed, xfMsgIcon::Error,
                                 xfMsgButtons::Ok);
        return false;
    }
    m_frame = frame;
    frame->setStatusBar(this);
    SetIndicators(ids);
    // SetPaneStyle throws on an index outside the panes, so an empty id list skips it.
    if (!m_panes.empty()) {
        SetPaneStyle(0, pane0Style);
    }
    show();
    return true;
}

void xfStatusBar::SetIndicators(const std::vector<unsigned>& ids) {
    const QFontMetrics metrics(MenuFont());
    // The old descriptors are destroyed here, so a reference obtained earlier from GetPane must
    // not be used after this call.
    m_panes.clear();
    m_panes.reserve(ids.size());
    for (const unsigned id : ids) {
        Pane pane;
        pane.id = id;
        const std::wstring text = id != 0 ? xfLoadString(id, L"") : std::wstring();
        // The indicator text is only measured, not kept: a text 50 pixels wide makes a pane of 54
        // that starts out blank.
        pane.width = metrics.horizontalAdvance(QString::fromStdWString(text)) + kPaneEdges;
        pane.info = std::make_unique<xfPaneInfo>();
        m_panes.push_back(std::move(pane));
    }
    updateGeometry();
    update();
}

// Sets the framework style (edge, disabled, stretch), which is separate from the descriptor's
// style word set by SetStyleWord. LayOut reads it at the next paint, so a changed stretch flag
// needs no other step. A bad index throws std::out_of_range.
void xfStatusBar::SetPaneStyle(int index, unsigned style) {
    m_panes.at(static_cast<std::size_t>(index)).style = style;
    update();
}

void xfStatusBar::SetPaneText(int index, const std::wstring& text) {
    m_panes.at(static_cast<std::size_t>(index)).text = text;
    update();
    NotifyPaneText(index);
}

// Follows the same choices as DrawPane: the kind flags first, then the state's own text, then the
// framework's. Change both together, or the text reported here will differ from the one drawn.
QString xfStatusBar::GetShownText(int index) const {
    if (index < 0 || index >= GetPaneCount()) {
        return {};
    }
    const Pane& pane = m_panes[static_cast<std::size_t>(index)];
    const xfPaneInfo& info = *pane.info;
    // The picture and nothing flags win even when a text flag is set as well.
    if ((info.style & (kPaneBitmap | kPaneNothing)) != 0 || (info.style & (kPaneText | kPaneTextAlso)) == 0) {
        return {};
    }
    const std::wstring& own = (pane.style & kPaneStyleDisabled) == 0 ? info.enabledText : info.disabledText;
    return QString::fromStdWString(own.empty() ? pane.text : own);
}

void xfStatusBar::NotifyPaneText(int index) {
    // Only a screen reader that is listening hears of it; nothing is made for one that is not.
    if (!QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(this)) {
        // The child is looked up by the pane's index, so the bar's accessible interface has to
        // list the panes in index order.
        if (QAccessibleInterface* pane = bar->child(index)) {
            QAccessibleEvent changed(pane, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

void xfStatusBar::SetTextColours(int index, xfColorRef enabled, xfColorRef disabled) {
    xfPaneInfo& pane = GetPane(index);
    pane.enabledTextColour = enabled;
    // The default is resolved now, so the pane stores a real colour and not the marker.
    pane.disabledTextColour = disabled == kPaneDefaultColour ? HalvedMenuColour() : disabled;
    update();
}

void xfStatusBar::SetBackgrounds(int index, xfColorRef enabled, xfColorRef disabled) {
    xfPaneInfo& pane = GetPane(index);
    pane.enabledBackground = enabled == kPaneDefaultColour ? MenuColour() : enabled;
    pane.disabledBackground = disabled == kPaneDefaultColour ? MenuColour() : disabled;
    update();
}

// For a text pane, an empty string lets the framework's text show in that state. For a picture
// pane the strings are picture names, and an empty one draws nothing.
void xfStatusBar::SetTexts(int index, const std::wstring& enabled, const std::wstring& disabled) {
    xfPaneInfo& pane = GetPane(index);
    pane.enabledText = enabled;
    pane.disabledText = disabled;
    update();
    NotifyPaneText(index);
}

// Replaces the whole word, kind flags included. The running offsets are kept, so a pane that goes
// on scrolling continues from where it was.
void xfStatusBar::SetStyleWord(int index, unsigned style) {
    GetPane(index).style = style;
    update();
}

int xfStatusBar::GripWidth() const {
    const auto* grip = findChild<QSizeGrip*>();
    // A hidden grip takes no room, so the panes may then use the full width.
    return grip != nullptr && grip->isVisible() ? grip->width() : 0;
}

// Two passes: the first adds up the fixed widths and counts the stretching panes, the second
// places the panes from left to right. In a bar 400 wide without a grip, two panes of 54 and one
// stretching pane give 398 inside, 112 fixed with the gaps, and so 286 for the stretching one.
std::vector<QRect> xfStatusBar::LayOut() const {
    std::vector<QRect> rects(m_panes.size());
    // Without this return, the unsigned size() - 1 below would wrap round for an empty bar.
    if (m_panes.empty()) {
        return rects;
    }
    const int inner = width() - kLeftBorder - GripWidth();
    int fixed = 0;
    int stretching = 0;
    for (const Pane& pane : m_panes) {
        if ((pane.style & kPaneStyleStretch) != 0) {
            ++stretching;
        } else {
            fixed += pane.width;
        }
    }
    fixed += kGap * static_cast<int>(m_panes.size() - 1);
    // When the fixed panes already fill the bar, the stretching ones get width 0, and the fixed
    // ones may run past the right end.
    const int spare = std::max(inner - fixed, 0);
    const int top = kTopBorder;
    const int height = std::max(this->height() - kTopBorder - kBottomBorder, 0);
    int x = kLeftBorder;
    int stretched = 0;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        int w = m_panes[i].width;
        if ((m_panes[i].style & kPaneStyleStretch) != 0) {
            // With 101 pixels for two stretching panes, the first gets 50 and the last 101 - 50 =
            // 51, so no pixel is lost.
            ++stretched;
            // The room left is shared; the last stretching pane takes what division leaves over.
            w = stretched == stretching ? spare - spare / stretching * (stretching - 1) : spare / stretching;
        }
        rects[i] = QRect(x, top, std::max(w, 0), height);
        x += w + kGap;
    }
    return rects;
}

QRect xfStatusBar::GetItemRect(int index) const {
    const std::vector<QRect> rects = LayOut();
    return rects.at(static_cast<std::size_t>(index));
}

// A point on a border or in a gap between panes belongs to no pane and gives -1.
int xfStatusBar::HitTestPane(const QPoint& point) const {
    const std::vector<QRect> rects = LayOut();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QSize xfStatusBar::sizeHint() const {
    const QFontMetrics metrics(MenuFont());
    int width = kLeftBorder;
    // A stretching pane counts with the width of its indicator text, since its real width depends
    // on the bar. Panes of 54 and 30 give 2 + 56 + 32 = 90.
    for (const Pane& pane : m_panes) {
        width += pane.width + kGap;
    }
    // After LayOut takes off the borders, a pane is 4 pixels higher than the font, and 2 higher
    // inside its edges.
    return {width, metrics.height() + kTopBorder + kBottomBorder + 4};
}

// A minimum width of 0 keeps the panes from limiting how narrow the frame can be made.
QSize xfStatusBar::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

// Works from the descriptor and the arguments alone and writes back only the offsets. Scrolled,
// tiled or oversized content can reach outside the rectangle, so the painter must already be
// clipped to it, as Render does.
void xfStatusBar::DrawPane(QPainter& painter, xfPaneInfo& pane, const QRect& rect, bool enabled,
                           const std::wstring& frameworkText) {
    const std::wstring& own = enabled ? pane.enabledText : pane.disabledText;
    const unsigned style = pane.style;
    const bool repeat = (style & kPaneRepeat) != 0;
    bool horizontal = (style & kPaneScrollHorizontal) != 0;
    bool vertical = (style & kPaneScrollVertical) != 0;
    if ((style & kPaneBitmap) != 0) {
        // Here the string names a picture, so the framework's text is no substitute for an empty
        // one.
        if (own.empty()) {
            return;
        }
        const QImage& image = xfStatusBitmapImage(own);
        if (image.isNull()) {
            return;
        }
        // Stretching is tested before repeating and alignment, so it overrides both and leaves the
        // offsets alone.
        if ((style & kPaneStretch) != 0) {
            painter.drawImage(rect, image);
            return;
        }
        if (repeat) {
            // A repeated picture without a direction covers the pane both ways, and both offsets
            // then advance.
            if (!horizontal && !vertical) {
                horizontal = vertical = true;
            }
            if (horizontal) {
                Advance(pane.offsetX, image.width(), rect.width(), true);
            }
            if (vertical) {
                Advance(pane.offsetY, image.height(), rect.height(), true);
            }
            Tile(rect, image.size(), pane.offsetX, pane.offsetY, horizontal, vertical,
                 [&](QPoint at) { painter.drawImage(at, image); });
            return;
        }
        // Drawn once, the picture ignores the scroll flags. A 16-pixel picture centred in 20
        // starts 2 pixels in; a larger one starts before the edge and is clipped.
        QPoint at = rect.topLeft();
        if ((style & kPaneCentre) != 0) {
            at.setX(rect.left() + (rect.width() - image.width()) / 2);
        } else if ((style & kPaneRight) != 0) {
            at.setX(rect.left() + rect.width() - image.width());
        }
        if ((style & kPaneVCentre) != 0) {
            at.setY(rect.top() + (rect.height() - image.height()) / 2);
        } else if ((style & kPaneBottom) != 0) {
            at.setY(rect.top() + rect.height() - image.height());
        }
        painter.drawImage(at, image);
        return;
    }
    if ((style & kPaneNothing) != 0 || (style & (kPaneText | kPaneTextAlso)) == 0) {
        return;
    }
    const std::wstring& shown = own.empty() ? frameworkText : own;
    if (shown.empty()) {
        return;
    }
    QString text = QString::fromStdWString(shown);
    painter.setFont(pane.font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(xfToQColor(enabled ? pane.enabledTextColour : pane.disabledTextColour));
    const QFontMetrics metrics(pane.font);
    unsigned format = style & kPaneFormatMask;
    if (horizontal) {
        // A scrolling text is placed by its offset, never centred or pushed right.
        format &= ~(kPaneCentre | kPaneRight);
    }
    const int flags = TextFlags(format);
    if (repeat) {
        // The gap becomes part of the measured text, so the step between copies includes it.
        text += QString::fromWCharArray(kRepeatGap);
        const QSize extent(metrics.horizontalAdvance(text), metrics.height());
        if (horizontal) {
            Advance(pane.offsetX, extent.width(), rect.width(), true);
        }
        if (vertical) {
            Advance(pane.offsetY, extent.height(), rect.height(), true);
        }
        Tile(rect, extent, pane.offsetX, pane.offsetY, horizontal, vertical, [&](QPoint at) {
            // Without vertical tiling the cell is as high as the pane, so the vertical alignment
            // flags still work; with it, each cell is one line high.
            painter.drawText(QRect(at, QSize(extent.width(), vertical ? extent.height() : rect.height())),
                             flags, text);
        });
        return;
    }
    QRect place = rect;
    if (horizontal) {
        Advance(pane.offsetX, metrics.horizontalAdvance(text), rect.width(), false);
        place.translate(-pane.offsetX, 0);
        // The box grows to the full text width, so a long text is not wrapped or aligned against
        // the narrower pane while it scrolls through.
        place.setWidth(std::max(rect.width(), metrics.horizontalAdvance(text)));
    }
    if (vertical) {
        Advance(pane.offsetY, metrics.height(), rect.height(), false);
        place.translate(0, -pane.offsetY);
    }
    painter.drawText(place, flags, text);
}

void xfStatusBar::Render(QPainter& painter) {
    const QPalette& colours = palette();
    // A new QImage holds uninitialised pixels, so the whole bar is filled before any pane is
    // drawn.
    painter.fillRect(rect(), colours.color(QPalette::Button));
    const std::vector<QRect> rects = LayOut();
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        Pane& pane = m_panes[i];
        const QRect outer = rects[i];
        if (outer.width() <= 0 || outer.height() <= 0) {
            continue;
        }
        // Light above and left makes the pane look raised, the reverse sunken. The raised style is
        // tested first and so wins over no borders.
        if ((pane.style & kPaneStylePopOut) != 0) {
            DrawEdge(painter, outer, colours.color(QPalette::Light), colours.color(QPalette::Dark));
        } else if ((pane.style & kPaneStyleNoBorders) == 0) {
            DrawEdge(painter, outer, colours.color(QPalette::Dark), colours.color(QPalette::Light));
        }
        m_paneEnabled = (pane.style & kPaneStyleDisabled) == 0;
        // The edge's pixel is taken off on each side even for a pane without borders, so content
        // keeps its place when the edge style changes.
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        xfPaneInfo& info = *pane.info;
        painter.fillRect(inner, xfToQColor(m_paneEnabled ? info.enabledBackground : info.disabledBackground));
        // The saved state keeps one pane's clip, font and pen from reaching the next.
        painter.save();
        painter.setClipRect(inner);
        DrawPane(painter, info, inner, m_paneEnabled, pane.text);
        painter.restore();
    }
}

void xfStatusBar::paintEvent(QPaintEvent* /*event*/) {
    // Drawn off screen, then copied in one step.
    QImage image(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    // The image holds device pixels while Render works in the bar's own units: at a ratio of 2, a
    // bar of 400 by 20 gets an image of 800 by 40.
    image.setDevicePixelRatio(devicePixelRatio());
    {
        // The inner scope ends this painter before the image is copied to the screen.
        QPainter off(&image);
        Render(off);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, image);
}

void xfStatusBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The point is in the bar's coordinates, so a receiver can hand it straight to
        // HitTestPane.
        emit LeftButtonDown(event->position().toPoint());
    }
    QStatusBar::mousePressEvent(event);
}
