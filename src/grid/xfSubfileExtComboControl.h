#pragma once
// The extended combo cell of the subfile grid: a column whose field chooses its value from rows another
// field of the record lists (component code 53). The cell shows the chosen rows' text with a small drop
// arrow at its right edge (orange while something is chosen). A space, a click on the arrow, or any click
// in a cell of several choices drops the list; a cell of one choice steps to its next row on a click beside
// the arrow, and Up and Down step it without opening anything. Whatever is chosen goes at once into the
// record's own field, marked changed, and a field with automatic Enter presses Enter when its list closes.
// A record whose field is protected (PR in force) neither opens nor steps.
//
// The grid reaches the cell through the free functions at the end: its delegate creates the editor and
// paints the closed cell; the grid hands over the keys and clicks of an extended combo cell that is not
// being edited.
#include "xfExtendedComboBox.h"
#include "xfExtendedComboEditBase.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class xfFieldModel;
class xfSubfileControl;
class xfSubfileRow;

// The arrow's colour while something is chosen (0xRRGGBB of the host's 0x0080FF).
inline constexpr unsigned kExtComboCellArrowChosen = 0xFF8000;
// The strip at the cell's right edge that opens the list when clicked.
inline constexpr int kExtComboCellArrowStrip = 12;
// The rows a list shows when the field's options fix none.
inline constexpr int kExtComboCellMaxRows = 10;

// What a cell's extended combo knows, rebuilt for every cell it is drawn, clicked or opened for: the
// options and rows of the column's field for the cell's record, and the rows the record's value chooses.
class xfExtComboCellState : public xfExtendedComboEditBase {
public:
    // False when the cell has no record, column field or record field.
    bool Load(xfSubfileControl& grid, int row, int column);
    // The record's copy of the field, the column's field (its keywords and conditions) and the record.
    [[nodiscard]] xfFieldModel* GetCellField() const { return m_cellField; }
    [[nodiscard]] xfFieldModel* GetColumnField() const { return m_columnField; }
    [[nodiscard]] xfSubfileRow* GetSubfileRow() const { return m_subfileRow; }
    [[nodiscard]] bool AnyChosen() const { return AnySelected(); }
    // A cell is protected by its record: PR of the column's field in force for the record's indicators.
    [[nodiscard]] int IsFieldProtected(xfFieldModel& field) override;

protected:
    bool m_loading = false;
    xfFieldModel* m_cellField = nullptr;
    xfFieldModel* m_columnField = nullptr;
    xfSubfileRow* m_subfileRow = nullptr;
};

class xfSubfileExtComboControl final : public QWidget, public xfExtComboCellState {
public:
    // The control of one grid; with `editor` it is the cell's editor, placed over the cell by the view.
    xfSubfileExtComboControl(xfSubfileControl& grid, QWidget* parent, bool editor);
    ~xfSubfileExtComboControl() override;

    // Binds the control to a grid cell (the cell its next operations work on).
    void Init(int row, int column);
    [[nodiscard]] int GetRow() const { return m_row; }
    [[nodiscard]] int GetColumn() const { return m_column; }

    // The cell's state rebuilt from its record: the options and rows of the column's field for that
    // record, and the rows its value chooses. False when the cell has no record, field or record field.
    bool Rebuild();

    // What the grid hands over while the list is closed: a character typed on the cell (space opens the
    // list, every other character is dropped), a key (Up and Down step a cell of one choice) and the
    // release of a click at `point` (viewport coordinates) inside the cell's rectangle `cell`. True when
    // the control took it.
    bool OnGridChar(const QString& typed);
    bool OnGridKeyDown(int key);
    bool OnLButtonUp(const QPoint& point, const QRect& cell);

    // The list: opened below the cell's top (2 pixels above it), as wide as its widest row + 62 pixels;
    // refused for a protected record. 0 when it opened.
    int OpenList(int show);
    [[nodiscard]] bool IsListOpen() const { return m_list != nullptr; }
    [[nodiscard]] xfExtendedComboBox* GetListWindow() const { return m_list; }
    // The rows the open list shows at a time.
    [[nodiscard]] int GetVisibleRowCount() const { return m_shownRows; }

    // The base's operations as the grid cell answers them.
    int CanSelectMore() override;
    void MarkChanged(int allowAutoEnter) override;
    void OpenComboList(int show, xfFieldModel* field, xfFormatModel* format) override;
    void ResetSECBControl() override;

    // The record's field takes the composed value, marked changed (row change "C"); with `autoEnter`, a
    // field with automatic Enter in force for the record presses Enter. False when the grid went away
    // meanwhile (the answer to Enter may replace it).
    bool OnSelectionChanged(int autoEnter);
    // Steps (down) or back (up) with wrap-around; refused for a protected record.
    bool SelectNext();
    bool SelectPrevious();
    // The record's field is protected in this column (PR in force for its indicators).
    [[nodiscard]] bool IsRowProtected() const;
    // The text the cell shows for the rows chosen now.
    [[nodiscard]] QString ShownText() const { return QString::fromStdWString(m_displayText); }
    // The tip of the cell: the chosen rows, one a line, escaped (host text never shows as markup).
    [[nodiscard]] QString ToolTipText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // After a step: the value stored, the rows chosen again from it, the cell redrawn.
    bool StoreAndRedraw(int autoEnter);
    // The value the view's model reads back from the editor: the record's field as it stands, so that
    // committing the editor never stores anything of its own.
    void PublishValue();

    QPointer<xfSubfileControl> m_grid;
    bool m_editor = false;
    int m_row = 0;
    int m_column = 0;
    int m_shownRows = 0;
    QPointer<xfExtendedComboBox> m_list;
    QPointer<xfExtendedComboBox> m_stale;
};

// The grid's one control for the extended combo cells that are not being edited (made on first use).
[[nodiscard]] xfSubfileExtComboControl& xfGridExtComboControl(xfSubfileControl& grid);

// The delegate's editor of an extended combo cell (control id 10015).
[[nodiscard]] QWidget* xfCreateExtComboCellEditor(xfSubfileControl& grid, QWidget* parent, int row, int column);

// The closed extended combo of a grid cell painted into `cell`: the chosen rows' text and the arrow.
void xfPaintExtComboCell(QPainter& painter, const QRect& cell, xfSubfileControl& grid, int row, int column);

// The face of a closed extended combo: `text` left-aligned 4 pixels in and 2 down, drawn only when it fits
// the cell less 16 pixels; the arrow at the right edge, orange when `chosen`, else black.
void xfDrawExtComboFace(QPainter& painter, const QRect& cell, const QString& text, bool chosen,
                        const QColor& textColour);

// The grid's hand-over of a key press or a click release on its current extended combo cell while no
// editor is open: true when the cell took it.
bool xfExtComboCellKey(xfSubfileControl& grid, const QKeyEvent& event);
bool xfExtComboCellClick(xfSubfileControl& grid, const QMouseEvent& event);
