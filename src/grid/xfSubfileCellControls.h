#pragma once
// The subfile grid's cell controls: the delegate that edits and paints every cell by its control id (the
// composed style's kCellControlRole), the editors of input cells (10004 line, 10007 masked line, 10005
// drop-down list), the painter of image cells (10006: graphs, value graphs, pictures of the host's resource
// containers and downloaded pictures) and the tips of headings (10009) and image cells.
//
// Typing follows the field's case rule; a cell left with a text is validated by its column's field: a
// refused text shows the field's own message in a stop box (once the focus change has finished), the cell
// is emptied and made current again, and nothing is stored; a valid text of a right-adjusted field (CHECK
// RZ or RB) is reformatted and stored into the record's own field. A drop-down list closed on a field whose
// CHECK(ER) holds for the record stores its choice and presses Enter.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>
#include <string>
#include <string_view>

class QHelpEvent;
class QPainter;
class xfFieldModel;
class xfFormatModel;
class xfSubfileControl;

// What decides whether a left cell is validated: the field-change flag (set while a field's change notice
// is handled: no cell is validated then) and the cursor name each format keeps ("<format><field><record>"
// of the cell last reported to it: leaving the cell it names is no real leave). Both are user-interface
// thread state.
void xfSetFieldChangeFlag(bool on);
[[nodiscard]] bool xfGetFieldChangeFlag();
void xfSetOwnerCursorName(const xfFormatModel* owner, std::wstring name);
[[nodiscard]] std::wstring xfGetOwnerCursorName(const xfFormatModel* owner);

// The case rule of a typed character: a field that does not allow lower case (no CHECK(LC)) takes the
// character's upper-case form; digits and signs are unchanged. No field: unchanged.
[[nodiscard]] wchar_t xfApplyUpperCaseRule(const xfFieldModel* field, wchar_t c);

// The field whose case rule a typed key of a cell follows: the record's own copy (nullptr when the record
// has none) or, with columnFallback, the column's field when the record has no copy.
[[nodiscard]] xfFieldModel* xfCellCaseField(const xfSubfileControl& grid, int row, int column,
                                            bool columnFallback);

// A line editor of the grid's input cells that applies the case rule to each typed character.
class xfSubfileEditControl : public QLineEdit {
public:
    xfSubfileEditControl(xfSubfileControl& grid, int row, int column, QWidget* parent);
    // 1 when the case rule would change the character, else 0.
    [[nodiscard]] int NeedsUpperCase(wchar_t c) const;
    [[nodiscard]] int GetRow() const { return m_row; }
    [[nodiscard]] int GetColumn() const { return m_column; }
    // Set once a left text was refused: the same text is not refused twice.
    [[nodiscard]] bool IsRefused() const { return m_refused; }
    void SetRefused(bool refused) { m_refused = refused; }
    [[nodiscard]] virtual bool IsMasked() const { return false; }
    // The text the cell stores: the masked editor's whole text, prompts included.
    [[nodiscard]] virtual std::wstring CellText() const { return text().toStdWString(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The field whose case rule applies.
    [[nodiscard]] virtual xfFieldModel* CaseField() const;

    xfSubfileControl& m_grid;
    int m_row;
    int m_column;
    bool m_refused = false;
};

// The masked editor of date cells and of column-separator cells: the field's mask with its prompt
// character; leaving it always validates.
class xfSubfileMaskEditControl final : public xfSubfileEditControl {
public:
    xfSubfileMaskEditControl(xfSubfileControl& grid, int row, int column, QWidget* parent,
                             const std::wstring& mask, wchar_t prompt);
    [[nodiscard]] bool IsMasked() const override { return true; }
    [[nodiscard]] std::wstring CellText() const override;
    [[nodiscard]] wchar_t GetPrompt() const { return m_prompt; }

private:
    wchar_t m_prompt;
};

// The drop-down list of a cell with a value list ("\n" after every choice). Typed characters search the
// choices; closing the list on a field ready for auto-enter stores the choice and presses Enter.
class xfSubfileComboControl final : public QComboBox {
public:
    xfSubfileComboControl(xfSubfileControl& grid, int row, int column, QWidget* parent,
                          const std::wstring& choices);

    // The choice the typed text selects (Algorithm of the kit's search): its position, or -1 with `match`
    // empty. Choices are compared with case on the shorter length; a choice that is a leading part of the
    // typed text is remembered (the last such wins); without `exact`, the first choice that begins with
    // the typed text ignoring case is the fallback.
    static int FindStringInChoiceList(std::wstring& match, std::wstring_view typed, std::wstring_view choices,
                                      bool exact);
    // The list lost the focus: it closes, the text chosen stays.
    void OnListKillFocus();
    // The list closed: auto-enter stores and presses Enter, otherwise the cell is only refreshed.
    void OnListClosed();
    [[nodiscard]] const std::wstring& GetTypedText() const { return m_typed; }
    [[nodiscard]] int GetRow() const { return m_row; }
    [[nodiscard]] int GetColumn() const { return m_column; }
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    xfSubfileControl& m_grid;
    int m_row;
    int m_column;
    std::wstring m_choices;
    std::wstring m_typed;
    // The key that opened the editor comes first and follows the cell's own field.
    bool m_openingKey = true;
    bool m_closing = false;
};

// The image cell's painter and tips.
class xfSubfileImageControl {
public:
    // Draws what the cell's text names into rect: true when a graph or a picture was drawn (or is the
    // cell's whole content), false when the cell is to show its text.
    static bool Draw(QPainter& painter, const QRect& rect, xfSubfileControl& grid, int row, int column);
    // The graph of a "*<kind>;..." text in the rectangle.
    static void DrawGraph(QPainter& painter, const QRect& rect, xfFieldModel& cellField);
    // The tip of an image cell at a point of the cell (x from the cell's left): lines joined by "\n".
    [[nodiscard]] static std::wstring ToolTipText(xfSubfileControl& grid, int row, int column, int x,
                                                  const QRect& rect);
    // The extensions of drawable pictures.
    [[nodiscard]] static bool IsPictureExtension(std::wstring_view extension);
};

// The heading cell's tip.
class xfSubfileHeaderControl {
public:
    // The column field's keyword text, "//" shown as " "; empty: no tip.
    [[nodiscard]] static std::wstring ToolTipText(xfSubfileControl& grid, int column);
    [[nodiscard]] static bool HasToolTip(xfSubfileControl& grid, int column) {
        return !ToolTipText(grid, column).empty();
    }
    // Where the tip goes (global coordinates): centred on the heading cell, its bottom 5 pixels above the
    // pointer; text size plus 6 by 4.
    [[nodiscard]] static QRect TipRect(const QRect& cell, const QPoint& pointer, const QSize& textSize);
};

// The local copy of a cell's object once it has arrived in the objects cache (the file is there and no
// request for it is still out, or its ready marker is): its path in `local`. A copy already there is used
// as it is, without asking for it again.
bool xfCellObjectArrived(const std::wstring& reference, const std::wstring& library, std::wstring& local);

// The grid's delegate: paints every cell and makes the editor of an input cell by its control id.
class xfSubfileCellDelegate final : public QStyledItemDelegate {
public:
    explicit xfSubfileCellDelegate(xfSubfileControl& grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // A click on a check-box cell toggles its record's value (the grid's OnClickedButtonRowCol).
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The text of the last tip shown (plain), for the tests.
    [[nodiscard]] const QString& GetLastTip() const { return m_lastTip; }
    [[nodiscard]] const QRect& GetLastTipRect() const { return m_lastTipRect; }

    // Leaving a cell's editor (the editor's text into its record): true when the kit's store may follow.
    bool LeaveEditCell(xfSubfileEditControl& editor) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ShowHeadingTip(QHelpEvent& event);
    void ShowTip(const QString& text, const QRect& place, const QPoint& pointer, QWidget* over);

    xfSubfileControl& m_grid;
    QString m_lastTip;
    QRect m_lastTipRect;
};
