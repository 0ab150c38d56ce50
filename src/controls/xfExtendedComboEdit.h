#pragma once
// A field whose value is chosen from rows another field of the screen lists (component code 53): a
// one-line box with a small drop arrow that drops the rows with check boxes (several codes packed in fixed
// slots) or radio marks (one code). It is read-only unless its options allow free typing; a click on the
// arrow, or the space bar, drops the list; in single selection a click beside the arrow, or Up and Down,
// steps to the next or previous row. The box draws its own face: frame, background, arrow (orange while
// something is chosen) and the chosen rows as code, text or both.
#include "xfExtendedComboEditBase.h"
#include "xfFieldViewport.h"

#include <QLineEdit>
#include <QPointer>

class xfExtendedComboBox;
class xfFormatViewport;

// The colours the box draws with (0xRRGGBB).
inline constexpr unsigned kExtendedComboFrame = 0xCAC291;    // RGB(202,194,145)
inline constexpr unsigned kExtendedComboFace = 0xFAFAF5;     // RGB(250,250,245)
inline constexpr unsigned kExtendedComboArrowSet = 0xFF8000; // RGB(255,128,0)
// The width of the arrow's strip at the right edge.
inline constexpr int kExtendedComboArrowWidth = 12;
// The longest tooltip, in characters.
inline constexpr int kExtendedComboToolTipMax = 1024;

class xfExtendedComboEdit final : public QLineEdit, public xfExtendedComboEditBase, public xfFieldViewport {
public:
    explicit xfExtendedComboEdit(QWidget* parent = nullptr);
    ~xfExtendedComboEdit() override;

    // Binds the model, reads the options, places the box (widened for the arrow) and shows the chosen
    // rows. 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfExtendedComboEdit*>(this); }
    void Reposition() override;
    int DoDataExchange(int save) override;
    int UpdateState() override;
    int RouteKeyMessage(int message, QEvent* event) override;
    int OnMouseLeave() override;

    // The window side of the shared part.
    void TakeFocus() override;
    int CanSelectMore() override;
    void AdjustFieldWidth() override;
    void MarkChanged(int allowAutoEnter) override;
    void OpenComboList(int show, xfFieldModel* field, xfFormatModel* format) override;
    void PaintBackground() override { update(); }
    void ResetSECBControl() override;

    // The open drop-down; nullptr when none is open.
    [[nodiscard]] xfExtendedComboBox* GetDropDown() const;
    // The tooltip: one row per chosen entry, cut at a row's end within 1024 characters, escaped so that
    // host text never shows as markup.
    [[nodiscard]] QString ToolTipText();
    // The display text shown now.
    [[nodiscard]] QString ShownText() const { return QString::fromStdWString(m_displayText); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ShowDisplayText();
    void CloseDropDown(bool pressEnter);
    [[nodiscard]] QColor BackgroundColour() const;
    void DrawArrow(QPainter& painter, const QRect& client);

    QPointer<xfExtendedComboBox> m_dropDown;
    QPointer<xfExtendedComboBox> m_stale;
};
