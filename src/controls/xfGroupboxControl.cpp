/*
 * Turns a group field into what the user sees: an etched frame, or one push, radio or check button
 * per choice entry. xfCreateGroupWindow leads to Create, which binds the model and has
 * GenerateButtons parse the entries, lay them out on the field's rectangle and build a model and a
 * button for each. From then on UpdateState carries field values and visibility to the buttons,
 * and DoDataExchange carries the user's selection back into the group field and the control
 * fields. Buttons reach their group, control and caption fields through plain pointers, so those
 * fields must outlive them.
 */
#include "xfGroupboxControl.h"

#include "FieldCommands.h"
#include "xfAttribute.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"

#include <QPainter>

#include <algorithm>
#include <cwchar>

namespace {

// Keyword entries of a group field.
constexpr int kKeywordPushOptions = 2111;
constexpr int kKeywordPushChoice = 2110;
constexpr int kKeywordRadioOptions = 2160;
constexpr int kKeywordCheckOptions = 2088;
constexpr int kKeywordChoice = 2025;
constexpr int kKeywordControlField = 2019;
constexpr std::uint32_t kTabStopStyle = 0x10000u;
// Far more choices than a screen can show: a host list beyond it is cut there.
constexpr std::size_t kMaxChoices = 200;

// The values double as indexes into kNames in GenerateButtons, so a new style needs a name there
// too.
enum GroupStyle { kFrame = 0, kPush = 1, kRadio = 2, kCheck = 3 };

// The number after the option word (read from the character after the first blank that follows it);
// -1 when the word is absent.
int OptionValue(const std::wstring& options, const wchar_t* word) {
    const std::size_t at = options.find(word);
    if (at == std::wstring::npos) {
        return -1;
    }
    const std::size_t blank = options.find(L' ', at);
    if (blank == std::wstring::npos) {
        // A word with no blank after it counts as present with 0, which differs from absent:
        // xfComputeGroupLayout turns such a "*GUTTER" into 1, but a missing one into 3.
        return 0;
    }
    // The digits must start right after that blank: "*NUMCOL 3" gives 3, while a second blank or a
    // letter there ends the loop at once and gives 0. The cap keeps a long run of digits from
    // overflowing the int.
    int value = 0;
    for (std::size_t i = blank + 1; i < options.size() && options[i] >= L'0' && options[i] <= L'9'; ++i) {
        value = std::min(value * 10 + (options[i] - L'0'), 9999);
    }
    return value;
}

// Stops at the first character that is no digit: "03 'Exit'" gives 3, while empty text or a
// leading blank gives 0. Choice entries and the group's shown value are both read this way, so "3"
// and "03" select the same choice.
int LeadingNumber(const std::wstring& text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        n = std::min(n * 10 + (text[i] - L'0'), 99999);
    }
    return n;
}

// What a choice entry says: its caption (quoted, or the shown text of the "&" field), the caption field,
// and a push choice's function key ("CF12").
struct Choice {
    int number = 0;
    std::wstring caption;
    // Kept beside the text so that a button can read the caption again at each update; nullptr for
    // a quoted caption, which cannot change.
    xfFieldModel* captionField = nullptr;
    std::wstring key;
};

// Splits one entry into its parts: "02 'Print' CF06" gives number 2, caption "Print" and key "06",
// while "02 &CAP1" takes the caption from the field CAP1. A quote wins over "&", so an "&" inside
// a quoted caption stays plain text.
Choice ParseChoice(const std::wstring& text, xfFormatModel* format) {
    Choice choice;
    choice.number = LeadingNumber(text);
    const std::size_t quote = text.find(L'\'');
    if (quote != std::wstring::npos) {
        const std::size_t close = text.find(L'\'', quote + 1);
        if (close != std::wstring::npos) {
            choice.caption = text.substr(quote + 1, close - quote - 1);
        }
    } else if (const std::size_t amp = text.find(L'&'); amp != std::wstring::npos) {
        const std::size_t end = text.find(L' ', amp);
        // The name runs to the next blank, or to the end of the text when there is none.
        const std::wstring name = text.substr(amp + 1, end == std::wstring::npos ? end : end - amp - 1);
        choice.captionField = format != nullptr ? format->FindField(name, false) : nullptr;
        if (choice.captionField != nullptr) {
            choice.caption = choice.captionField->GetShownText();
        }
    }
    // The key follows the caption, so that a "CF" inside the caption is no key.
    const std::size_t from = quote == std::wstring::npos ? 0 : text.find(L'\'', quote + 1);
    // An opening quote that is never closed leaves npos here, so such an entry gets neither
    // caption nor key.
    if (from != std::wstring::npos) {
        // "CF" counts only with two more characters behind it, which keeps the key at exactly two
        // characters.
        if (const std::size_t cf = text.find(L"CF", from); cf != std::wstring::npos && cf + 4 <= text.size()) {
            choice.key = text.substr(cf + 2, 2);
            std::replace(choice.key.begin(), choice.key.end(), L'F', L'K');
        }
    }
    return choice;
}

// The control field of a choice: the keyword-2019 entry that starts as the choice text does names it
// after "&".
xfFieldModel* ControlFieldOf(xfFieldModel& group, const std::wstring& choiceText, xfFormatModel* format) {
    // The match below needs two characters to compare, and the field lookup needs a format.
    if (format == nullptr || choiceText.size() < 2) {
        return nullptr;
    }
    std::vector<xfAttribute*> entries;
    (void)group.CollectAttributes(kKeywordControlField, entries);
    for (const xfAttribute* entry : entries) {
        const std::wstring& text = entry->value;
        // Entries pair up by their first two characters: the choice "01 'Copy'" finds the entry
        // "01 &CTL1" and so the field CTL1. The digits are compared as text, so "1 " and "01" do
        // not match.
        if (text.compare(0, 2, choiceText, 0, 2) != 0) {
            continue;
        }
        // A matching entry without "&" does not end the search; the first one that names a field
        // does, even if that field is not found.
        const std::size_t amp = text.find(L'&');
        if (amp != std::wstring::npos) {
            return format->FindField(text.substr(amp + 1), false);
        }
    }
    return nullptr;
}

// A caption field wins over the button's own text, even when its shown text is empty.
std::wstring GroupCaption(xfFieldModel* caption, xfFieldModel* own) {
    if (caption != nullptr) {
        return caption->GetShownText();
    }
    return own != nullptr ? own->GetShownText() : std::wstring();
}

} // namespace

std::wstring xfMnemonicCaption(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Worked through: ">Exit" becomes "&Exit", "a>>b" becomes "a>b", and "a > b" stays as it
        // is, as does a ">" at the very end. In a ">>" pair the extra step of i skips the second
        // sign, which would otherwise be taken for the start of a new mark.
        if (text[i] == L'>' && i + 1 < text.size()) {
            if (text[i + 1] == L'>') {
                out += L'>';
                ++i;
                continue;
            }
            if (text[i + 1] != L' ') {
                out += L'&';
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

xfGroupLayout xfComputeGroupLayout(int count, int width, int height, const std::wstring& options, bool push) {
    xfGroupLayout layout;
    // A field of no height still holds one row.
    const int h = std::max(1, height);
    count = std::max(0, count);
    const int numcol = OptionValue(options, L"*NUMCOL");
    // Without a usable "*NUMCOL", as many columns as the height needs, rounded up: 5 choices on 2
    // rows give 5 / 2 + 1 = 3 columns.
    layout.columns = numcol > 0 ? numcol : count / h + (count % h != 0 ? 1 : 0);
    // No choices would give 0 columns, and columns is a divisor below and in ColumnOf and RowOf.
    layout.columns = std::max(1, layout.columns);
    layout.gutter = 1;
    if (push) {
        const int gutter = OptionValue(options, L"*GUTTER");
        layout.gutter = gutter < 0 ? 3 : std::max(1, gutter);
        const int numrow = OptionValue(options, L"*NUMROW");
        // A "*NUMROW" of 0 still switches to filling by column, with rows raised to 1 because
        // ColumnOf and RowOf then divide by it.
        if (numrow >= 0) {
            layout.byColumn = true;
            layout.rows = std::max(1, numrow);
        }
    }
    if (!layout.byColumn) {
        // Rounded up as well: 5 choices in 3 columns need (5 + 2) / 3 = 2 rows. With no choices
        // this is 0, which does no harm, as rows is a divisor only when filling by column.
        layout.rows = (count + layout.columns - 1) / layout.columns;
    }
    // However many columns or however wide the gutter, a button keeps one column.
    layout.width = std::max(1, (width - (layout.columns - 1) * layout.gutter) / layout.columns);
    return layout;
}

// ---------------------------------------------------------------------------
// Radio and check buttons

// Shows the choice's caption, or hides the button with its group or its own field; false when hidden.
static bool ShowChoice(QAbstractButton& button, xfFieldViewport& viewport, const xfChoiceLink& link) {
    // The group's display state is tested along with the button's own, so hiding the group field
    // takes its buttons along, whatever their own conditions say.
    xfFieldModel* own = viewport.GetField();
    if (link.group->IsDisplayed() == 0 || own->IsDisplayed() == 0) {
        button.hide();
        viewport.SetShown(0);
        return false;
    }
    button.setText(QString::fromStdWString(xfMnemonicCaption(GroupCaption(link.caption, own))));
    // A radio or check button wears its group field's colours, as its group's push buttons do.
    QColor text;
    QColor background;
    if (xfGroupFieldColours(*link.group, viewport.GetFieldFormat(), text, background)) {
        QPalette palette = button.palette();
        palette.setColor(button.foregroundRole(), text);
        palette.setColor(button.backgroundRole(), background);
        button.setPalette(palette);
        button.setAutoFillBackground(true);
    }
    button.show();
    viewport.SetShown(1);
    return true;
}

xfRadioButtonControl::xfRadioButtonControl(QWidget* parent) : QRadioButton(parent) {
    SetWindow(this);
    // Exclusion comes from the group's own button group, never from the buttons sharing a window.
    setAutoExclusive(false);
}

int xfRadioButtonControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    (void)CreateController();
    return 1;
}

void xfRadioButtonControl::SetChoice(const xfChoiceLink& link) {
    m_link = link;
    CheckFromGroupValue();
}

// A blank group value reads as 0, so choice number 0 is ruled out; otherwise an entry without a
// number would be checked whenever nothing is selected.
void xfRadioButtonControl::CheckFromGroupValue() {
    if (m_link.group != nullptr) {
        setChecked(LeadingNumber(m_link.group->GetShownText()) == m_link.choice && m_link.choice != 0);
    }
}

int xfRadioButtonControl::UpdateState() {
    // The link arrives through SetChoice only after Create has succeeded; until then there is
    // nothing to show and the result is 0.
    if (m_link.group == nullptr || GetField() == nullptr) {
        return 0;
    }
    // Only a visible radio with a control field is checked against the group value again. One
    // without a control field keeps what SetChoice or the user last set.
    if (ShowChoice(*this, *this, m_link) && m_link.control != nullptr) {
        CheckFromGroupValue();
        const std::wstring& state = m_link.control->GetShownText();
        setEnabled(state == L"0" || state == L"1");
    }
    return 1;
}

xfCheckButtonControl::xfCheckButtonControl(QWidget* parent) : QCheckBox(parent) {
    SetWindow(this);
}

int xfCheckButtonControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    (void)CreateController();
    return 1;
}

int xfCheckButtonControl::UpdateState() {
    if (m_link.group == nullptr || GetField() == nullptr) {
        return 0;
    }
    if (ShowChoice(*this, *this, m_link) && m_link.control != nullptr) {
        const std::wstring& state = m_link.control->GetShownText();
        // Here the control field decides the check mark as well as availability. Another value
        // disables the box but leaves its mark as it was, and without a control field neither is
        // touched.
        if (state == L"0" || state == L"1") {
            setEnabled(true);
            setChecked(state == L"1");
        } else {
            setEnabled(false);
        }
    }
    return 1;
}

int xfCheckButtonControl::DoDataExchange(int save) {
    // Loading is left to UpdateState, and a box without a control field has nowhere to store its
    // own state; the group still counts it.
    if (save == 0 || m_link.control == nullptr) {
        return 1;
    }
    switch (checkState()) {
    case Qt::Checked:
        m_link.control->SetValue(L"1", true);
        m_link.control->SetChanged(true);
        break;
    case Qt::Unchecked:
        // An unavailable choice ("2" and above) keeps its value.
        if (m_link.control->GetShownText().compare(L"2") < 0) {
            m_link.control->SetValue(L"0", true);
        }
        m_link.control->SetChanged(true);
        break;
    // Neither on nor off, so the control field is left alone.
    case Qt::PartiallyChecked:
        break;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The group

xfGroupboxControl::xfGroupboxControl(QWidget* parent) : QWidget(parent) {
    SetWindow(this);
    // The frame is decoration: it takes no focus, and clicks pass through to whatever lies beneath
    // it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_radioGroup.setExclusive(true);
}

// Defined here because the header only forward-declares xfFieldModel, and destroying the vector of
// models needs the complete type.
xfGroupboxControl::~xfGroupboxControl() = default;

int xfGroupboxControl::Create(xfFieldModel* model, xfFormatViewport* view, int style) {
    // The style must be one of GroupStyle: nothing checks it, and GenerateButtons uses it as an
    // array index.
    m_style = style;
    if (!BindToView(model, view)) {
        return 0;
    }
    hide();
    // The buttons need the bound field, so they come after BindToView, and before the UpdateState
    // that first shows them.
    if (m_style != kFrame) {
        GenerateButtons(*view);
    }
    (void)UpdateState();
    return 1;
}

void xfGroupboxControl::GenerateButtons(xfFormatViewport& view) {
    xfFieldModel* group = GetField();
    // May be nullptr; the buttons are then made without control ids, caption fields or control
    // fields.
    auto* format = dynamic_cast<xfFormatModel*>(group->GetOwner());
    const int choiceKeyword = m_style == kPush ? kKeywordPushChoice : kKeywordChoice;
    const int optionsKeyword =
        m_style == kPush ? kKeywordPushOptions : (m_style == kRadio ? kKeywordRadioOptions : kKeywordCheckOptions);
    std::vector<xfAttribute*> choices;
    (void)group->CollectAttributes(choiceKeyword, choices);
    // The limit also bounds the index in the names below: "Radio199" fits easily in the 16
    // characters of the buffer.
    if (choices.size() > kMaxChoices) {
        choices.resize(kMaxChoices);
    }
    const xfAttribute* optionsEntry = group->FindAttribute(optionsKeyword);
    const std::wstring options = optionsEntry != nullptr ? optionsEntry->value : std::wstring();
    const xfGroupLayout layout = xfComputeGroupLayout(static_cast<int>(choices.size()), group->GetSizeX(),
                                                      group->GetSizeY(), options, m_style == kPush);
    // The buttons sit where the group's own rectangle sits: the same shift from the grid.
    xfPixelRect raw;
    view.GridToPixels({group->GetPosX(), group->GetPosY(), group->GetPosX() + group->GetSizeX(),
                       group->GetPosY() + group->GetSizeY()},
                      raw, kGridToPixels | kGridNoMargin);
    // If the group's rectangle starts 4 pixels right of where the grid puts it, dx is 4 and each
    // cell moves by the same 4.
    const xfPixelRect& placed = group->GetPixelRect();
    const int dx = placed.left - raw.left;
    const int dy = placed.top - raw.top;
    // Counts the buttons actually made, not the entries read, so an entry whose button fails
    // leaves no gap in the layout.
    int placedCount = 0;
    for (std::size_t index = 0; index < choices.size(); ++index) {
        const xfAttribute& entry = *choices[index];
        const Choice choice = ParseChoice(entry.value, format);
        // The button gets a raw pointer to this model. On success the model moves into m_models
        // and its address stays the same; on failure the button goes out of scope first, so it
        // never outlives its model.
        auto model = std::make_unique<xfFieldModel>();
        static const wchar_t* const kNames[] = {L"", L"Push%d", L"Radio%d", L"Chek%d"};
        wchar_t name[16];
        std::swprintf(name, 16, kNames[m_style], static_cast<int>(index));
        model->SetName(name);
        model->SetComponentKind(m_style == kPush ? 3 : (m_style == kRadio ? 4 : 5));
        model->SetExtendedStyle(0);
        model->SetFormatDisplayed(1);
        model->SetDisplayed(1);
        model->SetOwner(group->GetOwner());
        model->SetParentModel(group->GetParentModel());
        if (format != nullptr) {
            model->SetControlId(format->NextSequence());
        }
        // Each push button is a tab stop, but of radio or check buttons only the first one placed.
        // Should that one fail to be created, placedCount is still 0 and the next takes over the
        // role.
        const bool tabStop = m_style == kPush || placedCount == 0;
        model->SetWindowStyle(model->GetWindowStyle() | (tabStop ? kTabStopStyle : 0u));
        // A choice with a condition shows (push) or hides (radio, check) while it holds; a choice without
        // one is always shown: a "D" or "ND" entry without a condition would hide it for good.
        if (!entry.condition.empty()) {
            model->AddAttribute(std::make_unique<xfAttribute>(
                kKeywordDisplayEntry, L"T(" + entry.condition + (m_style == kPush ? L");R(D);E()" : L");R(ND);E()")));
        }
        const int c = layout.ColumnOf(placedCount);
        const int r = layout.RowOf(placedCount);
        // Stepping by width plus gutter: with width 8 and gutter 3, columns 0, 1 and 2 start 0, 11
        // and 22 characters from the group's left edge.
        const int left = group->GetPosX() + (layout.width + layout.gutter) * c;
        xfPixelRect cell;
        view.GridToPixels({left, group->GetPosY() + r, left + layout.width, group->GetPosY() + r + 1}, cell,
                          kGridToPixels | kGridNoMargin);
        cell = {cell.left + dx, cell.top + dy, cell.right + dx - 1, cell.bottom + dy - 1};
        if (m_style != kPush) {
            cell.right += 3;
        }
        model->SetPixelRect(cell);
        // A radio or check button marks its mnemonic each time it shows its caption: converting it here
        // too would turn ">>" into ">" and then into "&".
        model->SetValue(m_style == kPush ? xfMnemonicCaption(choice.caption) : choice.caption, false);
        if (m_style == kPush && !choice.key.empty()) {
            // An entry with "CF12" has the key "12" and gets "T();R(12=1);E(SUBMIT)".
            model->AddAttribute(
                std::make_unique<xfAttribute>(kKeywordKeyAction, L"T();R(" + choice.key + L"=1);E(SUBMIT)"));
        }
        bool made = false;
        if (m_style == kPush) {
            auto button = std::make_unique<xfButtonControl>();
            button->SetGroupField(group, choice.number);
            button->SetCaptionField(choice.captionField);
            if (button->Create(model.get(), &view) != 0) {
                xfButtonControl* raw = button.get();
                // A click marks its button only: the mark of an earlier click on a kept screen goes.
                QObject::connect(raw, &QPushButton::clicked, this, [this, raw] {
                    // With at most one mark left, the scan in DoDataExchange finds the button
                    // clicked last and not merely the first in the list.
                    for (const auto& other : m_push) {
                        other->SetPressed(other.get() == raw);
                    }
                });
                m_push.push_back(std::move(button));
                made = true;
            }
        } else if (m_style == kRadio) {
            auto button = std::make_unique<xfRadioButtonControl>();
            if (button->Create(model.get(), &view) != 0) {
                button->SetChoice({group, choice.number, ControlFieldOf(*group, entry.value, format),
                                   choice.captionField});
                // The button group only handles exclusion; m_radio owns the button.
                m_radioGroup.addButton(button.get());
                m_radio.push_back(std::move(button));
                made = true;
            }
        } else {
            auto button = std::make_unique<xfCheckButtonControl>();
            if (button->Create(model.get(), &view) != 0) {
                button->SetChoice({group, choice.number, ControlFieldOf(*group, entry.value, format),
                                   choice.captionField});
                m_check.push_back(std::move(button));
                made = true;
            }
        }
        if (made) {
            m_models.push_back(std::move(model));
            ++placedCount;
        }
    }
}

int xfGroupboxControl::UpdateState() {
    update();
    // Create builds buttons of a single style, so at most one of the three lists has entries; for
    // a frame all are empty and the last loop does nothing.
    if (!m_radio.empty()) {
        for (const auto& button : m_radio) {
            (void)button->UpdateState();
        }
    } else if (!m_check.empty()) {
        for (const auto& button : m_check) {
            (void)button->UpdateState();
        }
    } else {
        for (const auto& button : m_push) {
            (void)button->UpdateState();
        }
    }
    if (m_style == kFrame) {
        return xfFieldViewport::UpdateState();
    }
    // The group's own window stays hidden for the choice styles, so paintEvent's frame appears for
    // style 0 only.
    hide();
    return 1;
}

int xfGroupboxControl::DoDataExchange(int save) {
    xfFieldModel* group = GetField();
    if (save == 0 || group == nullptr) {
        return 1;
    }
    update();
    // Stays 0 when nothing is checked or pressed, and that 0 is written to the group field.
    int value = 0;
    if (!m_radio.empty()) {
        for (const auto& button : m_radio) {
            (void)button->DoDataExchange(1);
        }
        for (const auto& button : m_radio) {
            if (button->isChecked()) {
                value = button->GetChoice();
                break;
            }
        }
    } else if (!m_check.empty()) {
        for (const auto& button : m_check) {
            (void)button->DoDataExchange(1);
            // A check group stores how many boxes are checked, not which: choices 1 and 3 checked
            // give 2. Which ones is recorded in the control fields by the call above.
            value += button->isChecked() ? 1 : 0;
        }
    } else if (!m_push.empty()) {
        for (const auto& button : m_push) {
            if (button->IsPressed()) {
                value = button->GetChoice();
                break;
            }
        }
    } else {
        // A plain frame has no buttons, and its field must keep its caption text.
        return 1;
    }
    const std::wstring text = std::to_wstring(value);
    // Compared before SetValue replaces the old value. The test is on text, so a shown "01"
    // differs from "1" and the keyword entries are applied.
    if (text != group->GetShownText()) {
        group->ApplyKeywordEntries(GetFieldFormat(), 1);
    }
    group->SetValue(text, true);
    // Marked on every save, even when the value is the same as before.
    group->SetChanged(true);
    return 1;
}

void xfGroupboxControl::paintEvent(QPaintEvent* /*event*/) {
    xfFieldModel* field = GetField();
    if (field == nullptr || GetFieldFormat() == nullptr) {
        return;
    }
    QPainter painter(this);
    const QString caption = QString::fromStdWString(field->GetShownText()).trimmed();
    const QFontMetrics metrics(font());
    const QRect r = rect().adjusted(1, 0, -1, -1);
    // Half the font height puts the top edge level with the middle of the caption.
    const int line = metrics.height() / 2;
    const int captionStart = r.left() + 5;
    // For a caption 40 pixels wide and r.left() of 1, the text runs from 11 to 51, while the top
    // line stops at 6 and resumes at 1 + 40 + 5 + 7 = 53.
    const int captionEnd = caption.isEmpty() ? captionStart : r.left() + metrics.horizontalAdvance(caption) + 5;
    // An etched frame: a dark line with a light one beside it, open where the caption sits.
    const auto frame = [&](const QColor& colour, int inset) {
        painter.setPen(colour);
        const int left = r.left() + inset;
        const int top = line + inset;
        // One pixel is held back on the right and bottom so that the light line, drawn with inset
        // 1, still falls inside r.
        const int right = r.right() - 1 + inset;
        const int bottom = r.bottom() - 1 + inset;
        painter.drawLine(captionStart, top, left, top);
        painter.drawLine(left, top, left, bottom);
        painter.drawLine(left, bottom, right, bottom);
        painter.drawLine(right, bottom, right, top);
        // The limit keeps a caption wider than the box from drawing the line past the right edge.
        painter.drawLine(right, top, std::min(right, captionEnd + 7), top);
    };
    frame(palette().color(QPalette::Mid), 0);
    frame(palette().color(QPalette::Light), 1);
    if (!caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(r.left() + 10, 0, metrics.horizontalAdvance(caption) + 2, metrics.height()),
                         Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, caption);
    }
}

// Only constructs the object; it has no field, style or buttons until xfCreateGroupWindow is
// called on it.
std::unique_ptr<xfBaseViewport> xfNewGroupbox(xfFieldModel& /*field*/, xfFormatViewport& /*view*/) {
    return std::make_unique<xfGroupboxControl>();
}

void xfCreateGroupWindow(xfBaseViewport& group, xfFieldModel& field, xfFormatViewport& view, int style) {
    // Any other kind of viewport is left untouched. The result of Create is dropped, so a failed
    // bind is not reported to the caller.
    if (auto* box = dynamic_cast<xfGroupboxControl*>(&group)) {
        (void)box->Create(&field, &view, style);
    }
}
