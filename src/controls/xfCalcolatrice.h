#pragma once
// The popup calculator of numeric fields: a small popup under the field with a display and keys. Typed
// digits and operators go to the display; "." is the user's decimal separator and a second one is refused
// with a beep; any other character beeps. When the calculator closes, the pending result goes into the
// field once, as a value the field can hold: the integer part for a field without decimals, refused with a
// beep when it is too long for the field (never cut).
#include <QFrame>

#include <functional>
#include <string>

class QLabel;
class xfEditControl;
class xfFieldModel;

// The text a field of that length and decimals takes for the calculator's display text (which writes
// its decimals after `separator`); false when the value does not fit. Without decimals the integer part
// is taken as it stands, cut at the display's separator.
bool xfCalculatorResultText(const std::wstring& display, wchar_t separator, int length, int decimals,
                            std::wstring& out);

class xfCalcolatrice final : public QFrame {
public:
    // For an edit field; `edit` takes the result.
    xfCalcolatrice(xfFieldModel& field, xfEditControl* edit, QWidget* parent = nullptr);
    ~xfCalcolatrice() override;

    // A grid cell's result goes to this receiver instead (the cell's field formats and takes it).
    void SetResultReceiver(std::function<void(const std::wstring&)> receiver) {
        m_receiver = std::move(receiver);
    }

    // One typed character.
    void OnChar(wchar_t ch);
    // Finishes the pending operation and hands the result over (once).
    void ApplyResult();
    [[nodiscard]] std::wstring GetDisplay() const { return m_display; }
    [[nodiscard]] static wchar_t GetDecimalSeparator();

    // The beep; tests count them. Empty restores the system's.
    static void SetBeepHook(std::function<void()> beep);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Beep();
    void Operator(wchar_t op);
    void Compute();
    void Refresh();

    xfFieldModel& m_field;
    xfEditControl* m_edit = nullptr;
    std::function<void(const std::wstring&)> m_receiver;
    QLabel* m_label = nullptr;
    std::wstring m_display = L"0";
    double m_accumulator = 0.0;
    wchar_t m_pending = 0;
    bool m_startNew = true;
    bool m_firstClose = true;
};
