/*
 * Shows fields of a format as push buttons and check boxes. Create binds a model to the view,
 * works out the caption and values, and ends in UpdateState, which brings the widget to the
 * model's state. A push button's click becomes a command in OnClicked, sent to the format unless
 * the parent view has taken the click. A button made by a group also follows the group field's
 * visibility, protection and colours. A check box stands for two texts compared with the field's
 * shown text, and DoDataExchange moves the state either way.
 */
#include "xfButtonControl.h"

#include "FieldAttributes.h"
#include "FieldCommands.h"
#include "xfAttribute.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldModel.h"
#include "xfFormat.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace {

constexpr int kKeywordCheckBoxText = 102;
// The function keys' ids: F1 is 5112, F13 to F24 are F1 to F12 with Shift.
constexpr int kKeyIdFirstFunction = 5112;

} // namespace

// Two characters at most keep the number within 0 to 99, and reading stops at the first non-digit:
// "03" gives 3, "5=" gives 5, "12=Cancel" gives 12 and "F3" gives 0.
int xfButtonKeyNumber(const std::wstring& keywordText) {
    int n = 0;
    for (std::size_t i = 0; i < keywordText.size() && i < 2; ++i) {
        const wchar_t c = keywordText[i];
        if (c < L'0' || c > L'9') {
            break;
        }
        n = n * 10 + (c - L'0');
    }
    return n;
}

// ---------------------------------------------------------------------------
// Push button

xfButtonControl::xfButtonControl(QWidget* parent) : QPushButton(parent) {
    SetWindow(this);
    setAutoDefault(false);
    QObject::connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

xfButtonControl::~xfButtonControl() = default;

int xfButtonControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    std::wstring caption = model->GetShownText();
    if (caption.empty()) {
        for (const xfConditionedText& text : model->GetTextsA()) {
            if (!text.text.empty()) {
                caption = text.text;
                break;
            }
        }
    }
    // The description serves only a field with no texts at all; a list holding nothing but empty
    // texts ends in "No Text".
    if (caption.empty() && model->GetTextsA().empty()) {
        caption = model->GetDescription();
    }
    if (caption.empty()) {
        caption = L"No Text";
    }
    setText(QString::fromStdWString(caption));
    // Set only here, so until Create has bound a model paintEvent leaves the drawing to Qt.
    m_ownerDraw = true;
    (void)CreateController();
    (void)UpdateState();
    return 1;
}

void xfButtonControl::Reposition() {
    PlaceAtModelRect();
}

// With a group field the base class's UpdateState is skipped: the group field decides whether the
// button is enabled and whether it may show. Without one the base class does the work.
int xfButtonControl::UpdateState() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 0;
    }
    field->SetFormatDisplayed(1);
    if (m_groupField != nullptr) {
        if (m_groupField->IsDisplayed() != 0) {
            setEnabled(m_groupField->IsProtected() == 0);
            xfFormatModel* format = GetFieldFormat();
            if (format != nullptr && format->IsFormatActive(format->GetName())) {
                update();
                show();
                SetShown(1);
            }
        } else {
            hide();
            SetShown(0);
        }
        // Tested last, so the button's own field can still hide what the group field has just
        // shown.
        if (field->IsDisplayed() == 0) {
            hide();
            SetShown(0);
        }
        return 1;
    }
    return xfFieldViewport::UpdateState();
}

// The current format is looked up by name in the parent of the view's format, or in that format
// itself when it has no parent. Any step that finds nothing ends in the field's own format, which
// may be null.
xfFormatModel* xfButtonControl::KeyFormat() const {
    xfFormatModel* own = GetFieldFormat();
    xfFormatViewport* owner = GetOwner();
    xfFormatModel* viewFormat = owner != nullptr ? owner->GetFormat() : nullptr;
    if (viewFormat == nullptr) {
        return own;
    }
    xfFormatModel* outer = viewFormat->GetParentModel() != nullptr ? viewFormat->GetParentModel() : viewFormat;
    if (xfFormatModel* current = outer->GetCurrentFormat()) {
        if (xfFormatModel* found = outer->FindFormat(current->GetName())) {
            return found;
        }
    }
    return own;
}

bool xfButtonControl::IsInWindowFormat() const {
    xfFormatModel* format = GetFieldFormat();
    for (; format != nullptr; format = format->GetOwnerModel()) {
        if (format->GetRecordType() == kRecordTypeWindow) {
            return true;
        }
    }
    return false;
}

void xfButtonControl::OnClicked() {
    xfFieldModel* field = GetField();
    xfFormatViewport* owner = GetOwner();
    if (field == nullptr || owner == nullptr || owner->GetFormat() == nullptr) {
        return;
    }
    // The parent view comes first: a nonzero answer ends the click before m_pressed is set or a
    // command is sent.
    if (xfFieldParentView* parent = GetParentView(); parent != nullptr && parent->OnButtonClick(*field) != 0) {
        return;
    }
    const xfAttribute* keyword = field->FindAttribute(kKeywordKeyAction);
    const std::wstring keyText = keyword != nullptr ? keyword->SplitValue().value : std::wstring();
    const int n = xfButtonKeyNumber(keyText);
    m_pressed = true;
    const bool isKey = n >= 1 && n <= 24;
    // The function keys' commands are counted up from Enter's: 3 gives kCommandEnter + 3, while no
    // number, 0 or 25 and above give plain Enter.
    int command = isKey ? kCommandEnter + n : kCommandEnter;
    xfFormatModel* format = KeyFormat();
    if (keyword != nullptr && isKey && format != nullptr) {
        // F3 and F15 share the id 5114 (5112 + 3 - 1), since 15 - 12 is 3; the low bit of keyFlags
        // tells them apart, 0 for F3 and 1 for F15.
        const int keyId = kKeyIdFirstFunction + (n <= 12 ? n : n - 12) - 1;
        const unsigned shift = n > 12 ? 1u : 0u;
        bool defined = false;
        for (const auto& key : format->GetKeyAttributes()) {
            if (key->keyId == keyId && (key->keyFlags & 1u) == shift) {
                defined = true;
                break;
            }
        }
        // A key the screen does not have is the host's indicator for it, and Enter.
        if (!defined && (keyText.ends_with(L'1') || keyText.ends_with(L'0'))) {
            // The last character is the indicator's new state: "05 1" turns indicator 5 on and "05
            // 0" turns it off. With any other ending the function key's command stays in force.
            format->SetIndicator24(n, keyText.ends_with(L'1'));
            command = kCommandEnter;
        }
    }
    if (command == kCommandEnter) {
        // The button's Enter is the Enter key to the host, as any Enter a field presses.
        if (xfFormatModel* own = GetFieldFormat()) {
            xfFormatModel* outer = own->GetParentModel() != nullptr ? own->GetParentModel() : own;
            outer->SetAidKey(kVirtualKeyReturn, false);
        }
    }
    (void)SendCommandToFormat(command);
}

bool xfButtonControl::event(QEvent* event) {
    // The "&" mnemonic clicks a button only in a window format; elsewhere it only brings the focus.
    if (event->type() == QEvent::Shortcut) {
        setFocus(Qt::ShortcutFocusReason);
        if (IsInWindowFormat() && isEnabled()) {
            click();
        }
        // Returning true keeps the base class from handling the shortcut itself, which would click
        // the button outside windows too.
        return true;
    }
    return QPushButton::event(event);
}

// On false both colours are left as the caller passed them. The group field's own pair is fetched
// first, so it remains when no highlight is active or there is no drawing object.
bool xfGroupFieldColours(const xfFieldModel& group, xfFormatModel* format, QColor& text, QColor& background) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr) {
        return false;
    }
    auto textColour = static_cast<xfColorRef>(group.GetTextColour(*environment));
    auto backgroundColour = static_cast<xfColorRef>(group.GetBackgroundColour(*environment));
    // The group field's display attributes in force (column separators aside) choose their own pair.
    const xfConditionIndicators* indicators = format != nullptr ? format->GetConditionIndicators() : nullptr;
    const int flags = indicators != nullptr ? group.GetActiveHighlights(*indicators) & ~kHighlightColumnSeparators : 0;
    if (flags != 0) {
        if (xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
            const QBrush* brush = nullptr;
            drawing->GetColorsForType(xfFieldModel::FlagToIndex(flags), textColour, backgroundColour, brush);
        }
    }
    text = xfToQColor(textColour);
    background = xfToQColor(backgroundColour);
    return true;
}

void xfButtonControl::ApplyGroupColours(QPalette& palette) const {
    QColor text;
    QColor background;
    if (m_groupField == nullptr || !xfGroupFieldColours(*m_groupField, GetFieldFormat(), text, background)) {
        return;
    }
    // setColor without a colour group sets the active, inactive and disabled entries alike, so a
    // disabled group button keeps the group's text colour.
    palette.setColor(QPalette::Button, background);
    palette.setColor(QPalette::ButtonText, text);
}

void xfButtonControl::paintEvent(QPaintEvent* event) {
    if (!m_ownerDraw) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect r = rect();
    QPalette p = palette();
    ApplyGroupColours(p);
    painter.fillRect(r, p.button());
    // Sunken while pushed, raised otherwise.
    qDrawWinButton(&painter, r, p, isDown(), nullptr);
    const QString caption =
        m_captionField != nullptr ? QString::fromStdWString(m_captionField->GetShownText()) : text();
    painter.setPen(p.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = r.adjusted(3, 3, -3, -3);
        option.backgroundColor = p.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// ---------------------------------------------------------------------------
// Check box

xfCheckBoxControl::xfCheckBoxControl(QWidget* parent) : QCheckBox(parent) {
    SetWindow(this);
    // The text stands on the left of the box.
    setLayoutDirection(Qt::RightToLeft);
    // The clicked signal comes from the user or click(), not from setChecked, so showing the
    // model's value does not count as a click.
    QObject::connect(this, &QCheckBox::clicked, this, [this] { OnClicked(); });
}

xfCheckBoxControl::~xfCheckBoxControl() = default;

int xfCheckBoxControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    std::wstring caption;
    if (const xfAttribute* text = model->FindAttribute(kKeywordCheckBoxText)) {
        caption = text->SplitValue().value;
    }
    setText(QString::fromStdWString(caption));
    // Without a caption the box is reached by the mouse only.
    setFocusPolicy(caption.empty() ? Qt::ClickFocus : Qt::StrongFocus);
    const std::vector<std::wstring>& values = model->GetValueList();
    // A list of "Y" and "N" gives those two; "Y" alone gives "Y" and a blank; an empty list gives
    // an empty checked value and a blank.
    m_checkedValue = values.empty() ? std::wstring() : values[0];
    m_uncheckedValue = values.size() < 2 || values[1].empty() ? std::wstring(L" ") : values[1];
    setChecked(model->GetShownText() == m_checkedValue);
    (void)CreateController();
    (void)UpdateState();
    return 1;
}

void xfCheckBoxControl::Reposition() {
    PlaceAtModelRect();
}

void xfCheckBoxControl::ShowModelState() {
    if (xfFieldModel* field = GetField()) {
        setChecked(field->GetShownText() == m_checkedValue);
    }
}

// The model's value reaches the box only while the format is active; repaint then draws at once
// instead of waiting for the event loop.
int xfCheckBoxControl::UpdateState() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 0;
    }
    xfFormatModel* format = GetFieldFormat();
    if (format != nullptr && format->IsFormatActive(format->GetName())) {
        ShowModelState();
    }
    const int result = xfFieldViewport::UpdateState();
    repaint();
    return result;
}

int xfCheckBoxControl::DoDataExchange(int save) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 1;
    }
    if (save == 0) {
        ShowModelState();
        return 1;
    }
    const std::wstring shown = field->GetShownText();
    std::wstring result;
    switch (checkState()) {
    case Qt::Checked:
        result = m_checkedValue;
        break;
    // With "Y" and "N", clearing the box turns a shown "Y" into "N", while a shown "X" stays "X".
    case Qt::Unchecked:
        // A value that is neither of the two stays as the host sent it.
        result = shown == m_checkedValue ? m_uncheckedValue : shown;
        break;
    case Qt::PartiallyChecked:
        break;
    }
    // Only a difference is written, so a box left as it was does not mark its field changed.
    if (result != shown) {
        field->SetValue(result, false);
        field->SetChanged(true);
    }
    return 1;
}

// Qt has already toggled the box when this runs. The keyword entries are applied first, and Enter
// follows only when the field has the AutoEnter check code and IsAutoEnterReady agrees.
void xfCheckBoxControl::OnClicked() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    field->ApplyKeywordEntries(GetFieldFormat(), 1);
    if ((field->GetCheckCodes() & xfCheckCodeFlag(xfCheckCode::AutoEnter)) != 0 &&
        field->IsAutoEnterReady() != 0) {
        (void)PressEnter();
    }
}
