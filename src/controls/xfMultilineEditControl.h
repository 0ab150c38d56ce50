#pragma once
// A notes field as a text box of several lines: editable for component code 45, a read-only text without a
// border for code 48. It keeps the field's input length on typing and pasting (the text box has no limit
// of its own), upper-cases unless the field allows lower case, moves on once when the field fills, and
// stores its text into the field model like the line edit. There is no validation on leaving and no
// auto-Enter.
#include "xfFieldViewport.h"

#include <QPlainTextEdit>

#include <string>

class xfFieldModel;
class xfFormatViewport;

class xfMultilineEditControl final : public QPlainTextEdit, public xfFieldViewport {
public:
    explicit xfMultilineEditControl(QWidget* parent = nullptr);
    ~xfMultilineEditControl() override;

    // Binds the model, places the box at the model's rectangle and shows the value; 0 without a model or a
    // window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    void UpdateFromModel();

    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfMultilineEditControl*>(this); }
    void Reposition() override;
    int CreateController() override;
    int DoDataExchange(int save) override;
    int StoreValue() override;
    // With the user's DisableSelMulti option the focus leaves the text unselected.
    void FocusAndSelectAll() override;
    // The input field's menu without put values, help topic, copy and paste.
    void BuildContextMenu(xfMenuItems& menu) override;
    // The menu's calendar and calculator entries of a numeric field open the input field's popups.
    void ShowCalendar() override;
    void ShowCalculator() override;
    [[nodiscard]] std::wstring GetServiceText() override { return toPlainText().toStdWString(); }
    // The most characters the box takes: the field's input length.
    [[nodiscard]] int GetMaxLength() const { return m_maxLength; }

protected:
    void ShowModelValue() override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The marks of what the field offers: red commands, green links.
    void paintEvent(QPaintEvent* event) override;

private:
    void OnEnChange();
    // A popup's result becomes the text and is stored.
    void TakePopupText(const std::wstring& text);
    // The characters that still fit, counting the selection the input replaces.
    [[nodiscard]] int Room() const;
    [[nodiscard]] QString Cased(const QString& text) const;
    [[nodiscard]] bool IsReadOnlyText() const;

    int m_maxLength = 1;
    bool m_typing = false;
    bool m_notYetAdvanced = true;
};
