/*
 * Paints a field's text as an underlined link and runs the linked object on a left click. Painting
 * pulls the current text from the model first, then takes the colours from three inputs: the hover
 * and visited flags, the field's active highlights, and the hidden state, which overrides both.
 * Mouse moves and the leave only switch the hover flag and the cursor, while a successful run sets
 * the visited flag, which nothing here clears again. Each change of state asks for a repaint
 * instead of drawing directly.
 */
#include "xfStaticHyperlink.h"

#include "FieldAttributes.h"
#include "xfDrawingStyle.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfRunLinkedObject.h"
#include "xfStaticTextControl.h"
#include "za400UIEnvironmentControl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The sample the average character width is measured on, as the host's screens were laid out with it.
constexpr const char* kWidthSample = "abcdefghkjilmnopqrstuvxyzABCDEFGHKJILMNOPQRSTUVXYZ01234567890";
// Must equal the length of the sample: 25 lower-case letters (there is no w), 25 upper-case ones
// and 11 digits, as 0 occurs twice.
constexpr int kWidthSampleLength = 61;

} // namespace

xfStaticHyperlink::xfStaticHyperlink(QWidget* parent) : xfStaticControl(parent) {
    // Without tracking, Qt reports moves only while a button is held, and the hover colour would
    // not appear.
    setMouseTracking(true);
}

xfStaticHyperlink::~xfStaticHyperlink() = default;

bool xfStaticHyperlink::Create(xfFieldModel* model, xfFormatViewport* view) {
    return CreateWindow(model, view, true);
}

void xfStaticHyperlink::RefreshText() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    const QString text = QString::fromStdWString(field->GetShownText());
    // The comparison matters because paintEvent calls this method: an unconditional update() would
    // schedule a new paint from every paint, without end.
    if (text != m_text) {
        m_text = text;
        update();
    }
}

int xfStaticHyperlink::ActiveFlags() const {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    const xfConditionIndicators* indicators = format != nullptr ? format->GetConditionIndicators() : nullptr;
    const int flags = field != nullptr && indicators != nullptr ? field->GetActiveHighlights(*indicators) : 0;
    // Column separators are masked out so that a field with no other highlight counts as having
    // none and keeps its link colours.
    return flags & ~kHighlightColumnSeparators;
}

bool xfStaticHyperlink::IsUnconditionallyHidden() const {
    xfFieldModel* field = GetField();
    return field != nullptr && field->HasDisplayAttr(xfDisplayAttr::NonDisplay) &&
           field->GetDisplayCondition(xfDisplayAttr::NonDisplay).empty() &&
           (ActiveFlags() & kHighlightHighIntensity) == 0;
}

xfColorRef xfStaticHyperlink::LinkColour() const {
    // Hovering wins over visited, so a link already run still turns red under the mouse.
    if (m_hover) {
        return kHover;
    }
    return m_visited ? kVisited : kUnvisited;
}

xfColorRef xfStaticHyperlink::TextColour() const {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    const int flags = ActiveFlags();
    if (format != nullptr && IsUnconditionallyHidden()) {
        // The text disappears in the background.
        return static_cast<xfColorRef>(format->GetTextColour());
    }
    if (flags != 0 && field != nullptr) {
        return xfStaticTextControl::ColoursFor(0, flags, LinkColour(), BackgroundColour()).text;
    }
    return LinkColour();
}

xfColorRef xfStaticHyperlink::BackgroundColour() const {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    const za400EnvironmentControl* environment = xfGetEnvironment();
    // This check has to come before the field's colour is read, since the environment is
    // dereferenced there; white is the fallback.
    if (field == nullptr || environment == nullptr) {
        return 0xFFFFFF;
    }
    const xfColorRef own = static_cast<xfColorRef>(field->GetBackgroundColour(*environment));
    const int flags = ActiveFlags();
    if (format != nullptr && IsUnconditionallyHidden()) {
        return static_cast<xfColorRef>(format->GetBackgroundColour(*environment));
    }
    if (flags != 0) {
        return xfStaticTextControl::ColoursFor(0, flags, LinkColour(), own).background;
    }
    return own;
}

xfColorRef xfStaticHyperlink::UnderlineColour() const {
    xfFieldModel* field = GetField();
    if (field != nullptr && field->IsProtected() != 0) {
        return static_cast<xfColorRef>(xfGetSystemColour(xfSystemColour::COLOR_BTNFACE));
    }
    return LinkColour();
}

int xfStaticHyperlink::UnderlineLength() const {
    const int sampleWidth = QFontMetrics(font()).horizontalAdvance(QString::fromLatin1(kWidthSample));
    // The division comes first and drops its remainder: a sample 430 pixels wide gives 430 / 61 =
    // 7, so ten characters get a 70-pixel line, whatever width the text itself takes. A sample
    // narrower than 61 pixels gives 0 and no underline.
    return static_cast<int>(m_text.size()) * (sampleWidth / kWidthSampleLength);
}

void xfStaticHyperlink::paintEvent(QPaintEvent* event) {
    xfFieldModel* field = GetField();
    if (field == nullptr || field->IsDisplayed() == 0) {
        setVisible(false);
        return;
    }
    RefreshText();
    QPainter painter(this);
    painter.fillRect(rect(), xfToQColor(BackgroundColour()));
    painter.setPen(xfToQColor(TextColour()));
    painter.setFont(font());
    // Plain text: an ampersand or a tag of the host is drawn as it stands.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    if (GetFieldFormat() == nullptr) {
        return;
    }
    const int length = UnderlineLength();
    if (length > 0) {
        // The line lies four pixels above the lower edge. Its end point is drawn too, hence length
        // - 1: a length of 70 covers the pixels 0 to 69.
        const int y = height() - 4;
        painter.setPen(xfToQColor(UnderlineColour()));
        painter.drawLine(0, y, length - 1, y);
    }
    (void)event;
}

int xfStaticHyperlink::OnLButtonUp(int /*x*/, int /*y*/) {
    xfFieldModel* field = GetField();
    if (field == nullptr || field->IsProtected() != 0) {
        return 0;
    }
    // Only a run that reports success marks the link visited; a failed one leaves the colour as it
    // was.
    if (xfRunLinkedObject(*this) == 0) {
        return 0;
    }
    m_visited = true;
    update();
    return 1;
}

void xfStaticHyperlink::OnMouseMove(int flags, int x, int y) {
    // The field controller reports the moves and the leave; the services bar follows the pointer as over
    // any field.
    xfFieldViewport::OnMouseMove(flags, x, y);
    xfFieldModel* field = GetField();
    if (field == nullptr || field->IsDisplayed() == 0) {
        return;
    }
    // Only the first move after entering repaints; later ones would draw the same colour again.
    if (!m_hover) {
        m_hover = true;
        update();
    }
    // Qt's hand cursor stands in for the system's.
    const bool hand = rect().contains(x, y) && !m_text.isEmpty();
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int xfStaticHyperlink::OnMouseLeave() {
    m_hover = false;
    setCursor(Qt::ArrowCursor);
    update();
    return 1;
}

void xfStaticHyperlink::mouseReleaseEvent(QMouseEvent* event) {
    // The first release of a double click has already run the link, so the second is left out to
    // keep it from running twice.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !ReleaseEndsDoubleClick()) {
        const QPoint at = event->position().toPoint();
        (void)OnLButtonUp(at.x(), at.y());
    }
    QFrame::mouseReleaseEvent(event);
}
