#pragma once
// The drop-down of an extended combo: a popup frame holding a list of the owner's rows, each with its icon
// strip, a check box (several choices) or a radio mark (one choice) and its text. A click toggles the row
// under it; in single selection the release closes the list, in multiple selection the list stays open for
// more. Right click checks every row, or unchecks them when all were checked. Space toggles the current
// row; a letter moves to the next row that begins with it. The check states belong to the owner, which
// hears each toggle; closing the list (a click outside, Escape, Enter, or a pick in single selection)
// tells the owner once the list is gone.
#include <QFrame>

#include <functional>
#include <string>
#include <vector>

class QListView;
class xfExtendedComboEditBase;
class xfExtendedComboRows;

// The row face of the drop-down.
inline constexpr unsigned kExtendedComboRowFace = 0xEFEDDE; // RGB(239,237,222) as 0xRRGGBB

class xfExtendedComboBox final : public QFrame {
public:
    xfExtendedComboBox(xfExtendedComboEditBase* owner, QWidget* parent);
    ~xfExtendedComboBox() override;

    void AddItem(const std::wstring& text, int checked);
    // Stores the row's state and tells the owner.
    void SetItemChecked(int index, int checked);
    [[nodiscard]] int GetItemChecked(int index) const;
    void SetAllChecked(int checked);
    [[nodiscard]] int GetCount() const;
    // The text a reader of the window gets: "Prova menu" in header mode, else the checked rows joined by
    // "; ".
    [[nodiscard]] std::wstring GetText() const;
    // The row height: the font's height and leading plus 2.
    [[nodiscard]] int RowHeight() const;
    // Sizes the list to show this many rows at the given width.
    void SetVisibleRows(int rows, int width);
    [[nodiscard]] QListView* GetList() const { return m_list; }
    [[nodiscard]] int CurrentRow() const;
    void SetCurrentRow(int row);
    [[nodiscard]] xfExtendedComboEditBase* GetOwner() const { return m_owner; }
    void SetOwner(xfExtendedComboEditBase* owner) { m_owner = owner; }
    // Heard once the list has closed.
    void SetClosedHandler(std::function<void()> closed) { m_closed = std::move(closed); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ToggleRow(int row);
    void TypeAhead(QChar typed);
    void RightClickToggle();

    xfExtendedComboEditBase* m_owner = nullptr;
    QListView* m_list = nullptr;
    xfExtendedComboRows* m_rows = nullptr;
    std::function<void()> m_closed;
};
