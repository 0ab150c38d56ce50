#pragma once
// Fields shown as buttons. A push-button field (component code 3), and every push button a button group
// makes, sends its function key when clicked, or sets the key's indicator and presses Enter when the
// screen has no such key; a check-box field (component code 5) stands for two values of its field.
#include "xfFieldViewport.h"

#include <QCheckBox>
#include <QColor>
#include <QPushButton>

#include <string>

class xfFieldModel;
class xfFormatModel;
class xfFormatViewport;

// The key number a push button's keyword-801 text names: its first two characters read as a decimal
// number, 0 when they are none.
[[nodiscard]] int xfButtonKeyNumber(const std::wstring& keywordText);

// The colours the buttons of a group wear: the group field's text and background colours, or the pair of
// its display attributes in force on the format's indicators (column separators aside). False without an
// environment.
bool xfGroupFieldColours(const xfFieldModel& group, xfFormatModel* format, QColor& text, QColor& background);

class xfButtonControl final : public QPushButton, public xfFieldViewport {
public:
    explicit xfButtonControl(QWidget* parent = nullptr);
    ~xfButtonControl() override;

    // Binds the model, places the button at the model's rectangle in the view's window and gives it its
    // caption: the shown text, else keyword 101's text, else the field's description, else "No Text".
    // 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfButtonControl*>(this); }
    void Reposition() override;
    int UpdateState() override;

    // A button a group made: the group's choice field and the button's choice number.
    void SetGroupField(xfFieldModel* group, int choice) {
        m_groupField = group;
        m_choice = choice;
    }
    [[nodiscard]] xfFieldModel* GetGroupField() const { return m_groupField; }
    [[nodiscard]] int GetChoice() const { return m_choice; }
    // The field whose shown text is the caption (a group's "&" caption); nullptr for the button's own.
    void SetCaptionField(xfFieldModel* field) { m_captionField = field; }
    [[nodiscard]] bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed) { m_pressed = pressed; }
    // The click: the window's OnButtonClick first, then the function key or Enter to the format.
    void OnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The record format whose keys the click looks up: the one the screen holds as its current format,
    // else the field's own.
    [[nodiscard]] xfFormatModel* KeyFormat() const;
    [[nodiscard]] bool IsInWindowFormat() const;
    // A generated button takes the group field's colours, or those of its display attributes in force.
    void ApplyGroupColours(QPalette& palette) const;

    xfFieldModel* m_groupField = nullptr;
    xfFieldModel* m_captionField = nullptr;
    int m_choice = 0;
    bool m_pressed = false;
    bool m_ownerDraw = false;
};

class xfCheckBoxControl final : public QCheckBox, public xfFieldViewport {
public:
    explicit xfCheckBoxControl(QWidget* parent = nullptr);
    ~xfCheckBoxControl() override;

    // Binds the model; the caption is keyword 102's text, the checked value the first of the field's value
    // list, the unchecked value its second (a blank when there is none). 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfCheckBoxControl*>(this); }
    void Reposition() override;
    int UpdateState() override;
    int DoDataExchange(int save) override;
    [[nodiscard]] const std::wstring& GetCheckedValue() const { return m_checkedValue; }
    [[nodiscard]] const std::wstring& GetUncheckedValue() const { return m_uncheckedValue; }

private:
    void OnClicked();
    void ShowModelState();

    std::wstring m_checkedValue;
    std::wstring m_uncheckedValue;
};
