#pragma once
// What an extended combo knows without a window of its own: the entries another field of the screen lists
// ("icons:code:text;" parts), the options of keyword 2311, the selection, the field value it writes and
// reads (one code, or several codes packed in slots of L characters) and the text it shows. The field
// control adds the edit window and the drop-down; the grid's extended combo cell reuses this part as it is,
// with its own window operations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class xfFieldModel;
class xfFormatModel;

inline constexpr int kKeywordExtendedComboOptions = 2311;
// The largest count of rows a drop-down shows, whatever its options ask.
inline constexpr int kExtendedComboMaxRows = 50;

// One entry of the list.
class xfMultiComboElement {
public:
    virtual ~xfMultiComboElement() = default;
    std::wstring code;
    std::wstring text;
    // Icon codes of five characters each, "%" and "£" already made "#".
    std::wstring image;
    int selected = 0;
};

class xfExtendedComboEditBase {
public:
    xfExtendedComboEditBase() = default;
    virtual ~xfExtendedComboEditBase();
    xfExtendedComboEditBase(const xfExtendedComboEditBase&) = delete;
    xfExtendedComboEditBase& operator=(const xfExtendedComboEditBase&) = delete;

    // Window side: the owner of the window supplies these (the base does nothing).
    virtual void OpenDropDownList(int show, xfFieldModel* field, xfFormatModel* format) {
        OpenComboList(show, field, format);
    }
    virtual void TakeFocus() {}
    // Whether one more row may be checked (the field's input length over L): the window's owner answers.
    virtual int CanSelectMore() { return 0; }
    virtual void AdjustFieldWidth() {}
    virtual void MarkChanged(int /*allowAutoEnter*/) {}
    virtual void OpenComboList(int /*show*/, xfFieldModel* /*field*/, xfFormatModel* /*format*/) {}
    // Repaints the control (its background, frame, arrow and text).
    virtual void PaintBackground() {}
    virtual void ResetSECBControl() {}
    virtual void SetUserChanged() { m_userChanged = true; }
    [[nodiscard]] virtual int IsUserChanged() const { return m_userChanged ? 1 : 0; }

    // Logic every user shares.
    virtual void SelectFromValue(xfFieldModel& field);
    [[nodiscard]] virtual int IsFieldProtected(xfFieldModel& field);
    [[nodiscard]] virtual int IsDefaultValue(xfFieldModel& field);
    virtual void SelectNextItem(xfFieldModel& field);
    virtual void SelectPreviousItem(xfFieldModel& field);
    virtual void MoveSelection(xfFieldModel& field);
    // The text shown in the control (forList 0), or one row per selected entry for the tooltip (1).
    virtual void BuildDisplayText(int forList);
    virtual void LoadEntries(xfFieldModel& field);

    // The options of the field's keyword 2311; `row` is the subfile row the list field is taken from (-1
    // outside a subfile).
    void ParseOptions(xfFieldModel& field, int row);
    // The value of the selection as the field receives it, stored as changed.
    void WriteValue(xfFieldModel& field);
    [[nodiscard]] std::wstring FormatValue(xfFieldModel* field) const;
    void SetItemSelected(int index, int value);
    [[nodiscard]] int HasSelection(xfFieldModel& field);
    void ClearSelection();
    void ClearEntries();
    // The rows of the drop-down in entry order, each handed to `add` with its selected state; the widest
    // row as `widthOf` measures it.
    int MeasureItems(const std::function<int(const std::wstring&)>& widthOf,
                     const std::function<void(const std::wstring&, int)>& add) const;
    // The row text of an entry, its code cut or padded to the longest code, trailing blanks removed.
    [[nodiscard]] std::wstring RowText(const xfMultiComboElement& entry) const;
    // Whether another row may be checked for a field of this input length.
    [[nodiscard]] int AllowsAnotherCheck(xfFieldModel* field) const;
    // Rows the drop-down shows: R, or the entries up to 10, at least 2.
    [[nodiscard]] int DropRowCount() const;

    [[nodiscard]] const std::vector<std::unique_ptr<xfMultiComboElement>>& GetEntries() const { return m_entries; }
    [[nodiscard]] const std::wstring& GetDisplayText() const { return m_displayText; }
    [[nodiscard]] const std::wstring& GetHeaderText() const { return m_headerText; }
    [[nodiscard]] bool IsSingleSelection() const { return m_single; }
    [[nodiscard]] bool IsShowCode() const { return m_showCode; }
    [[nodiscard]] bool IsShowText() const { return m_showText; }
    [[nodiscard]] bool IsHeaderMode() const { return m_header; }
    [[nodiscard]] bool IsFreeTyping() const { return m_freeTyping; }
    [[nodiscard]] bool IsCompact() const { return m_compact; }
    [[nodiscard]] int GetCodeLength() const { return m_codeLength; }
    [[nodiscard]] int GetWidthOption() const { return m_width; }
    [[nodiscard]] int GetVisibleRows() const { return m_visibleRows; }
    [[nodiscard]] xfFieldModel* GetListField() const { return m_listField; }
    [[nodiscard]] const xfMultiComboElement& GetTypedEntry() const { return m_typed; }

protected:
    // L as the value uses it: at least 1, at most the field's input length.
    [[nodiscard]] int SlotLength(xfFieldModel* field) const;
    [[nodiscard]] bool AnySelected() const;
    [[nodiscard]] std::size_t LongestCode(bool selectedOnly) const;

    std::wstring m_displayText;
    std::wstring m_headerText;
    bool m_hover = false;
    bool m_textPending = true;
    bool m_focus = false;
    bool m_resetting = false;
    bool m_compact = false;
    int m_codeLength = 1;
    int m_width = 0;
    int m_visibleRows = 0;
    xfMultiComboElement m_typed;
    bool m_userChanged = false;
    bool m_single = false;
    bool m_showCode = true;
    bool m_showText = true;
    bool m_header = false;
    bool m_freeTyping = false;
    std::vector<std::unique_ptr<xfMultiComboElement>> m_entries;
    xfFieldModel* m_listField = nullptr;
};
