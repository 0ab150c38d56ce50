#include "xfStaticTextControl.h"

#include "FieldAttributes.h"
#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "za400UIEnvironmentControl.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kComponentPlainText = 52;

} // namespace

xfStaticTextControl::xfStaticTextControl(QWidget* parent) : xfStaticControl(parent) {}

xfStaticTextControl::~xfStaticTextControl() = default;

int xfStaticTextControl::DisplayAttributeFlag(const std::wstring& keyword) {
    if (keyword == L"HI") {
        return kHighlightHighIntensity;
    }
    if (keyword == L"RI") {
        return kHighlightReverse;
    }
    if (keyword == L"CS") {
        return kHighlightColumnSeparators;
    }
    if (keyword == L"BL") {
        return kHighlightBlink;
    }
    if (keyword == L"UL") {
        return kHighlightUnderline;
    }
    return 0;
}

int xfStaticTextControl::ActiveFlags() const {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    const xfConditionIndicators* indicators = format != nullptr ? format->GetConditionIndicators() : nullptr;
    return field != nullptr && indicators != nullptr ? field->GetActiveHighlights(*indicators) : 0;
}

int xfStaticTextControl::TestDisplayAttribute(const std::wstring& keyword) const {
    return ActiveFlags() & DisplayAttributeFlag(keyword);
}

bool xfStaticTextControl::EdgeRuleHolds(const za400EnvironmentControl::StaticEdgeRule& rule, int flags) {
    if (rule.keyword.empty()) {
        return true;
    }
    const bool first = (flags & DisplayAttributeFlag(rule.keyword)) != 0;
    if (rule.second.empty()) {
        return first;
    }
    const bool second = (flags & DisplayAttributeFlag(rule.second)) != 0;
    return rule.op.empty() || rule.op == L"OR" ? first || second : first && second;
}

bool xfStaticTextControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (model == nullptr) {
        return false;
    }
    bool edge = false;
    if (model->GetComponentKind() != kComponentPlainText &&
        model->GetName().find(L"CONST00") == std::wstring::npos) {
        // The attributes are read under the format's indicators, so the model is bound first.
        SetModel(model);
        edge = EdgeRuleHolds(xfGetEnvironment()->GetStaticEdgeRule(), ActiveFlags());
    }
    setFrameStyle(edge ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    setLineWidth(1);
    return xfStaticControl::Create(model, view);
}

std::wstring xfStaticTextControl::BuildText() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return {};
    }
    // The answer's header lands on the outermost format: a record inside it has none of its own.
    if (xfFormatModel* format = GetFieldFormat()) {
        if (const std::wstring* server = field->GetServerValue(format->GetOutermost()->GetHeader())) {
            return *server;
        }
    }
    const std::wstring& shown = field->GetShownText();
    if (!field->GetTextsA().empty() || !field->GetTextsB().empty()) {
        if (!shown.empty()) {
            return shown;
        }
    }
    if (shown.empty()) {
        return field->GetDescription();
    }
    std::wstring formatted;
    field->FormatForDisplay(formatted, shown);
    return formatted;
}

void xfStaticTextControl::RefreshText() {
    const QString text = QString::fromStdWString(BuildText());
    if (text != m_text) {
        m_text = text;
        update();
        // A screen reader that shows the text hears of the new one.
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    SetChanged(false);
}

xfStaticTextControl::Colours xfStaticTextControl::ColoursFor(int conditionColour, int flags, xfColorRef text,
                                                             xfColorRef background) {
    Colours colours{text, background};
    flags &= ~kHighlightColumnSeparators;
    if (conditionColour != 0) {
        colours.text = static_cast<xfColorRef>(conditionColour);
        if ((flags & kHighlightReverse) != 0) {
            colours.background = static_cast<xfColorRef>(
                xfEditControl::ReverseImageBackground(conditionColour, static_cast<int>(background)));
        }
    } else if (flags != 0) {
        if (xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting()) {
            const QBrush* brush = nullptr;
            drawing->GetColorsForType(xfFieldModel::FlagToIndex(flags), colours.text, colours.background,
                                      brush);
        }
    }
    return colours;
}

xfStaticTextControl::Colours xfStaticTextControl::GetColours() const {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    const xfConditionIndicators* indicators = format != nullptr ? format->GetConditionIndicators() : nullptr;
    if (field == nullptr) {
        return {};
    }
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const int conditionColour = indicators != nullptr ? field->GetConditionColour(*indicators) : 0;
    return ColoursFor(conditionColour, ActiveFlags(),
                      static_cast<xfColorRef>(field->GetTextColour(*environment)),
                      static_cast<xfColorRef>(field->GetBackgroundColour(*environment)));
}

int xfStaticTextControl::CountHelpTopics() {
    xfBaseModel* model = GetModel();
    return model != nullptr ? static_cast<int>(model->GetHelpDocuments().GetSize()) : 0;
}

void xfStaticTextControl::paintEvent(QPaintEvent* event) {
    RefreshText();
    const Colours colours = GetColours();
    {
        QPainter painter(this);
        painter.fillRect(rect(), xfToQColor(colours.background));
        painter.setPen(xfToQColor(colours.text));
        painter.setFont(font());
        // No mnemonic flag: an ampersand is drawn as it stands.
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }
    QFrame::paintEvent(event);
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (drawing == nullptr) {
        return;
    }
    QPainter painter(this);
    // The marks reach one pixel past the corner they are given: the corners are taken inside the control
    // so that the whole mark shows (a control has no border for them to spill on).
    const QRect client(QPoint(0, 0), QPoint(width() - 2, height() - 2));
    if (CountCommands() > 0) {
        drawing->DrawMarkRed(painter, client, false);
    }
    if (CountAttachments() > 0) {
        drawing->DrawMarkGreen(painter, client.topLeft(), false);
    }
    if (CountHelpTopics() > 0) {
        drawing->DrawMarkBlue(painter, client, false);
    }
}

void xfStaticTextControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A new press: the end of an earlier drag guards no release of this one.
        m_leftWhilePressed = false;
        xfGetEnvironment()->SetLastMousePoint(-1, -1);
    }
    QFrame::mousePressEvent(event);
}

void xfStaticTextControl::mouseMoveEvent(QMouseEvent* event) {
    // A press that leaves the field with the button held is a drag, as the format view counts it.
    if ((event->buttons() & Qt::LeftButton) != 0 && !rect().contains(event->position().toPoint())) {
        m_leftWhilePressed = true;
    }
    QFrame::mouseMoveEvent(event);
}

void xfStaticTextControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        if (m_leftWhilePressed || !rect().contains(at)) {
            // The release that ends a drag: recorded, so that it is not taken for a click.
            xfGetEnvironment()->SetLastMousePoint(at.x(), at.y());
        }
        m_leftWhilePressed = false;
        // The release of a double click: its first click opened what the field links to.
        if (!ReleaseEndsDoubleClick()) {
            (void)OnLButtonUp(at.x(), at.y());
        }
    }
    QFrame::mouseReleaseEvent(event);
}

int xfStaticTextControl::OnLButtonUp(int x, int y) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return 0;
    }
    // The release that ends a drag or a command drop on the field is no click: it must not open the
    // object too.
    if (xfGetEnvironment()->IsLastMousePoint(x, y)) {
        return 0;
    }
    xfFormatModel* format = GetFieldFormat();
    std::wstring value;
    if (field->FindAttribute(kKeywordReferencedField) != nullptr) {
        (void)field->GetReferencedFieldValue(value, -1);
    } else {
        value = field->GetShownText();
    }
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (!value.empty() && environment != nullptr && environment->ExecuteObject(value, format) != 0) {
        return 1;
    }
    // Otherwise the click decides whether the services bar stays with this field.
    return xfFieldViewport::OnLButtonUp(x, y);
}
