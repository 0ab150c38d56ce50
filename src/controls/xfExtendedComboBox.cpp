/*
 * Shows a popup list whose rows carry a check box, or a radio button under single selection, and
 * keeps the owner informed of each check that changes. Rows are first gathered silently in a small
 * list model; SetVisibleRows then publishes them to the view and sizes the popup, so it has to
 * follow the adding of rows. A delegate paints each row from the model's check state and the
 * owner's icon. The event filter catches the inner list's mouse and key input and turns it into
 * toggles, moves of the current row or closing. Hiding the popup, by whatever way, leads to the
 * closed callback, run later from the event loop.
 */
#include "xfExtendedComboBox.h"

#include "xfDrawingAndFormatting.h"
#include "xfExtendedComboEditBase.h"
#include "xfMessageBox.h"
#include "xfResourceString.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr unsigned kMsgTooManyChecks = 57488;
// This strip is kept free at the left of each row, with or without an icon, so the check squares
// line up.
constexpr int kIconStripWidth = 20;

void ShowLimitMessage() {
    xfMessageBoxRequest box;
    box.messageId = kMsgTooManyChecks;
    box.text = xfLoadString(kMsgTooManyChecks, L"Raggiunto il numero massimo di opzioni selezionabili.");
    box.icon = xfMsgIcon::Warning;
    (void)xfMessageBox(box);
}

// Some fonts report a negative leading, which would make the rows too low, so it counts as zero.
// RowHeight and the delegate's square both build on this value and must keep doing so to fit each
// other.
int FontLineHeight(const QFontMetrics& metrics) {
    return metrics.height() + std::max(0, metrics.leading());
}

} // namespace

// The rows: their texts and check states; the icons come from the owner's entries.
class xfExtendedComboRows final : public QAbstractListModel {
public:
    [[nodiscard]] int rowCount(const QModelIndex& parent) const override {
        // A list is flat: Qt asks for the children of a row by passing a valid parent, and the
        // answer must be 0.
        return parent.isValid() ? 0 : static_cast<int>(texts.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(texts.size())) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return texts[static_cast<std::size_t>(index.row())];
        }
        // The state is only reported here. The inherited item flags do not make rows
        // user-checkable, so the view never toggles one by itself; that is left to the box's event
        // filter.
        if (role == Qt::CheckStateRole) {
            return checks[static_cast<std::size_t>(index.row())] != 0 ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    }
    // The box writes the check vector directly, so each such write has to be followed by this call
    // or ChangedAll, or the view keeps painting the old state.
    void Changed(int row) { emit dataChanged(index(row), index(row)); }
    void ChangedAll() {
        // With no rows the last index would be row -1, which is not a valid range to announce.
        if (!texts.empty()) {
            emit dataChanged(index(0), index(static_cast<int>(texts.size()) - 1));
        }
    }
    void Append(QString text, int checked) {
        // Rows arrive in one burst while the list is not shown: the view is told once, when it is shown.
        texts.push_back(std::move(text));
        checks.push_back(checked != 0 ? 1 : 0);
    }
    // The reset makes the view read the row count again. It also drops the current row and the
    // selection, so a current row has to be set after this, not before.
    void Published() {
        beginResetModel();
        endResetModel();
    }

    // Both vectors share the row number as index and must stay equally long; a check is stored as
    // 0 or 1.
    std::vector<QString> texts;
    std::vector<int> checks;
};

namespace {

// Paints a row from left to right: icon strip, indicator, text. It is a child of the box it refers
// to, so the reference holds as long as the delegate lives.
class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(xfExtendedComboBox& box) : QStyledItemDelegate(&box), m_box(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect item = option.rect;
        const QColor face = QColor::fromRgb(kExtendedComboRowFace);
        painter->fillRect(item, face);
        const QFontMetrics metrics(option.font);
        const int side = FontLineHeight(metrics);
        // One pixel stays free above and below. With a line height of 16 the row is 18 high and
        // the indicator 16 by 16, starting 20 pixels from the left edge.
        const QRect square(item.left() + kIconStripWidth, item.top() + 1, side, std::max(0, item.height() - 2));
        xfExtendedComboEditBase* owner = m_box.GetOwner();
        const bool single = owner != nullptr && owner->IsSingleSelection();
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        QStyleOptionButton button;
        button.rect = square;
        button.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        QStyle* style = m_box.style();
        style->drawPrimitive(single ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &button,
                             painter, m_box.GetList());
        // Icons are matched by row number alone, so the owner's entries must be in the order in
        // which the rows were added. A row beyond the entries is painted without an icon.
        if (owner != nullptr && index.row() < static_cast<int>(owner->GetEntries().size())) {
            const std::wstring& image = owner->GetEntries()[static_cast<std::size_t>(index.row())]->image;
            xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
            if (!image.empty() && drawing != nullptr) {
                drawing->DrawValueGraph(image, item.left(), item.top(), item.left() + kIconStripWidth,
                                        item.bottom(), *painter);
            }
        }
        // QRect's right edge is the last pixel inside, hence the +1 and the plain difference. In a
        // row of 200 pixels with a 16 pixel square, the square ends at 35 and the text runs from
        // 36 to 199, a width of 164.
        const QRect textRect(square.right() + 1, item.top(), std::max(0, item.right() - square.right()),
                             item.height());
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& palette = option.palette;
        // The highlight covers the text only; the icon and the indicator keep the row's face
        // colour.
        painter->fillRect(textRect, selected ? palette.color(QPalette::Highlight) : face);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::WindowText));
        painter->setFont(option.font);
        // Host text is shown as it stands: plain text, never markup.
        const QString text =
            metrics.elidedText(QLatin1Char(' ') + index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                               textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (selected && (option.state & QStyle::State_HasFocus) != 0) {
            QStyleOptionFocusRect focus;
            focus.rect = textRect;
            focus.palette = palette;
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_box.GetList());
        }
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const override {
        // The same height as SetVisibleRows reckons with; a different one would leave a part row
        // or a gap at the bottom. It is equal for all rows, which the view's uniform item sizes
        // rely on.
        return {option.rect.width(), m_box.RowHeight()};
    }

private:
    xfExtendedComboBox& m_box;
};

} // namespace

xfExtendedComboBox::xfExtendedComboBox(xfExtendedComboEditBase* owner, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_owner(owner) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // Lets SetVisibleRows make the popup as small as its rows need, without the layout imposing a
    // minimum size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_list = new QListView(this);
    m_rows = new xfExtendedComboRows;
    // A view does not take ownership of its model, so the box does.
    m_rows->setParent(this);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new RowDelegate(*this));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is down, and the current row could not
    // follow the pointer.
    m_list->setMouseTracking(true);
    // A list of two rows is smaller than a scroll area would like to be: the rows decide its size.
    m_list->setMinimumSize(1, 1);
    // Both objects are watched because a scroll area gets its mouse events on the viewport, while
    // keys go to the list itself.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    if (parent != nullptr) {
        setFont(parent->font());
    }
}

xfExtendedComboBox::~xfExtendedComboBox() = default;

// Neither the view nor the owner hears of the new row: the view learns of it in SetVisibleRows,
// and the starting check state is not passed to the owner.
void xfExtendedComboBox::AddItem(const std::wstring& text, int checked) {
    m_rows->Append(QString::fromStdWString(text), checked);
}

// Keeps three places in step: the stored check, the owner's selection and the painted row. An
// index out of range changes nothing.
void xfExtendedComboBox::SetItemChecked(int index, int checked) {
    if (index < 0 || index >= GetCount()) {
        return;
    }
    m_rows->checks[static_cast<std::size_t>(index)] = checked != 0 ? 1 : 0;
    if (m_owner != nullptr) {
        m_owner->SetItemSelected(index, checked != 0 ? 1 : 0);
    }
    m_rows->Changed(index);
}

// An index out of range counts as not checked, so the -1 of CurrentRow may be passed in.
int xfExtendedComboBox::GetItemChecked(int index) const {
    return index >= 0 && index < GetCount() ? m_rows->checks[static_cast<std::size_t>(index)] : 0;
}

// The owner is told row by row, but the view only once, after all the checks are written.
void xfExtendedComboBox::SetAllChecked(int checked) {
    for (int row = 0; row < GetCount(); ++row) {
        m_rows->checks[static_cast<std::size_t>(row)] = checked != 0 ? 1 : 0;
        if (m_owner != nullptr) {
            m_owner->SetItemSelected(row, checked != 0 ? 1 : 0);
        }
    }
    m_rows->ChangedAll();
}

int xfExtendedComboBox::GetCount() const {
    return static_cast<int>(m_rows->texts.size());
}

std::wstring xfExtendedComboBox::GetText() const {
    if (m_owner != nullptr && m_owner->IsHeaderMode()) {
        return L"Prova menu";
    }
    // Checked texts are joined in row order, not in the order of picking: with the first and third
    // of A, B and C checked the result is "A; C". No checks give an empty text.
    std::wstring text;
    for (int row = 0; row < GetCount(); ++row) {
        if (m_rows->checks[static_cast<std::size_t>(row)] != 0) {
            if (!text.empty()) {
                text += L"; ";
            }
            text += m_rows->texts[static_cast<std::size_t>(row)].toStdWString();
        }
    }
    return text;
}

int xfExtendedComboBox::RowHeight() const {
    return FontLineHeight(QFontMetrics(font())) + 2;
}

void xfExtendedComboBox::SetVisibleRows(int rows, int width) {
    m_rows->Published();
    // The frame and the layout margin take one pixel each on both sides, 4 in all, so 5 rows of 18
    // pixels need a height of 94.
    const int margins = 2 * (frameWidth() + 1);
    resize(width, rows * RowHeight() + margins);
}

int xfExtendedComboBox::CurrentRow() const {
    return m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
}

void xfExtendedComboBox::SetCurrentRow(int row) {
    if (row >= 0 && row < GetCount()) {
        m_list->setCurrentIndex(m_rows->index(row));
    }
}

// Toggles without looking at the selection limit; the event filter asks the owner about that
// before it calls.
void xfExtendedComboBox::ToggleRow(int row) {
    if (m_owner == nullptr || row < 0 || row >= GetCount()) {
        return;
    }
    // Clearing comes first, so the row is always unchecked when it is toggled below. A click on
    // the row already chosen therefore keeps it chosen instead of leaving none.
    if (m_owner->IsSingleSelection()) {
        SetAllChecked(0);
    }
    m_owner->SetUserChanged();
    SetItemChecked(row, GetItemChecked(row) != 0 ? 0 : 1);
}

// Looks for the typed first character in either case, beginning after the current row and
// wrapping. With three rows and row 1 current the order is 2, 0, 1, so repeating a letter steps
// through its rows. Without a current row, row 0 becomes current at once and stays so if nothing
// matches.
void xfExtendedComboBox::TypeAhead(QChar typed) {
    const int count = GetCount();
    if (count == 0) {
        return;
    }
    int current = CurrentRow();
    int start = current + 1;
    if (current < 0) {
        SetCurrentRow(0);
        current = 0;
        start = 0;
    }
    const QChar wanted = typed.toLower();
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        const QString& text = m_rows->texts[static_cast<std::size_t>(row)];
        if (!text.isEmpty() && text.front().toLower() == wanted) {
            SetCurrentRow(row);
            return;
        }
    }
}

void xfExtendedComboBox::RightClickToggle() {
    if (m_owner == nullptr) {
        return;
    }
    if (m_owner->IsSingleSelection()) {
        SetAllChecked(0);
        return;
    }
    // Rows are cleared only when each one is checked; otherwise all get checked. With two of three
    // checked, one right click checks the third and the next clears them all.
    bool all = GetCount() > 0;
    for (int row = 0; row < GetCount() && all; ++row) {
        all = GetItemChecked(row) != 0;
    }
    m_owner->SetUserChanged();
    SetAllChecked(all ? 0 : 1);
}

// Returning true keeps an event from the list. Whatever is not handled here goes on to it, so the
// arrow keys still move the current row. Without an owner nothing is intercepted.
bool xfExtendedComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (m_owner == nullptr) {
        return QFrame::eventFilter(watched, event);
    }
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex under = m_list->indexAt(mouse->position().toPoint());
            if (under.isValid() && under != m_list->currentIndex()) {
                m_list->setCurrentIndex(under);
            }
            // Swallowed, so that the view does not start a drag selection of its own.
            return true;
        }
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it has to toggle as well;
        // otherwise two quick clicks would count as one.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return true;
            }
            const QModelIndex under = m_list->indexAt(mouse->position().toPoint());
            if (!under.isValid()) {
                return true;
            }
            const int row = under.row();
            // The limit holds only for a row about to be checked. Unchecking is always possible,
            // and a single selection replaces its row instead of adding one.
            if (GetItemChecked(row) == 0 && !m_owner->IsSingleSelection() && m_owner->CanSelectMore() == 0) {
                ShowLimitMessage();
                return true;
            }
            ToggleRow(row);
            m_list->setCurrentIndex(under);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                RightClickToggle();
                return true;
            }
            // Under single selection the click that chooses also closes, but only when the button
            // is let go inside the list; a release outside leaves the popup open. With several
            // choices it stays open for the next one.
            if (mouse->button() == Qt::LeftButton && m_owner->IsSingleSelection() &&
                m_list->viewport()->rect().contains(mouse->position().toPoint())) {
                hide();
            }
            return true;
        }
        default:
            break;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // These keys all just close the popup. Checks reach the owner as they are made, so Enter
        // has nothing left to confirm and Escape takes nothing back.
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            hide();
            return true;
        // Follows the same limit rule as a click. Without a current row the toggle does nothing,
        // but the key is still consumed.
        case Qt::Key_Space: {
            const int row = CurrentRow();
            if (row >= 0 && GetItemChecked(row) == 0 && !m_owner->IsSingleSelection() &&
                m_owner->CanSelectMore() == 0) {
                ShowLimitMessage();
                return true;
            }
            ToggleRow(row);
            return true;
        }
        default:
            break;
        }
        const QString typed = key->text();
        // Shift is allowed for capitals. Characters typed with Ctrl, Alt or on the keypad carry
        // another modifier and go on to the list.
        if (typed.size() == 1 && typed.front().isPrint() && (key->modifiers() & ~Qt::ShiftModifier) == 0) {
            TypeAhead(typed.front());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void xfExtendedComboBox::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (m_closed) {
        // Told from the event loop: the owner may delete this list, or its own window, when it hears it.
        std::function<void()> closed = m_closed;
        // The timer is tied to the parent: if that is destroyed before the event loop gets there,
        // the callback is dropped. It runs from a copy, so it does not need this list to be alive
        // still.
        QObject* context = parentWidget() != nullptr ? static_cast<QObject*>(parentWidget()) : qApp;
        QTimer::singleShot(0, context, std::move(closed));
    }
}
