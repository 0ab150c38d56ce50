/*
 * Runs a popup calculator for one field and hands the result to a receiver or the field's edit
 * control. Buttons and typed keys meet in OnChar, which builds the number as text in m_display; an
 * operator moves it to the accumulator, and Compute joins the two. Operands are read back from the
 * display text, so a calculation goes on with the digits shown, at most ten decimals after a
 * result. Enter or a click elsewhere ends in ApplyResult, which works once per popup, while Escape
 * discards the result.
 */
#include "xfCalcolatrice.h"

#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfPlainText.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace {

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

// The display text of a number: plain digits, the separator before the decimals, no exponent.
std::wstring DisplayOf(double value, wchar_t separator) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%.10f", value);
    std::wstring text(buffer);
    if (text.find(L'.') != std::wstring::npos) {
        // The number 3 arrives as "3.0000000000" and loses its zeros, then its point; 2.5 ends as
        // "2.5".
        text.erase(text.find_last_not_of(L'0') + 1);
        if (text.back() == L'.') {
            text.pop_back();
        }
    }
    // A tiny negative number such as -0.00000000001 rounds to zero but keeps its sign.
    if (text == L"-0") {
        text = L"0";
    }
    for (wchar_t& c : text) {
        if (c == L'.') {
            c = separator;
        }
    }
    return text;
}

// A comma counts as the decimal point whatever the separator is, and text without a number gives
// 0.
double NumberOf(std::wstring text, wchar_t separator) {
    for (wchar_t& c : text) {
        if (c == separator || c == L',') {
            c = L'.';
        }
    }
    return std::wcstod(text.c_str(), nullptr);
}

} // namespace

// With no decimals the fraction is cut, so 7.9 gives 7; with decimals it is rounded, so 7.126 with
// two gives 7.13. On refusal out is left empty.
bool xfCalculatorResultText(const std::wstring& display, wchar_t separator, int length, int decimals,
                            std::wstring& out) {
    out.clear();
    std::wstring text = display;
    if (decimals <= 0) {
        // Cut where the display writes its decimals, whichever the user's separator is.
        const std::size_t at = text.find(separator);
        if (at != std::wstring::npos) {
            text.erase(at);
        }
    }
    const double value = NumberOf(text, separator);
    if (!std::isfinite(value) || length <= 0 || length > 63) {
        return false;
    }
    wchar_t buffer[96];
    std::swprintf(buffer, 96, L"%*.*f", length, std::max(decimals, 0), value);
    std::wstring formatted(buffer);
    const std::size_t first = formatted.find_first_not_of(L' ');
    formatted.erase(0, first == std::wstring::npos ? formatted.size() : first);
    // Whole digits the field holds: a result with more is refused, never cut.
    const std::size_t start = !formatted.empty() && formatted[0] == L'-' ? 1 : 0;
    const std::size_t point = formatted.find(L'.');
    const std::wstring integer =
        formatted.substr(start, (point == std::wstring::npos ? formatted.size() : point) - start);
    // A lone 0 before the point takes no room, so 0.25 fits a field of length 2 with 2 decimals.
    const int whole = integer == L"0" ? 0 : static_cast<int>(integer.size());
    // Length 5 with 2 decimals leaves three whole digits. The count follows the rounding: 999.999
    // has become 1000.00 and is refused, while -999.99 passes, as the sign is not counted.
    if (whole > length - std::max(decimals, 0)) {
        return false;
    }
    out = formatted;
    return true;
}

xfCalcolatrice::xfCalcolatrice(xfFieldModel& field, xfEditControl* edit, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_field(field), m_edit(edit) {
    // The popup deletes itself once closed, so no pointer to it may be used past that; the field
    // must outlive it, since hiding still uses the field.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(this);
    m_label = xfPlainLabel(new QLabel(this));
    m_label->setObjectName(QStringLiteral("display"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->setFrameShape(QFrame::Panel);
    m_label->setFrameShadow(QFrame::Sunken);
    m_label->setMinimumWidth(140);
    grid->addWidget(m_label, 0, 0, 1, 4);
    const QString separator = QString(QChar(GetDecimalSeparator()));
    const QString keys[5][4] = {
        {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("/")},
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("*")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("-")},
        {QStringLiteral("0"), separator, QStringLiteral("%"), QStringLiteral("+")},
        {QStringLiteral("C"), QStringLiteral("\u2190"), QStringLiteral("="), QString()}};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString key = keys[row][column];
            if (key.isEmpty()) {
                continue;
            }
            auto* button = new QPushButton(key, this);
            // The keyboard focus stays off the buttons, so typing goes on reaching keyPressEvent
            // after one is clicked.
            button->setFocusPolicy(Qt::NoFocus);
            button->setFixedSize(32, 26);
            connect(button, &QPushButton::clicked, this, [this, key] {
                if (key == QStringLiteral("C")) {
                    m_display = L"0";
                    m_accumulator = 0;
                    m_pending = 0;
                    m_startNew = true;
                    Refresh();
                } else if (key == QStringLiteral("\u2190")) {
                    OnChar(L'\b');
                } else if (key == QStringLiteral("=")) {
                    Compute();
                } else {
                    OnChar(key.at(0) == QChar(GetDecimalSeparator()) ? L'.' : key.at(0).unicode());
                }
            });
            grid->addWidget(button, row + 1, column);
        }
    }
    Refresh();
}

xfCalcolatrice::~xfCalcolatrice() = default;

wchar_t xfCalcolatrice::GetDecimalSeparator() {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const wchar_t separator = environment != nullptr ? environment->GetDecimalSeparator() : L'\0';
    return separator != L'\0' ? separator : L'.';
}

void xfCalcolatrice::SetBeepHook(std::function<void()> beep) {
    BeepHook() = std::move(beep);
}

void xfCalcolatrice::Beep() {
    if (BeepHook()) {
        BeepHook()();
    } else {
        QApplication::beep();
    }
}

void xfCalcolatrice::OnChar(wchar_t ch) {
    const wchar_t separator = GetDecimalSeparator();
    // Either character is written as the user's separator. At the start of a number it gives "0"
    // and the separator; a second one in the same number is refused.
    if (ch == L'.' || ch == separator) {
        if (m_startNew) {
            m_display = L"0";
            m_startNew = false;
        } else if (m_display.find(separator) != std::wstring::npos) {
            Beep();
            return;
        }
        m_display += separator;
    } else if (ch >= L'0' && ch <= L'9') {
        if (m_startNew || m_display == L"0") {
            m_display.clear();
            m_startNew = false;
        }
        m_display += ch;
    } else if (ch == L'\b') {
        if (!m_startNew && !m_display.empty()) {
            m_display.pop_back();
        }
        if (m_display.empty() || m_display == L"-") {
            m_display = L"0";
        }
    } else if (ch == L'%') {
        const double value = NumberOf(m_display, separator);
        // With an operation pending the percentage is of the accumulator: 200 + 10 % puts 20 in
        // the display and = then gives 220. Without one, 10 % gives 0.1.
        m_display = DisplayOf(m_pending != 0 ? m_accumulator * value / 100.0 : value / 100.0, separator);
        m_startNew = false;
    } else if (ch == L'+' || ch == L'-' || ch == L'*' || ch == L'/') {
        Operator(ch);
    } else if (ch == L'=' || ch == L'\r') {
        Compute();
    } else {
        Beep();
        return;
    }
    Refresh();
}

// The pending operation is finished first, so a chain runs from left to right without precedence:
// 2 + 3 * 4 gives 5, then 20.
void xfCalcolatrice::Operator(wchar_t op) {
    Compute();
    m_accumulator = NumberOf(m_display, GetDecimalSeparator());
    m_pending = op;
    m_startNew = true;
}

void xfCalcolatrice::Compute() {
    // With nothing pending the display stands, so pressing = twice, or the further call from
    // ApplyResult, does not repeat the operation.
    if (m_pending == 0) {
        return;
    }
    const double value = NumberOf(m_display, GetDecimalSeparator());
    double result = m_accumulator;
    switch (m_pending) {
    case L'+':
        result += value;
        break;
    case L'-':
        result -= value;
        break;
    case L'*':
        result *= value;
        break;
    default:
        // Only division reaches this branch. A zero divisor beeps and leaves 0 as the result
        // instead of an infinity.
        if (value == 0.0) {
            Beep();
            result = 0.0;
        } else {
            result /= value;
        }
        break;
    }
    m_pending = 0;
    m_accumulator = result;
    m_display = DisplayOf(result, GetDecimalSeparator());
    m_startNew = true;
    Refresh();
}

void xfCalcolatrice::Refresh() {
    if (m_label != nullptr) {
        m_label->setText(QString::fromStdWString(m_display));
    }
}

void xfCalcolatrice::ApplyResult() {
    // Enter calls this and then close(), whose hideEvent calls it again; the flag lets the first
    // call alone do the work, even when that call refused the result.
    if (!m_firstClose) {
        return;
    }
    m_firstClose = false;
    // Finishes a pending operation, so 12 + 3 and Enter hands over 15.
    Compute();
    std::wstring text;
    if (!xfCalculatorResultText(m_display, GetDecimalSeparator(), m_field.GetLength(), m_field.GetDecimals(),
                                text)) {
        Beep();
        return;
    }
    std::wstring shown;
    m_field.FormatForDisplay(shown, text);
    // A receiver takes the formatted text as it is, and the edit control and the field are then
    // left alone here.
    if (m_receiver) {
        m_receiver(shown);
        return;
    }
    if (m_edit == nullptr) {
        return;
    }
    if (const za400EnvironmentControl* environment = xfGetEnvironment()) {
        if (const wchar_t thousands = environment->GetThousandsSeparator(); thousands != L'\0') {
            std::erase(shown, thousands);
        }
    }
    m_edit->setText(QString::fromStdWString(shown));
    m_edit->SetChanged(true);
    // A result is the user's change of the field, as typing is: its change indicators come on.
    m_field.ApplyKeywordEntries(dynamic_cast<xfFormatModel*>(m_field.GetOwner()), 1);
    (void)m_edit->StoreValue();
}

void xfCalcolatrice::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->key() != Qt::Key_Escape) {
            ApplyResult();
        } else {
            // Clearing the flag before close() makes hideEvent hand nothing over.
            m_firstClose = false;
        }
        close();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        OnChar(L'\b');
        return;
    }
    const QString text = event->text();
    // Keys that give no text, such as Shift alone, go on to QFrame.
    if (!text.isEmpty()) {
        OnChar(text.at(0).unicode());
        return;
    }
    QFrame::keyPressEvent(event);
}

void xfCalcolatrice::hideEvent(QHideEvent* event) {
    // Closing by a click elsewhere hands the result over too.
    ApplyResult();
    QFrame::hideEvent(event);
}
