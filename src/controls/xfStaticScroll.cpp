/*
 * Moves the pieces of a field's text through its box by a timer and lets the mouse pause them and
 * run their actions. RefreshValue turns a changed value into m_pieces; Restart measures them, has
 * m_texts laid out and puts the first copy into m_schedule. Tick then shifts, drops and adds
 * copies, while paintEvent and HitTest read the same schedule for drawing and for finding the
 * piece under the mouse. The schedule, m_texts and m_hovered refer to m_pieces by index, so they
 * must be renewed whenever the pieces change.
 */
#include "xfStaticScroll.h"

#include "xfAttribute.h"
#include "xfDrawingStyle.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfStaticTextControl.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QTimerEvent>

#include <algorithm>

namespace {

constexpr const char* kWidthSample = "abcdefghkjilmnopqrstuvxyzABCDEFGHKJILMNOPQRSTUVXYZ01234567890";
// Must equal the length of kWidthSample: 25 small letters, 25 capitals and 11 digits make 61.
constexpr int kWidthSampleLength = 61;
constexpr int kKeywordBoxSize = 2203;

// The digits right after the tag ("W:" or "H:"), 0 without any; at most five are read.
int NumberAfter(const std::wstring& text, std::wstring_view tag) {
    const std::size_t at = text.find(tag);
    if (at == std::wstring::npos) {
        return 0;
    }
    int number = 0;
    for (std::size_t i = at + tag.size(); i < text.size() && i < at + tag.size() + 5; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            break;
        }
        number = number * 10 + (text[i] - L'0');
    }
    return number;
}

QColor Colour(xfColorRef c) { return xfToQColor(c); }

} // namespace

xfStaticScroll::xfStaticScroll(QWidget* parent) : xfStaticControl(parent) {
    setMouseTracking(true);
    // Every paint covers what it is asked for, which lets a tick move the drawn strip instead of drawing it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

xfStaticScroll::~xfStaticScroll() { m_timer.stop(); }

bool xfStaticScroll::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (model == nullptr || view == nullptr || view->GetWindow() == nullptr) {
        return false;
    }
    SetModel(model);
    SetOwner(view);
    setParent(view->GetWindow());
    setFont(view->GetFormatFont());
    Reposition();
    if (const xfAttribute* box = model->FindAttribute(kKeywordBoxSize)) {
        const std::wstring text = xfAsciiUpper(box->value.empty() ? box->valueText : box->value);
        // The field font must be set before it is measured here. If the sample is 400 pixels wide
        // and the font 13 high, the average is 400 / 61 = 6 and a line takes 13 + 7 = 20, so "W:40
        // H:3" gives a box of 240 by 60. A missing number or "H:1" keeps the size from Reposition.
        const QFontMetrics metrics(font());
        const int average = metrics.horizontalAdvance(QString::fromLatin1(kWidthSample)) / kWidthSampleLength;
        const int lineHeight = metrics.height() + 7;
        const int columns = NumberAfter(text, L"W:");
        const int lines = NumberAfter(text, L"H:");
        QRect r = geometry();
        if (columns > 0) {
            r.setWidth(columns * average);
        }
        if (lines > 1) {
            r.setHeight(lines * lineHeight);
        }
        setGeometry(r);
    }
    (void)CreateController();
    RefreshValue();
    return true;
}

namespace {

// The colours of a keyword: text and background (0x00BBGGRR).
struct KeywordColours {
    const wchar_t* name;
    xfColorRef text;
    xfColorRef background;
};
// Blue stands in the highest of the three bytes: the text colour 0xFF0000 of BLU is pure blue, and
// 0x0000FF of RED is pure red.
constexpr KeywordColours kKeywordColours[] = {
    {L"BLU", 0xFF0000, 0xFFDDDD}, {L"GRN", 0x359533, 0xDDFFDD}, {L"PNK", 0xFF00FF, 0xFFDDFF},
    {L"RED", 0x0000FF, 0x9FCFFF}, {L"TRQ", 0xFABC03, 0xFDFEDE}, {L"YLW", 0x0380FC, 0xDDFFFF}};

// The comparison is exact, including case. An empty or unknown keyword gives null, which the two
// callers turn into their fallback colour.
const KeywordColours* FindKeyword(const std::wstring& keyword) {
    for (const KeywordColours& entry : kKeywordColours) {
        if (keyword == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

xfColorRef xfStaticScroll::TextKeywordColour(const std::wstring& keyword, xfColorRef fallback) {
    const KeywordColours* entry = FindKeyword(keyword);
    return entry != nullptr ? entry->text : fallback;
}

xfColorRef xfStaticScroll::BackgroundKeywordColour(const std::wstring& keyword, xfColorRef fallback) {
    const KeywordColours* entry = FindKeyword(keyword);
    return entry != nullptr ? entry->background : fallback;
}

xfColorRef xfStaticScroll::FieldTextColour() const {
    return FieldColours().text;
}

xfColorRef xfStaticScroll::FieldBackgroundColour() const {
    return FieldColours().background;
}

xfStaticScroll::Colours xfStaticScroll::FieldColours() const {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (field == nullptr || environment == nullptr) {
        return {0, 0xFFFFFF};
    }
    // Without a format there are no indicators; condition and highlights then count as 0 and
    // ColoursFor works from the field's own colours.
    const xfConditionIndicators* indicators = format != nullptr ? format->GetConditionIndicators() : nullptr;
    const int condition = indicators != nullptr ? field->GetConditionColour(*indicators) : 0;
    const int flags = indicators != nullptr ? field->GetActiveHighlights(*indicators) : 0;
    const auto colours = xfStaticTextControl::ColoursFor(
        condition, flags, static_cast<xfColorRef>(field->GetTextColour(*environment)),
        static_cast<xfColorRef>(field->GetBackgroundColour(*environment)));
    return {colours.text, colours.background};
}

bool xfStaticScroll::ParseMarkup(const std::wstring& value) { return xfParseTickerMarkup(value, m_pieces); }

void xfStaticScroll::RefreshValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    const std::wstring value = field->GetShownText();
    // paintEvent calls this method too, so an unchanged value must end here; otherwise each paint
    // would send the text back to the right edge.
    if (value == m_value) {
        return;
    }
    // The copies and the hovered index point into the old pieces and go together with them. An
    // empty value adds no piece, and Restart then just stops the timer.
    m_pieces.clear();
    m_schedule.clear();
    m_hovered = -1;
    update();
    if (!value.empty() && !ParseMarkup(value)) {
        xfTextFrame whole;
        whole.text = value;
        m_pieces.push_back(std::move(whole));
    }
    m_value = value;
    (void)Restart(true);
}

bool xfStaticScroll::Restart(bool reset) {
    if (m_pieces.empty()) {
        m_timer.stop();
        return false;
    }
    m_timer.stop();
    if (reset) {
        const QFontMetrics metrics(font());
        for (xfTextFrame& piece : m_pieces) {
            const QString text = QString::fromStdWString(piece.text);
            piece.width = metrics.horizontalAdvance(text);
            piece.height = metrics.height();
        }
        PrepareTexts();
        // The first copy starts one pixel right of the strip. In a field 200 wide the strip covers
        // columns 2 to 197, so x starts at 198 and the first tick brings it into view. Without
        // reset the schedule stays and the text runs on from where it stopped.
        m_schedule = {Copy{0, InnerRect().right() + 1}};
        update();
    }
    m_timer.start(kPeriodMs, this);
    return true;
}

void xfStaticScroll::Tick() {
    if (m_schedule.empty()) {
        return;
    }
    const QRect inner = InnerRect();
    for (Copy& copy : m_schedule) {
        --copy.x;
    }
    const Copy& first = m_schedule.front();
    // Copies stand in order from left to right, so the front one leaves first. With a width of 100
    // and a strip starting at 2 it is dropped at x = -98, when its last column is 1.
    if (first.x + m_pieces[static_cast<std::size_t>(first.piece)].width <= inner.left()) {
        m_schedule.erase(m_schedule.begin());
    }
    // A strip hardly wider than the gap can lose its last copy before a successor is due; the run
    // then begins again with piece 0.
    if (m_schedule.empty()) {
        m_schedule.push_back({0, inner.right() + 1});
    }
    const Copy& last = m_schedule.back();
    // With the right edge at 198 and a last piece 100 wide, the next comes in when x reaches 87,
    // as 87 + 100 + 10 is below 198. The modulo returns to piece 0 after the last one, so a single
    // piece follows itself.
    if (last.x + m_pieces[static_cast<std::size_t>(last.piece)].width + kGap < inner.right() + 1) {
        const int next = (last.piece + 1) % static_cast<int>(m_pieces.size());
        m_schedule.push_back({next, inner.right() + 1});
    }
    // Every copy moved one pixel to the left: the strip already drawn moves with them, and only the column
    // coming in at the right edge is drawn anew. The frame stays as it is.
    scroll(-1, 0, inner);
}

void xfStaticScroll::PrepareTexts() {
    m_texts.clear();
    m_texts.reserve(m_pieces.size());
    for (const xfTextFrame& piece : m_pieces) {
        // One line of plain text, no mnemonics: what the host sends is drawn as it stands.
        QString text = QString::fromStdWString(piece.text);
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        // Laid out with the same font that paintEvent sets on its painter; with a different one Qt
        // would have to lay the text out again while drawing.
        prepared.prepare(QTransform(), font());
        m_texts.push_back(std::move(prepared));
    }
}

void xfStaticScroll::paintEvent(QPaintEvent* event) {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr || field->IsDisplayed() == 0 || format == nullptr ||
        !format->IsFormatActive(format->GetName())) {
        setVisible(false);
        return;
    }
    RefreshValue();
    // After a change to an empty value Restart returns before PrepareTexts, so the old layouts are
    // still there and are dropped here.
    if (m_texts.size() != m_pieces.size()) {
        PrepareTexts();
    }
    QPainter painter(this);
    const Colours colours = FieldColours();
    const xfColorRef background = colours.background;
    const xfColorRef text = colours.text;
    // A tick asks for a column of the strip only: what lies outside it is not drawn at all.
    const QRect asked = event->rect();
    painter.fillRect(asked, Colour(background));
    const QRect inner = InnerRect();
    painter.save();
    // Copies reach past both ends of the strip; the clip keeps them off the frame. It has to be
    // lifted by restore() before the frame is drawn, since the frame lies outside it.
    painter.setClipRect(inner);
    painter.setFont(font());
    const int textTop = inner.top() + (inner.height() - QFontMetrics(font()).height()) / 2;
    for (const Copy& copy : m_schedule) {
        const xfTextFrame& piece = m_pieces[static_cast<std::size_t>(copy.piece)];
        // A glyph may reach a pixel or two past the measured width.
        constexpr int kOverhang = 3;
        if (copy.x > asked.right() || copy.x + piece.width + kOverhang < asked.left()) {
            continue;
        }
        painter.fillRect(QRect(copy.x, inner.top(), piece.width, inner.height()),
                         Colour(BackgroundKeywordColour(piece.backgroundColour, background)));
        painter.setPen(Colour(TextKeywordColour(piece.textColour, text)));
        // Laid out once per value: a tick draws only the sliver the clip lets through.
        painter.drawStaticText(copy.x, textTop, m_texts[static_cast<std::size_t>(copy.piece)]);
    }
    painter.restore();
    if (inner.contains(asked)) {
        return; // the frame lies outside the strip
    }
    const QColor light = Colour(static_cast<xfColorRef>(xfGetSystemColour(xfSystemColour::COLOR_BTNHIGHLIGHT)));
    const QColor shadow = Colour(static_cast<xfColorRef>(xfGetSystemColour(xfSystemColour::COLOR_BTNSHADOW)));
    const auto frame = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    // Two nested one-pixel rectangles with light and shadow swapped look like a groove. Together
    // they fill the two-pixel margin that InnerRect leaves free, so a different frame width needs
    // a change there too.
    frame(rect().adjusted(1, 1, -1, -1), light, shadow);
    frame(rect(), shadow, light);
}

void xfStaticScroll::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        Tick();
        return;
    }
    xfStaticControl::timerEvent(event);
}

// Gives the index of the piece, not of the copy, so two visible copies of one piece give the same
// answer. Only the part inside the strip and the height of the centred text count; the gaps and
// the space above and below give -1.
int xfStaticScroll::HitTest(int x, int y) const {
    const QRect inner = InnerRect();
    for (const Copy& copy : m_schedule) {
        const xfTextFrame& piece = m_pieces[static_cast<std::size_t>(copy.piece)];
        const int left = std::max(copy.x, inner.left());
        const int right = std::min(copy.x + piece.width, inner.right() + 1);
        const int top = inner.top() + (inner.height() - piece.height) / 2;
        if (x >= left && x < right && y >= top && y < top + piece.height) {
            return copy.piece;
        }
    }
    return -1;
}

void xfStaticScroll::OnMouseMove(int flags, int x, int y) {
    xfFieldViewport::OnMouseMove(flags, x, y);
    m_hovered = HitTest(x, y);
    if (m_hovered < 0) {
        (void)OnMouseLeave();
        return;
    }
    // The timer stands still while the mouse is over a piece, so the piece does not slide away
    // before the click. Ticks do no hit test: a text that runs under a resting mouse stops only at
    // the next mouse move.
    m_timer.stop();
    const bool action = !m_pieces[static_cast<std::size_t>(m_hovered)].action.empty();
    setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int xfStaticScroll::OnMouseLeave() {
    m_hovered = -1;
    // OnMouseMove comes here for each move beside a piece. Starting a timer that already runs
    // would begin its period anew and hold the text back while the mouse moves, so only a stopped
    // one is started.
    if (!m_schedule.empty() && !m_timer.isActive()) {
        m_timer.start(kPeriodMs, this);
    }
    setCursor(Qt::ArrowCursor);
    return 1;
}

int xfStaticScroll::OnLButtonUp(int /*x*/, int /*y*/) {
    // The piece comes from the last mouse move, not from the coordinates passed in. The range test
    // keeps an index that no longer fits m_pieces from being used.
    if (m_hovered < 0 || m_hovered >= static_cast<int>(m_pieces.size())) {
        return 0;
    }
    const std::wstring& action = m_pieces[static_cast<std::size_t>(m_hovered)].action;
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (action.empty() || environment == nullptr) {
        return 0;
    }
    return environment->ExecuteObject(action, GetFieldFormat()) != 0 ? 1 : 0;
}

void xfStaticScroll::mouseReleaseEvent(QMouseEvent* event) {
    // A release for which ReleaseEndsDoubleClick holds runs no action, but like the others it is
    // still passed on to QFrame.
    if (event->button() == Qt::LeftButton && !ReleaseEndsDoubleClick()) {
        const QPoint at = event->position().toPoint();
        (void)OnLButtonUp(at.x(), at.y());
    }
    QFrame::mouseReleaseEvent(event);
}
