/*
 * Builds a tool bar from a fixed list of command ids and paints its buttons itself. For each
 * command the constructor makes an action and a button tied to it; a click triggers the action,
 * which emits Command with the id. Separators and the two box places go through the same list but
 * get no button. The size hint reads another bar's saved position from the settings and may lower
 * the height to match it.
 */
#include "xfToolBar.h"

#include "xfBarPosition.h"
#include "xfPlainText.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfToolBarBitmaps.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>

#include <charconv>

namespace {

constexpr const char* kControlId = "controlId";
const QColor kHotFace(226, 226, 226);

// Accepts only a whole decimal number: empty text, a leading space or plus sign, trailing
// characters and a value too large for int leave ok false. Callers must look at ok, since a failed
// read can also return 0.
int ReadInt(std::wstring_view text, bool& ok) {
    std::string narrow;
    for (const wchar_t c : text) {
        // Checked before the cast to char, which could otherwise turn a wide character into an
        // unrelated digit.
        if (c > 0x7F) {
            ok = false;
            return 0;
        }
        narrow += static_cast<char>(c);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    ok = error == std::errc() && end == narrow.data() + narrow.size();
    return value;
}

} // namespace

void xfPaintToolButtonFace(QPainter& painter, const QRect& button, int style, const QColor& background,
                           const QImage& picture) {
    const QRect face = button.adjusted(1, 1, -1, -1);
    const bool checked = (style & kToolStyleChecked) != 0;
    const bool pressed = (style & kToolStylePressed) != 0;
    // Pressed overrides both other looks and gives the plain background; checked overrides hot.
    if (checked && !pressed) {
        // Checked: the whole button sunken, shadow above and left, white below and right, a pixel inside.
        painter.fillRect(button, background);
        const QRect inner = button.adjusted(1, 1, -2, -2);
        painter.setPen(QApplication::palette().color(QPalette::Dark));
        painter.drawLine(inner.topLeft(), inner.topRight());
        painter.drawLine(inner.topLeft(), inner.bottomLeft());
        painter.setPen(Qt::white);
        painter.drawLine(inner.bottomLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomRight());
    } else if ((style & kToolStyleHot) != 0 && !pressed) {
        painter.fillRect(face, kHotFace);
    } else {
        painter.fillRect(face, background);
    }
    if (!picture.isNull()) {
        // For a button at 0 the picture starts at pixel 5: one for the shrunk face and four for
        // the inset.
        painter.drawImage(QRect(face.left() + xfToolBar::kImageInset, face.top() + xfToolBar::kImageInset,
                                xfToolBar::kImageSize, xfToolBar::kImageSize),
                          picture);
    }
}

// ---------------------------------------------------------------------------
// Buttons

xfToolBarButton::xfToolBarButton(QAction* action, const QImage& picture, QWidget* parent)
    : QToolButton(parent), m_picture(picture) {
    // The button takes its tip, enabled and checked state from the action, so change those on the
    // action rather than here.
    setDefaultAction(action);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // 16 for the picture, 4 of inset on each side and a pixel of edge on each side make 26, which
    // leaves the picture centred.
    setFixedSize(xfToolBar::kImageSize + 2 * xfToolBar::kImageInset + 2,
                 xfToolBar::kImageSize + 2 * xfToolBar::kImageInset + 2);
}

// The bits can be combined; xfPaintToolButtonFace decides which one wins. A disabled button does
// not turn hot under the pointer.
int xfToolBarButton::GetStyleBits() const {
    int bits = 0;
    if (isChecked()) {
        bits |= kToolStyleChecked;
    }
    if (isDown()) {
        bits |= kToolStylePressed;
    }
    if (underMouse() && isEnabled()) {
        bits |= kToolStyleHot;
    }
    return bits;
}

void xfToolBarButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Button);
    QImage picture = m_picture;
    if (!isEnabled() && !picture.isNull()) {
        // A disabled command shows its picture greyed.
        picture = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
        // The greyscale format has no alpha, so the transparency is put back from the original
        // picture; without it the clear parts would be painted solid.
        picture.setAlphaChannel(m_picture.convertToFormat(QImage::Format_Alpha8));
    }
    xfPaintToolButtonFace(painter, rect(), GetStyleBits(), background, picture);
}

// ---------------------------------------------------------------------------
// The bar

const std::vector<int>& xfToolBar::ButtonsOf(int resourceId) {
    // The two lists differ only in 9037, the application box. They are static, so the returned
    // reference stays valid.
    static const std::vector<int> full = {9026,  9025,  9118,  0,    9034, 9037, 0,    57635, 57634, 57637, 57607,
                                          0,     9053,  9094,  9052, 9054, 0,    9102, 9105,  9104,  9103};
    static const std::vector<int> plain = {9026,  9025,  9118, 0,    9034, 0,    57635, 57634, 57637, 57607,
                                           0,     9053,  9094, 9052, 9054, 0,    9102,  9105,  9104,  9103};
    static const std::vector<int> none;
    return resourceId == kFullResourceId ? full : resourceId == kResourceId ? plain : none;
}

QString xfToolBar::ToolTipOf(int commandId) {
    const std::wstring text = xfLoadString(static_cast<unsigned>(commandId), L"");
    const std::size_t feed = text.rfind(L'\n');
    // A text of "Open a file\nOpen" gives "Open"; a text without a line feed is used whole.
    return QString::fromStdWString(feed == std::wstring::npos ? text : text.substr(feed + 1));
}

// For a computed height of 30, "0;0;0;0.5;20" gives 20, while a third value of 1 or a fifth of 40
// leaves 30. Text that does not split into exactly five parts, the empty one included, also leaves
// the computed height.
int xfToolBar::CapHeight(std::wstring_view servicesPosition, int computed) {
    std::vector<std::wstring_view> parts;
    while (true) {
        const std::size_t cut = servicesPosition.find(L';');
        // At the last part find gives npos and substr takes all that remains, so that part is
        // stored before the loop ends.
        parts.push_back(servicesPosition.substr(0, cut));
        if (cut == std::wstring_view::npos) {
            break;
        }
        servicesPosition.remove_prefix(cut + 1);
    }
    if (parts.size() != 5) {
        return computed;
    }
    bool dockOk = false;
    bool sizeOk = false;
    const int dockMarker = ReadInt(parts[2], dockOk);
    const int size = ReadInt(parts[4], sizeOk);
    return dockOk && sizeOk && dockMarker == 0 && size > 0 && size < computed ? size : computed;
}

xfToolBar::xfToolBar(int resourceId, std::wstring settingsSection, QWidget* parent)
    : QToolBar(QStringLiteral("ToolBar"), parent),
      m_resourceId(resourceId == kFullResourceId ? kFullResourceId : kResourceId),
      m_section(std::move(settingsSection)) {
    setObjectName(QStringLiteral("ToolBar"));
    setProperty(kControlId, m_resourceId);
    setIconSize(QSize(kImageSize, kImageSize));
    // The id was already reduced to one of the two known forms, so this list is not empty.
    for (const int id : ButtonsOf(m_resourceId)) {
        m_layout.push_back(id);
        if (id == 0) {
            addSeparator();
            continue;
        }
        auto* action = new QAction(this);
        action->setProperty(kControlId, id);
        m_actions[id] = action;
        if (id == kCompanyBoxId || id == kApplicationBoxId) {
            // The boxes' places: nothing of their own to show yet.
            action->setVisible(false);
            // The hidden action keeps the box's position in the bar. GetCommandAction finds it,
            // but GetCommandButton gives nullptr for it.
            addAction(action);
            continue;
        }
        const QString tip = ToolTipOf(id);
        // Qt shows a tip that looks like markup as rich text, so the string goes through
        // xfPlainTipText first.
        action->setToolTip(xfPlainTipText(tip, Qt::WhiteSpaceNormal));
        action->setText(tip);
        // The id is captured by value because the loop variable is gone by the time the action
        // fires.
        connect(action, &QAction::triggered, this, [this, id] { emit Command(id); });
        auto* button = new xfToolBarButton(action, xfToolBarImage(id), this);
        m_buttons[id] = button;
        addWidget(button);
    }
}

// Looks up with find, so an unknown id, or the separator's 0, gives nullptr and adds no entry.
QAction* xfToolBar::GetCommandAction(int commandId) const {
    const auto found = m_actions.find(commandId);
    return found != m_actions.end() ? found->second : nullptr;
}

xfToolBarButton* xfToolBar::GetCommandButton(int commandId) const {
    const auto found = m_buttons.find(commandId);
    return found != m_buttons.end() ? found->second : nullptr;
}

QSize xfToolBar::sizeHint() const {
    QSize hint = QToolBar::sizeHint();
    if (orientation() == Qt::Horizontal) {
        // The setting is read at each call, so a newly saved position counts the next time the
        // hint is asked for. A vertical bar keeps Qt's own hint.
        hint.setHeight(CapHeight(xfGetProfileString(m_section, kServicesCommandsBarKey, L""), hint.height()));
    }
    return hint;
}
